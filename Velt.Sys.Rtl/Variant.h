// A small variant value: empty, integer, boolean or string (1251).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

class Variant {
public:
    enum class Type : uint8_t { Empty, Integer, Boolean, String };

    Variant() = default;
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    Variant(T value) : type_(Type::Integer), int_(static_cast<int64_t>(value)) {}
    Variant(bool value) : type_(Type::Boolean), bool_(value) {}
    Variant(std::string value) : type_(Type::String), str_(std::move(value)) {}
    Variant(const char* value) : type_(Type::String), str_(value ? value : "") {}

    Type GetType() const { return type_; }
    bool IsEmpty() const { return type_ == Type::Empty; }
    // Empties the value.
    void Clear();

    // The held value; meaningful only for the matching type.
    int64_t AsInteger() const { return int_; }
    bool AsBoolean() const { return bool_; }
    const std::string& AsString() const { return str_; }

    // The value as text: decimal, "True"/"False", the string, "" when empty.
    std::string ToString() const;

    // Equality as the platform's variant comparison gives it: empty equals only
    // empty; other types are converted (a boolean counts -1/0 against a number,
    // the text "1" equals the number 1, "true"/"false" or a number against a
    // boolean); strings compare byte for byte; a text that does not convert is
    // simply not equal.
    friend bool operator==(const Variant& a, const Variant& b);

private:
    Type type_ = Type::Empty;
    int64_t int_ = 0;
    bool bool_ = false;
    std::string str_;
};

// A number in a text as a string variant converts to one: blanks around it
// allowed, a comma or a point as the decimal separator, plain decimal notation
// only; the same whatever the C library's locale. None when it does not convert.
std::optional<double> TextToNumber(const std::string& text);
