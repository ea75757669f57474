// Helpers of the wrapper suites.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "crypt_platform/TestPki.h"
#include "engine/crypt/CryptObjects.h"

namespace crypttest {

// The test PKI's certificate "<name>.crt", as the wrapper class or one derived from it.
template <class Certificate = CCryptCertificate>
std::unique_ptr<Certificate> LoadCert(const std::string& name) {
    auto c = std::make_unique<Certificate>();
    c->LoadFromText(testpki::Read(name + ".crt"));
    return c;
}

// The test PKI's revocation list by its file name ("ca1_current.crl").
inline std::unique_ptr<CCryptCrl> LoadCrl(const std::string& file) {
    auto c = std::make_unique<CCryptCrl>();
    c->LoadFromText(testpki::Read(file));
    return c;
}

// The date-time value of a UTC moment.
inline TDateTime Date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return CryptDateFromUnix(testpki::Utc(y, mo, d, h, mi, s));
}

// The code of the operating-system error a call raises (0: it raised none, or another class).
template <class F>
uint32_t RaisedCode(F&& f) {
    try {
        f();
    } catch (const EOSError& e) {
        return e.ErrorCode();
    } catch (...) {
    }
    return 0;
}

// The message of the general-class error a call raises ("" when none).
template <class F>
std::string RaisedMessage(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return std::string();
}

}  // namespace crypttest
