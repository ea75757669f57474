#include "platform/win/LastError.h"

#include <locale.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "platform/text/CodePage.h"

namespace platform::win {

namespace {

thread_local uint32_t lastError = 0;

// Codes below this are errno values; above it only registered codes have texts.
constexpr uint32_t kErrnoLimit = 4096;

struct Registered {
    std::shared_mutex lock;
    std::map<uint32_t, std::string> texts;
};

Registered& Texts() {
    static Registered registered;
    return registered;
}

// The C library's text of an errno value in the language of the messages
// locale the program took from its environment (setlocale(LC_MESSAGES, "") at
// its start), in UTF-8 whatever the character-type locale is.
std::string ErrnoText(int code) {
    const char* name = ::setlocale(LC_MESSAGES, nullptr);
    locale_t messages = ::newlocale(LC_MESSAGES_MASK, name ? name : "C", locale_t(0));
    locale_t utf8 = messages ? ::newlocale(LC_CTYPE_MASK, "C.UTF-8", messages) : locale_t(0);
    if (!utf8) {
        if (messages) ::freelocale(messages);
        char buffer[256];
        // GNU strerror_r: the text may or may not be placed into the buffer.
        const char* text = strerror_r(code, buffer, sizeof buffer);
        return text ? text : "";
    }
    std::string text = ::strerror_l(code, utf8);
    ::freelocale(utf8);
    return text;
}

}  // namespace

void SetLastError(uint32_t code) noexcept { lastError = code; }

uint32_t GetLastError() noexcept { return lastError; }

uint32_t SetLastErrorFromErrno() noexcept {
    lastError = uint32_t(errno);
    return lastError;
}

void RegisterErrorText(uint32_t code, const char* text1251) {
    auto& r = Texts();
    std::unique_lock guard(r.lock);
    r.texts[code] = text1251 ? text1251 : "";
}

std::string SystemErrorText(uint32_t code) {
    {
        auto& r = Texts();
        std::shared_lock guard(r.lock);
        auto it = r.texts.find(code);
        if (it != r.texts.end()) return it->second;
    }
    if (code == kErrorLockTimeout)
        return text::Utf8ToCp1251("Файл занят другой программой: блокировка не снята за отведённое время");
    if (code < kErrnoLimit) {
        const std::string text = ErrnoText(int(code));
        if (!text.empty()) return text::Utf8ToCp1251(text);
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "Unknown error 0x%08X", code);
    return buffer;
}

}  // namespace platform::win
