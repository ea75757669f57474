// The platform's format routine. Floating-point values are rounded the way the
// platform does it: decimal digits first (18 significant), then half away from zero.
#include "platform/text/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/base/Exception.h"

namespace platform::text {

namespace {

// Marked noreturn so that callers may stop after it without a value, as the float case in
// FormatArgs does with its unset v.
[[noreturn]] void Invalid(std::string_view format) {
    throw platform::EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
}

// A finite non-negative value as 0.d1d2d3... x 10^exp; no digits for zero.
struct Decimal {
    // Between calls the first digit is non-zero and there are no trailing zeros, so an empty
    // string is the one form of zero and goes with exp 0.
    std::string digits;
    int exp = 0;

    explicit Decimal(double v) {
        if (v == 0) return;
        // to_chars writes no terminator; the zero fill and the byte held back give atoi its NUL.
        char buf[64] = {};
        // "d.ddddddddddddddddde+XX" with a point whatever the C library's locale.
        std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific, 17);
        digits += buf[0];
        const char* p = buf + 2;
        while (*p >= '0' && *p <= '9') digits += *p++;
        // The parser gives d.ddd while this type holds 0.dddd, hence the extra one: 1234.5 prints
        // as 1.2345e+03 and becomes digits 12345 with exp 4.
        exp = std::atoi(p + 1) + 1;
        Trim();
    }

    void Trim() {
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        if (digits.empty()) exp = 0;
    }

    // Keeps n significant digits, the rest rounded half away from zero.
    void Round(int n) {
        if (n >= int(digits.size())) return;
        // The cut lies at least one place above the first digit, so the value is under a tenth of
        // the last kept unit and goes to zero: 0.004 to one decimal gives n = -1.
        if (n < 0) {
            digits.clear();
            exp = 0;
            return;
        }
        bool up = digits[size_t(n)] >= '5';
        digits.resize(size_t(n));
        if (up) {
            // The carry runs left through the nines. When none is left to raise, a new leading 1
            // moves the point: 9.99 cut to two digits goes 99, 00, 100 with exp 2, trimmed to 1,
            // which is 10. With n = 0 the same path turns 0.6 into 1.
            int i = n - 1;
            while (i >= 0 && digits[size_t(i)] == '9') digits[size_t(i--)] = '0';
            if (i >= 0) {
                ++digits[size_t(i)];
            } else {
                digits.insert(digits.begin(), '1');
                ++exp;
            }
        }
        Trim();
    }

    // Positions outside the stored digits read as zero, which restores trimmed zeros on the right
    // and supplies those between the point and the first digit: 0.05 has exp -1, so its first
    // decimal is Digit(-1).
    char Digit(int index) const {
        return index >= 0 && index < int(digits.size()) ? digits[size_t(index)] : '0';
    }
};

std::string FixedText(double v, int decimals, bool thousands) {
    Decimal d(std::fabs(v));
    // The digits before the point plus the decimals give the significant digits to keep. Round may
    // raise exp by a carry, so exp is read again only afterwards.
    d.Round(d.exp + decimals);
    std::string intPart;
    if (d.exp > 0) {
        for (int i = 0; i < d.exp; ++i) intPart += d.Digit(i);
    } else {
        intPart = "0";
    }
    if (thousands) {
        std::string grouped;
        for (size_t i = 0; i < intPart.size(); ++i) {
            // A comma goes in wherever the digits still to come form whole groups of three:
            // 1234567 gets one before the 2 and one before the 5.
            if (i > 0 && (intPart.size() - i) % 3 == 0) grouped += ',';
            grouped += intPart[i];
        }
        intPart = grouped;
    }
    // The sign is dropped when rounding leaves zero, so -0.001 with two decimals gives 0.00.
    std::string out = (v < 0 && !d.digits.empty()) ? "-" : "";
    out += intPart;
    if (decimals > 0) {
        out += '.';
        for (int i = 0; i < decimals; ++i) out += d.Digit(d.exp + i);
    }
    return out;
}

std::string ExponentDigits(int e, size_t minDigits) {
    std::string out = e < 0 ? "-" : "+";
    std::string n = std::to_string(std::abs(e));
    if (n.size() < minDigits) out.append(minDigits - n.size(), '0');
    return out + n;
}

// Precision counts all significant digits, the one before the point included: 1234.5 at 15 gives
// 1.23450000000000E+003.
std::string ScientificText(double v, int precision) {
    if (precision < 1) precision = 1;
    Decimal d(std::fabs(v));
    d.Round(precision);
    std::string out = (v < 0 && !d.digits.empty()) ? "-" : "";
    out += d.Digit(0);
    out += '.';
    for (int i = 1; i < precision; ++i) out += d.Digit(i);
    out += 'E';
    // Zero has exp 0, which would show as an exponent of -1, so it is given 0 outright.
    out += ExponentDigits(d.digits.empty() ? 0 : d.exp - 1, 3);
    return out;
}

// Shortest form within the given significant digits. At precision 15, 0.0001 stays fixed (exp -3),
// while 0.00001 (exp -4) becomes 1E-05 and 1e15 (exp 16) becomes 1E+15.
std::string GeneralText(double v, int precision) {
    if (precision < 1) precision = 1;
    Decimal d(std::fabs(v));
    d.Round(precision);
    if (d.digits.empty()) return "0";
    std::string out = v < 0 ? "-" : "";
    int n = int(d.digits.size());
    if (d.exp > precision || d.exp < -3) {
        out += d.digits[0];
        if (n > 1) out += "." + d.digits.substr(1);
        out += 'E';
        out += ExponentDigits(d.exp - 1, 2);
    } else if (d.exp <= 0) {
        out += "0.";
        out.append(size_t(-d.exp), '0');
        out += d.digits;
    } else {
        // Digit puts back zeros trimmed from a whole number: 1200 is held as 12 with exp 4.
        for (int i = 0; i < d.exp; ++i) out += d.Digit(i);
        if (n > d.exp) out += "." + d.digits.substr(size_t(d.exp));
    }
    return out;
}

std::string SpecialFloat(double v) {
    // NaN is tested first, as it compares false with 0 and would otherwise come out as INF.
    if (std::isnan(v)) return "NAN";
    return v < 0 ? "-INF" : "INF";
}

// Integers shown unsigned or in hex: a negative value of 32-bit range is taken as
// the 32-bit pattern, as the platform's 32-bit integers are.
uint64_t AsUnsigned(int64_t v) {
    // So -1 shows as 4294967295 or FFFFFFFF, while values below INT32_MIN keep their full 64-bit
    // pattern.
    if (v < 0 && v >= INT32_MIN) return uint32_t(int32_t(v));
    return uint64_t(v);
}

std::string WithMinDigits(std::string digits, int precision) {
    // The size is cast to int so that a precision of -1, meaning none given, compares as smaller
    // and adds nothing.
    if (precision > int(digits.size())) digits.insert(0, size_t(precision) - digits.size(), '0');
    return digits;
}

}  // namespace

// Walks the format once; the lambdas share the position i and the argument counter next. A
// placeholder is read in the order index, minus, width, precision, type, and each "*" takes its
// argument before the value does. A bad placeholder throws, so no partial text is returned.
std::string FormatArgs(std::string_view format, const FormatArg* args, size_t count) {
    std::string out;
    size_t next = 0;  // the argument an unindexed placeholder takes
    size_t i = 0;
    const size_t n = format.size();

    auto takeArg = [&](size_t index) -> const FormatArg& {
        if (index >= count) Invalid(format);
        return args[index];
    };
    auto takeInt = [&]() -> int64_t {
        const auto& v = takeArg(next++).Value();
        if (!std::holds_alternative<int64_t>(v)) Invalid(format);
        return std::get<int64_t>(v);
    };
    // Digits or "*"; nothing when neither is there.
    auto readNumber = [&]() -> std::optional<int64_t> {
        if (i < n && format[i] == '*') {
            ++i;
            return takeInt();
        }
        if (i >= n || format[i] < '0' || format[i] > '9') return std::nullopt;
        int64_t v = 0;
        while (i < n && format[i] >= '0' && format[i] <= '9') {
            v = v * 10 + (format[i] - '0');
            // Checked after each digit, so v cannot overflow however long the number is.
            if (v > 1000000) Invalid(format);
            ++i;
        }
        return v;
    };

    while (i < n) {
        char c = format[i++];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i >= n) Invalid(format);
        if (format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }

        // This number may be an index or a width; only a following colon tells. In "%2:8s" the 2
        // sets next and is then cleared, so 8 is read as the width, and a later plain placeholder
        // goes on from argument 3.
        std::optional<int64_t> number = readNumber();
        if (i < n && format[i] == ':') {
            if (!number || *number < 0) Invalid(format);
            next = size_t(*number);
            ++i;
            number.reset();
        }
        bool left = false;
        if (!number && i < n && format[i] == '-') {
            left = true;
            ++i;
        }
        std::optional<int64_t> width = number ? number : readNumber();
        if (width && *width < 0) {  // a negative width from "*" justifies to the left
            left = true;
            width = -*width;
        }
        int64_t precision = -1;
        if (i < n && format[i] == '.') {
            ++i;
            precision = readNumber().value_or(-1);
            // A negative precision from "*" counts as none given, so the type's default applies.
            if (precision < -1) precision = -1;
        }
        if (i >= n) Invalid(format);
        char type = format[i++];
        if (type >= 'A' && type <= 'Z') type = char(type + 32);

        const auto& value = takeArg(next++).Value();
        std::string text;
        switch (type) {
        case 'd': {
            if (!std::holds_alternative<int64_t>(value)) Invalid(format);
            int64_t v = std::get<int64_t>(value);
            // Negated as unsigned, because the smallest int64_t has no positive counterpart. The
            // sign is added after the zero padding: -5 with precision 3 gives -005.
            uint64_t magnitude = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
            text = (v < 0 ? "-" : "") + WithMinDigits(std::to_string(magnitude), int(precision));
            break;
        }
        case 'u': {
            if (!std::holds_alternative<int64_t>(value)) Invalid(format);
            text = WithMinDigits(std::to_string(AsUnsigned(std::get<int64_t>(value))), int(precision));
            break;
        }
        case 'x': {
            if (!std::holds_alternative<int64_t>(value)) Invalid(format);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%llX", (unsigned long long)AsUnsigned(std::get<int64_t>(value)));
            text = WithMinDigits(buf, int(precision));
            break;
        }
        case 's': {
            if (!std::holds_alternative<std::string>(value)) Invalid(format);
            text = std::get<std::string>(value);
            // For strings the precision is a maximum length in bytes, not a minimum as for
            // integers.
            if (precision >= 0 && size_t(precision) < text.size()) text.resize(size_t(precision));
            break;
        }
        case 'f':
        case 'e':
        case 'g':
        case 'n': {
            double v;
            if (std::holds_alternative<double>(value)) v = std::get<double>(value);
            else if (std::holds_alternative<int64_t>(value)) v = double(std::get<int64_t>(value));
            else Invalid(format);
            if (!std::isfinite(v)) {
                text = SpecialFloat(v);
            } else if (type == 'f' || type == 'n') {
                text = FixedText(v, precision < 0 ? 2 : int(std::min<int64_t>(precision, 18)), type == 'n');
            } else if (type == 'e') {
                text = ScientificText(v, precision < 0 ? 15 : int(std::min<int64_t>(precision, 18)));
            } else {
                text = GeneralText(v, precision < 0 ? 15 : int(std::min<int64_t>(precision, 18)));
            }
            break;
        }
        default:
            Invalid(format);
        }
        // Width only pads, with spaces, and never cuts longer text.
        if (width && *width > int64_t(text.size())) {
            std::string pad(size_t(*width) - text.size(), ' ');
            text = left ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

std::string Format(std::string_view format, std::initializer_list<FormatArg> args) {
    return FormatArgs(format, args.begin(), args.size());
}

}  // namespace platform::text
