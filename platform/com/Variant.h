// The variant of the dispatch boundary: the kinds the controls' members use.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/Com.h"

namespace platform::com {

enum class VarType : uint16_t { Empty = 0, Null = 1, I2 = 2, I4 = 3, Bstr = 8, Bool = 11, I8 = 20, Void = 24 };

// A boolean travels as -1 (true) or 0.
constexpr int16_t kVariantTrue = -1;

struct Variant {
    VarType type = VarType::Empty;
    int32_t num = 0;  // I2, I4, Bool
    Bstr str;         // Bstr
    int64_t wide = 0; // I8: pointer-sized values such as a window's widget

    static Variant I2(int16_t v) { return {VarType::I2, v, {}}; }
    static Variant I4(int32_t v) { return {VarType::I4, v, {}}; }
    static Variant Bool(bool v) { return {VarType::Bool, v ? kVariantTrue : 0, {}}; }
    static Variant I8(int64_t v) { return {VarType::I8, 0, {}, v}; }
    static Variant Str(Bstr v) { return {VarType::Bstr, 0, std::move(v)}; }
    // A 1251 text as a boundary string.
    static Variant Text(const std::string& cp1251) { return Str(ToBstr(cp1251)); }
    bool operator==(const Variant&) const = default;
};

// The neutral value of a kind: 0, false, an empty string; Empty for Void.
Variant Neutral(VarType type);
// Converts as the dispatch boundary does: numbers between the integer kinds
// (kOverflow when out of range), numbers to and from decimal text, anything
// non-zero to true. Empty reads as 0 or "". kTypeMismatch otherwise.
HResult ChangeType(const Variant& in, VarType to, Variant& out);

}  // namespace platform::com
