/*
 * Reads and writes one INI file through the platform's profile functions and keeps nothing but the
 * file name. The typed reads are layered: ReadBool rests on ReadInteger, which parses the text
 * from ReadString with TryStrToInt. The writes turn a failed platform call into an exception.
 */
#include "Velt.Sys/IniFile.h"

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "platform/win/Profile.h"

namespace win = platform::win;

std::string CIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    return win::GetPrivateProfileString(section, key, defaultValue, fileName_);
}

int32_t CIniFile::ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue) const {
    int32_t value = 0;
    // The empty default makes a missing key fail the parse, so it ends in the caller's default
    // just as unreadable text does.
    return TryStrToInt(ReadString(section, key, std::string()), value) ? value : defaultValue;
}

bool CIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::vector<std::string> CIniFile::ReadSectionKeys(const std::string& section) const {
    return win::GetPrivateProfileKeys(section, fileName_);
}

void CIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    if (!win::WritePrivateProfileString(section, key, value, fileName_)) RaiseWriteError();
}

void CIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void CIniFile::DeleteKey(const std::string& section, const std::string& key) {
    if (!win::DeletePrivateProfileKey(section, key, fileName_)) RaiseWriteError();
}

bool CIniFile::TryStrToInt(const std::string& text, int32_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    unsigned base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Refuses a text without digits: empty, a lone sign, or a bare "$" or "0x".
    if (i >= text.size()) return false;
    int64_t result = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        result = result * base + digit;
        // Tested after each digit, so the 64-bit sum cannot overflow however long the text is.
        // Decimal 2147483648 passes here because "-2147483648" needs it; without the minus, the
        // INT32_MAX test below refuses it.
        if (result > (base == 16 ? 0xFFFFFFFFLL : 0x80000000LL)) return false;
    }
    if (base == 10) {
        if (negative) result = -result;
        if (result > INT32_MAX) return false;
        value = static_cast<int32_t>(result);
    } else {
        // Hexadecimal text gives the 32-bit pattern.
        const uint32_t bits = static_cast<uint32_t>(result);
        // "0xFFFFFFFF" gives -1, and so does "-$1": the negation is unsigned, where wrapping is
        // defined.
        value = static_cast<int32_t>(negative ? 0u - bits : bits);
    }
    return true;
}

void CIniFile::RaiseWriteError() const { RaiseErrorFmt("Unable to write to %s", {fileName_}); }
