// The GOST provider of this process: the GOST engine of OpenSSL, loaded once from
// an in-memory configuration on first use of the layer. Setting the environment
// variable VELT_DISABLE_GOST to a non-empty value other than "0" keeps it from
// loading, so a process can be run "without the provider".
#pragma once

#include <string>
#include <string_view>

namespace platform::crypt {

// True when the engine loaded and offers GOST R 34.10-2012 (256) keys and the
// GOST R 34.11-94 digest.
bool IsGostAvailable();

// Fails with kNteProvTypeNotDef as the thread's last error when no GOST provider
// is available; what a hashing context needs before it is used.
bool AcquireGostProvider();

// GOST R 34.11-94 (CryptoPro parameters) of the bytes: 32 bytes in digest.
// False with the thread's last error set when the digest is not available.
bool HashGost94(std::string_view data, std::string& digest);

// SHA-1 of the bytes (20 bytes); never fails.
std::string Sha1(std::string_view data);

}  // namespace platform::crypt
