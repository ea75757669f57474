/*
 * Turns script text into checked commands and prints values back in the same notation. A script is
 * cut into lines and each line into words; the first word picks the branch that checks the number
 * and type of the rest and fills a command. Nothing is executed here and no state is kept between
 * calls: results go to the caller's references, and bad input comes back as false. Key names are
 * translated through Qt's key sequences, both to check a line while it is parsed and to hand a
 * caller the full key stroke.
 */
#include "tools/ControlHost/Script.h"

#include <QKeySequence>
#include <QString>
#include <limits>

namespace controlhost {

namespace {

// The flag outlives the quotes: it keeps "12" a string where a bare 12 is a number, and lets ""
// stand as a word with empty text.
struct Token {
    std::string text;
    bool quoted = false;
};

// Changes ASCII letters only; the bytes of other UTF-8 characters lie outside A to Z and pass
// unchanged.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Words separated by blanks; "..." with \" \\ \n \r \t escapes is one word.
bool Tokenize(const std::string& line, std::vector<Token>& out, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        // Tested only where a word would begin, so a#b is one word and a # inside quotes is plain
        // text.
        if (c == '#') break;
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d != '\\') {
                    t.text += d;
                    continue;
                }
                // A backslash at the end of the line leaves the loop with closed still false, so
                // it is reported as a string that is not closed.
                if (i >= line.size()) break;
                char e = line[i++];
                switch (e) {
                    case 'n': t.text += '\n'; break;
                    case 'r': t.text += '\r'; break;
                    case 't': t.text += '\t'; break;
                    case '"':
                    case '\\': t.text += e; break;
                    default:
                        error = std::string("unknown escape \\") + e + " in a quoted string";
                        return false;
                }
            }
            if (!closed) {
                error = "a quoted string is not closed";
                return false;
            }
            // Refuses "a"b, which would otherwise be read as two words with no blank between them.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                error = "a blank must follow a quoted string";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"') t.text += line[i++];
            // A bare word stops at a quote, so ab"c" is an error here rather than a word followed
            // by a string.
            if (i < line.size() && line[i] == '"') {
                error = "a quote inside the word \"" + t.text + "\"";
                return false;
            }
        }
        out.push_back(std::move(t));
    }
    return true;
}

// Decimal or 0x hexadecimal with an optional sign, within 32 bits.
bool ParseInt(const std::string& text, int32_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int base = 10;
    if (text.size() > i + 1 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Catches an empty text, a sign alone and 0x with no digits after it.
    if (i >= text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
        // A character that is no digit counts as 99 and fails in both bases; a to f count as 10 to
        // 15 and so fail in base 10.
        if (d >= base) return false;
        v = v * base + d;
        // Stops long inputs early: v is at most 2^32 when a round starts, so one more digit cannot
        // overflow 64 bits. The exact 32-bit range is checked after the loop.
        if (v > int64_t(1) << 32) return false;
    }
    // A hexadecimal form is a 32-bit pattern (0xFFFFFFFF is -1), as colours are written.
    if (base == 16 && !negative && v <= 0xFFFFFFFFLL) {
        value = int32_t(uint32_t(v));
        return true;
    }
    // Decimal numbers and negative hexadecimal ones must fit the signed range: -0x10 gives -16 and
    // -2147483648 passes, while 2147483648 fails although 0x80000000 was accepted above.
    if (negative) v = -v;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    value = int32_t(v);
    return true;
}

// The quotes are looked at first, so "true" and "12" in quotes stay strings. Bare true and false
// match in any letter case, and whatever is left must be a number.
bool ValueOf(const Token& t, Value& v, std::string& error) {
    if (t.quoted) {
        v = {Value::Kind::Str, 0, t.text};
        return true;
    }
    std::string lower = Lower(t.text);
    if (lower == "true" || lower == "false") {
        v = {Value::Kind::Bool, lower == "true" ? 1 : 0, {}};
        return true;
    }
    int32_t n = 0;
    if (ParseInt(t.text, n)) {
        v = {Value::Kind::Int, n, {}};
        return true;
    }
    error = "bad argument " + t.text + ": give a 32-bit number, true, false or a \"quoted string\"";
    return false;
}

// The index is not checked against the number of words, so callers run Count first. A number in
// quotes is refused.
bool Number(const std::vector<Token>& words, size_t index, const char* what, int32_t& value, std::string& error) {
    if (words[index].quoted || !ParseInt(words[index].text, value)) {
        error = std::string("bad ") + what + " " + words[index].text + ": give a number";
        return false;
    }
    return true;
}

bool ButtonOf(const Token& t, Button& b, std::string& error) {
    std::string lower = Lower(t.text);
    if (lower == "left") b = Button::Left;
    else if (lower == "right") b = Button::Right;
    else if (lower == "middle") b = Button::Middle;
    else {
        error = "bad button " + t.text + ": left, right or middle";
        return false;
    }
    return true;
}

// The command word is not counted: "click 5 6 right" has four words and n is 3. There must be at
// least one word, or the subtraction would wrap round.
bool Count(const std::vector<Token>& words, size_t least, size_t most, const char* form, std::string& error) {
    size_t n = words.size() - 1;
    if (n >= least && n <= most) return true;
    error = std::string("usage: ") + form;
    return false;
}

}  // namespace

// The command is built in a local and moved to out only at the end, so a failed or blank line
// leaves out as it was. A blank line also returns true, so a caller has to look at blank before
// using out.
bool ParseCommand(const std::string& line, Command& out, bool& blank, std::string& error) {
    std::vector<Token> words;
    blank = false;
    if (!Tokenize(line, words, error)) return false;
    if (words.empty()) {
        blank = true;
        return true;
    }
    if (words[0].quoted) {
        error = "a command starts with its name, not a quoted string";
        return false;
    }
    Command c;
    std::string verb = Lower(words[0].text);
    if (verb == "call" || verb == "get" || verb == "put") {
        c.verb = verb == "call" ? Verb::Call : verb == "get" ? Verb::Get : Verb::Put;
        if (words.size() < 2 || words[1].quoted) {
            error = "usage: " + verb + " Member" + (verb == "put" ? " value" : " [argument ...]");
            return false;
        }
        if (c.verb == Verb::Put && words.size() != 3) {
            error = "usage: put Member value";
            return false;
        }
        // Only the command word is folded to lower case; the member name keeps its spelling.
        c.name = words[1].text;
        for (size_t i = 2; i < words.size(); ++i) {
            Value v;
            if (!ValueOf(words[i], v, error)) return false;
            c.args.push_back(std::move(v));
        }
    } else if (verb == "verb") {
        c.verb = Verb::DoVerb;
        if (!Count(words, 1, 1, "verb properties|show|inplace|primary|NUMBER", error)) return false;
        std::string name = Lower(words[1].text);
        c.name = name;
        // The four words stand for fixed numbers and anything else must be a number itself, so
        // "verb -3" gives the amount -3. The name keeps the lower-case word in either case.
        if (name == "properties") c.amount = -7;
        else if (name == "show") c.amount = -1;
        else if (name == "inplace") c.amount = -5;
        else if (name == "primary") c.amount = 0;
        else if (!Number(words, 1, "verb", c.amount, error)) return false;
    } else if (verb == "screenshot") {
        c.verb = Verb::Screenshot;
        if (!Count(words, 1, 1, "screenshot FILE.png", error)) return false;
        c.name = words[1].text;
    } else if (verb == "click" || verb == "dblclick") {
        c.verb = verb == "click" ? Verb::Click : Verb::DblClick;
        if (!Count(words, 2, 3, (verb + " x y [left|right|middle]").c_str(), error)) return false;
        if (!Number(words, 1, "x", c.x, error) || !Number(words, 2, "y", c.y, error)) return false;
        // The fourth word exists only when a button was given; without it the button stays at its
        // default, the left one.
        if (words.size() == 4 && !ButtonOf(words[3], c.button, error)) return false;
    } else if (verb == "key") {
        c.verb = Verb::Key;
        if (!Count(words, 1, 1, "key NAME (Tab, Return, Escape, Down, Ctrl+Down, F2, ...)", error)) return false;
        c.name = words[1].text;
        KeyStroke stroke;
        // The stroke is dropped again: parsing it here only turns a bad name into an error for
        // this line, and the command carries just the name.
        if (!ParseKey(c.name, stroke)) {
            error = "unknown key " + c.name;
            return false;
        }
    } else if (verb == "type") {
        c.verb = Verb::Type;
        if (!Count(words, 1, 1, "type \"TEXT\"", error)) return false;
        c.name = words[1].text;
    } else if (verb == "wheel") {
        c.verb = Verb::Wheel;
        if (!Count(words, 3, 3, "wheel x y delta", error)) return false;
        if (!Number(words, 1, "x", c.x, error) || !Number(words, 2, "y", c.y, error) ||
            !Number(words, 3, "delta", c.amount, error))
            return false;
    } else if (verb == "wait") {
        c.verb = Verb::Wait;
        if (!Count(words, 1, 1, "wait MS", error) || !Number(words, 1, "time", c.amount, error)) return false;
        // Zero is accepted; only a negative time is refused.
        if (c.amount < 0) {
            error = "bad time " + words[1].text + ": not negative";
            return false;
        }
    } else if (verb == "quit") {
        c.verb = Verb::Quit;
        if (!Count(words, 0, 0, "quit", error)) return false;
    } else {
        error = "unknown command " + words[0].text +
                " (call, get, put, verb, screenshot, click, dblclick, key, type, wheel, wait, quit)";
        return false;
    }
    out = std::move(c);
    return true;
}

bool ParseKey(const std::string& name, KeyStroke& out) {
    QString portable = QString::fromUtf8(name);
    // The Control key alone (or after other modifiers) is "Ctrl" as well as
    // Qt's own "Control"; elsewhere "Ctrl" is the modifier of a key.
    if (portable.compare(QLatin1String("Ctrl"), Qt::CaseInsensitive) == 0 ||
        portable.endsWith(QLatin1String("+Ctrl"), Qt::CaseInsensitive))
        portable = portable.left(portable.size() - 4) + QLatin1String("Control");
    const QKeySequence seq = QKeySequence::fromString(portable, QKeySequence::PortableText);
    // The count is 0 for an empty name and 2 for a sequence such as "Ctrl+K, Ctrl+C"; a stroke is
    // exactly one combination.
    if (seq.count() != 1) return false;
    const QKeyCombination combination = seq[0];
    const int key = combination.key();
    if (key == 0 || key == Qt::Key_unknown) return false;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    QString text;
    if (key <= 0xFFFF) {
        // A character key; Qt names letters by their upper case.
        QChar ch{char16_t(key)};
        if (ch.isLetter()) ch = modifiers & Qt::ShiftModifier ? ch.toUpper() : ch.toLower();
        // Keeps the low five bits of a Latin capital: Ctrl+C takes 0x43 to 0x03. Other letters
        // miss the range test, so a Cyrillic letter with Ctrl keeps the case chosen above.
        if ((modifiers & Qt::ControlModifier) && ch.toUpper() >= u'A' && ch.toUpper() <= u'Z')
            ch = QChar(char16_t(ch.toUpper().unicode() & 0x1F));
        text = ch;
    } else {
        // Qt numbers its named keys above 0xFFFF, so their codes are not characters. Keys not
        // listed, such as F2 or Down, leave the text empty.
        switch (key) {
        case Qt::Key_Tab: text = "\t"; break;
        case Qt::Key_Return: case Qt::Key_Enter: text = "\r"; break;
        case Qt::Key_Escape: text = "\x1b"; break;
        case Qt::Key_Backspace: text = "\b"; break;
        case Qt::Key_Delete: text = "\x7f"; break;
        default: break;
        }
    }
    // The result is written only once the name has proved good. The modifiers travel as a plain
    // int, which SendKey turns back into Qt flags.
    out.key = key;
    out.modifiers = int(modifiers.toInt());
    out.text = text.toStdString();
    return true;
}

// Commands are appended to out, so those from the lines before a bad one are still there when this
// returns false. Blank and comment lines add no command but are counted, which keeps the line
// numbers in messages right.
bool ParseScript(const std::string& text, const std::string& source, std::vector<Command>& out, std::string& error) {
    size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        ++number;
        std::string where = source + ":" + std::to_string(number);
        Command c;
        bool blank = false;
        std::string why;
        if (!ParseCommand(text.substr(start, end - start), c, blank, why)) {
            error = where + ": " + why;
            return false;
        }
        if (!blank) {
            c.where = where;
            out.push_back(std::move(c));
        }
        // Steps over the line feed; a last line without one ends the loop. A carriage return
        // before the line feed stays in the line and counts as a blank in Tokenize.
        start = end + 1;
    }
    return true;
}

// Escapes the same five characters that Tokenize unescapes, so a quoted text reads back unchanged.
// It works byte by byte, which is sound for UTF-8 because no byte of a longer character equals an
// ASCII one.
std::string Quote(const std::string& utf8) {
    std::string s = "\"";
    for (char c : utf8) {
        switch (c) {
            case '"': s += "\\\""; break;
            case '\\': s += "\\\\"; break;
            case '\n': s += "\\n"; break;
            case '\r': s += "\\r"; break;
            case '\t': s += "\\t"; break;
            default: s += c;
        }
    }
    return s + "\"";
}

// The form a number was written in is not kept: 0x1F prints as 31 and 0xFFFFFFFF as -1.
std::string FormatValue(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Int: return std::to_string(v.num);
        case Value::Kind::Bool: return v.num ? "true" : "false";
        case Value::Kind::Str: return Quote(v.text);
    }
    // Reached only by a kind outside the enumeration.
    return {};
}

}  // namespace controlhost
