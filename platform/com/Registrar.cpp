/*
 * Runs a registrar script in stages, each feeding the next: the text is cut into tokens, the
 * replacements are expanded inside each token, and a recursive descent parser turns the tokens
 * into a tree of nodes. That tree is then walked inside a single registry edit, either writing the
 * keys or taking them away. The edit starts after the whole script has parsed, so a script with an
 * error at its very end still changes nothing.
 */
#include "platform/com/Registrar.h"

#include <cctype>
#include <vector>

#include "platform/com/Registration.h"
#include "platform/text/CodePage.h"
#include "platform/win/RegistryEdit.h"

namespace platform::com {

namespace {

// One entry of a block: a key, or a named value of the enclosing key when isValue is set. The
// parser lets a value node through only with a value, without children and without a flag, so the
// walks below need not check for these.
struct Node {
    enum class Flag { None, NoRemove, ForceRemove, Delete } flag = Flag::None;
    bool isValue = false;  // "val name = ..."
    std::string name;
    // Tells "= s ''" from no "=" at all: the first writes an empty default value, the second
    // writes none.
    bool hasValue = false;
    std::string value;
    std::vector<Node> children;
};

// The quoted mark outlives the cutting, so a quoted 'val' or '{' is read as a name and not as a
// keyword or a brace.
struct Token {
    std::string text;
    bool quoted = false;
    // The token is upper-cased but word is not, so callers must pass word in capitals.
    bool Is(const char* word) const { return !quoted && text::AsciiUpperCase(text) == word; }
};

// The script's words: braces, "=", bare words and quoted names; false for a
// quoted name without its closing quote.
bool Tokenize(const std::string& text, std::vector<Token>& out) {
    size_t pos = 0;
    auto space = [&](size_t p) { return std::isspace(static_cast<unsigned char>(text[p])) != 0; };
    while (true) {
        while (pos < text.size() && space(pos)) ++pos;
        if (pos >= text.size()) return true;
        const char c = text[pos];
        Guid guid;
        // 38 characters are the two braces, 32 hex digits and 4 hyphens. The test has to come
        // before the one for a single brace, which would otherwise open a block here.
        if (c == '{' && pos + 38 <= text.size() && Guid::Parse(text.substr(pos, 38), guid)) {
            // A bare class identifier is a name, not a block.
            out.push_back({text.substr(pos, 38), false});
            pos += 38;
        } else if (c == '{' || c == '}' || c == '=') {
            out.push_back({std::string(1, c), false});
            ++pos;
        } else if (c == '\'') {
            Token t{{}, true};
            // Starts behind the opening quote. A doubled quote adds one quote and goes on, a
            // single one ends the word: 'It''s' gives It's.
            for (++pos;; ++pos) {
                if (pos >= text.size()) return false;
                if (text[pos] != '\'') {
                    t.text += text[pos];
                } else if (pos + 1 < text.size() && text[pos + 1] == '\'') {
                    t.text += '\'';
                    ++pos;
                } else {
                    ++pos;
                    break;
                }
            }
            out.push_back(std::move(t));
        } else {
            const size_t start = pos;
            // Braces, "=" and quotes end a bare word even without a blank, so a=s'x' is cut into
            // a, =, s and the quoted x.
            while (pos < text.size() && !space(pos) && text[pos] != '=' && text[pos] != '{' && text[pos] != '}' &&
                   text[pos] != '\'')
                ++pos;
            out.push_back({text.substr(start, pos - start), false});
        }
    }
}

// Reads the tokens from front to back with one token of lookahead; i_ only moves forward, and an
// error is handed up as false through every open block.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

    // The keys below the root; false on any error.
    bool Parse(std::vector<Node>& keys) {
        if (!(Peek().Is("HKCR") || Peek().Is("HKEY_CLASSES_ROOT"))) return false;
        ++i_;
        if (!Take("{") || !Block(keys)) return false;
        return i_ == t_.size();  // nothing after the root's block
    }

private:
    const Token& Peek() const {
        // Being quoted and empty, the end token matches no keyword and is no name, so Peek can be
        // tested past the last token without a bounds check.
        static const Token end{"", true};
        return i_ < t_.size() ? t_[i_] : end;
    }
    bool AtEnd() const { return i_ >= t_.size(); }
    bool Take(const char* word) {
        if (AtEnd() || !Peek().Is(word)) return false;
        ++i_;
        return true;
    }
    bool IsName(const Token& t) const {
        return !t.text.empty() && (t.quoted || (t.text != "{" && t.text != "}" && t.text != "="));
    }

    // Entries up to and with the closing brace (the opening one was taken).
    bool Block(std::vector<Node>& out) {
        // A nested Block call takes its own closing brace, so the brace seen here belongs to this
        // level.
        while (!Take("}")) {
            if (AtEnd()) return false;
            Node node;
            if (Peek().Is("NOREMOVE")) node.flag = Node::Flag::NoRemove;
            else if (Peek().Is("FORCEREMOVE")) node.flag = Node::Flag::ForceRemove;
            else if (Peek().Is("DELETE")) node.flag = Node::Flag::Delete;
            else if (Peek().Is("VAL")) node.isValue = true;
            // At most one prefix word is skipped. A key that is itself called Delete or Val must
            // therefore be quoted.
            if (node.flag != Node::Flag::None || node.isValue) ++i_;
            if (!IsName(Peek())) return false;
            node.name = t_[i_++].text;
            if (Take("=")) {
                // Both kinds keep the quoted text unchanged; the letter is checked but not stored.
                if (!(Peek().Is("S") || Peek().Is("D"))) return false;
                ++i_;
                if (AtEnd() || !Peek().quoted) return false;
                node.hasValue = true;
                node.value = t_[i_++].text;
            }
            if (node.isValue && !node.hasValue) return false;
            if (Take("{")) {
                if (node.isValue || !Block(node.children)) return false;
            }
            out.push_back(std::move(node));
        }
        return true;
    }

    std::vector<Token> t_;
    size_t i_ = 0;
};

// Replaces %NAME% from the map; false for a name the map lacks or an unclosed %.
bool Expand(const std::string& script, const Replacements& map, std::string& out) {
    out.clear();
    for (size_t i = 0; i < script.size(); ++i) {
        if (script[i] != '%') {
            out += script[i];
            continue;
        }
        // An empty name between two signs is the escaped percent: "50%%" gives "50%".
        const size_t close = script.find('%', i + 1);
        if (close == std::string::npos) return false;
        const std::string name = script.substr(i + 1, close - i - 1);
        if (name.empty()) {
            out += '%';
        } else {
            auto it = map.find(name);
            if (it == map.end()) return false;
            out += it->second;
        }
        // Continues behind the closing sign in the script, so a percent sign within an inserted
        // value is not expanded again.
        i = close;
    }
    return true;
}

std::string Child(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "\\" + name;
}

// Writes parents before their children. Values go to the parent path, because a value node has no
// key of its own.
void Register(platform::win::RegistryEdit& reg, const std::string& parent, const std::vector<Node>& nodes) {
    for (const Node& n : nodes) {
        const std::string key = Child(parent, n.name);
        if (n.isValue) {
            reg.SetValue(parent, n.name, n.value);
            continue;
        }
        // The entry's children, if it has any, are not written.
        if (n.flag == Node::Flag::Delete) {
            reg.DeleteTree(key);
            continue;
        }
        // Clears what an earlier registration left in the tree before the key is written anew.
        if (n.flag == Node::Flag::ForceRemove) reg.DeleteTree(key);
        reg.CreateKey(key);
        if (n.hasValue) reg.SetValue(key, kDefaultValue, n.value);
        Register(reg, key, n.children);
    }
}

// Works from the leaves up: children go first, so a key whose subkeys were all removed here counts
// as empty when its own turn comes.
void Unregister(platform::win::RegistryEdit& reg, const std::string& parent, const std::vector<Node>& nodes) {
    for (const Node& n : nodes) {
        const std::string key = Child(parent, n.name);
        if (n.isValue) {
            reg.DeleteValue(parent, n.name);
            continue;
        }
        // Registering already removed this key, so there is nothing to take back.
        if (n.flag == Node::Flag::Delete) continue;
        if (n.flag == Node::Flag::ForceRemove) {
            reg.DeleteTree(key);
            continue;
        }
        Unregister(reg, key, n.children);
        // A key that still holds keys the script did not write stays.
        if (n.flag == Node::Flag::None && !reg.HasSubkeys(key)) reg.DeleteKey(key);
    }
}

}  // namespace

HResult RunRegistrarScript(const std::string& script, const Replacements& replacements, bool doRegister) {
    // Replacements go into the words after they are cut, so a value with a
    // quote or a brace in it (a library path may hold them) stays one word.
    std::vector<Token> tokens;
    if (!Tokenize(script, tokens)) return kInvalidArg;
    for (Token& token : tokens) {
        std::string expanded;
        if (!Expand(token.text, replacements, expanded)) return kInvalidArg;
        // Only the text changes; the quoted mark stays as it was cut.
        token.text = std::move(expanded);
    }
    std::vector<Node> keys;
    if (!Parser(std::move(tokens)).Parse(keys)) return kInvalidArg;
    const std::string root = kClassesRoot;
    // The walk starts at the classes root, so a top-level script key CLSID becomes
    // Software\Classes\CLSID.
    const bool ok = platform::win::EditRegistry(platform::win::Hive::LocalMachine, [&](platform::win::RegistryEdit& reg) {
        if (doRegister)
            Register(reg, root, keys);
        else
            Unregister(reg, root, keys);
    });
    return ok ? kOk : kFail;
}

}  // namespace platform::com
