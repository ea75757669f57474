/*
 * Supplies helpers for command-line switches, byte strings, hexadecimal, paths, folder deletion
 * and listing, version data, Guid texts and date texts, over the platform layer. Paths use "/" and
 * go either through CombinePath, which trims and resolves dots, or through WithFinalSlash, which
 * keeps names exactly as listed. Folder deletes and listings read a whole folder into a vector
 * first and then act on its entries, recursing per subfolder. Date formatting starts at
 * FormatDateTime and runs through AppendFormatted, which calls itself for nested formats. The
 * functions hold no changing state of their own between calls; most failures come back as false or
 * as an empty result.
 */
#include "Velt.Sys.Rtl/Utils.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>
#include <variant>
#include <vector>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/Variant.h"
#include "platform/text/CodePage.h"
#include "platform/win/Files.h"
#include "platform/win/LastError.h"
#include "platform/win/VersionInfo.h"

namespace win = platform::win;
namespace text = platform::text;

namespace {

// The unsigned cast matters: where char is signed, bytes from 0x80 up (Cyrillic letters in 1251)
// would be negative and count as blanks. Control characters do count as blanks, so Trim removes
// tabs and line ends too.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trim(const std::string& s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Only a to z change; other bytes, national letters included, pass through untouched.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

const char kHexUpper[] = "0123456789ABCDEF";

}  // namespace

// ---- Command line -------------------------------------------------------------

bool GetSwitchValue(const std::string& name, const std::string& prefixChars, std::string& value,
                    bool ignoreCase) {
    // Cleared first, so a caller that gets false also gets an empty value and not its old content.
    value.clear();
    const int count = win::ParamCount();
    // Parameter 0 is the program itself, so the search starts at 1. The first matching parameter
    // wins.
    for (int i = 1; i <= count; ++i) {
        const std::string param = win::ParamStr(i);
        if (param.empty()) continue;
        // With an empty prefixChars this test is skipped, yet line by line the first character is
        // still dropped below, whatever it is.
        if (!prefixChars.empty() && prefixChars.find(param[0]) == std::string::npos) continue;
        if (param.size() < name.size() + 1) continue;
        // The name is compared with the characters right after the prefix, and the value is all
        // that follows, with no separator removed: for the name "out", "/out=x" gives "=x", and
        // "/out" gives true with an empty value.
        const std::string part = param.substr(1, name.size());
        const bool same = ignoreCase ? text::AnsiCompareText(part, name) == 0
                                     : text::AnsiCompareStr(part, name) == 0;
        if (same) {
            value = param.substr(1 + name.size());
            return true;
        }
    }
    return false;
}

// ---- Strings ----------------------------------------------------------------------

std::string ReplaceAllText(const std::string& source, const std::string& pattern,
                           const std::string& replacement) {
    // An empty pattern would be found at every position without moving forward, and the loop below
    // would not end.
    if (pattern.empty()) return source;
    // Case mapping in 1251 is byte for byte, so positions in the upper-cased copy
    // are positions in the source.
    const std::string upperSource = text::AnsiUpperCase(source);
    const std::string upperPattern = text::AnsiUpperCase(pattern);
    std::string out;
    out.reserve(source.size());
    size_t from = 0;
    for (;;) {
        // The search continues behind the matched text in the source, so inserted text is not
        // searched again: replacing "a" by "aa" in "aAb" gives "aaaab". The pieces between matches
        // are copied from the source, not from the upper-cased copy, and keep their case.
        const size_t at = upperSource.find(upperPattern, from);
        if (at == std::string::npos) break;
        out.append(source, from, at - from);
        out += replacement;
        from = at + pattern.size();
    }
    out.append(source, from, std::string::npos);
    return out;
}

// Brings s to exactly width characters: a longer string loses its tail in any mode, and a width of
// zero or less empties it. Mode 0 fills before the text, mode 1 on both sides.
void PadStrInPlace(std::string& s, int32_t width, char fill, int mode) {
    const size_t w = width > 0 ? size_t(width) : 0;
    const size_t len = s.size();
    if (len >= w) {
        s.resize(w);
        return;
    }
    if (len == 0) {
        s.assign(w, fill);
        return;
    }
    const size_t diff = w - len;
    switch (mode) {
        case 0:
            s.insert(0, diff, fill);
            break;
        // An odd remainder goes behind the text: "ab" to width 5 with '*' has diff 3, so one goes
        // before and two after, giving "*ab**".
        case 1:
            s.insert(0, diff / 2, fill);
            s.append(diff - diff / 2, fill);
            break;
        default:  // 2; an unknown mode fills after rather than leaving the tail undefined
            s.append(diff, fill);
            break;
    }
}

std::string PadStr(const std::string& s, int32_t width, char fill, int mode) {
    std::string copy = s;
    PadStrInPlace(copy, width, fill, mode);
    return copy;
}

// CopyHead and CutHead split a string at the same place, as do CutTail and CopyTail: for any n,
// the two results joined give s again. An n of zero or less copies nothing and cuts nothing; an n
// past the end copies or cuts the whole string.
std::string CopyHead(const std::string& s, int32_t n) {
    if (n <= 0) return {};
    return s.substr(0, size_t(n));
}

std::string CopyTail(const std::string& s, int32_t n) {
    if (n <= 0) return {};
    // Without this test the unsigned subtraction below would wrap round for an n greater than the
    // length.
    if (size_t(n) >= s.size()) return s;
    return s.substr(s.size() - size_t(n));
}

std::string CutHead(const std::string& s, int32_t n) {
    if (n <= 0) return s;
    if (size_t(n) >= s.size()) return {};
    return s.substr(size_t(n));
}

std::string CutTail(const std::string& s, int32_t n) {
    if (n <= 0) return s;
    if (size_t(n) >= s.size()) return {};
    return s.substr(0, s.size() - size_t(n));
}

// Positions are 1-based and both ends are included: CopyRange("abcdef", 2, 4) takes three
// characters from offset 1, "bcd". Ends outside the string are pulled in, and a range that is then
// reversed gives an empty string.
std::string CopyRange(const std::string& s, int32_t from, int32_t to) {
    if (from < 1) from = 1;
    if (to > int32_t(s.size())) to = int32_t(s.size());
    if (to < from) return {};
    return s.substr(size_t(from - 1), size_t(to - from + 1));
}

bool StartsWithStr(const std::string& s, const std::string& prefix) {
    // Checked first so that the view below has the full length of the prefix; a shorter string
    // cannot start with it.
    if (prefix.size() > s.size()) return false;
    return text::AnsiCompareStr(std::string_view(s).substr(0, prefix.size()), prefix) == 0;
}

bool StartsWithText(const std::string& s, const std::string& prefix) {
    if (prefix.size() > s.size()) return false;
    return text::AnsiCompareText(std::string_view(s).substr(0, prefix.size()), prefix) == 0;
}

// Returns a 1-based position, with 0 for "not found" and for an empty part: PosText("CD",
// "abcdef") is 3. Both sides are upper-cased, which relies on the mapping keeping byte positions,
// as in ReplaceAllText.
int32_t PosText(const std::string& part, const std::string& s) {
    if (part.empty()) return 0;
    const size_t at = text::AnsiUpperCase(s).find(text::AnsiUpperCase(part));
    return at == std::string::npos ? 0 : int32_t(at + 1);
}

std::string StrToOem(const std::string& s) { return text::ToConsole(s); }

// Escapes control characters in string arguments only. The format text itself and arguments of
// other types are passed on as they are, so line breaks written in the format survive while those
// inside a value do not reach the output raw.
std::string FormatEscaped(std::string_view format, std::initializer_list<text::FormatArg> args) {
    std::vector<text::FormatArg> escaped;
    escaped.reserve(args.size());
    for (const text::FormatArg& arg : args) {
        if (const auto* value = std::get_if<std::string>(&arg.Value()))
            escaped.emplace_back(text::EscapeControls(*value));
        else
            escaped.push_back(arg);
    }
    return text::FormatArgs(format, escaped.data(), escaped.size());
}

bool VarIsEqual(const Variant& a, const Variant& b) {
    // The type test comes first, so values of different types are unequal even if the Variant
    // comparison would convert one to the other.
    return a.GetType() == b.GetType() && a == b;
}

// ---- Hexadecimal --------------------------------------------------------------------

void BinToHexBuf(const void* source, char* target, int32_t count) {
    // Writes exactly 2 * count characters and no terminating zero; the target must have that room.
    // The unsigned view keeps the shift from working on negative values: byte 0xAF gives index 10
    // and then 15, "AF".
    const auto* src = static_cast<const unsigned char*>(source);
    for (int32_t i = 0; i < count; ++i) {
        target[2 * i] = kHexUpper[src[i] >> 4];
        target[2 * i + 1] = kHexUpper[src[i] & 0x0F];
    }
}

std::string StrToHex(const std::string& bytes) {
    std::string out(bytes.size() * 2, '\0');
    if (!bytes.empty()) BinToHexBuf(bytes.data(), out.data(), int32_t(bytes.size()));
    return out;
}

std::string StrToHexWithPrefix(const std::string& bytes) {
    // Empty input stays empty here instead of becoming a bare "0x".
    if (bytes.empty()) return {};
    return "0x" + StrToHex(bytes);
}

// Expects a hexadecimal digit in either case and does not check it; validation belongs to the
// caller. 'A' is 65 - 55 = 10 and 'a' is 97 - 87 = 10.
int HexDigitValue(char c) {
    const int code = static_cast<unsigned char>(c);
    if (code <= '9') return code - 48;
    if (code <= 'F') return code - 55;
    return code - 87;
}

// Decodes into the same buffer and returns the number of bytes: "4A6f" becomes 0x4A, 0x6F and the
// result is 2. The last character of an odd length is ignored, and what lies behind the returned
// count is left over from the text.
int32_t HexToBinInPlace(char* buffer, int32_t length) {
    if (length <= 0) return 0;
    const int32_t pairs = length / 2;
    for (int32_t i = 0; i < pairs; ++i) {
        // Both digits are read before the byte is stored, and position i never passes 2 * i, so no
        // unread digit is overwritten.
        const int value = 16 * HexDigitValue(buffer[2 * i]) + HexDigitValue(buffer[2 * i + 1]);
        buffer[i] = char(value & 0xFF);
    }
    return pairs;
}

// ---- Paths and folders ----------------------------------------------------------------

std::string AddTrailingBackslash(const std::string& path) {
    // Blanks are trimmed, so this is not for names taken from a listing; those use WithFinalSlash.
    // An empty path stays empty, as adding "/" would turn it into the root.
    std::string p = Trim(path);
    if (!p.empty() && p.back() != '/') p += '/';
    return p;
}

// The root "/" becomes an empty string; ForceFolders counts on that.
std::string ExcludeTrailingBackslashes(const std::string& path) {
    size_t e = path.size();
    while (e > 0 && path[e - 1] == '/') --e;
    return path.substr(0, e);
}

namespace {

// Lexical resolution of "." and ".." (no links followed), as the platform's path
// combination does. A ".." above the root stays at the root; above the start of a
// relative path it is kept.
std::string ResolveDots(const std::string& path) {
    const bool absolute = !path.empty() && path.front() == '/';
    const bool trailing = path.size() > 1 && path.back() == '/';
    std::vector<std::string> parts;
    size_t from = 0;
    // The bound includes path.size() because from is one past the last slash when the path ends in
    // "/"; the empty part found there is skipped, as are those from doubled slashes. So
    // "/a/./b/../c/" leaves the parts a and c and gives "/a/c/".
    while (from <= path.size()) {
        size_t slash = path.find('/', from);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(from, slash - from);
        from = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A ".." that was kept must not be removed by the next one: "../x/../.." drops x and
            // gives "../..", not an empty path.
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(part);
            }
            continue;
        }
        parts.push_back(std::move(part));
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '/';
        out += parts[i];
    }
    // Nothing left means the root or the current folder: "a/.." gives "." and not an empty string,
    // which would read as no path. The final slash is not added in this case.
    if (parts.empty()) return absolute ? "/" : ".";
    if (trailing) out += '/';
    return out;
}

}  // namespace

std::string CombinePath(const std::string& folder, const std::string& name) {
    std::string f = Trim(folder);
    std::string n = Trim(name);
    if (f.empty() && n.empty()) return {};
    // An empty folder leaves the name alone: stripping its "/" would turn an
    // absolute path into a relative one.
    if (f.empty()) return ResolveDots(n);
    if (f.size() > 1 && f.back() == '/') f.pop_back();
    // The name is taken as relative to the folder even when it begins with "/": "/a" and "/x" give
    // "/a/x". A ".." in the name can still lead out of the folder, since dots are resolved only
    // after joining.
    if (!n.empty() && n.front() == '/') n.erase(0, 1);
    if (n.empty()) return ResolveDots(f);
    // The root already ends in a slash, so it gets no second one.
    return ResolveDots(f == "/" ? f + n : f + "/" + n);
}

// Neither trims nor resolves dots, unlike CombinePath, so a listed name with blanks at its ends
// still names the same entry.
std::string JoinListedName(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string ExtractFileNameNoExt(const std::string& path) {
    const size_t slash = path.rfind('/');
    std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last extension goes: "dir/b.tar.gz" gives "b.tar". The folder part was cut first,
    // so a dot in a folder name has no effect.
    const size_t dot = fileName.rfind('.');
    // A leading dot marks a hidden file here, not an extension.
    if (dot != std::string::npos && dot > 0) fileName.resize(dot);
    return fileName;
}

bool IsDirectory(const std::string& path) { return win::DirectoryExists(path); }

// Creates missing parents first by calling itself with the part before the last slash. It ends at
// an existing folder, at the root, or at the first part of a relative path, which has no slash
// left.
bool ForceFolders(const std::string& path) {
    if (path.empty()) return false;
    const std::string dir = ExcludeTrailingBackslashes(path);
    if (dir.empty() || win::DirectoryExists(dir)) return true;  // empty: the root
    const size_t slash = dir.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        if (!ForceFolders(dir.substr(0, slash))) return false;
    }
    // Another process may create it at the same moment.
    return win::CreateDirectory(dir) || win::DirectoryExists(dir);
}

bool ChangeFileAttributes(const std::string& path, uint32_t bits, bool set) {
    const uint32_t current = win::GetFileAttributes(path);
    // Attributes that cannot be read, as for a missing entry, are a failure; otherwise the bit
    // arithmetic below would work on the error value.
    if (current == win::kInvalidAttributes) return false;
    const uint32_t wanted = set ? (current | bits) : (current & ~bits);
    // Nothing to change counts as success without a write, so an entry the caller may not modify
    // still passes when its bits already fit.
    if (wanted == current) return true;
    return win::SetFileAttributes(path, wanted);
}

namespace {

bool DeleteEntry(const std::string& path, bool isFolder, const CStrArray::FailureCallback& onFailure,
                 void* userData) {
    std::string p = path;
    // DeleteFolderContents passes folders with a final slash; it is removed so that the platform
    // calls and the failure callback get the plain path.
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    // The read-only bit has to go first because the delete refuses read-only files. If clearing it
    // fails, the delete is not tried and the entry is reported as failed.
    bool ok = ChangeFileAttributes(p, win::kAttrReadOnly, false);
    if (ok) ok = isFolder ? win::RemoveDirectory(p) : win::DeleteFile(p);
    if (!ok && onFailure) onFailure(isFolder, p, userData);
    return ok;
}

// Skipping these two keeps the recursive functions from entering the folder itself again or
// climbing into its parent.
bool IsDotEntry(const std::string& name) { return name == "." || name == ".."; }

// The folder with a final "/", as it is: the folders walked below are listed
// ones, whose names may begin or end with a blank.
std::string WithFinalSlash(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// A search reports a link to a folder as a folder. The file delete removes a link
// itself and refuses a real folder, so a link is dropped here and never followed:
// the recursive deletes stay inside the tree they were given.
bool IsLinkRemoved(const std::string& path) { return win::DeleteFile(path); }

}  // namespace

bool DeleteFolderContents(const std::string& path, bool removeRoot, const CStrArray::FailureCallback& onFailure,
                          void* userData) {
    // An empty path is refused, since an empty folder prefix would no longer name what the caller
    // meant to delete.
    if (path.empty()) return false;
    const std::string folder = WithFinalSlash(path);
    bool result = true;
    std::vector<win::DirEntry> entries;
    // A search that yields nothing is not a failure in itself; the result then depends on removing
    // the root, if that was asked for.
    if (win::FindFiles(folder, "*.*", entries)) {
        for (const auto& e : entries) {
            if (IsDotEntry(e.name)) continue;
            const std::string full = folder + e.name;
            bool ok;
            if (e.attributes & win::kAttrDirectory)
                ok = IsLinkRemoved(full) || DeleteFolderContents(full, true, onFailure, userData);
            else
                ok = DeleteEntry(full, false, onFailure, userData);
            // The entry has been handled before the results are joined, so one failure does not
            // stop the rest from being deleted.
            result = result && ok;
        }
    }
    // DeleteEntry stands on the left so that it runs even after an earlier failure. A folder that
    // still has content is then reported too, so one undeletable file can bring a callback for
    // itself and for each folder above it.
    if (removeRoot) result = DeleteEntry(folder, true, onFailure, userData) && result;
    return result;
}

bool DeleteFolder(const std::string& path, const CStrArray::FailureCallback& onFailure, void* userData) {
    return DeleteFolderContents(path, true, onFailure, userData);
}

bool ClearFolder(const std::string& path, const CStrArray::FailureCallback& onFailure, void* userData) {
    return DeleteFolderContents(path, false, onFailure, userData);
}

// The quiet counterpart of DeleteFolder: no callback, no result, and read-only bits are left
// alone. A folder in which something stays cannot be removed and remains as well.
void DeleteFolderTree(const std::string& path) {
    if (path.empty()) return;
    const std::string folder = WithFinalSlash(path);
    std::vector<win::DirEntry> entries;
    if (win::FindFiles(folder, "*.*", entries)) {
        for (const auto& e : entries) {
            if (IsDotEntry(e.name)) continue;
            const std::string full = folder + e.name;
            if (e.attributes & win::kAttrDirectory) {
                if (!IsLinkRemoved(full)) DeleteFolderTree(full);
            } else {
                win::DeleteFile(full);  // refuses read-only files, which stay
            }
        }
    }
    win::RemoveDirectory(ExcludeTrailingBackslashes(folder));
}

std::string GetSpecialFolder(int csidl) { return win::GetSpecialFolder(csidl); }

namespace {
// Only the address counts: it lies inside the module holding this code, which lets the platform
// find that module's file. A null module in GetModuleFileNameOf means the program file instead.
const char kModuleAnchor = 0;
}

std::string GetModuleFileNameStr() { return win::GetModuleFileNameOf(&kModuleAnchor); }

std::string GetModuleFileNameOf(const void* module) {
    return module ? win::GetModuleFileNameOf(module) : win::GetProgramFileName();
}

// ---- Listing -----------------------------------------------------------------------------

namespace {

// The folder searched for a listing: an empty one is the current folder.
std::string SearchFolder(const std::string& withSlash) { return withSlash.empty() ? std::string(".") : withSlash; }

enum : uint32_t { kAttrVolume = 0x08 };

}  // namespace

namespace {

// A listed entry that is neither a regular file nor a folder (a FIFO, a device, a
// dangling link): opening it could block or fail, so listings leave it out.
bool IsSpecialEntry(const win::DirEntry& e) { return (e.attributes & (win::kAttrArchive | win::kAttrDirectory)) == 0; }

// The subfolders of one folder, each followed by its own subfolders when walking.
// The walk takes each real folder once (by its device and inode) and does not go
// through links to folders: a link could lead back up the tree (a cycle) or out of
// the folder the caller chose, and a link within the tree names a folder the walk
// reaches anyway.
void ListFoldersOf(const std::string& folder, CStrArray* list, std::set<win::FileId>* walked) {
    // With walked null, one level is listed, links to folders included; with a set, the walk goes
    // down and links are left out.
    const std::string base = WithFinalSlash(folder);
    std::vector<win::DirEntry> entries;
    if (!win::FindFiles(SearchFolder(base), "*.*", entries, win::FindDetail::kKindOnly)) return;
    for (const auto& e : entries) {
        if (!(e.attributes & win::kAttrDirectory) || IsDotEntry(e.name)) continue;
        // Skipped before the recursion, so everything beneath a hidden or system folder is left
        // out too.
        if (e.attributes & (win::kAttrHidden | win::kAttrSystem)) continue;
        const std::string sub = base + e.name;
        if (walked) {
            win::FileId id{};
            // The checks run in this order so that an id enters the set only for a real folder;
            // insert reports false for one already taken. A folder whose id cannot be read is
            // skipped, since a cycle through it could not be noticed.
            if (win::IsSymbolicLink(sub) || !win::GetFileId(sub, id) || !walked->insert(id).second) continue;
        }
        list->Add(sub);
        if (walked) ListFoldersOf(sub, list, walked);
    }
}

}  // namespace

void CStrArray::ListFiles(const std::string& folder, const std::string& mask, CStrArray* list) {
    if (!list) return;
    // Results are added to what the list already holds. An empty folder searches "." but leaves
    // the base empty, so the entries come out as bare names without "./".
    const std::string base = WithFinalSlash(folder);
    std::vector<win::DirEntry> entries;
    if (!win::FindFiles(SearchFolder(base), mask, entries, win::FindDetail::kKindOnly)) return;
    for (const auto& e : entries) {
        if (e.attributes & win::kAttrDirectory || IsSpecialEntry(e)) continue;
        list->Add(base + e.name);
    }
}

void CStrArray::ListFileNames(const std::string& folder, const std::string& mask, uint32_t attributes,
                              CStrArray* list) {
    if (!list) return;
    const std::string base = WithFinalSlash(folder);
    // A file search drops entries carrying a special attribute the caller did not ask for.
    const uint32_t special = win::kAttrHidden | win::kAttrSystem | kAttrVolume | win::kAttrDirectory;
    // Asking for an attribute allows it but does not require it: with attributes 0 all four kinds
    // are dropped, while passing kAttrHidden lists hidden files together with ordinary ones.
    const uint32_t excluded = ~attributes & special;
    std::vector<win::DirEntry> entries;
    if (!win::FindFiles(SearchFolder(base), mask, entries, win::FindDetail::kKindOnly)) return;
    for (const auto& e : entries) {
        if (e.attributes & excluded || IsSpecialEntry(e)) continue;
        list->Add(e.name);
    }
}

void CStrArray::ListFolders(const std::string& folder, CStrArray* list, bool recursive) {
    if (!list) return;
    if (!recursive) {
        ListFoldersOf(folder, list, nullptr);
        return;
    }
    // The chosen folder counts as walked: a link or mount leading back to it is not taken again.
    std::set<win::FileId> walked;
    win::FileId root{};
    // If the id of the starting folder cannot be read, the walk still runs, just without this
    // entry in the set.
    if (win::GetFileId(SearchFolder(WithFinalSlash(folder)), root)) walked.insert(root);
    ListFoldersOf(folder, list, &walked);
}

void CStrArray::DeleteFiles(const std::string& folder, const std::string& mask) {
    CStrArray files;
    // The names are collected before the first delete, so the search does not run over a changing
    // folder. Subfolders are not touched, and a file that cannot be deleted is passed over
    // silently.
    ListFiles(folder, mask, &files);
    for (int32_t i = 0; i < files.Count(); ++i) win::DeleteFile(files.GetString(i));
}

void CStrArray::ReadVersionInfo(const std::string& file, CStrArray* list) {
    if (!list) return;
    // Cleared before reading, so a file without version data leaves an empty list and not old
    // entries.
    list->Clear();
    std::vector<std::pair<std::string, std::string>> strings;
    unsigned language = 0;
    unsigned codePage = 0;
    if (!win::ReadVersionBlock(file, strings, language, codePage)) return;
    static const char* const kKeys[] = {
        "Comments",     "InternalName",   "ProductName",     "CompanyName",
        "LegalCopyright", "ProductVersion", "FileDescription", "LegalTrademarks",
        "PrivateBuild", "FileVersion",    "OriginalFilename", "SpecialBuild",
    };
    // The fixed keys set the order and spelling of the lines, not the file. The first matching
    // entry for a key is used, and a key the file lacks adds no line.
    for (const char* key : kKeys) {
        for (const auto& [k, v] : strings) {
            if (text::CompareText(k, key) == 0) {
                // "=" is the default NameValueSeparator, so ValueOfName works on the result unless
                // the list was given another separator.
                list->Add(std::string(key) + "=" + v);
                break;
            }
        }
    }
}

// ---- System information ----------------------------------------------------------------------

std::string GetWindowsVersion() {
    const uint32_t word = win::GetVersionWord();
    char buf[40];
    // The lowest byte comes first, then the next byte, then the upper 16 bits: 0x1DB10106 gives
    // "6.1.7601".
    std::snprintf(buf, sizeof buf, "%u.%u.%u", word & 0xFFu, (word >> 8) & 0xFFu, word >> 16);
    return buf;
}

std::string GetLastErrorText() {
    // Read before anything else, because later calls may replace the stored code. Code 5 gives
    // "0x00000005 (5): " followed by the system's text.
    const uint32_t code = win::GetLastError();
    char buf[40];
    std::snprintf(buf, sizeof buf, "0x%08X (%u): ", code, code);
    return buf + win::SystemErrorText(code);
}

std::string TranslationToStr(const VersionTranslation& translation) {
    char buf[16];
    // Two groups of four digits: language 0x0409 with code page 1251 (0x04E3) gives "040904E3".
    std::snprintf(buf, sizeof buf, "%04X%04X", unsigned(translation.language), unsigned(translation.codePage));
    return buf;
}

// ---- GUIDs ----------------------------------------------------------------------------------

win::Guid CreateGuid() {
    win::Guid guid{};
    if (!win::CreateGuid(guid)) {
        // The literal is UTF-8 and is converted once, on the first failure, to the 1251 strings
        // used here.
        static const std::string kNotCreated = text::Utf8ToCp1251("Guid не создан");
        RaiseError(kNotCreated);
    }
    return guid;
}

// Each call creates a new Guid, so the functions below cannot be used to get several spellings of
// one. The text has 36 characters and fits the buffer with its final zero.
std::string CreateGuidStrNoBraces() {
    const win::Guid g = CreateGuid();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", unsigned(g.data1),
                  unsigned(g.data2), unsigned(g.data3), g.data4[0], g.data4[1], g.data4[2], g.data4[3],
                  g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    return buf;
}

std::string CreateGuidStr() { return "{" + CreateGuidStrNoBraces() + "}"; }

std::string CreateGuidHex() {
    std::string out;
    for (char c : CreateGuidStrNoBraces()) {
        if (c == '-') continue;
        // The source text has upper-case digits only, so adding 32 turns A to F into a to f; the
        // result is 32 characters without dashes.
        out += (c >= 'A' && c <= 'F') ? char(c + 32) : c;
    }
    return out;
}

// ---- Date texts ------------------------------------------------------------------------------

namespace {

void AppendNumber(std::string& out, int value, int digits) {
    char buf[24];
    // digits is a minimum, filled with zeros: 7 with 2 digits gives "07", while 12 with 1 digit
    // stays "12".
    std::snprintf(buf, sizeof buf, "%0*d", digits, value);
    out += buf;
}

// Milliseconds are not looked at, so half a second past midnight still counts as midnight and "c"
// leaves the time out.
bool IsMidnight(const win::LocalTime& t) { return t.hour == 0 && t.minute == 0 && t.second == 0; }

std::string_view MonthName(const std::array<std::string_view, 12>& names, int month) {
    // Months count from 1 and weekdays below from 0; a value out of range adds nothing instead of
    // reading past the table.
    return (month >= 1 && month <= 12) ? names[size_t(month - 1)] : std::string_view();
}

std::string_view DayName(const std::array<std::string_view, 7>& names, int dayOfWeek) {
    return (dayOfWeek >= 0 && dayOfWeek <= 6) ? names[size_t(dayOfWeek)] : std::string_view();
}

// Nested formats (short date inside "c", ...) go one level deep, no further, so a
// settings record naming "c" in its own date format cannot recurse forever.
void AppendFormatted(std::string& out, std::string_view f, const win::LocalTime& t, const FormatSettings& s,
                     int level) {
    if (level >= 2) return;
    char lastToken = ' ';
    size_t i = 0;
    while (i < f.size()) {
        const char starter = f[i];
        char token = AsciiUpper(starter);
        if (token >= 'A' && token <= 'Z') {
            // An M directly after an hour token means minutes. Only letters update lastToken, so
            // the colon in "hh:mm" does not break the link; in "hh:mm dd.mm" the second mm follows
            // D and is the month.
            if (token == 'M' && lastToken == 'H') token = 'N';
            lastToken = token;
        }
        // Length of the run of the same character (case as written).
        auto take = [&]() {
            // take also moves i behind the run, so each token case has to call it exactly once, or
            // the loop would stay on the same character.
            size_t j = i + 1;
            while (j < f.size() && f[j] == starter) ++j;
            const int n = int(j - i);
            i = j;
            return n;
        };
        switch (token) {
            case 'Y': {
                const int n = take();
                // One or two letters give two digits, 2024 as "24"; three or more give "2024".
                if (n <= 2) AppendNumber(out, t.year % 100, 2);
                else AppendNumber(out, t.year, 4);
                break;
            }
            case 'M': {
                const int n = take();
                // The run length serves as the digit count: March is "3" for "m" and "03" for
                // "mm".
                if (n <= 2) AppendNumber(out, t.month, n);
                else if (n == 3) out += MonthName(s.shortMonthNames, t.month);
                else out += MonthName(s.longMonthNames, t.month);
                break;
            }
            case 'D': {
                const int n = take();
                if (n <= 2) AppendNumber(out, t.day, n);
                else if (n == 3) out += DayName(s.shortDayNames, t.dayOfWeek);
                else if (n == 4) out += DayName(s.longDayNames, t.dayOfWeek);
                else if (n == 5) AppendFormatted(out, s.shortDateFormat, t, s, level + 1);
                else AppendFormatted(out, s.longDateFormat, t, s, level + 1);
                break;
            }
            case 'H':
                // Runs longer than two are still consumed whole but print as two digits.
                AppendNumber(out, t.hour, std::min(take(), 2));
                break;
            case 'N':
                AppendNumber(out, t.minute, std::min(take(), 2));
                break;
            case 'S':
                AppendNumber(out, t.second, std::min(take(), 2));
                break;
            case 'Z': {
                const int n = take();
                AppendNumber(out, t.millisecond, n > 2 ? 3 : n);
                break;
            }
            case 'T':
                AppendFormatted(out, take() == 1 ? s.shortTimeFormat : s.longTimeFormat, t, s, level + 1);
                break;
            case 'C':
                // Called only to move past the run; its length has no meaning here, so "cc" prints
                // the date once.
                take();
                AppendFormatted(out, s.shortDateFormat, t, s, level + 1);
                if (!IsMidnight(t)) {
                    out += ' ';
                    AppendFormatted(out, s.longTimeFormat, t, s, level + 1);
                }
                break;
            case '\'':
            case '"': {
                // Only the same quote character closes the text, so "o'clock" in double quotes
                // keeps its apostrophe. Without a closing quote the rest of the format is taken
                // literally.
                const size_t close = f.find(starter, i + 1);
                const size_t end = close == std::string_view::npos ? f.size() : close;
                out.append(f.substr(i + 1, end - i - 1));
                i = close == std::string_view::npos ? f.size() : close + 1;
                break;
            }
            case ':':
                // A zero separator drops the colon from the output.
                if (s.timeSeparator) out += s.timeSeparator;
                ++i;
                break;
            default:
                // Other characters, "/" and "." as well as letters without a meaning here, are
                // copied as written.
                out += starter;
                ++i;
                break;
        }
    }
}

}  // namespace

std::string FormatDateTime(std::string_view format, const win::LocalTime& time, const FormatSettings& settings) {
    std::string out;
    // An empty format means "c", which DateTimeToStr relies on. Level 0 leaves room for one nested
    // format; a call at level 2 adds nothing.
    AppendFormatted(out, format.empty() ? std::string_view("c") : format, time, settings, 0);
    return out;
}

std::string DateTimeToStr(const win::LocalTime& time, const FormatSettings& settings) {
    return FormatDateTime(std::string_view(), time, settings);
}
