#include "platform/win/IniText.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/text/CodePage.h"
#include "platform/win/Files.h"
#include "platform/win/Handles.h"
#include "platform/win/LastError.h"

namespace platform::win::ini {

namespace {

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && text::AnsiUpperCase(a) == text::AnsiUpperCase(b);
}

const char kLineEnd[] = "\r\n";

// What must end the line before position "at" when new lines go there: nothing
// at the start or after LF, only LF after a lone CR (a second CR would join that
// line and its value), else CR LF.
const char* LineEndBefore(const std::string& text, size_t at) {
    if (at == 0 || text[at - 1] == '\n') return "";
    return text[at - 1] == '\r' ? "\n" : kLineEnd;
}

}  // namespace

IniText::IniText(std::string content) : text_(std::move(content)) { Parse(); }

void IniText::Parse() {
    lines_.clear();
    size_t pos = 0;
    while (pos < text_.size()) {
        size_t nl = text_.find('\n', pos);
        size_t next = nl == std::string::npos ? text_.size() : nl + 1;
        size_t end = nl == std::string::npos ? text_.size() : nl;
        if (end > pos && text_[end - 1] == '\r') --end;
        Line line{pos, end, next, Kind::Other, {}, {}};
        std::string t = Trim(text_.substr(pos, end - pos));
        if (t.empty()) {
            line.kind = Kind::Blank;
        } else if (t[0] == '[') {
            line.kind = Kind::Section;
            size_t close = t.find(']');
            line.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        } else if (t[0] == ';') {
            line.kind = Kind::Comment;
        } else if (size_t eq = t.find('='); eq != std::string::npos) {
            line.kind = Kind::Key;
            line.name = Trim(t.substr(0, eq));
            line.value = Trim(t.substr(eq + 1));
        }
        lines_.push_back(std::move(line));
        pos = next;
    }
}

int IniText::FindSection(const std::string& section, size_t& last) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != Kind::Section || !SameName(lines_[i].name, section)) continue;
        last = i + 1;
        while (last < lines_.size() && lines_[last].kind != Kind::Section) ++last;
        return int(i);
    }
    last = 0;
    return -1;
}

int IniText::FindKey(int header, size_t last, const std::string& key) const {
    for (size_t i = size_t(header) + 1; i < last; ++i)
        if (lines_[i].kind == Kind::Key && SameName(lines_[i].name, key)) return int(i);
    return -1;
}

bool IniText::Find(const std::string& section, const std::string& key, std::string& value) const {
    size_t last;
    int header = FindSection(section, last);
    if (header < 0) return false;
    int k = FindKey(header, last, key);
    if (k < 0) return false;
    value = lines_[size_t(k)].value;
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return true;
}

bool IniText::HasSection(const std::string& section) const {
    size_t last;
    return FindSection(section, last) >= 0;
}

std::vector<std::pair<std::string, std::string>> IniText::Entries(const std::string& section) const {
    std::vector<std::pair<std::string, std::string>> out;
    size_t last;
    int header = FindSection(section, last);
    if (header < 0) return out;
    for (size_t i = size_t(header) + 1; i < last; ++i)
        if (lines_[i].kind == Kind::Key) out.emplace_back(lines_[i].name, lines_[i].value);
    return out;
}

std::vector<std::string> IniText::SectionNames() const {
    std::vector<std::string> out;
    for (const auto& line : lines_) {
        if (line.kind != Kind::Section) continue;
        bool seen = false;
        for (const auto& name : out) seen = seen || SameName(name, line.name);
        if (!seen) out.push_back(line.name);
    }
    return out;
}

void IniText::Set(const std::string& section, const std::string& key, const std::string& value) {
    size_t last;
    int header = FindSection(section, last);
    if (header < 0) {
        text_ += LineEndBefore(text_, text_.size());
        text_ += "[" + section + "]" + kLineEnd + key + "=" + value + kLineEnd;
    } else if (int k = FindKey(header, last, key); k >= 0) {
        const Line& line = lines_[size_t(k)];
        text_.replace(line.start, line.end - line.start, line.name + "=" + value);
    } else {
        size_t after = size_t(header);
        for (size_t i = size_t(header) + 1; i < last; ++i)
            if (lines_[i].kind != Kind::Blank) after = i;
        const Line& line = lines_[after];
        // Only the last line can lack its end; it gets one before the new line.
        text_.insert(line.next, LineEndBefore(text_, line.next) + key + "=" + value + kLineEnd);
    }
    Parse();
}

void IniText::DeleteKey(const std::string& section, const std::string& key) {
    size_t last;
    int header = FindSection(section, last);
    if (header < 0) return;
    int k = FindKey(header, last, key);
    if (k < 0) return;
    const Line& line = lines_[size_t(k)];
    text_.erase(line.start, line.next - line.start);
    Parse();
}

void IniText::DeleteSection(const std::string& section) {
    size_t last;
    int header = FindSection(section, last);
    if (header < 0) return;
    size_t from = lines_[size_t(header)].start;
    size_t to = last < lines_.size() ? lines_[last].start : text_.size();
    text_.erase(from, to - from);
    Parse();
}

bool ReadFileText(const std::string& path1251, std::string& text) {
    text.clear();
    UniqueFd fd(::open(ToSystemPath(path1251).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT) return true;
        SetLastErrorFromErrno();
        return false;
    }
    if (!ReadAll(fd.get(), text)) {
        SetLastErrorFromErrno();
        text.clear();
        return false;
    }
    return true;
}

bool ReplaceFileText(const std::string& path1251, const std::string& text) {
    std::string target = ToSystemPath(path1251);
    if (target.empty()) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    // A link is followed, so the file it names is replaced and the link stays.
    MallocString real(::realpath(target.c_str(), nullptr));
    if (real) target = real.get();
    struct stat st;
    bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && (S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0)) {
        SetLastError(kErrorAccessDenied);
        return false;
    }
    size_t slash = target.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    std::string temp;
    UniqueFd fd;
    for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
        uint32_t unique = 0;
        if (::getrandom(&unique, sizeof unique, 0) != sizeof unique) unique = uint32_t(::getpid()) + uint32_t(attempt);
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x", unique);
        temp = folder + "." + base + "." + hex;
        fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd && errno != EEXIST) break;
    }
    if (!fd) {
        SetLastErrorFromErrno();
        return false;
    }
    bool ok = WriteAll(fd.get(), text.data(), text.size());
    if (ok && exists) ::fchmod(fd.get(), st.st_mode & 07777);
    if (!ok) SetLastErrorFromErrno();
    if (!fd.Close() && ok) {
        SetLastErrorFromErrno();
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        SetLastErrorFromErrno();
        ok = false;
    }
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

namespace {

// An exclusive lock on the folder of the file (after its links), held while the
// descriptor lives. The file itself cannot carry the lock: it is replaced by a
// new one on every write. Empty when the folder cannot be opened; the write then
// goes on unlocked and succeeds or fails by itself. timedOut is set when another
// program held the lock longer than the bound (the last error tells it too).
UniqueFd LockFolderOf(const std::string& path1251, bool& timedOut) {
    timedOut = false;
    std::string target = ToSystemPath(path1251);
    MallocString real(::realpath(target.c_str(), nullptr));
    if (real) target = real.get();
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return fd;
    if (!LockWithin(fd.get(), LOCK_EX)) {
        timedOut = GetLastError() == kErrorLockTimeout;
        return UniqueFd();
    }
    return fd;
}

}  // namespace

bool UpdateFile(const std::string& path1251, const std::function<void(IniText&)>& edit) {
    // Threads of this program and other programs of the family (the settings
    // program beside a checker) edit one file: each read, edit and replacement
    // happens whole under both locks, so no edit of another writer is lost.
    static std::mutex lock;
    std::lock_guard guard(lock);
    bool timedOut = false;
    const UniqueFd folderLock = LockFolderOf(path1251, timedOut);
    // Nothing is written past another writer's lock: its edit would be lost.
    if (timedOut) return false;
    std::string old;
    if (!ReadFileText(path1251, old)) return false;
    IniText ini(old);
    edit(ini);
    if (ini.Text() == old) return true;  // nothing to write, and no empty file is made
    return ReplaceFileText(path1251, ini.Text());
}

}  // namespace platform::win::ini
