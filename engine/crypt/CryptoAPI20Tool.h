// GOST R 34.11-94 hashing of a document's content through the GOST provider,
// and the test whether a GOST provider is present at all.
#pragma once

#include <cstdint>
#include <string>

#include "Velt.Sys.Rtl/BaseClass.h"

class CCryptoAPI20Tool : public CBaseClass {
public:
    // Acquires the provider at once; raises "Ошибка при инициализации криптопровайдера: %s"
    // when there is none.
    CCryptoAPI20Tool();
    ~CCryptoAPI20Tool() override;

    void AcquireContext();
    // The hash of the text's bytes as 64 upper-case hexadecimal digits. An empty
    // text or a failure goes to the error handler (which raises by default) and
    // leaves hex empty.
    void HashHex(const std::string& text, std::string& hex);

    uint32_t ProviderType() const { return providerType_; }

private:
    uint32_t providerType_ = 75;  // GOST R 34.10-2001 providers
    bool acquired_ = false;
};

class CCryptoAPI20Utils {
public:
    CCryptoAPI20Utils() = delete;
    // True when a GOST provider is available to this process.
    static bool IsGostProviderInstalled();
};
