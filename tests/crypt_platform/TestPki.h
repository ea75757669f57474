// Access to the test PKI made by scripts/make_test_pki.sh (see TestPki.cmake).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/crypt/Objects.h"

namespace testpki {

inline std::string Path(const std::string& name) { return std::string(VELT_TEST_PKI_DIR) + "/" + name; }

// The file's bytes; a missing file fails the calling test.
inline std::string Read(const std::string& name) {
    std::ifstream in(Path(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << "test PKI file missing: " << Path(name);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A certificate ("signer": signer.crt) or a revocation list ("ca1_current.crl")
// of the test PKI as a context; one that does not decode fails the calling test.
inline platform::crypt::CertRef Cert(const std::string& name) {
    platform::crypt::CertRef c(platform::crypt::CertCreate(Read(name + ".crt")));
    EXPECT_TRUE(c) << name;
    return c;
}

inline platform::crypt::CrlRef Crl(const std::string& file) {
    platform::crypt::CrlRef c(platform::crypt::CrlCreate(Read(file)));
    EXPECT_TRUE(c) << file;
    return c;
}

// A fact of info.txt ("signer.sha1", "content.gost94").
inline std::string Info(const std::string& key) {
    static const std::map<std::string, std::string> facts = [] {
        std::map<std::string, std::string> m;
        std::istringstream in(Read("info.txt"));
        std::string line;
        while (std::getline(in, line)) {
            size_t eq = line.find('=');
            if (eq != std::string::npos) m[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return m;
    }();
    auto it = facts.find(key);
    EXPECT_TRUE(it != facts.end()) << "no fact " << key;
    return it == facts.end() ? std::string() : it->second;
}

// Seconds since 1970 of a UTC moment.
inline int64_t Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    struct tm tm {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return int64_t(timegm(&tm));
}

inline std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : bytes) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

}  // namespace testpki
