// The container's command lines: the form of each command, the values of
// members' arguments, and the messages for bad ones.
#include <gtest/gtest.h>

#include <QKeySequence>
#include <fstream>

#include "TempFolder.h"
#include "tools/ControlHost/ControlHost.h"
#include "tools/ControlHost/Script.h"

using namespace controlhost;

namespace {
// Checks how text becomes commands, without creating a control. ParseCommand handles one line,
// ParseScript a script's text with its line numbers, and ParseArguments the program's whole
// argument list, into which it merges both kinds of commands. ParseKey resolves key names, and
// FormatValue turns a value back into the text the parser accepts. Most tests are tables whose
// rows run through one loop, and Int, Bool and Str build the expected values.
Value Int(int32_t n) { return {Value::Kind::Int, n, {}}; }
// A truth value sits in the same number field as an integer, so only the kind tells true from 1.
Value Bool(bool b) { return {Value::Kind::Bool, b ? 1 : 0, {}}; }
Value Str(const char* s) { return {Value::Kind::Str, 0, s}; }
}  // namespace

// A good line returns true, clears blank and fills only the fields its command uses. Command
// words, button names, true and false are taken in any case, while member and key names keep their
// spelling.
TEST(ControlHostScript, GoodLinesGiveTheirCommand) {
    struct Case {
        const char* line;
        Verb verb;
        std::string name;
        std::vector<Value> args = {};
        // A row names only the fields its command sets. The others are compared with these
        // defaults, so a stray coordinate or button left in the result fails the row.
        int32_t x = 0, y = 0, amount = 0;
        Button button = Button::Left;
    };
    // Hexadecimal numbers may use all 32 bits and are taken as a bit pattern, so 0xFFFFFFFF gives
    // -1, while decimal ones must lie in the signed range. A # inside quotes belongs to the text.
    // Named verbs also get their number, properties -7 and show -1, and their name is stored in
    // lower case.
    const Case cases[] = {
        {.line = "call Add 2 -3", .verb = Verb::Call, .name = "Add", .args = {Int(2), Int(-3)}},
        {.line = "CALL Load \"/tmp/a b.txt\" 100", .verb = Verb::Call, .name = "Load", .args = {Str("/tmp/a b.txt"), Int(100)}},
        {.line = "call F true FALSE 0x10 0xFFFFFFFF +7", .verb = Verb::Call, .name = "F",
         .args = {Bool(true), Bool(false), Int(16), Int(-1), Int(7)}},
        {.line = "call F -2147483648 2147483647", .verb = Verb::Call, .name = "F", .args = {Int(INT32_MIN), Int(INT32_MAX)}},
        {.line = "put Caption \"say \\\"hi\\\" \\\\ \\t\\n\"", .verb = Verb::Put, .name = "Caption", .args = {Str("say \"hi\" \\ \t\n")}},
        {.line = "put Caption \"\"", .verb = Verb::Put, .name = "Caption", .args = {Str("")}},
        {.line = "put Caption \"Привет\"", .verb = Verb::Put, .name = "Caption", .args = {Str("Привет")}},
        {.line = "\tget Clicks   # trailing comment", .verb = Verb::Get, .name = "Clicks"},
        {.line = "get CellText 1 \"# not a comment\"", .verb = Verb::Get, .name = "CellText", .args = {Int(1), Str("# not a comment")}},
        {.line = "click 10 20", .verb = Verb::Click, .name = "", .x = 10, .y = 20},
        {.line = "click 10 20 right", .verb = Verb::Click, .name = "", .x = 10, .y = 20, .button = Button::Right},
        {.line = "dblclick 1 2 Middle", .verb = Verb::DblClick, .name = "", .x = 1, .y = 2, .button = Button::Middle},
        {.line = "key Ctrl+Down", .verb = Verb::Key, .name = "Ctrl+Down"},
        {.line = "key Return", .verb = Verb::Key, .name = "Return"},
        {.line = "key Ж", .verb = Verb::Key, .name = "Ж"},
        {.line = "key Ctrl+С", .verb = Verb::Key, .name = "Ctrl+С"},
        {.line = "key Num+5", .verb = Verb::Key, .name = "Num+5"},
        {.line = "type \"abc def\"", .verb = Verb::Type, .name = "abc def"},
        {.line = "type abc", .verb = Verb::Type, .name = "abc"},
        {.line = "wheel 5 6 -120", .verb = Verb::Wheel, .name = "", .x = 5, .y = 6, .amount = -120},
        {.line = "wait 50", .verb = Verb::Wait, .name = "", .amount = 50},
        {.line = "verb properties", .verb = Verb::DoVerb, .name = "properties", .amount = -7},
        {.line = "verb Show", .verb = Verb::DoVerb, .name = "show", .amount = -1},
        {.line = "verb 3", .verb = Verb::DoVerb, .name = "3", .amount = 3},
        {.line = "screenshot \"out dir/a.png\"", .verb = Verb::Screenshot, .name = "out dir/a.png"},
        {.line = "quit", .verb = Verb::Quit, .name = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Command got;
        // Starts with the opposite of the expected value, so the check below proves that
        // ParseCommand sets it and does not merely leave it alone.
        bool blank = true;
        std::string error;
        // A failure here ends the whole test, as the fields of a command that did not parse mean
        // nothing; the trace tells which line it was.
        ASSERT_TRUE(ParseCommand(c.line, got, blank, error)) << error;
        EXPECT_FALSE(blank);
        EXPECT_EQ(got.verb, c.verb);
        EXPECT_EQ(got.name, c.name);
        EXPECT_EQ(got.args, c.args);
        EXPECT_EQ(got.x, c.x);
        EXPECT_EQ(got.y, c.y);
        EXPECT_EQ(got.amount, c.amount);
        EXPECT_EQ(got.button, c.button);
    }
}

// Such lines succeed but yield no command, so a caller has to look at blank before using the
// result. A lone carriage return counts as blank, which matters for files with CR LF line ends,
// and a quote left open inside a comment is no error.
TEST(ControlHostScript, BlankAndCommentLinesAreSkipped) {
    for (const char* line : {"", "   ", "\t\r", "# a comment", "   # indented comment \"unclosed"}) {
        SCOPED_TRACE(line);
        Command got;
        bool blank = false;
        std::string error;
        ASSERT_TRUE(ParseCommand(line, got, blank, error));
        EXPECT_TRUE(blank);
    }
}

TEST(ControlHostScript, BadLinesSayWhat) {
    struct Case {
        const char* line;
        // A part of the message that must appear, so the wording around it may change.
        const char* message;
    };
    // Several rows sit just past a limit: 2147483648 is one more than the largest signed 32-bit
    // number, and 0x100000000 needs a 33rd bit. "0x" has no digits. Quotes must wrap a whole word,
    // so both a\"b\" and \"a\"b are refused, and \"call\" shows that the command word itself may
    // not be quoted. A key command takes one stroke, not a sequence such as Ctrl+A,Ctrl+B.
    const Case cases[] = {
        {"frob 1", "unknown command frob"},
        {"call", "usage: call Member"},
        {"call \"Add\" 1", "usage: call Member"},
        {"put Caption", "usage: put Member value"},
        {"put Caption 1 2", "usage: put Member value"},
        {"call Add abc 1", "bad argument abc"},
        {"call Add 1.5 1", "bad argument 1.5"},
        {"call Add 2147483648 1", "bad argument 2147483648"},
        {"call Add 0x100000000 1", "bad argument 0x100000000"},
        {"call Add 0x 1", "bad argument 0x"},
        {"call Load \"unclosed", "not closed"},
        {"call Load \"a\"b", "a blank must follow"},
        {"call Load a\"b\"", "a quote inside the word"},
        {"call Load \"\\q\"", "unknown escape \\q"},
        {"\"call\" Add", "starts with its name"},
        {"click 1", "usage: click x y"},
        {"click a 2", "bad x a"},
        {"click 1 2 up", "bad button up"},
        {"dblclick 1 2 3 4", "usage: dblclick x y"},
        {"key NoSuchKey", "unknown key NoSuchKey"},
        {"key Ctrl+A,Ctrl+B", "unknown key Ctrl+A,Ctrl+B"},
        {"key", "usage: key NAME"},
        {"type", "usage: type"},
        {"wheel 1 2", "usage: wheel x y delta"},
        {"wait -1", "not negative"},
        {"wait soon", "bad time soon"},
        {"verb", "usage: verb"},
        {"verb explode", "bad verb explode"},
        {"screenshot", "usage: screenshot FILE.png"},
        {"quit now", "usage: quit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Command got;
        bool blank = false;
        std::string error;
        EXPECT_FALSE(ParseCommand(c.line, got, blank, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// A key name gives the Qt key, the modifiers and the text a keyboard types
// with them; Cyrillic letters are keys of their own.
TEST(ControlHostScript, KeyNamesGiveTheKeyTheModifiersAndTheText) {
    struct Case {
        const char* name;
        // A plain number, since the Cyrillic rows use the code point of the capital letter: 0x416
        // is Ж, and "ж" gives the same key.
        int key;
        Qt::KeyboardModifiers modifiers;
        std::string text;
    };
    // The case of the name does not choose the text, Shift does: "A" types "a" and "Shift+A" types
    // "A". Ctrl with a Latin letter gives its control character, Ctrl+A being 1, but with a
    // Cyrillic one the small letter stays. Num+ keeps the ordinary key and adds the keypad
    // modifier. Keys that type nothing have an empty text.
    const Case cases[] = {
        {"A", Qt::Key_A, Qt::NoModifier, "a"},
        {"Shift+A", Qt::Key_A, Qt::ShiftModifier, "A"},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, "\x01"},
        {"Ж", 0x416, Qt::NoModifier, "ж"},
        {"ж", 0x416, Qt::NoModifier, "ж"},
        {"Shift+Ж", 0x416, Qt::ShiftModifier, "Ж"},
        {"Ctrl+С", 0x421, Qt::ControlModifier, "с"},
        {"Alt+ф", 0x424, Qt::AltModifier, "ф"},
        {".", Qt::Key_Period, Qt::NoModifier, "."},
        {",", Qt::Key_Comma, Qt::NoModifier, ","},
        {"Num+5", Qt::Key_5, Qt::KeypadModifier, "5"},
        {"Num+*", Qt::Key_Asterisk, Qt::KeypadModifier, "*"},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, "\t"},
        {"Return", Qt::Key_Return, Qt::NoModifier, "\r"},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b"},
        {"Ctrl+Down", Qt::Key_Down, Qt::ControlModifier, ""},
        {"Alt", Qt::Key_Alt, Qt::NoModifier, ""},
        {"F10", Qt::Key_F10, Qt::NoModifier, ""},
        // A modifier key alone, also after other modifiers.
        {"Ctrl", Qt::Key_Control, Qt::NoModifier, ""},
        {"ctrl", Qt::Key_Control, Qt::NoModifier, ""},
        {"Control", Qt::Key_Control, Qt::NoModifier, ""},
        {"Shift+Ctrl", Qt::Key_Control, Qt::ShiftModifier, ""},
        {"Shift", Qt::Key_Shift, Qt::NoModifier, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyStroke stroke;
        ASSERT_TRUE(ParseKey(c.name, stroke));
        EXPECT_EQ(stroke.key, c.key);
        // The stroke's modifiers are compared as a number, so the Qt flags are turned into one
        // first.
        EXPECT_EQ(stroke.modifiers, int(c.modifiers.toInt()));
        EXPECT_EQ(stroke.text, c.text);
    }
}

TEST(ControlHostScriptFile, LinesKeepTheirNumbersAndTheFirstBadLineStops) {
    std::vector<Command> commands;
    std::string error;
    ASSERT_TRUE(ParseScript("# head\ncall A 1\n\nget B\r\nquit", "s.txt", commands, error)) << error;
    // Has to stop the test on a wrong count, because the entries are reached by index below.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].where, "s.txt:2");
    EXPECT_EQ(commands[1].where, "s.txt:4");
    // Also shows that the carriage return did not become part of the name.
    EXPECT_EQ(commands[1].name, "B");
    EXPECT_EQ(commands[2].where, "s.txt:5");

    // Empties the list so that the second script starts with nothing left over from the first.
    commands.clear();
    EXPECT_FALSE(ParseScript("get A\nget B\nbogus\nget C\n", "s.txt", commands, error));
    // The complete message is compared, including the list of commands, so adding or renaming a
    // command means changing this text too.
    EXPECT_EQ(error, "s.txt:3: unknown command bogus (call, get, put, verb, screenshot, click, dblclick, key, type, "
                     "wheel, wait, quit)");
}

TEST(ControlHostScriptFile, ValuesPrintAsTheyAreWritten) {
    EXPECT_EQ(FormatValue(Int(-5)), "-5");
    EXPECT_EQ(FormatValue(Bool(true)), "true");
    // Quotes, backslashes, line feeds and tabs are written as escapes, which keeps a printed value
    // on one line.
    EXPECT_EQ(FormatValue(Str("a\"b\\c\nd\te")), "\"a\\\"b\\\\c\\nd\\te\"");
    // What is printed reads back as the same value.
    Command c;
    bool blank = false;
    std::string error;
    // The round trip adds a carriage return to the characters above, so FormatValue and the parser
    // must agree on that one as well.
    ASSERT_TRUE(ParseCommand("put X " + FormatValue(Str("a\"b\\c\nd\te\r")), c, blank, error)) << error;
    EXPECT_EQ(c.args[0], Str("a\"b\\c\nd\te\r"));
}

TEST(ControlHostArguments, CommandsRunInTheOrderGiven) {
    TempFolder folder("control_host_args");
    std::string script = folder.Path() + "/s.txt";
    // UTF-8 with a byte-order mark, as some editors write it.
    std::ofstream(script) << "\xEF\xBB\xBFget B\nget C\n";
    Options o;
    std::string error;
    // The temporary stream above is closed at the end of its statement, so the script is complete
    // on disk before it is read here. Commands from -e, --script and --exec go into one list in
    // the order of the arguments: A, then B and C from the script, then D.
    ASSERT_TRUE(ParseArguments({"-e", "get A", "--script", script, "--exec", "get D", "--size", "320x200",
                                "--register", "lib.so", "--unregister", "other.so", "--offscreen", "Some.Ctrl.1"},
                               o, error))
        << error;
    ASSERT_EQ(o.commands.size(), 4u);
    EXPECT_EQ(o.commands[0].name, "A");
    EXPECT_EQ(o.commands[0].where, "-e 1");
    EXPECT_EQ(o.commands[1].name, "B");
    EXPECT_EQ(o.commands[1].where, script + ":1");
    EXPECT_EQ(o.commands[3].name, "D");
    // -e and --exec share one count, and a script between them does not add to it, so D is the
    // second.
    EXPECT_EQ(o.commands[3].where, "-e 2");
    EXPECT_EQ(o.width, 320);
    EXPECT_EQ(o.height, 200);
    // Both kinds of registration share a list in the order given, and a flag tells them apart.
    ASSERT_EQ(o.registrations.size(), 2u);
    EXPECT_FALSE(o.registrations[0].unregister);
    EXPECT_TRUE(o.registrations[1].unregister);
    EXPECT_TRUE(o.offscreen);
    EXPECT_EQ(o.progId, "Some.Ctrl.1");
}

TEST(ControlHostArguments, BadCommandLinesSayWhat) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    };
    // A size needs two positive numbers and nothing after them: 300 lacks the height, 0x5 has a
    // width of zero, and 3x5y has a letter too many. An option at the end of the list has no value
    // to take. In the last row the first -e is good, so the message must name the second.
    const Case cases[] = {
        {"size without height", {"--size", "300", "P.1"}, "bad size 300"},
        {"size zero", {"--size", "0x5", "P.1"}, "bad size 0x5"},
        {"size trailing", {"--size", "3x5y", "P.1"}, "bad size 3x5y"},
        {"missing value", {"P.1", "--script"}, "--script needs a value"},
        {"unknown option", {"--fast", "P.1"}, "unknown option --fast"},
        {"two controls", {"A.1", "B.1"}, "one control at a time"},
        {"commands without control", {"-e", "get A"}, "commands need a control"},
        {"nothing", {}, "nothing to do"},
        {"missing script", {"--script", "/nonexistent/s.txt", "P.1"}, "cannot read the script /nonexistent/s.txt"},
        {"bad command", {"-e", "get A", "-e", "jump", "P.1"}, "-e 2: unknown command jump"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options o;
        std::string error;
        // These failures all show while the arguments are read, before any control is created.
        EXPECT_FALSE(ParseArguments(c.args, o, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}
