/*
 * Unpacks a zip archive into a folder, checking entry names and sizes, and undoes its work when
 * something fails. Open puts a library handle into Impl, which List and ExtractAll then read; List
 * refuses when there is none. ExtractAll lists the entries, checks them and their declared sizes,
 * then makes folders and copies each file through one buffer. Paths it creates are recorded in a
 * CreatedPaths object, whose destructor removes them unless the run reached its end. Failures
 * leave through Fail, which fills the caller's ZipError.
 */
#include "platform/zip/Zip.h"

#include <zip.h>

#include <algorithm>

#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/text/Format.h"
#include "platform/win/Files.h"
#include "platform/win/LastError.h"
#include "platform/zip/ZipEntryReader.h"
#include "platform/zip/ZipHandle.h"

namespace platform::zip {
namespace {

using namespace platform::text::literals;
using detail::EntryDeleter;
using detail::Fail;
using detail::LibraryText;

constexpr auto kTooLarge = "Размер распакованных файлов zip-архива превышает допустимый (%s байт)"_cp;
constexpr auto kCannotRead = "Не удалось прочитать файл [%s] zip-архива: %s"_cp;
constexpr auto kCannotWrite = "Не удалось записать файл [%s]: %s"_cp;

// The parts of a safe name, without empty and "." parts.
std::vector<std::string> SplitName(const std::string& name) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

// What one ExtractAll created, removed again when it fails.
class CreatedPaths {
public:
    // Files go before folders, and folders in reverse order of creation, so "a/b" is removed
    // before "a" and each folder has lost what this run put in it.
    ~CreatedPaths() {
        if (keep_) return;
        for (auto it = files_.rbegin(); it != files_.rend(); ++it) win::DeleteFile(*it);
        for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) win::RemoveDirectory(*it);
    }
    void File(const std::string& path) { files_.push_back(path); }
    void Folder(const std::string& path) { folders_.push_back(path); }
    void Keep() { keep_ = true; }

private:
    std::vector<std::string> files_;
    std::vector<std::string> folders_;
    bool keep_ = false;
};

// Reads the last system error, so it has to be called before another system call can replace it.
// ExtractAll builds its failure text before the destructor of CreatedPaths starts deleting.
std::string ErrnoText() { return win::SystemErrorText(win::GetLastError()); }

// Entry names and the paths made of them come from the archive: their control
// characters are escaped in the messages.
std::string CannotWrite(const std::string& path) {
    return text::Format(kCannotWrite, {text::EscapeControls(path), ErrnoText()});
}

}  // namespace

bool IsSafeEntryName(const std::string& name) {
    std::string n = name;
    // With backslashes turned first, "a\..\b" is caught below as "a/../b".
    std::replace(n.begin(), n.end(), '\\', '/');
    if (n.empty() || n[0] == '/') return false;
    if (n.size() >= 2 && n[1] == ':') return false;  // "C:..." names a drive
    if (n.find('\0') != std::string::npos) return false;
    size_t start = 0;
    while (start <= n.size()) {
        size_t end = n.find('/', start);
        if (end == std::string::npos) end = n.size();
        // Only a whole part equal to ".." is refused; "a..b" passes.
        if (n.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    // Names such as "." or "./" leave no part to make a path of.
    return !SplitName(n).empty();
}

struct ZipArchive::Impl {
    detail::ArchiveHandle archive;
    std::string path;
};

ZipArchive::ZipArchive() : impl_(std::make_unique<Impl>()) {}

ZipArchive::~ZipArchive() = default;

bool ZipArchive::Open(const std::string& path, ZipError& error) {
    Close();
    // Held in a local until it is known to be good, so after a failure the object stays closed,
    // with an empty path.
    detail::ArchiveHandle archive = detail::OpenForReading(path, error);
    if (!archive) return false;
    impl_->archive = std::move(archive);
    impl_->path = path;
    return true;
}

void ZipArchive::Close() {
    impl_->archive.reset();
    impl_->path.clear();
}

bool ZipArchive::IsOpen() const { return impl_->archive != nullptr; }

bool ZipArchive::List(std::vector<ZipEntry>& entries, ZipError& error) const {
    entries.clear();
    error = ZipError();
    if (!impl_->archive) return Fail(error, ZipError::kOpen, std::string(), "zip-архив не открыт"_cp);
    return detail::ListEntries(impl_->archive.get(), entries, error);
}

bool ZipArchive::ExtractAll(const std::string& folder, ZipError& error, uint64_t maxUnpackedSize,
                            uint64_t maxEntries) {
    std::vector<ZipEntry> entries;
    if (!List(entries, error)) return false;
    if (!CheckEntries(entries, error, maxEntries)) return false;

    // Everything that can be judged from the directory is judged before a byte is written.
    uint64_t declared = 0;
    for (const ZipEntry& entry : entries) {
        // Subtracting avoids the overflow that declared + entry.size could have. With a bound of
        // 100 and 60 declared, an entry of 50 is refused because 50 > 40.
        if (entry.size > maxUnpackedSize - declared)  // declared never passes the bound here
            return Fail(error, ZipError::kTooLarge, entry.name,
                        text::Format(kTooLarge, {std::to_string(maxUnpackedSize)}));
        declared += entry.size;
    }

    // "out/" becomes "out", since each part is appended with its own slash; a lone "/" is kept.
    // The base folder itself is not created here.
    const std::string base = folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
    // Declared before the loop's source and target, so on a failure the open file is closed before
    // it is deleted.
    CreatedPaths created;
    auto makeFolder = [&](const std::string& path) {
        if (win::DirectoryExists(path)) return true;
        if (!win::CreateDirectory(path)) return false;
        created.Folder(path);
        return true;
    };

    zip_t* archive = impl_->archive.get();
    uint64_t unpacked = 0;
    std::vector<char> buffer(64 * 1024);
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& entry = entries[i];
        const std::vector<std::string> parts = SplitName(entry.name);
        std::string path = base;
        // For a file the last part is its own name, not a folder. This needs at least one part, or
        // the subtraction wraps.
        const size_t folders = entry.directory ? parts.size() : parts.size() - 1;
        for (size_t p = 0; p < folders; ++p) {
            path += "/" + parts[p];
            if (!makeFolder(path)) return Fail(error, ZipError::kWrite, entry.name, CannotWrite(path));
        }
        if (entry.directory) continue;
        path += "/" + parts.back();

        // The position in the list serves as the archive index, so entries must stay in archive
        // order with none left out.
        std::unique_ptr<zip_file_t, EntryDeleter> source(zip_fopen_index(archive, zip_uint64_t(i), 0));
        if (!source)
            return Fail(error, ZipError::kRead, entry.name,
                        text::Format(kCannotRead,
                                     {text::EscapeControls(entry.name), LibraryText(zip_get_error(archive))}));
        const bool existed = win::FileExists(path);
        win::File target;
        if (!target.Open(path, win::File::kWrite, win::File::kShareNone, win::File::kCreateAlways))
            return Fail(error, ZipError::kWrite, entry.name, CannotWrite(path));
        // Recorded before the first write, so a half-written file is removed too. A file that
        // already existed is not recorded and so not deleted.
        if (!existed) created.File(path);
        for (;;) {
            const zip_int64_t n = zip_fread(source.get(), buffer.data(), buffer.size());
            if (n < 0)
                return Fail(error, ZipError::kRead, entry.name,
                            text::Format(kCannotRead, {text::EscapeControls(entry.name),
                                                       LibraryText(zip_file_get_error(source.get()))}));
            if (n == 0) break;
            // The directory may understate what an entry really unpacks to.
            unpacked += uint64_t(n);
            // The count runs over all entries and is tested before the write, so no more than the
            // bound reaches the disk.
            if (unpacked > maxUnpackedSize)
                return Fail(error, ZipError::kTooLarge, entry.name,
                            text::Format(kTooLarge, {std::to_string(maxUnpackedSize)}));
            if (!target.Write(buffer.data(), size_t(n)))
                return Fail(error, ZipError::kWrite, entry.name, CannotWrite(path));
        }
        target.Close();
    }
    created.Keep();
    error = ZipError();
    return true;
}

}  // namespace platform::zip
