#include "Velt.Sys.Rtl/Log.h"

#include "Velt.Sys.Rtl/MapedFile.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "platform/text/CodePage.h"
#include "platform/text/Format.h"
#include "platform/win/Files.h"
#include "platform/win/LastError.h"
#include "platform/win/System.h"

namespace win = platform::win;

CLog::CLog(const std::string& fileName) : fileName_(fileName) {}

void CLog::SetFileName(const std::string& fileName) {
    std::lock_guard<std::mutex> lock(mutex_);
    fileName_ = fileName;
}

std::string CLog::GetFileName() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fileName_;
}

bool CLog::EnsureFile() {
    std::lock_guard<std::mutex> lock(mutex_);
    return EnsureFileLocked();
}

bool CLog::EnsureFileLocked() {
    try {
        if (win::FileExists(fileName_)) return true;
        // Open-or-create rather than create-or-truncate: another program of the
        // family may have created the day's file and written to it meanwhile.
        win::File file;
        if (!file.Open(fileName_, win::File::kReadWrite,
                       win::File::kShareNone | (lockTimedOut_ ? 0u : uint32_t(win::File::kWaitForLock)), win::File::kOpenAlways) &&
            win::GetLastError() == win::kErrorLockTimeout)
            lockTimedOut_ = true;
        // A file that cannot be created shows up as a failed append.
        return true;
    } catch (...) {
        return false;
    }
}

void CLog::AppendTextLocked(const std::string& text) {
    if (!EnsureFileLocked() || text.empty()) return;
    // After another program held the file past the bound, the next entries do not
    // wait again (each would cost the whole bound): they are dropped at once
    // until the file is free again.
    try {
        AppendToFile(fileName_, text.data(), uint32_t(text.size()), !lockTimedOut_);
        lockTimedOut_ = false;
    } catch (...) {
        if (win::GetLastError() == win::kErrorLockTimeout) lockTimedOut_ = true;
        throw;
    }
}

void CLog::AppendText(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    AppendTextLocked(text);
}

void CLog::Write(const std::string& message) {
    try {
        std::lock_guard<std::mutex> lock(mutex_);
        // An entry is one line: a line break or another control character left in
        // the message (a name, an address, a settings dump) shows as its escape,
        // so no message can end an entry early or add a forged one.
        const std::string text = platform::text::EscapeControls(message);
        // The time is taken under the lock so that entries stay in time order.
        AppendTextLocked("\r\n" + DateTimeToStr(win::Now()) + ": " + text);
    } catch (...) {
        // A lost entry must never disturb the program that logs.
    }
}

void CLog::WriteFmt(std::string_view format, std::initializer_list<FormatArg> args) {
    Write(platform::text::Format(format, args));
}
