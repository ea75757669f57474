// The text of a profile (INI) file and the edits the profile functions make on
// it. Only the lines an edit concerns change; every other byte stays as it was.
// Shared by the profile functions and the registry files.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform::win::ini {

class IniText {
public:
    explicit IniText(std::string content);

    const std::string& Text() const { return text_; }

    // The value of a key (trimmed, one pair of enclosing quotes removed); false when absent.
    bool Find(const std::string& section, const std::string& key, std::string& value) const;
    bool HasSection(const std::string& section) const;
    // (key, value) of a section in file order, both trimmed, quotes kept.
    std::vector<std::pair<std::string, std::string>> Entries(const std::string& section) const;
    std::vector<std::string> SectionNames() const;

    void Set(const std::string& section, const std::string& key, const std::string& value);
    void DeleteKey(const std::string& section, const std::string& key);
    void DeleteSection(const std::string& section);

private:
    enum class Kind { Blank, Comment, Section, Key, Other };
    struct Line {
        size_t start, end, next;  // content [start, end), next line at next
        Kind kind;
        std::string name;   // section name or key, trimmed
        std::string value;  // key's value, trimmed
    };

    void Parse();
    // Index of the first header of the section, or -1; "last" gets the index past its lines.
    int FindSection(const std::string& section, size_t& last) const;
    int FindKey(int header, size_t last, const std::string& key) const;

    std::string text_;
    std::vector<Line> lines_;
};

// Whole-file reading; a missing file reads as empty text. False (last error set)
// when the file exists but cannot be read.
bool ReadFileText(const std::string& path1251, std::string& text);
// Replaces the file's content through a temporary file in the same folder and a
// rename, so a failed write leaves the old file intact. A read-only file is refused.
bool ReplaceFileText(const std::string& path1251, const std::string& text);

// Reads the file, applies the edit and writes the result back when it changed;
// one edit at a time in this process, and under a lock that other programs take
// too. False (last error set) when it cannot, and with kErrorLockTimeout when
// another program held that lock longer than LockWaitBound (nothing is written).
bool UpdateFile(const std::string& path1251, const std::function<void(IniText&)>& edit);

}  // namespace platform::win::ini
