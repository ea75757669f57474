#include "Velt.Sys.Rtl/MapedFile.h"

#include <cstring>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "platform/text/CodePage.h"
#include "platform/text/Format.h"
#include "platform/win/Exception.h"
#include "platform/win/Files.h"
#include "platform/win/FileSpace.h"
#include "platform/win/LastError.h"

namespace win = platform::win;

namespace {

constexpr uint64_t k4GB = uint64_t(1) << 32;

const std::string& TooLargeText() {
    static const std::string s = platform::text::Utf8ToCp1251("Файл слишком велик!");
    return s;
}

const std::string& WriteFailedText() {
    static const std::string s = platform::text::Utf8ToCp1251("Не удалось записать в файл [%s]: [%s]");
    return s;
}

// Raises the pending OS error after the file has been closed, so closing cannot
// replace the code.
[[noreturn]] void CloseAndRaiseLastOSError(win::File& file) {
    const uint32_t code = win::GetLastError();
    file.Close();
    if (code == 0) platform::RaiseLastOSError();
    platform::RaiseOSError(code);
}

const std::string& LockTimeoutText() {
    static const std::string s =
        platform::text::Utf8ToCp1251("Файл [%s] занят другой программой: блокировка не снята за %s мс");
    return s;
}

// Raises the error of an open that failed; a lock that another program held past
// the bound is reported with the file's name.
[[noreturn]] void RaiseOpenError(const std::string& fileName) {
    const uint32_t code = win::GetLastError();
    if (code == win::kErrorLockTimeout) {
        const std::string message =
            FormatEscaped(LockTimeoutText(), {fileName, std::to_string(win::LockWaitBound().count())});
        win::SetLastError(code);
        throw platform::EOSError(message, code);
    }
    platform::RaiseLastOSError();
}

}  // namespace

CMapedFile::CMapedFile(const std::string& fileName) : fileName_(fileName) {}

CMapedFile::~CMapedFile() { Close(false); }

void CMapedFile::Open(uint32_t extraSize) {
    Close(false);
    position_ = 0;
    endMark_ = -1;
    endPosition_ = -1;

    uint64_t mappingSize = extraSize;
    if (!file_.Open(fileName_, win::File::kReadWrite, win::File::kShareNone, win::File::kOpenExisting))
        platform::RaiseLastOSError();

    uint64_t fileSize = 0;
    if (!file_.GetSize(fileSize)) CloseAndRaiseLastOSError(file_);
    mappingSize += fileSize;
    // The sum is checked too: a view must stay addressable by 32-bit positions.
    if (fileSize >= k4GB || mappingSize >= k4GB) {
        file_.Close();
        RaiseError(TooLargeText());
    }
    if (mappingSize == 0) {
        file_.Close();
        RaiseError("Attempt to mapping the file of size=0");
    }

    // The disk space of the new bytes is taken before they are mapped: a store into
    // a mapped page the disk cannot hold is a bus error, not an error code.
    if (!win::ReserveFileSpace(file_, fileSize, mappingSize - fileSize) || !file_.SetEnd(int64_t(mappingSize))) {
        const uint32_t code = win::GetLastError();
        file_.SetEnd(int64_t(fileSize));
        win::SetLastError(code);
        CloseAndRaiseLastOSError(file_);
    }
    if (!file_.Seek(int64_t(mappingSize)) || !view_.Map(file_, size_t(mappingSize))) {
        // Give the file its old length back instead of leaving zeros at its end.
        const uint32_t code = win::GetLastError();
        file_.SetEnd(int64_t(fileSize));
        win::SetLastError(code);
        CloseAndRaiseLastOSError(file_);
    }
    endPosition_ = int64_t(mappingSize);
}

void CMapedFile::Seek(uint32_t position) {
    if (endPosition_ < int64_t(position)) {
        if (file_.IsOpen()) file_.Seek(position);
        endPosition_ = position;
    }
    position_ = position;
}

void CMapedFile::Write(const void* buffer, uint32_t count) {
    try {
        const uint64_t end = uint64_t(position_) + count;
        if (view_.Data() == nullptr || end > view_.Size()) {
            static const std::string kBeyondView =
                platform::text::Utf8ToCp1251("запись за пределы отображения (позиция %u, длина %u, размер %u)");
            RaiseErrorFmt(kBeyondView, {position_, count, static_cast<unsigned long long>(view_.Size())});
        }
        if (endPosition_ < int64_t(end)) {
            if (!file_.Seek(int64_t(end))) platform::RaiseLastOSError();
            endPosition_ = int64_t(end);
        }
        if (count > 0) std::memcpy(view_.Data() + position_, buffer, count);
        position_ += count;
    } catch (const std::exception& e) {
        RaiseErrorFmt(WriteFailedText(), {fileName_, e.what()});
    }
}

void CMapedFile::Close(bool fixEnd) {
    view_.Unmap();
    if (!file_.IsOpen()) return;
    if (fixEnd) {
        file_.Seek(endPosition_);
        endMark_ = endPosition_;
    }
    if (endMark_ >= 0) file_.SetEnd(endMark_);
    file_.Close();
}

namespace {

bool OpenToRead(win::File& file, const std::string& fileName) {
    return file.Open(fileName, win::File::kRead, win::File::kShareRead | win::File::kWaitForLock,
                     win::File::kOpenExisting);
}

[[noreturn]] void RaiseNotFound(const std::string& fileName) {
    static const std::string kNotFound = platform::text::Utf8ToCp1251("Файл не найден: [%s]");
    RaiseErrorFmt(kNotFound, {fileName});
}

std::string ReadOpened(win::File& file, uint64_t maxBytes = k4GB - 1) {
    uint64_t size = 0;
    if (!file.GetSize(size)) CloseAndRaiseLastOSError(file);
    if (size >= k4GB || size > maxBytes) {
        file.Close();
        RaiseError(TooLargeText());
    }
    std::string content(size_t(size), '\0');
    size_t total = 0;
    // A short read is continued; a file cut meanwhile gives what was there.
    while (total < content.size()) {
        size_t done = 0;
        if (!file.Read(content.data() + total, content.size() - total, done)) CloseAndRaiseLastOSError(file);
        if (done == 0) break;
        total += done;
    }
    content.resize(total);
    return content;
}

}  // namespace

std::string ReadFileToString(const std::string& fileName) {
    win::File file;
    if (!OpenToRead(file, fileName)) RaiseOpenError(fileName);
    return ReadOpened(file);
}

std::string LoadFileToString(const std::string& fileName) {
    if (!win::FileExists(fileName)) RaiseNotFound(fileName);
    return ReadFileToString(fileName);
}

std::string LoadFileToString(const std::string& fileName, uint64_t maxBytes) {
    if (!win::FileExists(fileName)) RaiseNotFound(fileName);
    win::File file;
    if (!OpenToRead(file, fileName)) platform::RaiseLastOSError();
    return ReadOpened(file, maxBytes);
}

std::string LoadFoundFileToString(const std::string& fileName) {
    win::File file;
    if (!OpenToRead(file, fileName)) {
        const uint32_t code = win::GetLastError();
        if (!win::FileExists(fileName)) RaiseNotFound(fileName);
        win::SetLastError(code);
        RaiseOpenError(fileName);
    }
    return ReadOpened(file);
}

void SaveStringToFile(const std::string& fileName, const std::string& text) {
    if (fileName.empty()) {
        static const std::string kNoName = platform::text::Utf8ToCp1251("Передано пустое имя файла");
        RaiseError(kNoName);
    }
    win::File file;
    if (!file.Open(fileName, win::File::kReadWrite, win::File::kShareNone | win::File::kWaitForLock,
                   win::File::kCreateAlways))
        RaiseOpenError(fileName);
    if (!text.empty() && !file.Write(text.data(), text.size())) {
        // The old content is gone already; an empty or cut file would pass for a
        // whole one (a protocol, a report), so none is left.
        const uint32_t code = win::GetLastError();
        file.Close();
        win::DeleteFile(fileName);
        platform::RaiseOSError(code);
    }
    file.Close();
}

bool SaveStringToNewFile(const std::string& fileName, const std::string& text) {
    if (fileName.empty()) {
        static const std::string kNoName = platform::text::Utf8ToCp1251("Передано пустое имя файла");
        RaiseError(kNoName);
    }
    win::File file;
    if (!file.Open(fileName, win::File::kReadWrite, win::File::kShareNone | win::File::kWaitForLock,
                   win::File::kCreateNew)) {
        if (win::GetLastError() == win::kErrorFileExists) return false;
        RaiseOpenError(fileName);
    }
    if (!text.empty() && !file.Write(text.data(), text.size())) {
        const uint32_t code = win::GetLastError();
        file.Close();
        win::DeleteFile(fileName);  // no partial file is left under the name
        platform::RaiseOSError(code);
    }
    file.Close();
    return true;
}

void AppendToFile(const std::string& fileName, const void* buffer, uint32_t count, bool waitForLock) {
    // Written with plain writes rather than through a view: a full disk or a file
    // size limit then comes back as an error the caller can report, and the file
    // is set back to its old end so that no part of the bytes is left behind.
    // Programs sharing the file (the day's log) append in turn: each waits for the
    // other's lock, so no entry is lost to a collision.
    win::File file;
    if (!file.Open(fileName, win::File::kReadWrite, win::File::kShareNone | (waitForLock ? uint32_t(win::File::kWaitForLock) : 0u),
                   win::File::kOpenExisting))
        RaiseOpenError(fileName);
    uint64_t fileSize = 0;
    if (!file.GetSize(fileSize)) CloseAndRaiseLastOSError(file);
    const uint64_t newSize = fileSize + count;
    if (fileSize >= k4GB || newSize >= k4GB) {
        file.Close();
        RaiseError(TooLargeText());
    }
    if (newSize == 0) {
        file.Close();
        RaiseError("Attempt to mapping the file of size=0");
    }
    if (count == 0) return;
    if (!file.Seek(int64_t(fileSize)) || !file.Write(buffer, count)) {
        const uint32_t code = win::GetLastError();
        file.SetEnd(int64_t(fileSize));
        file.Close();
        RaiseErrorFmt(WriteFailedText(), {fileName, win::SystemErrorText(code)});
    }
}
