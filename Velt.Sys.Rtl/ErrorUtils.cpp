/*
 * Turns failures into exceptions, debugger trace lines, event-log records or message boxes.
 * Raising writes the trace first and throws second, and re-raising takes the same route, so an
 * exception re-raised twice on its way up leaves two trace lines. The message boxes, the event-log
 * report and the formatted debug trace catch everything themselves, so a handler can call them
 * without starting a second error.
 */
#include "Velt.Sys.Rtl/ErrorUtils.h"

#include "Velt.Sys.Rtl/Utils.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/win/EventLog.h"
#include "platform/win/LastError.h"
#include "platform/win/MessageBox.h"
#include "platform/win/System.h"

// "Тарвелика" in 1251, constant so that it is ready before any other start-up code.
const char* const kEventSourceName = "\xD2\xE0\xF0\xE2\xE5\xEB\xE8\xEA\xE0";

namespace {

using namespace platform::text::literals;

// Constant-initialised like the event source name, so both are ready for start-up code. They serve
// as default box captions and as event type texts.
constexpr auto kError = "Ошибка"_cp;
constexpr auto kInformation = "Информация"_cp;

void TraceException(const std::string& source, const std::string& message) {
    if (source.empty())
        platform::win::OutputDebugString("EXCEPTION " + message);
    else
        platform::win::OutputDebugString(source + ": EXCEPTION " + message);
}

// Cuts after the last '/': "/opt/app/prog" gives "prog", and a path without a slash is returned
// whole.
std::string ProgramFileNameWithoutFolder() {
    std::string path = platform::win::GetProgramFileName();
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string EventTypeText(uint16_t type, uint32_t errorCode) {
    switch (type) {
    case platform::win::kEventSuccess:
        return "Успешно"_cp;
    case platform::win::kEventError:
        // Code 0 means there is no system error to describe, so the bare word is used; any other
        // code is shown with its number and system text.
        if (errorCode == 0) return kError;
        return platform::text::Format("Ошибка: %0:d (%1:s)"_cp, {errorCode, GetSystemErrorText(errorCode)});
    case platform::win::kEventWarning:
        return "Предупреждение"_cp;
    case platform::win::kEventInformation:
        return kInformation;
    default:
        return "Неизвестное событие"_cp;
    }
}

// An empty caption selects the default one.
void ShowBox(void* owner, const std::string& text, const std::string& caption,
             const std::string& defaultCaption, platform::win::BoxIcon icon) {
    try {
        platform::win::ShowMessageBox(owner, text, caption.empty() ? defaultCaption : caption, icon);
    } catch (...) {
        // A box that cannot be shown must not turn into a second error.
    }
}

}  // namespace

std::string ExceptionMessage(const std::exception& e) {
    if (auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
    return e.what();
}

// The source goes only into the trace and the context only into the exception. With message "m",
// source "S" and context "C", the trace reads "S: EXCEPTION m" and the exception says "C: m".
void RaiseError(const std::string& message, const std::string& source, const std::string& context) {
    TraceException(source, message);
    throw Exception(context.empty() ? message : context + ": " + message);
}

void RaiseErrorFmt(std::string_view format, std::initializer_list<FormatArg> args, const std::string& source,
                   const std::string& context) {
    // The arguments are values (names, paths, inner messages): their control
    // characters are escaped, so a message stays the lines its format makes.
    RaiseError(FormatEscaped(format, args), source, context);
}

void ReRaiseException(const std::exception& e) {
    std::string message = ExceptionMessage(e);
    // This class is tested first and thrown here directly, because RaiseError builds the general
    // class and would lose the error code.
    if (auto* os = dynamic_cast<const EOSError*>(&e)) {
        TraceException(std::string(), message);
        throw EOSError(message, os->ErrorCode());
    }
    RaiseError(message);
}

// The caller builds the message even when the condition holds, so a costly text is paid for on
// each call.
void RaiseIfFalse(bool condition, const std::string& message) {
    if (!condition) RaiseError(message);
}

void TraceDebugFmt(std::string_view format, std::initializer_list<FormatArg> args) {
    try {
        platform::win::OutputDebugString("[" + platform::text::Format(format, args) + "]");
    } catch (...) {
        // Tracing is best effort: a bad format must not disturb the caller.
    }
}

std::string GetSystemErrorText(uint32_t code) {
    // The system's message texts end with a line end; the buffer holds 256 characters.
    constexpr size_t kMaxText = 256;
    std::string text = platform::win::SystemErrorText(code);
    if (text.empty()) return text;
    // Two places are kept for the line end: a text of 300 characters is cut to 254, and CR LF
    // brings it to 256. An empty text is returned above without a line end, so callers can still
    // test for it.
    if (text.size() > kMaxText - 2) text.resize(kMaxText - 2);
    return text + "\r\n";
}

// The error code reaches the record only through the type text, and only for the error type; with
// other types it is ignored. An empty source is replaced by the program's file name.
uint32_t ReportEventLog(const std::string& message, uint16_t type, const std::string& source, uint32_t eventId,
                        uint32_t errorCode) {
    try {
        platform::win::EventRecord record;
        record.source = source.empty() ? ProgramFileNameWithoutFolder() : source;
        record.type = type;
        record.eventId = eventId;
        record.typeText = EventTypeText(type, errorCode);
        record.message = message;
        return platform::win::ReportEvent(record);
    } catch (...) {
        // Reporting never raises; give the caller a code instead.
        uint32_t code = platform::win::GetLastError();
        // The fallback keeps the result non-zero after an exception even when no last error is
        // set.
        return code != 0 ? code : uint32_t(platform::win::kErrorInvalidParameter);
    }
}

// Drops the result code, so a report that fails goes unnoticed by the caller.
void ReportEventError(const std::string& message, const std::string& source, uint32_t eventId,
                      uint32_t errorCode) {
    ReportEventLog(message, platform::win::kEventError, source, eventId, errorCode);
}

void ShowErrorBox(const std::string& text, const std::string& caption) {
    ShowBox(nullptr, text, caption, kError, platform::win::BoxIcon::Error);
}

void ShowInfoBox(const std::string& text, const std::string& caption) {
    ShowBox(nullptr, text, caption, kInformation, platform::win::BoxIcon::Information);
}

void ShowErrorBoxOwned(void* owner, const std::string& text, const std::string& caption) {
    ShowBox(owner, text, caption, kError, platform::win::BoxIcon::Error);
}

void ShowInfoBoxOwned(void* owner, const std::string& text, const std::string& caption) {
    ShowBox(owner, text, caption, kInformation, platform::win::BoxIcon::Information);
}

void ShowExceptionMessage(const std::exception& e) {
    // The guard inside the box routine starts too late for this method: fetching and formatting
    // the message can raise before the box is reached.
    try {
        std::string message = ExceptionMessage(e);
        if (auto* os = dynamic_cast<const EOSError*>(&e))
            message = platform::text::Format("Error code = %d, %s", {os->ErrorCode(), message});
        ShowErrorBox(message);
    } catch (...) {
        // Showing an error never raises.
    }
}
