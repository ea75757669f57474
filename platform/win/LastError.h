// The thread's last operating-system error, as the platform keeps it for each thread.
#pragma once

#include <cstdint>
#include <string>

namespace platform::win {

// Codes the system names. Values below 4096 are errno values of this platform
// where one fits; the others are the codes the engine's tables map.
enum : uint32_t {
    kErrorSuccess = 0,
    kErrorFileNotFound = 2,       // ENOENT
    kErrorAccessDenied = 13,      // EACCES
    kErrorFileExists = 17,        // EEXIST
    kErrorSharingViolation = 11,  // EAGAIN/EWOULDBLOCK: the file is locked by another opener
    kErrorInvalidParameter = 22,  // EINVAL
    kErrorLockTimeout = 1460,     // another program held a shared file's lock longer than the bound
};

void SetLastError(uint32_t code) noexcept;
uint32_t GetLastError() noexcept;
// Sets the last error from errno and returns it.
uint32_t SetLastErrorFromErrno() noexcept;

// The system's message text for a code (1251, no line end); codes registered by
// other layers (crypto, internet) take their registered text.
std::string SystemErrorText(uint32_t code);
// Lets a layer register the texts of its own codes (called once at start-up of the layer).
void RegisterErrorText(uint32_t code, const char* text1251);

}  // namespace platform::win
