// The system's exception classes, below every layer: the general class of the
// errors the system raises itself and its kinds. Messages are code page 1251 text.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace platform {

// The general class: every error the system raises itself.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    void SetMessage(std::string message) { message_ = std::move(message); }
    const char* what() const noexcept override { return message_.c_str(); }
    // A copy of the same dynamic class, and rethrowing it as that class.
    virtual std::unique_ptr<Exception> Clone() const { return std::make_unique<Exception>(*this); }
    [[noreturn]] virtual void Throw() const { throw *this; }

private:
    std::string message_;
};

// An operating-system error: carries the code of the failed call.
class EOSError : public Exception {
public:
    EOSError(std::string message, uint32_t code) : Exception(std::move(message)), code_(code) {}
    uint32_t ErrorCode() const noexcept { return code_; }
    std::unique_ptr<Exception> Clone() const override { return std::make_unique<EOSError>(*this); }
    [[noreturn]] void Throw() const override { throw *this; }

private:
    uint32_t code_;
};

// A conversion or format error (bad number text, format not fitting its arguments).
class EConvertError : public Exception {
public:
    using Exception::Exception;
    std::unique_ptr<Exception> Clone() const override { return std::make_unique<EConvertError>(*this); }
    [[noreturn]] void Throw() const override { throw *this; }
};

// A failed assertion; the message carries the unit name like "text (Unit)".
class EAssertionFailed : public Exception {
public:
    using Exception::Exception;
    std::unique_ptr<Exception> Clone() const override { return std::make_unique<EAssertionFailed>(*this); }
    [[noreturn]] void Throw() const override { throw *this; }
};

// Raises EAssertionFailed with "message (unit)".
[[noreturn]] void AssertionFailed(const std::string& message, const char* unit);

}  // namespace platform
