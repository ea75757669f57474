/*
 * Unpacks single entries of a zip archive into memory within the caller's size bound, and checks a
 * listing for entry count and name safety. Open must succeed first: List and ReadEntry work on the
 * handle it keeps and fail with kOpen without one. The index given to ReadEntry is a position in
 * List's order, since both go through detail::ListEntries. CheckEntries works on a listing alone,
 * and neither List nor ReadEntry calls it, so a caller that wants those checks has to run it.
 */
#include "platform/zip/ZipEntryReader.h"

#include <algorithm>

#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/text/Format.h"
#include "platform/zip/ZipHandle.h"

namespace platform::zip {
namespace {

using namespace platform::text::literals;
using detail::Fail;
using detail::LibraryText;

constexpr auto kCannotRead = "Не удалось прочитать файл [%s] zip-архива: %s"_cp;
constexpr auto kEntryTooLarge = "Размер файла [%s] zip-архива превышает допустимый (%s байт)"_cp;

}  // namespace

// The count is tested before the names, so an oversized listing is refused without a walk through
// it. Exactly maxEntries entries still pass, and an empty listing passes too.
bool CheckEntries(const std::vector<ZipEntry>& entries, ZipError& error, uint64_t maxEntries) {
    error = ZipError();
    if (entries.size() > maxEntries)
        return Fail(
            error, ZipError::kTooManyEntries, std::string(),
            text::Format("Число файлов в zip-архиве превышает допустимое (%s)"_cp, {std::to_string(maxEntries)}));
    for (const ZipEntry& entry : entries) {
        if (!IsSafeEntryName(entry.name))
            return Fail(error, ZipError::kUnsafeName, entry.name,
                        text::Format("Недопустимое имя файла в zip-архиве: [%s]"_cp, {text::EscapeControls(entry.name)}));
    }
    return true;
}

struct ZipEntryReader::Impl {
    detail::ArchiveHandle archive;
};

ZipEntryReader::ZipEntryReader() : impl_(std::make_unique<Impl>()) {}

ZipEntryReader::~ZipEntryReader() = default;

bool ZipEntryReader::Open(const std::string& path, ZipError& error) {
    // Opening again drops the former archive first, so a failed open leaves the reader closed.
    Close();
    impl_->archive = detail::OpenForReading(path, error);
    return impl_->archive != nullptr;
}

void ZipEntryReader::Close() { impl_->archive.reset(); }

bool ZipEntryReader::IsOpen() const { return impl_->archive != nullptr; }

bool ZipEntryReader::List(std::vector<ZipEntry>& entries, ZipError& error) const {
    entries.clear();
    error = ZipError();
    if (!impl_->archive) return Fail(error, ZipError::kOpen, std::string(), "zip-архив не открыт"_cp);
    return detail::ListEntries(impl_->archive.get(), entries, error);
}

bool ZipEntryReader::ReadEntry(uint64_t index, std::string& bytes, uint64_t maxSize, ZipError& error) const {
    bytes.clear();
    error = ZipError();
    if (!impl_->archive) return Fail(error, ZipError::kOpen, std::string(), "zip-архив не открыт"_cp);
    zip_t* archive = impl_->archive.get();
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || index >= uint64_t(count))
        return Fail(error, ZipError::kRead, std::to_string(index),
                    text::Format(kCannotRead, {std::to_string(index), "нет такого файла"_cp.Str()}));

    // The listing is built afresh on every call, so the cost of one read grows with the number of
    // entries in the archive. It holds one element per index below count, which makes the check
    // above enough for the subscript.
    std::vector<ZipEntry> entries;
    if (!detail::ListEntries(archive, entries, error)) return false;
    const ZipEntry& entry = entries[size_t(index)];
    if (entry.directory)
        return Fail(error, ZipError::kRead, entry.name,
                    text::Format(kCannotRead, {text::EscapeControls(entry.name), "это папка"_cp.Str()}));
    const auto tooLarge = [&] {
        bytes.clear();
        // clear() alone would keep the capacity, so the string is also asked to give back what was
        // unpacked so far.
        bytes.shrink_to_fit();
        return Fail(error, ZipError::kTooLarge, entry.name,
                    text::Format(kEntryTooLarge, {text::EscapeControls(entry.name), std::to_string(maxSize)}));
    };
    if (entry.size > maxSize) return tooLarge();

    detail::EntryHandle source(zip_fopen_index(archive, zip_uint64_t(index), 0));
    if (!source)
        return Fail(error, ZipError::kRead, entry.name,
                    text::Format(kCannotRead, {text::EscapeControls(entry.name), LibraryText(zip_get_error(archive))}));
    // The declared size is only a hint: the bytes actually unpacked are counted,
    // and a size the directory merely claims reserves no more than a little.
    bytes.reserve(size_t(std::min<uint64_t>(entry.size, 1 << 20)));
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const zip_int64_t n = zip_fread(source.get(), buffer.data(), buffer.size());
        if (n < 0) {
            bytes.clear();
            return Fail(error, ZipError::kRead, entry.name,
                        text::Format(kCannotRead, {text::EscapeControls(entry.name),
                                                   LibraryText(zip_file_get_error(source.get()))}));
        }
        if (n == 0) break;
        // bytes.size() never passes maxSize here, so the subtraction cannot wrap. With maxSize
        // 100000, a first chunk of 65536 leaves 34464, and a second chunk of 40000 is refused
        // before it is appended.
        if (uint64_t(n) > maxSize - bytes.size()) return tooLarge();
        bytes.append(buffer.data(), size_t(n));
    }
    return true;
}

}  // namespace platform::zip
