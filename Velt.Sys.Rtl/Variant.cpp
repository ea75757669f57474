/*
 * Holds one value of a few types and compares values across types. The type tag decides which
 * field counts. Equality settles empty values first, then equal types, and converts only for mixed
 * pairs, where a string is read as a boolean or a number to suit the other side.
 */
#include "Velt.Sys.Rtl/Variant.h"

#include <charconv>
#include <optional>

#include "platform/text/CodePage.h"

namespace {

// The unsigned cast matters: where char is signed, 1251 letters are negative and would be cut off
// as blanks.
std::string Trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

}  // namespace

std::optional<double> TextToNumber(const std::string& text) {
    std::string s = Trimmed(text);
    if (s.empty()) return std::nullopt;
    // Commas become points, so "1,5" reads as 1.5, while "1.234,5" becomes "1.234.5" and is
    // refused below because parsing stops at the second point.
    for (char& c : s)
        if (c == ',') c = '.';
    // Only plain decimal notation: no hexadecimal, "inf" or "nan".
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    // Read without the C library's locale, whose separator a Russian desktop
    // makes a comma; from_chars takes no leading '+', which strtod did.
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // Skips one plus only when no second sign follows, so "+5" gives 5 but "+-5" keeps its plus
    // and fails.
    if (s.size() > 1 && s[0] == '+' && s[1] != '+' && s[1] != '-') ++first;
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // The whole text must be consumed, so "12-3" does not pass as 12; a number out of double's
    // range is refused too.
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

namespace {

std::optional<bool> TextToBoolean(const std::string& text) {
    std::string s = platform::text::AsciiUpperCase(Trimmed(text));
    if (s == "TRUE") return true;
    if (s == "FALSE") return false;
    if (auto number = TextToNumber(text)) return *number != 0;
    return std::nullopt;
}

// A boolean counts as -1 (true) or 0 against numbers.
int64_t BooleanAsNumber(bool b) { return b ? -1 : 0; }

}  // namespace

void Variant::Clear() {
    type_ = Type::Empty;
    int_ = 0;
    bool_ = false;
    str_.clear();
}

std::string Variant::ToString() const {
    switch (type_) {
    case Type::Integer:
        return std::to_string(int_);
    case Type::Boolean:
        return bool_ ? "True" : "False";
    case Type::String:
        return str_;
    case Type::Empty:
        break;
    }
    return std::string();
}

bool operator==(const Variant& a, const Variant& b) {
    using Type = Variant::Type;
    if (a.type_ == Type::Empty || b.type_ == Type::Empty) return a.type_ == b.type_;
    if (a.type_ == b.type_) {
        switch (a.type_) {
        case Type::Integer:
            return a.int_ == b.int_;
        case Type::Boolean:
            return a.bool_ == b.bool_;
        case Type::String:
            return a.str_ == b.str_;
        case Type::Empty:
            break;
        }
        return true;
    }
    // Mixed types: bring both to the type the comparison works in.
    const Variant& text = a.type_ == Type::String ? a : b;
    const Variant& other = a.type_ == Type::String ? b : a;
    if (text.type_ == Type::String) {
        if (other.type_ == Type::Boolean) {
            // Here a nonzero number in the text counts as true, so "5" equals true, whereas the
            // integer 5 does not.
            auto value = TextToBoolean(text.str_);
            return value && *value == other.bool_;
        }
        auto value = TextToNumber(text.str_);
        return value && *value == static_cast<double>(other.int_);
    }
    // Integer against boolean.
    int64_t x = a.type_ == Type::Boolean ? BooleanAsNumber(a.bool_) : a.int_;
    int64_t y = b.type_ == Type::Boolean ? BooleanAsNumber(b.bool_) : b.int_;
    return x == y;
}
