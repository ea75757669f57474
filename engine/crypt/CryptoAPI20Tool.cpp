#include "engine/crypt/CryptoAPI20Tool.h"

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "Velt.Sys.Rtl/ValueCheckTool.h"
#include "platform/crypt/Provider.h"
#include "platform/text/CodePage.h"

namespace {

const std::string kInitFailed =
    platform::text::Utf8ToCp1251("Ошибка при инициализации криптопровайдера: %s");
const std::string kHashFailed = platform::text::Utf8ToCp1251("Ошибка при создании хэша: ");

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
        std::string digest;
        if (!platform::crypt::HashGost94(text, digest)) RaiseError(kHashFailed + GetLastErrorText());
        hex = StrToHex(digest);
    } catch (const std::exception& e) {
        hex.clear();
        HandleException(e, std::string());
    }
}

bool CCryptoAPI20Utils::IsGostProviderInstalled() { return platform::crypt::IsGostAvailable(); }
