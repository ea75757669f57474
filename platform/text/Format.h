// The platform's format routine: "%s", "%d", "%x", "%u", "%f", "%.2f", "%5d",
// "%-5s", "%0:s" (argument index), "%*d", "%%". A format that does not fit its
// arguments raises EConvertError "Format '%s' invalid or incompatible with argument".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace platform::text {

class FormatArg {
public:
    FormatArg(int v) : value_(int64_t(v)) {}
    FormatArg(unsigned v) : value_(int64_t(v)) {}
    FormatArg(long v) : value_(int64_t(v)) {}
    FormatArg(unsigned long v) : value_(int64_t(v)) {}
    FormatArg(long long v) : value_(int64_t(v)) {}
    FormatArg(unsigned long long v) : value_(int64_t(v)) {}
    FormatArg(double v) : value_(v) {}
    FormatArg(const char* v) : value_(std::string(v ? v : "")) {}
    FormatArg(std::string v) : value_(std::move(v)) {}
    FormatArg(std::string_view v) : value_(std::string(v)) {}
    FormatArg(bool) = delete;

    const std::variant<int64_t, double, std::string>& Value() const { return value_; }

private:
    std::variant<int64_t, double, std::string> value_;
};

std::string Format(std::string_view format, std::initializer_list<FormatArg> args);
std::string FormatArgs(std::string_view format, const FormatArg* args, size_t count);

}  // namespace platform::text
