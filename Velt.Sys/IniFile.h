// The INI file as the checker family reads and writes it: typed reads with
// defaults, and writes that raise "Unable to write to %s" when the file cannot be
// written. Everything of the file that a write does not concern stays as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CIniFile {
public:
    explicit CIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // A whole number (decimal, or hexadecimal after "$" or "0x"); anything else,
    // and a missing key, gives the default.
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue) const;
    // Stored as a number: 0 false, any other number true; anything else the default.
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
    // The keys of a section in file order.
    std::vector<std::string> ReadSectionKeys(const std::string& section) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int32_t value);
    void DeleteKey(const std::string& section, const std::string& key);

    // The number a text holds, by the rules of ReadInteger; false when it holds none.
    static bool TryStrToInt(const std::string& text, int32_t& value);

private:
    [[noreturn]] void RaiseWriteError() const;

    std::string fileName_;
};
