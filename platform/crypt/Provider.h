// The GOST provider of this process: the GOST engine of OpenSSL, loaded once from
// an in-memory configuration on first use of the layer. Setting the environment
// variable VELT_DISABLE_GOST to a non-empty value other than "0" keeps it from
// loading, so a process can be run "without the provider".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform::crypt {

// True when the engine loaded and offers GOST R 34.10-2012 (256) keys and the
// GOST R 34.11-94 digest.
bool IsGostAvailable();

// Fails with kNteProvTypeNotDef as the thread's last error when no GOST provider
// is available; what a hashing context needs before it is used.
bool AcquireGostProvider();

// A GOST R 34.11-94 (CryptoPro parameters) hash object worked in steps, so a
// caller can tell which step failed: Create, HashData (any number of times),
// GetSize, GetValue. Each returns false with the thread's last error set:
// kNteBadAlgid when the digest is not available, kNteBadHash for a step on an
// object not created, kNteBadHashState for data after the value was read.
// The value may be read again; it stays the same.
class Gost94Hash {
public:
    Gost94Hash();
    ~Gost94Hash();
    Gost94Hash(const Gost94Hash&) = delete;
    Gost94Hash& operator=(const Gost94Hash&) = delete;

    bool Create();
    bool HashData(std::string_view data);
    bool GetSize(uint32_t& size);
    bool GetValue(std::string& value);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// GOST R 34.11-94 (CryptoPro parameters) of the bytes: 32 bytes in digest.
// False with the thread's last error set when the digest is not available.
bool HashGost94(std::string_view data, std::string& digest);

// SHA-1 of the bytes (20 bytes); never fails.
std::string Sha1(std::string_view data);
// SHA-256 of the bytes (32 bytes); never fails.
std::string Sha256(std::string_view data);

}  // namespace platform::crypt
