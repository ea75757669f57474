// The container's commands, one a line, from its command line or a script
// file: the words of a line, the typed values of a member's arguments, and the
// checks of each command's form made before anything runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace controlhost {

// An argument of a member: 12, -3, 0x1F, true, false or "text" (UTF-8).
struct Value {
    enum class Kind { Int, Bool, Str } kind = Kind::Int;
    int32_t num = 0;
    std::string text;
    bool operator==(const Value&) const = default;
};

enum class Verb { Call, Get, Put, DoVerb, Screenshot, Click, DblClick, Key, Type, Wheel, Wait, Quit };
enum class Button { Left, Right, Middle };

struct Command {
    Verb verb = Verb::Quit;
    std::string where;  // "file:line" or "-e N", for messages
    std::string name;   // member, verb, key, text to type or file name (UTF-8)
    std::vector<Value> args;
    int32_t x = 0, y = 0;
    int32_t amount = 0;  // wheel delta, milliseconds, verb number
    Button button = Button::Left;
};

// The key of a `key` command, by its name in Qt's portable key names ("Tab",
// "Ctrl+Down", "Num+5", "Ж", "Ctrl+С", ".", a modifier key alone: "Ctrl",
// "Shift", "Alt"): the Qt key, the modifiers, and the
// text a keyboard types with them (UTF-8): a letter in lower case, or upper
// case with Shift; a Latin letter with Ctrl its control character; Tab, Return,
// Enter, Escape, Backspace and Delete their control characters; other named
// keys none. False for a name that is not one key.
struct KeyStroke {
    int key = 0;
    int modifiers = 0;  // Qt::KeyboardModifiers
    std::string text;
};
bool ParseKey(const std::string& name, KeyStroke& out);

// One line: false with a message for bad syntax; true with `blank` set for an
// empty or comment line ('#' outside quotes starts a comment).
bool ParseCommand(const std::string& line, Command& out, bool& blank, std::string& error);

// Every line of a script; false with "where: message" at the first bad one.
bool ParseScript(const std::string& text, const std::string& source, std::vector<Command>& out, std::string& error);

// A value as printed: numbers, true/false, strings quoted with \" \\ \n \r \t.
std::string FormatValue(const Value& v);
std::string Quote(const std::string& utf8);

}  // namespace controlhost
