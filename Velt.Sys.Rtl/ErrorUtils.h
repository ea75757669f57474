// Raising routines, debugger trace, event-log entries, message boxes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/text/Format.h"
#include "platform/win/Exception.h"

using Exception = platform::Exception;
using EOSError = platform::EOSError;
using FormatArg = platform::text::FormatArg;

// Raises the general class: "context: message" when a context is given. Sends
// the debugger trace "EXCEPTION message" ("source: EXCEPTION message") first.
// RaiseErrorFmt escapes the control characters of its text arguments.
[[noreturn]] void RaiseError(const std::string& message, const std::string& source = std::string(),
                             const std::string& context = std::string());
[[noreturn]] void RaiseErrorFmt(std::string_view format, std::initializer_list<FormatArg> args,
                                const std::string& source = std::string(),
                                const std::string& context = std::string());
// Raises a new exception with the message of the given one: an operating-system
// error stays one with its code, every other class becomes the general class.
[[noreturn]] void ReRaiseException(const std::exception& e);
void RaiseIfFalse(bool condition, const std::string& message);
// "[" + formatted text + "]" to the debugger output; never raises.
void TraceDebugFmt(std::string_view format, std::initializer_list<FormatArg> args);
std::string GetSystemErrorText(uint32_t code);

// Event log. Types: 0 success, 1 error, 2 warning, 4 information.
uint32_t ReportEventLog(const std::string& message, uint16_t type, const std::string& source,
                        uint32_t eventId, uint32_t errorCode);
void ReportEventError(const std::string& message, const std::string& source, uint32_t eventId,
                      uint32_t errorCode);

// Message boxes (default captions "Ошибка" / "Информация"); never raise.
void ShowErrorBox(const std::string& text, const std::string& caption = std::string());
void ShowInfoBox(const std::string& text, const std::string& caption = std::string());
void ShowErrorBoxOwned(void* owner, const std::string& text, const std::string& caption = std::string());
void ShowInfoBoxOwned(void* owner, const std::string& text, const std::string& caption = std::string());
void ShowExceptionMessage(const std::exception& e);

// The message of any exception: our classes' own message, what() otherwise.
std::string ExceptionMessage(const std::exception& e);

// The product-line name used as the event source.
extern const char* const kEventSourceName;  // "Тарвелика" in 1251
