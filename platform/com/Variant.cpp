/*
 * Converts variants between the kinds of the dispatch boundary. Numeric targets share one path:
 * the input is widened to 64 bits, whether it came as a number, a boolean or text, and is then
 * checked against the target's range. When a conversion fails, the output variant is left as it
 * was.
 */
#include "platform/com/Variant.h"

#include <charconv>
#include <limits>

namespace platform::com {

// Kinds without a neutral value of their own, Null among them, give an Empty variant.
Variant Neutral(VarType type) {
    switch (type) {
        case VarType::I2: return Variant::I2(0);
        case VarType::I4: return Variant::I4(0);
        case VarType::I8: return Variant::I8(0);
        case VarType::Bool: return Variant::Bool(false);
        case VarType::Bstr: return Variant::Str({});
        default: return {};
    }
}

namespace {

// Decimal text with optional sign and surrounding blanks.
bool ParseNumber(const Bstr& text, int64_t& value) {
    std::string ascii;
    for (char16_t c : text) {
        // Must precede the narrowing to char, which could turn another character into a digit.
        if (c > 0x7F) return false;
        ascii += char(c);
    }
    size_t b = ascii.find_first_not_of(" \t");
    size_t e = ascii.find_last_not_of(" \t");
    if (b == std::string::npos) return false;
    const char* first = ascii.data() + b;
    const char* last = ascii.data() + e + 1;
    // std::from_chars accepts a minus sign but no plus sign.
    if (*first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // The whole text must be used up: "12a" stops at the a and fails. A number too large for 64
    // bits fails here too, and so ends as kTypeMismatch and not as kOverflow.
    return ec == std::errc() && ptr == last;
}

// Sets hr only when it returns false. A true boolean reads as -1, the number it is stored as.
bool NumberOf(const Variant& in, int64_t& value, HResult& hr) {
    switch (in.type) {
        case VarType::Empty: value = 0; return true;
        case VarType::I2:
        case VarType::I4:
        case VarType::Bool: value = in.num; return true;
        case VarType::I8: value = in.wide; return true;
        case VarType::Bstr:
            if (ParseNumber(in.str, value)) return true;
            hr = kTypeMismatch;
            return false;
        default: hr = kTypeMismatch; return false;
    }
}

}  // namespace

HResult ChangeType(const Variant& in, VarType to, Variant& out) {
    if (in.type == to) {
        out = in;
        return kOk;
    }
    HResult hr = kOk;
    int64_t value = 0;
    switch (to) {
        case VarType::Bstr:
            if (in.type == VarType::Empty) {
                out = Variant::Str({});
                return kOk;
            }
            if (in.type == VarType::I2 || in.type == VarType::I4 || in.type == VarType::Bool ||
                in.type == VarType::I8) {
                // A true boolean therefore becomes "-1", not a word.
                std::string digits = std::to_string(in.type == VarType::I8 ? in.wide : int64_t(in.num));
                out = Variant::Str(Bstr(digits.begin(), digits.end()));
                return kOk;
            }
            return kTypeMismatch;
        case VarType::I2:
            if (!NumberOf(in, value, hr)) return hr;
            // Compared before the cast, which would cut off the high bits: 40000 gives kOverflow
            // here but fits I4.
            if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
                return kOverflow;
            out = Variant::I2(int16_t(value));
            return kOk;
        case VarType::I4:
            if (!NumberOf(in, value, hr)) return hr;
            if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
                return kOverflow;
            out = Variant::I4(int32_t(value));
            return kOk;
        case VarType::I8:
            if (!NumberOf(in, value, hr)) return hr;
            out = Variant::I8(value);
            return kOk;
        case VarType::Bool:
            if (!NumberOf(in, value, hr)) return hr;
            // Text has to be a number as well: "0" gives false, "5" gives true, and "yes" is a
            // type mismatch.
            out = Variant::Bool(value != 0);
            return kOk;
        case VarType::Void:
        // Any input is accepted, and its value is dropped.
        case VarType::Empty: out = Variant{}; return kOk;
        default: return kTypeMismatch;
    }
}

}  // namespace platform::com
