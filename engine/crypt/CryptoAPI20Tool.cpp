/*
 * Hashes a byte string with GOST R 34.11-94 and returns the digest as hexadecimal text.
 * Construction acquires the provider and raises when that fails, so HashHex runs only on an object
 * that got through it. Inside HashHex a failed step raises its own text plus the system's error
 * text, and the method's own catch passes that to the common handler.
 */
#include "engine/crypt/CryptoAPI20Tool.h"

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "Velt.Sys.Rtl/ValueCheckTool.h"
#include "platform/crypt/Provider.h"
#include "platform/text/CodePage.h"

namespace {

const std::string kInitFailed =
    platform::text::Utf8ToCp1251("Ошибка при инициализации криптопровайдера: %s");
const std::string kCreateFailed = platform::text::Utf8ToCp1251("Ошибка при создании хэша: ");
const std::string kHashDataFailed = platform::text::Utf8ToCp1251("Ошибка при хэшировании текста: ");
const std::string kSizeFailed = platform::text::Utf8ToCp1251("Ошибка при получении содержимого хэша (размер): ");
const std::string kValueFailed = platform::text::Utf8ToCp1251("Ошибка при получении содержимого хэша: ");

}  // namespace

CCryptoAPI20Tool::CCryptoAPI20Tool() { AcquireContext(); }

CCryptoAPI20Tool::~CCryptoAPI20Tool() { acquired_ = false; }

void CCryptoAPI20Tool::AcquireContext() {
    if (!platform::crypt::AcquireGostProvider()) RaiseErrorFmt(kInitFailed, {GetLastErrorText()});
    acquired_ = true;
}

void CCryptoAPI20Tool::HashHex(const std::string& text, std::string& hex) {
    try {
        CValueCheckTool::CheckNotEmpty(text, "HashedContent");
        platform::crypt::Gost94Hash hash;  // freed on every way out
        if (!hash.Create()) RaiseError(kCreateFailed + GetLastErrorText());
        if (!hash.HashData(text)) RaiseError(kHashDataFailed + GetLastErrorText());
        uint32_t size = 0;
        if (!hash.GetSize(size)) RaiseError(kSizeFailed + GetLastErrorText());
        std::string digest;
        if (!hash.GetValue(digest)) RaiseError(kValueFailed + GetLastErrorText());
        // The digest is cut to the size the hash reported before conversion; at two digits per
        // byte, 32 bytes give 64 characters.
        hex = StrToHex(digest.substr(0, size));
    } catch (const std::exception& e) {
        // Cleared before the handler is called, because the handler may raise and nothing after it
        // would run; a result from an earlier call must not remain.
        hex.clear();
        HandleException(e, std::string());
    }
}

bool CCryptoAPI20Utils::IsGostProviderInstalled() { return platform::crypt::IsGostAvailable(); }
