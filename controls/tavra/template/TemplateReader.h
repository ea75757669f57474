// Reads a sheet-form template (code page 1251 text) line by line: tag lines
// "</name/>" open records, every other line is a data line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/Files.h"

class CTemplateReader {
public:
    enum LineKind : int { kTagLine = 0, kDataLine = 1 };

    CTemplateReader() = default;
    ~CTemplateReader() { Close(); }
    CTemplateReader(const CTemplateReader&) = delete;
    CTemplateReader& operator=(const CTemplateReader&) = delete;

    // Opens the file for reading; on failure ErrorText() is
    // "Невозможно открыть файл " followed by the path.
    bool Open(const std::string& path);
    // Reads the next whole line, without its line end (LF, CR LF, or none at the
    // end of the file). Returns kTagLine with the tag's name in buffer, or
    // kDataLine with the line; at the end of the file kTagLine with "end".
    int ReadLine(std::string& buffer);
    void Close();
    bool IsOpen() const { return file_.IsOpen(); }
    const std::string& ErrorText() const { return error_; }

    // N (1..9) for a three-character name ldN / cdN, else 0. Letters are compared
    // without case: a three-character name is lower-cased in place first.
    static int RowBandCode(std::string& name);
    static int ColumnBandCode(std::string& name);

    // A tag line is longer than 4 characters, begins with "</" and ends with "/>".
    static bool IsTagLine(std::string_view line);

private:
    bool Fill();

    platform::win::File file_;
    std::vector<char> chunk_;
    size_t pos_ = 0;
    size_t len_ = 0;
    bool eof_ = false;
    std::string error_;
};

// Numbers of the template, read the same way whatever the process locale:
// leading blanks, an optional sign, the longest number that follows; anything
// else reads as 0. Values beyond the type's range are clamped to it.
double TemplateNumber(std::string_view field);
long long TemplateInteger(std::string_view field);

// Splits at ';' (an empty text gives one empty field).
std::vector<std::string_view> SplitFields(std::string_view line);

// Page line of a sheet record: margins in points and orientation.
struct CPageSetup {
    double leftMargin = 0, rightMargin = 0, topMargin = 0, bottomMargin = 0;
    int orientation = 0;  // 0 portrait, any other value landscape
};
CPageSetup ParsePageLine(std::string_view line);
