// The template reader: lines and tags, band codes, numbers, the page line and fonts.
#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "TemplateFiles.h"
#include "TestUtil.h"
#include "controls/tavra/model/DocFontList.h"
#include "controls/tavra/template/TemplateReader.h"

namespace {

// Feeds small hand-written inputs to the template reader and its parsing helpers and compares the
// results with tables. For the line tests, ReadAll writes the bytes to a file in the test's
// folder, opens a fresh reader on it and collects pairs of kind and text until the "end" tag, so
// one comparison covers order, kind and content. The number checks sit in one function that runs
// twice, the second time under a locale with a decimal comma. The font test reads records through
// an open reader, which has to stand just past a tag when a record starts.
struct Line {
    int kind;
    std::string text;
    bool operator==(const Line& o) const { return kind == o.kind && text == o.text; }
};
// Used by the test framework when a comparison fails. The text is cut to 40 characters and
// followed by its full length, so a mismatch in a 100,000-character line stays readable.
std::ostream& operator<<(std::ostream& os, const Line& l) {
    return os << (l.kind == 0 ? "tag:" : "data:") << l.text.substr(0, 40) << "(" << l.text.size() << ")";
}

constexpr int T = CTemplateReader::kTagLine;
constexpr int D = CTemplateReader::kDataLine;

class TavraTemplateReader : public TemplateFilesTest {
protected:
    // Every line up to and including the first "end" tag (plus one more read to
    // show that the end repeats).
    std::vector<Line> ReadAll(const std::string& bytes) {
        CTemplateReader reader;
        EXPECT_TRUE(reader.Open(Write("t.txt", bytes)));
        std::vector<Line> lines;
        std::string buffer;
        // The bound keeps a reader that never delivers "end" from looping forever. An input must
        // therefore give at most 100 lines, the end included.
        for (int i = 0; i < 100; ++i) {
            int kind = reader.ReadLine(buffer);
            lines.push_back({kind, buffer});
            // Both parts are checked, because a data line that merely reads "end" must not stop
            // the loop.
            if (kind == T && buffer == "end") break;
        }
        EXPECT_EQ(reader.ReadLine(buffer), T);
        EXPECT_EQ(buffer, "end");
        return lines;
    }
};

TEST_F(TavraTemplateReader, LinesAndTags) {
    const std::string longLine(100000, 'x');
    const std::string boundary(5119, 'y');  // where a fixed line buffer would have split
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Line> lines;
    };
    // A tag is a whole line of "</", a name of at least one character and "/>". So "</x/>" gives
    // "x" and "<///>" gives "/", while "</>" and "<//>" are too short, and a blank before or after
    // the tag turns the line into data. The NUL case passes explicit lengths, since a string built
    // from a plain literal would stop at the NUL.
    const Case cases[] = {
        {.name = "LF lines", .bytes = "</S1/>\nab\n</end/>\n",
         .lines = {{T, "S1"}, {D, "ab"}, {T, "end"}}},
        {.name = "CR LF lines", .bytes = "</S1/>\r\nab\r\n\r\n</end/>\r\n",
         .lines = {{T, "S1"}, {D, "ab"}, {D, ""}, {T, "end"}}},
        {.name = "last line without LF keeps its last character", .bytes = "</S1/>\nabc",
         .lines = {{T, "S1"}, {D, "abc"}, {T, "end"}}},
        {.name = "last line with a lone CR", .bytes = "</S1/>\nabc\r",
         .lines = {{T, "S1"}, {D, "abc"}, {T, "end"}}},
        {.name = "end tag without LF", .bytes = "</S1/>\n</end/>", .lines = {{T, "S1"}, {T, "end"}}},
        {.name = "end of file reads as end", .bytes = "</S1/>\n", .lines = {{T, "S1"}, {T, "end"}}},
        {.name = "empty file", .bytes = "", .lines = {{T, "end"}}},
        {.name = "shortest tag and near misses", .bytes = "</x/>\n<//>\n</>\n<///>\n </a/>\n</a/> \n",
         .lines = {{T, "x"}, {D, "<//>"}, {D, "</>"}, {T, "/"}, {D, " </a/>"}, {D, "</a/> "}, {T, "end"}}},
        {.name = "names keep their case", .bytes = "</LD3/>\n</Fonts/>\n",
         .lines = {{T, "LD3"}, {T, "Fonts"}, {T, "end"}}},
        {.name = "a 100,000-character line comes whole", .bytes = "</S/>\n" + longLine + "\nz\n",
         .lines = {{T, "S"}, {D, longLine}, {D, "z"}, {T, "end"}}},
        {.name = "a line at the old buffer size comes whole", .bytes = boundary + "\n" + boundary,
         .lines = {{D, boundary}, {D, boundary}, {T, "end"}}},
        {.name = "NUL bytes stay in the line", .bytes = std::string("a\0b\n", 4),
         .lines = {{D, std::string("a\0b", 3)}, {T, "end"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadAll(c.bytes), c.lines);
    }
}

TEST_F(TavraTemplateReader, LinesAcrossReadChunks) {
    // Lines longer than any internal chunk, with CR LF split across chunk ends.
    std::string bytes;
    std::vector<Line> expect;
    for (int i = 0; i < 40; ++i) {
        // Lengths run from 9000 to 47883 bytes in steps of 997, so the line ends fall at changing
        // distances from any fixed chunk size. The fill letter changes from line to line, which
        // makes a piece taken from a neighbouring line show up in the comparison.
        std::string line(size_t(9000 + 997 * i), char('a' + i % 26));
        bytes += line + "\r\n";
        expect.push_back({D, line});
    }
    // The bytes hold no end tag. This entry comes from reaching the end of the file.
    expect.push_back({T, "end"});
    EXPECT_EQ(ReadAll(bytes), expect);
}

TEST_F(TavraTemplateReader, OpenFailures) {
    CTemplateReader reader;
    const std::string missing = Dir() + "/none.txt";
    EXPECT_FALSE(reader.Open(missing));
    EXPECT_EQ(U(reader.ErrorText()), "Невозможно открыть файл " + missing);
    // The same reader is used again, so this also shows that a second failure replaces the first
    // error text.
    EXPECT_FALSE(reader.Open(Dir()));  // a folder
    EXPECT_EQ(U(reader.ErrorText()), "Невозможно открыть файл " + Dir());
    std::string buffer;
    // After a failed open the reader still answers with the end tag, so a loop that reads up to
    // "end" terminates.
    EXPECT_EQ(reader.ReadLine(buffer), T);
    EXPECT_EQ(buffer, "end");
}

TEST_F(TavraTemplateReader, OpensACyrillicName) {
    // The file system holds UTF-8 names; the reader takes the 1251 form.
    Write("Шаблон.txt", "</S1/>\n");
    CTemplateReader reader;
    // The folder part is passed as it is and only the file name is converted to 1251, whereas
    // Write above took the UTF-8 name.
    ASSERT_TRUE(reader.Open(Dir() + "/" + W("Шаблон.txt"))) << U(reader.ErrorText());
    std::string buffer;
    EXPECT_EQ(reader.ReadLine(buffer), T);
    EXPECT_EQ(buffer, "S1");
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.ReadLine(buffer), T);  // a closed reader reads the end
    EXPECT_EQ(buffer, "end");
}

TEST(TavraTemplateBandCodes, RowAndColumnCodes) {
    struct Case {
        const char* in;
        int row, column;
        const char* after;  // the buffer afterwards
    };
    // A code is exactly two letters and one digit: "lD9" becomes "ld9" and gives row 9 but column
    // 0. Zero stands for no band, so "ld0" gives the same result as "ldx". Three-character texts
    // are lowered even when they are no code ("END" becomes "end"), while the four-character
    // "ABCD" stays as it was.
    const Case cases[] = {
        {"ld1", 1, 0, "ld1"}, {"LD3", 3, 0, "ld3"}, {"lD9", 9, 0, "ld9"}, {"cd2", 0, 2, "cd2"},
        {"CD9", 0, 9, "cd9"}, {"ld0", 0, 0, "ld0"}, {"ldx", 0, 0, "ldx"}, {"ld10", 0, 0, "ld10"},
        {"Ab1", 0, 0, "ab1"}, {"END", 0, 0, "end"}, {"ABCD", 0, 0, "ABCD"}, {"", 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // Both functions change the string they are given, so each gets its own copy. Otherwise
        // the second would only see text already lowered.
        std::string a = c.in, b = c.in;
        EXPECT_EQ(CTemplateReader::RowBandCode(a), c.row);
        EXPECT_EQ(CTemplateReader::ColumnBandCode(b), c.column);
        EXPECT_EQ(a, c.after);
        EXPECT_EQ(b, c.after);
    }
}

// Numbers must read the same under a locale whose decimal mark is a comma.
class ScopedCommaLocale {
public:
    // The locale is compiled into a folder of the test's own, removed afterwards.
    ScopedCommaLocale() {
        std::string cmd = "localedef -i ru_RU -f UTF-8 " + (dir_ / "ru_RU.UTF-8") + " >/dev/null 2>&1";
        // When localedef is missing or fails, active_ stays false and the test using this class is
        // skipped, not failed.
        if (std::system(cmd.c_str()) != 0) return;
        ::setenv("LOCPATH", dir_.Path().c_str(), 1);
        // LOCPATH has to be set before this call, because the C library looks there for the
        // compiled locale. Only the numeric category changes.
        active_ = std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") != nullptr;
    }
    ~ScopedCommaLocale() {
        // The destructor body runs before dir_ is destroyed, so the process is back on the "C"
        // locale before the folder with the compiled one goes away.
        std::setlocale(LC_NUMERIC, "C");
        ::unsetenv("LOCPATH");
    }
    bool Active() const { return active_ && std::localeconv()->decimal_point[0] == ','; }

private:
    TempFolder dir_{"velt_locale"};
    bool active_ = false;
};

// Holds no locale assumptions of its own, so both number tests can call it and must get identical
// results.
void CheckNumbers() {
    struct Case {
        const char* in;
        double value;
    };
    // Leading blanks and one sign are accepted and reading stops at the first character that does
    // not fit: "12abc" gives 12 and "1,5" gives 1, even where the comma is the decimal mark.
    // Overflow is held at the largest finite double of the same sign, underflow gives 0, and
    // "inf", "nan" and hexadecimal forms are not read as such.
    const Case cases[] = {
        {"12.5", 12.5}, {" 7", 7}, {"+3", 3}, {"-2.25", -2.25}, {"", 0}, {"abc", 0}, {"12abc", 12},
        {"1e3", 1000}, {".5", 0.5}, {"1,5", 1}, {"1e999", std::numeric_limits<double>::max()},
        {"-1e999", -std::numeric_limits<double>::max()}, {"1e-999", 0}, {"inf", 0}, {"nan", 0},
        {"0x10", 0}, {"--1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // Exact comparison works here because the expected values are all exactly representable as
        // doubles.
        EXPECT_EQ(TemplateNumber(c.in), c.value);
    }
    struct IntCase {
        const char* in;
        long long value;
    };
    // Same stopping rule as above, so "3}" gives 3. A value too large for the type is held at
    // LLONG_MAX and does not wrap.
    const IntCase ints[] = {
        {"42", 42}, {"", 0}, {"x", 0}, {" -5", -5}, {"3}", 3}, {"99999999999999999999999", LLONG_MAX},
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TemplateInteger(c.in), c.value);
    }
    // The fields are left, right, top and bottom margin, then orientation. A parser that followed
    // a comma locale would stop at the point and read 56 for 56.7.
    CPageSetup p = ParsePageLine("56.7;28.35;14.2;0.5;1");
    EXPECT_DOUBLE_EQ(p.leftMargin, 56.7);
    EXPECT_DOUBLE_EQ(p.rightMargin, 28.35);
    EXPECT_DOUBLE_EQ(p.topMargin, 14.2);
    EXPECT_DOUBLE_EQ(p.bottomMargin, 0.5);
    EXPECT_EQ(p.orientation, 1);
}

TEST(TavraTemplateNumbers, ReadWithADecimalPoint) { CheckNumbers(); }

TEST(TavraTemplateNumbers, ReadTheSameUnderACommaLocale) {
    // Has to live until CheckNumbers returns, since its destructor puts the numeric locale back.
    ScopedCommaLocale locale;
    if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma could be made";
    CheckNumbers();
}

TEST(TavraTemplateNumbers, PageLine) {
    struct Case {
        const char* in;
        double left, bottom;
        int orientation;
    };
    // Missing or unreadable fields count as 0. The orientation is the character's code minus that
    // of '0', not a parsed number: "1" gives 1, while "L" gives 76 - 48 = 28.
    const Case cases[] = {
        {"1;2;3;4;0", 1, 4, 0}, {"1;2;3;4;", 1, 4, 0}, {"1;2;3;4", 1, 4, 0}, {"", 0, 0, 0},
        {"x;2;3;y;L", 0, 0, 'L' - '0'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        CPageSetup p = ParsePageLine(c.in);
        EXPECT_EQ(p.leftMargin, c.left);
        EXPECT_EQ(p.bottomMargin, c.bottom);
        EXPECT_EQ(p.orientation, c.orientation);
    }
}

TEST(TavraTemplateFonts, FaceRules) {
    struct Case {
        std::string in;
        std::string face;
        int charset;
    };
    // Faces are stored in lower case, Cyrillic 1251 letters included. A name of 31 bytes is kept,
    // while one of 32 bytes or an empty one is replaced by "arial". The charset is 204 except for
    // "eankorvel", which gets 1.
    const Case cases[] = {
        {"Arial", "arial", 204},
        {"Times New Roman", "times new roman", 204},
        {"EanKorvel", "eankorvel", 1},
        {"", "arial", 204},
        {std::string(31, 'Q'), std::string(31, 'q'), 204},
        {std::string(32, 'Q'), "arial", 204},
        {W("Шрифт"), W("шрифт"), 204},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U(c.in));
        CFontEntry e;
        e.SetFace(c.in);
        EXPECT_EQ(e.face, c.face);
        EXPECT_EQ(e.charset, c.charset);
        CFontEntry copy;
        copy.Assign(e);
        EXPECT_EQ(copy.face, c.face);
        EXPECT_EQ(copy.charset, c.charset);
    }
}

TEST_F(TavraTemplateReader, FontRecordsExtendOneList) {
    CTemplateReader reader;
    ASSERT_TRUE(reader.Open(Write("f.txt", "</fonts/>\nArial\n\nEanKorvel\n</S/>\n</fonts/>\nCourier New\n")));
    CDocFontList fonts;
    std::string name;
    ASSERT_EQ(reader.ReadLine(name), T);
    // The string goes in holding the tag just read and comes back holding the tag that ended the
    // record. That tag has been consumed, so the next ReadLine delivers the line after it.
    fonts.ReadRecord(name, reader);
    EXPECT_EQ(name, "S");  // the next tag stays for the caller
    ASSERT_EQ(reader.ReadLine(name), T);
    fonts.ReadRecord(name, reader);
    EXPECT_EQ(name, "end");
    // The first record adds three entries, because its blank line counts and becomes "arial". The
    // second adds one and does not start the list over.
    ASSERT_EQ(fonts.Count(), 4);
    struct Case {
        int index;
        const char* face;
        int charset;
    };
    // Indexes outside 0 to 3, negative ones included, give the default face and charset.
    const Case cases[] = {{0, "arial", 204}, {1, "arial", 204}, {2, "eankorvel", 1}, {3, "courier new", 204},
                          {4, "arial", 204}, {-1, "arial", 204}, {255, "arial", 204}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        CFontEntry e;
        // Filled with values no case expects, so GetFont has to overwrite both fields.
        e.face = "x";
        e.charset = 0;
        fonts.GetFont(c.index, e);
        EXPECT_EQ(e.face, c.face);
        EXPECT_EQ(e.charset, c.charset);
    }
    fonts.Clear();
    EXPECT_EQ(fonts.Count(), 0);
}

}  // namespace
