/*
 * Opens zip archives through libzip and turns their directory into ZipEntry records with 1251
 * names. Library failures become ZipError values here: OpenForReading maps the open code,
 * ListEntries the error kept in the archive, and both report through Fail. An entry's position in
 * the list equals its libzip index, and readers depend on that.
 */
#include "platform/zip/ZipHandle.h"

#include <algorithm>

#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/text/Format.h"
#include "platform/win/Files.h"

namespace platform::zip::detail {
namespace {

using text::Utf8ToCp1251;
using namespace platform::text::literals;

constexpr auto kCannotRead = "Не удалось прочитать файл [%s] zip-архива: %s"_cp;

// Windows tools store names in the OEM code page (866) unless they mark them
// UTF-8; a name that is valid UTF-8 is taken as UTF-8.
char Cp866ToCp1251(unsigned char c) {
    if (c < 0x80) return char(c);
    // The offset moves the first letter block into place: 0x80 becomes 0xC0 and 0xAF becomes 0xEF.
    // The rest of the alphabet needs its own offset below, as 0xB0 to 0xDF lie between the two
    // blocks.
    if (c <= 0xAF) return char(c + 0x40);  // А..Я, а..п
    if (c >= 0xE0 && c <= 0xEF) return char(c + 0x10);  // р..я
    static const unsigned char tail[16] = {0xA8, 0xB8, 0xAA, 0xBA, 0xAF, 0xBF, 0xA1, 0xA2,
                                           0xB0, '?',  0xB7, '?',  0xB9, 0xA4, '?',  0xA0};
    if (c >= 0xF0) return char(tail[c - 0xF0]);
    return '?';  // box drawing
}

// The choice is made for the whole name: one invalid sequence sends every byte through the 866
// table. Separators are unified last, so both branches get "/"; a null name gives an empty string.
std::string DecodeName(const char* raw) {
    std::string name(raw ? raw : "");
    if (text::IsValidUtf8(name)) {
        name = Utf8ToCp1251(name);
    } else {
        for (char& c : name) c = Cp866ToCp1251(static_cast<unsigned char>(c));
    }
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

}  // namespace

bool Fail(ZipError& error, ZipError::Code code, std::string entry, std::string message) {
    error.code = code;
    error.entry = std::move(entry);
    error.message = std::move(message);
    return false;
}

std::string LibraryText(zip_error_t* error) { return Utf8ToCp1251(zip_error_strerror(error)); }

ArchiveHandle OpenForReading(const std::string& path, ZipError& error) {
    error = ZipError();
    int code = 0;
    ArchiveHandle archive(zip_open(win::ToSystemPath(path).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (archive) return archive;
    if (code == ZIP_ER_NOZIP) {
        Fail(error, ZipError::kNotZip, std::string(), "Файл не является zip-архивом"_cp);
        return nullptr;
    }
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    // The text is built while ze is alive, because libzip's string belongs to the error object
    // that zip_error_fini releases.
    std::string message =
        text::Format("Не удалось открыть zip-архив [%s]: %s"_cp, {text::EscapeControls(path), LibraryText(&ze)});
    zip_error_fini(&ze);
    Fail(error, ZipError::kOpen, std::string(), message);
    return nullptr;
}

bool ListEntries(zip_t* archive, std::vector<ZipEntry>& entries, ZipError& error) {
    entries.clear();
    error = ZipError();
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // The raw flag asks for the stored bytes without libzip's own conversion, leaving the
        // choice of encoding to DecodeName. One unreadable entry fails the whole listing, so no
        // caller sees a partial one.
        if (zip_stat_index(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            entries.clear();
            return Fail(error, ZipError::kRead, std::string(),
                        text::Format(kCannotRead, {std::to_string(i), LibraryText(zip_get_error(archive))}));
        }
        ZipEntry entry;
        entry.name = DecodeName(st.name);
        // An entry without a known size is listed as 0, so a check of declared sizes lets it
        // through and only counting the unpacked bytes bounds it.
        entry.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        entry.directory = !entry.name.empty() && entry.name.back() == '/';
        entries.push_back(std::move(entry));
    }
    return true;
}

}  // namespace platform::zip::detail
