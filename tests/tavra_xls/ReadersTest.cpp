// Exported workbooks read back by independent readers: olefile (structure and
// summary streams), xlrd (texts, fonts, cell formats, merges, sizes, sheets)
// and LibreOffice (texts per sheet, line objects, page setup).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <set>

#include "Sample.h"
#include "TestUtil.h"
#include "XlsTestSupport.h"
#include "platform/win/System.h"

using namespace xlstest;

namespace {

// Fill 5 is the white document colour, which is exported as no fill. The font is not set here,
// because a sample cell carries its font beside the format.
CXlsCellFormat Format(uint8_t alignment, uint8_t fill = 5, uint8_t l = 0, uint8_t r = 0, uint8_t t = 0, uint8_t b = 0,
                      uint32_t text = 0) {
    CXlsCellFormat f;
    f.alignment = alignment;
    f.fill = fill;
    f.left = l;
    f.right = r;
    f.top = t;
    f.bottom = b;
    f.textFormat = text;
    return f;
}

// Border byte: colour index (0-7), line kind (0-7), dotted.
uint8_t Border(uint8_t colour, uint8_t kind, bool dotted = false) { return uint8_t(colour | kind << 3 | (dotted ? 0x40 : 0)); }

std::string Repeat(const std::string& piece, int n);

// The expected lines must occur in the dump, in whatever order. Further lines in the dump are
// allowed.
struct Workbook {
    const char* name;
    std::vector<SampleSheet> sheets;
    std::vector<std::string> expected;  // lines of the xlrd dump (UTF-8)
};

// Builds the sample books anew on each call. The structure test and the LibreOffice test both use
// them, so a book added here is read back by both.
std::vector<Workbook> Workbooks() {
    std::vector<Workbook> books;
    {
        Workbook w{"texts", {}, {}};
        SampleSheet s;
        s.name = "Тексты";
        s.columnWidths = {100, 100, 100};
        s.rowHeights.assign(1200, 15.0f);
        s.cells.push_back({0, 0, "Съешь же ещё этих мягких французских булок", Font("Arial", 10), {}});
        s.cells.push_back({0, 1, "1 234,56", Font("Arial", 10), {}});
        s.cells.push_back({0, 2, "Ёлка, «кавычки» и №", Font("Arial", 10), {}});
        // The longest text a cell can have, 4106 characters. The limit counts characters, not the
        // two UTF-8 bytes that each takes in this source.
        s.cells.push_back({1, 0, Repeat("Ж", 4106), Font("Arial", 10), {}});
        // Many long texts: the shared strings run over several CONTINUE records.
        for (int r = 2; r < 1200; ++r)
            s.cells.push_back({r, r % 3, "Строка номер " + std::to_string(r) + Repeat("ы", 60), Font("Arial", 10), {}});
        // The text "\x01" makes a blank cell, which the dump shows as type 6 with nothing after
        // it. It is added after row 1199 and still has to appear in row 1.
        s.cells.push_back({1, 1, "\x01", Font("Arial", 10), {}});
        w.sheets.push_back(s);
        // A cell line reads sheet, row, column, type and text, counted from 0, with type 1 for
        // text. Row 1199 has its text in column 2 because 1199 % 3 = 2.
        w.expected = {"sheets 1", "sheet 0 Тексты", "cell 0 0 0 1 Съешь же ещё этих мягких французских булок",
                      "cell 0 0 1 1 1 234,56", "cell 0 0 2 1 Ёлка, «кавычки» и №",
                      "cell 0 1 0 1 " + [] {
                          std::string t;
                          for (int i = 0; i < 4106; ++i) t += "Ж";
                          return t;
                      }(),
                      "cell 0 1199 2 1 Строка номер 1199" + [] {
                          std::string t;
                          for (int i = 0; i < 60; ++i) t += "ы";
                          return t;
                      }(),
                      "cell 0 1 1 6 "};
        books.push_back(w);
    }
    {
        Workbook w{"fonts", {}, {}};
        SampleSheet s;
        s.name = "Fonts";
        s.columnWidths = {80, 80};
        s.rowHeights = {20, 20, 20, 20};
        // Style bits are 1 bold, 2 italic, 4 underlined and 8 struck out, so 15 further down sets
        // all four. The lower-case face names must come back with capitals.
        s.cells.push_back({0, 0, "bold", Font("arial", 12, 1), {}});
        s.cells.push_back({0, 1, "italic", Font("times new roman", 14, 2), {}});
        s.cells.push_back({1, 0, "underline", Font("Arial", 10, 4, 37), {}});
        s.cells.push_back({1, 1, "strike", Font("courier new", 9, 8, 12), {}});
        s.cells.push_back({2, 0, "all", Font("Arial", 16, 15, 7), {}});
        s.cells.push_back({2, 1, "grey", Font("Arial", 10, 0, 2), {}});
        w.sheets.push_back(s);
        // After the face come the height in twentieths of a point, the four style flags and the
        // colour. Size 12 gives 240, and document colour 37 gives FF0000.
        w.expected = {"font 0 0 0 Arial|240|1|0|0|0|000000", "font 0 0 1 Times New Roman|280|0|1|0|0|000000",
                      "font 0 1 0 Arial|200|0|0|1|0|FF0000", "font 0 1 1 Courier New|180|0|0|0|1|0000FF",
                      "font 0 2 0 Arial|320|1|1|1|1|666699", "font 0 2 1 Arial|200|0|0|0|0|808080"};
        books.push_back(w);
    }
    {
        Workbook w{"formats", {}, {}};
        SampleSheet s;
        s.name = "Formats";
        s.columnWidths = {80, 80, 80};
        s.rowHeights = {30, 30, 30};
        const CXlsFontSpec f = Font("Arial", 10);
        s.cells.push_back({0, 0, "left top", f, Format(0x00)});
        // Bits 0 and 1 of the alignment are the horizontal place, bits 2 and 3 the vertical one
        // and 0x40 is wrapping. 0x45 is therefore centred both ways and wrapped, and comes back as
        // 2|1|1.
        s.cells.push_back({0, 1, "centre centre wrap", f, Format(0x45)});
        s.cells.push_back({0, 2, "right bottom", f, Format(0x0A)});
        // 0x10 turns the text by 90 and 0x20, in the next cell, is read back as rotation 180.
        s.cells.push_back({1, 0, "turned", f, Format(0x10)});
        s.cells.push_back({1, 1, "turned back", f, Format(0x20)});
        s.cells.push_back({1, 2, "text", f, Format(0x00, 5, 0, 0, 0, 0, 1)});
        // Sides are given left, right, top, bottom. Kinds 1 to 4 come back as styles 1, 2, 5 and
        // 6. Colours 2 and 4 are 0x808080 and 0xC0C0C0, which the dump shorten to 80 and C0.
        s.cells.push_back({2, 0, "borders", f, Format(0, 5, Border(0, 1), Border(2, 2), Border(0, 3), Border(4, 4))});
        // The dotted left side becomes style 4, kind 5 on the right draws nothing and kind 6 at
        // the bottom becomes a plain style 1 in colour 1, seen as 33.
        s.cells.push_back({2, 1, "dotted", f, Format(0, 5, Border(0, 1, true), Border(0, 5), Border(0, 0), Border(1, 6))});
        s.cells.push_back({2, 2, "filled", f, Format(0, 29)});
        w.sheets.push_back(s);
        // horizontal|vertical|wrap|rotation|styles LRTB|colours LRTB (first byte)|pattern|fill|format
        w.expected = {"xf 0 0 0 1|0|0|0|0000|00000000|0|none|General",
                      "xf 0 0 1 2|1|1|0|0000|00000000|0|none|General",
                      "xf 0 0 2 3|2|0|0|0000|00000000|0|none|General",
                      "xf 0 1 0 1|0|0|90|0000|00000000|0|none|General",
                      "xf 0 1 1 1|0|0|180|0000|00000000|0|none|General",
                      "xf 0 1 2 1|0|0|0|0000|00000000|0|none|@",
                      "xf 0 2 0 1|0|0|0|1256|008000C0|0|none|General",
                      "xf 0 2 1 1|0|0|0|4001|00000033|0|none|General",
                      "xf 0 2 2 1|0|0|0|0000|00000000|1|FFFF00|General"};
        books.push_back(w);
    }
    {
        Workbook w{"layout", {}, {}};
        SampleSheet a = GridSheet("Первый", 4, 3);
        // Every 21 of width should come back as 1024 units, less one for the whole: 42 gives 2047
        // and 63 gives 3071.
        a.columnWidths = {21, 42, 63};
        // Heights come back in twentieths of a point, so 409.5 gives 8190.
        a.rowHeights = {15, 30, 12.75f, 409.5f};
        // A merge is given as first row, last row, first column, last column, both ends included.
        // The dump shows ends that lie one past the last, so {2, 3, 2, 2} reads 2 4 2 3.
        a.merges = {{0, 1, 0, 1}, {2, 3, 2, 2}};
        // The apostrophe checks a sheet name with a character that needs quoting in formulas.
        SampleSheet b = GridSheet("O'Neil", 2, 2);
        SampleSheet c = GridSheet("Третий", 1, 1);
        w.sheets = {a, b, c};
        w.expected = {"sheets 3", "sheet 0 Первый", "sheet 1 O'Neil", "sheet 2 Третий", "merged 0 0 2 0 2",
                      "merged 0 2 4 2 3", "colwidth 0 0 1023", "colwidth 0 1 2047", "colwidth 0 2 3071",
                      "rowheight 0 0 300 0", "rowheight 0 1 600 0", "rowheight 0 3 8190 0", "size 0 4 3",
                      "size 1 2 2", "cell 1 1 1 1 r1c1", "cell 2 0 0 1 r0c0"};
        books.push_back(w);
    }
    return books;
}

std::string Repeat(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// The name is cut to 54 characters while it is still in the one-byte encoding. Cutting after the
// conversion could split a UTF-8 character and would count bytes instead.
std::string UserName() { return platform::text::Cp1251ToUtf8(platform::win::GetUserName().substr(0, 54)); }

}  // namespace

// Each book passes three checks in turn: the test's own reading of the container and records,
// olefile's view of the streams and xlrd's view of the content. A fault in the container thus
// shows before the readers are asked about texts.
TEST(XlsReaders, StructureAndContent) {
    TempDir dir;
    for (const Workbook& w : Workbooks()) {
        SCOPED_TRACE(w.name);
        std::string path = dir.File(std::string(w.name) + ".xls");
        ASSERT_EQ(ExportSample(path, w.sheets, "Иван Петров"), 0u);
        Cfb f = ReadCfb(path);
        for (const auto& p : f.problems) ADD_FAILURE() << p;
        for (const auto& p : CheckWorkbook(f.streams["Workbook"])) ADD_FAILURE() << p;

        std::vector<std::string> ole = Lines(RunPython("ole_check.py", path));
        std::vector<std::string> streams;
        for (const std::string& l : ole) {
            // rfind with position 0 finds a match at the very start or none, so a result other
            // than 0 means the line does not begin with that word.
            EXPECT_NE(l.rfind("defect", 0), 0u) << l;
            EXPECT_NE(l.rfind("error", 0), 0u) << l;
            // "stream " has 7 characters, and the name runs from there to the next space.
            if (l.rfind("stream ", 0) == 0) streams.push_back(l.substr(7, l.find(' ', 7) - 7));
        }
        // The whole list is compared, so a surplus stream fails the test as a missing one does.
        EXPECT_EQ(streams, (std::vector<std::string>{"#DocumentSummaryInformation", "#SummaryInformation", "Workbook"}));

        int status = 0;
        std::vector<std::string> dump = Lines(RunPython("xls_dump.py", path, &status));
        // If the script failed, the comparisons below would report every expected line as absent,
        // so the test stops here.
        ASSERT_EQ(status, 0);
        std::set<std::string> have(dump.begin(), dump.end());
        for (const std::string& e : w.expected) EXPECT_TRUE(have.count(e)) << e;
        EXPECT_TRUE(have.count("user " + UserName()));
    }
}

TEST(XlsReaders, SummaryProperties) {
    TempDir dir;
    std::string path = dir.File("summary.xls");
    // Taken before the export, so that together with a time read afterwards it encloses the moment
    // of writing.
    std::time_t before = std::time(nullptr);
    ASSERT_EQ(ExportSample(path, {GridSheet("A", 1, 1)}, "Иван Петров"), 0u);
    std::vector<std::string> ole = Lines(RunPython("ole_check.py", path));
    std::set<std::string> have(ole.begin(), ole.end());
    EXPECT_TRUE(have.count("summary 1 1251"));
    // The one name passed to the export fills both property 4, the author, and property 8, the
    // last author.
    EXPECT_TRUE(have.count("summary 4 Иван Петров"));
    EXPECT_TRUE(have.count("summary 8 Иван Петров"));
    EXPECT_TRUE(have.count("summary 18 Tavra"));
    EXPECT_TRUE(have.count("summary 19 0"));
    EXPECT_TRUE(have.count("docsummary 1 1251"));
    EXPECT_TRUE(have.count("docsummary 23 65536"));
    // Creation and last-saved times: the current UTC time.
    char stamp[32];
    std::tm utc{};
    gmtime_r(&before, &utc);
    // The stamp stops at the hour. Minutes and seconds are left out because the export takes some
    // time.
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:", &utc);
    int times = 0;
    for (const std::string& l : ole)
        if (l.rfind("summary 12 ", 0) == 0 || l.rfind("summary 13 ", 0) == 0) {
            ++times;
            // Both prefixes, "summary 12 " and "summary 13 ", are 11 characters long.
            std::string value = l.substr(11);
            std::time_t after = std::time(nullptr);
            std::tm end{};
            gmtime_r(&after, &end);
            char endStamp[32];
            std::strftime(endStamp, sizeof endStamp, "%Y-%m-%d %H:", &end);
            // Either hour is accepted, since the export may run across the turn of an hour.
            EXPECT_TRUE(value.rfind(stamp, 0) == 0 || value.rfind(endStamp, 0) == 0) << value;
        }
    // Without this count a file that lacks the two times would pass, as the loop would have
    // nothing to check.
    EXPECT_EQ(times, 2);
}

TEST(XlsReaders, LibreOfficeReadsTextsLinesAndPageSetup) {
    TempDir dir;
    std::vector<Workbook> books = Workbooks();
    // Lines and a landscape page on one more workbook.
    Workbook drawn{"drawn", {}, {}};
    SampleSheet s = GridSheet("Линии", 6, 4);
    // A line gives start column, start row, end column, start offset, height within the row and
    // end offset. Offsets across are in 1024ths of a column, the height in 256ths of the row. The
    // first runs from the left edge of column 0 to the end of column 3, halfway down row 1.
    s.lines = {{0, 1, 3, 0, 128, 1023}, {1, 3, 2, 512, 0, 512}, {0, 5, 0, 0, 200, 1023}};
    s.portrait = false;
    // Margins are in points, in the order left, right, top, bottom: 36 is half an inch and 144 is
    // two inches.
    s.margins[0] = 36;
    s.margins[1] = 18;
    s.margins[2] = 72;
    s.margins[3] = 144;
    drawn.sheets = {s, GridSheet("Без линий", 2, 2)};
    books.push_back(drawn);
    std::string files;
    for (const Workbook& w : books) {
        std::string path = dir.File(std::string(w.name) + ".xls");
        ASSERT_EQ(ExportSample(path, w.sheets), 0u) << w.name;
        // All paths go into one command line, quoted for the shell.
        files += " '" + path + "'";
    }
    // Two runs of LibreOffice for all files: CSV of every sheet, and flat ODS.
    // LibreOffice names the CSV files after the sheets in the locale's encoding:
    // UTF-8, whatever locale the test program was started in.
    std::string soffice = "LC_ALL=C.UTF-8 soffice -env:UserInstallation=file://" + dir.Path() + "/profile --headless ";
    int status = 0;
    xlstest::Run(soffice + "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' --outdir '" +
            dir.Path() + "/csv'" + files + " 2>&1",
        &status);
    ASSERT_EQ(status, 0);
    xlstest::Run(soffice + "--convert-to fods --outdir '" + dir.Path() + "/fods'" + files + " 2>&1", &status);
    ASSERT_EQ(status, 0);

    for (const Workbook& w : books) {
        SCOPED_TRACE(w.name);
        for (const SampleSheet& sheet : w.sheets) {
            // LibreOffice names a file after the book and the sheet, joined by a hyphen.
            std::string csv = ReadWholeFile(dir.Path() + "/csv/" + w.name + "-" + sheet.name + ".csv");
            ASSERT_FALSE(csv.empty()) << sheet.name;
            std::vector<std::string> rows = Lines(csv);
            for (const SampleCell& c : sheet.cells) {
                // A blank cell has no text to look for in the CSV.
                if (c.text == "\x01") continue;
                // Fatal, because the row is used as an index on the lines below.
                ASSERT_LT(size_t(c.row), rows.size());
                // Fields as LibreOffice writes them: quoted when they hold a comma.
                std::string field = c.text.find(',') != std::string::npos ? "\"" + c.text + "\"" : c.text;
                // The text may stand anywhere in its row; columns are not checked here. The
                // message shows just the start of the text, since one of them has 4106 characters.
                EXPECT_NE(rows[size_t(c.row)].find(field), std::string::npos) << c.row << " " << c.text.substr(0, 40);
            }
        }
    }
    std::string fods = ReadWholeFile(dir.Path() + "/fods/drawn.fods");
    ASSERT_FALSE(fods.empty());
    // Three lines, each in its start cell, as long as the columns they span.
    size_t lines = 0;
    for (size_t at = fods.find("<draw:line"); at != std::string::npos; at = fods.find("<draw:line", at + 1)) ++lines;
    EXPECT_EQ(lines, 3u);
    // Returns the opening tag of the line anchored in the cell with the given text, or an empty
    // string. A line found beyond the end of that cell belongs to another one and does not count.
    auto lineIn = [&fods](const std::string& cellText) -> std::string {
        size_t cell = fods.find("<text:p>" + cellText + "</text:p>");
        if (cell == std::string::npos) return "";
        size_t end = fods.find("</table:table-cell>", cell);
        size_t line = fods.find("<draw:line", cell);
        if (line == std::string::npos || line > end) return "";
        return fods.substr(line, fods.find('>', line) - line);
    };
    // atof reads the number and stops at the unit behind it. A missing attribute gives -1, which
    // none of the checks below accepts.
    auto inches = [](const std::string& element, const std::string& attribute) {
        size_t at = element.find(attribute + "=\"");
        return at == std::string::npos ? -1.0 : std::atof(element.c_str() + at + attribute.size() + 2);
    };
    std::string first = lineIn("r1c0"), second = lineIn("r3c1"), third = lineIn("r5c0");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    ASSERT_FALSE(third.empty());
    // The third line stops at 1023 of 1024 parts of one column, so it is scaled up to the full
    // column width. The other lengths are measured against this, which keeps the test free of a
    // fixed width.
    double column = inches(third, "svg:x2") * 1024 / 1023;  // one column: 0 to 1023/1024
    EXPECT_GT(column, 0.5);
    EXPECT_NEAR(inches(first, "svg:x1"), 0, 0.01);
    // Four columns less one 1024th, because the line ends at offset 1023 of column 3.
    EXPECT_NEAR(inches(first, "svg:x2"), 4 * column - column / 1024, 0.01);
    EXPECT_NEAR(inches(second, "svg:x1"), column / 2, 0.01);
    // Positions count from the left edge of the start cell: one whole column and then 512 / 1024
    // of the next.
    EXPECT_NEAR(inches(second, "svg:x2"), column * 1.5, 0.01);
    // The row is 15 points high, 72 points make an inch, and 128 of 256 parts is the middle.
    EXPECT_NEAR(inches(first, "svg:y1"), 15.0 / 72 / 2, 0.01);  // half of the row
    EXPECT_NEAR(inches(first, "svg:y1"), inches(first, "svg:y2"), 0.001);
    // Page setup: landscape, fitted to one page, the margins in inches.
    EXPECT_NE(fods.find("style:print-orientation=\"landscape\""), std::string::npos);
    EXPECT_NE(fods.find("style:scale-to-X=\"1\" style:scale-to-Y=\"1\""), std::string::npos);
    EXPECT_NE(fods.find("fo:margin-top=\"1in\" fo:margin-bottom=\"2in\" fo:margin-left=\"0.5in\" fo:margin-right=\"0.25in\""),
              std::string::npos);
}

TEST(XlsReaders, EveryCellShowsItsOwnText) {
    // Texts repeat at short and long distances, within a sheet and across
    // sheets, between blank cells and cells the sheet drops.
    std::vector<SampleSheet> sheets;
    std::set<std::string> expected;
    for (int s = 0; s < 2; ++s) {
        SampleSheet sheet;
        sheet.name = s == 0 ? "Первый" : "Второй";
        sheet.columnWidths.assign(30, 40.0f);
        sheet.rowHeights.assign(12, 15.0f);
        for (int r = 0; r < 12; ++r) {
            for (int c = 0; c < 30; ++c) {
                // Cells are numbered on through the rows, and the second sheet starts 200 later.
                // Its texts therefore repeat ones of the first sheet at other positions.
                int n = r * 30 + c + s * 200;
                // The number in the text repeats after 41 cells and the prefix after 3, so the
                // pattern of texts recurs after 123. One cell in nine is blank.
                std::string text = n % 9 == 4 ? "\x01" : (n % 3 == 0 ? "ячейка " : "t") + std::to_string(n * 7 % 41);
                sheet.cells.push_back(SampleCell{r, c, text, Font("Arial", 10), {}});
                if (text != "\x01")
                    expected.insert("cell " + std::to_string(s) + " " + std::to_string(r) + " " + std::to_string(c) +
                                    " 1 " + text);
                // Dropped: a column not after the last one of the row, a row and a column outside.
                if (c == 17) sheet.cells.push_back(SampleCell{r, 3, "dropped", Font("Arial", 10), {}});
                // The sheet has rows 0 to 11, so row 12 lies just outside. The cell arrives in the
                // middle of a row, and that row must go on undisturbed.
                if (c == 5) sheet.cells.push_back(SampleCell{12, c, "dropped", Font("Arial", 10), {}});
            }
            sheet.cells.push_back(SampleCell{r, 30, "dropped", Font("Arial", 10), {}});
        }
        sheets.push_back(sheet);
    }
    TempDir dir;
    std::string path = dir.File("texts.xls");
    ASSERT_EQ(ExportSample(path, sheets), 0u);
    int status = 0;
    std::vector<std::string> dump = Lines(RunPython("xls_dump.py", path, &status));
    ASSERT_EQ(status, 0);
    std::set<std::string> texts;
    for (const std::string& l : dump) {
        std::vector<std::string> words;
        size_t at = 0;
        // Splits off the first five words: "cell", sheet, row, column and type. The text itself
        // may hold spaces and is left alone.
        for (int k = 0; k < 5 && at != std::string::npos; ++k) {
            size_t next = l.find(' ', at);
            words.push_back(l.substr(at, next == std::string::npos ? next : next - at));
            at = next == std::string::npos ? next : next + 1;
        }
        // Blank cells have type 6 and are passed over here, as expected holds texts only.
        if (words.size() == 5 && words[0] == "cell" && words[4] == "1") texts.insert(l);
    }
    // The sets must be equal, so a "dropped" cell in the file fails the test just as a lost or
    // swapped text does.
    EXPECT_EQ(texts, expected);
}

TEST(XlsReaders, EachSheetShowsOnlyItsOwnCellsAndRows) {
    // Sheets of different shapes one after another: nothing of a sheet before
    // (cells, blank runs, heights) shows in the next.
    struct Shape {
        int rows, columns;
        float height;
        int textEvery;  // every n-th cell has a text, the others are blank
    };
    // Rows and columns shrink and grow from sheet to sheet. The last shape has the size of the
    // first but fewer texts and another height, so remains of the first would be seen.
    const Shape shapes[] = {{.rows = 6, .columns = 5, .height = 20, .textEvery = 1},
                            {.rows = 9, .columns = 3, .height = 12, .textEvery = 4},
                            {.rows = 2, .columns = 7, .height = 30, .textEvery = 2},
                            {.rows = 6, .columns = 5, .height = 15, .textEvery = 3}};
    std::vector<SampleSheet> sheets;
    std::set<std::string> expected;
    for (size_t s = 0; s < std::size(shapes); ++s) {
        const Shape& shape = shapes[s];
        SampleSheet sheet;
        sheet.name = "S" + std::to_string(s);
        sheet.columnWidths.assign(size_t(shape.columns), 40.0f);
        sheet.rowHeights.assign(size_t(shape.rows), shape.height);
        std::string si = std::to_string(s);
        for (int r = 0; r < shape.rows; ++r) {
            // A height is expected for each row, with or without cells, in twentieths of a point:
            // 12 gives 240.
            expected.insert("rowheight " + si + " " + std::to_string(r) + " " + std::to_string(int(shape.height * 20)) + " 0");
            // The second sheet leaves its first rows empty.
            if (s == 1 && r < 5) continue;
            for (int c = 0; c < shape.columns; ++c) {
                int n = r * shape.columns + c;
                bool text = n % shape.textEvery == 0;
                std::string value = text ? si + "/" + std::to_string(n) : "\x01";
                sheet.cells.push_back(SampleCell{r, c, value, Font("Arial", 10), {}});
                // The number in the text names the sheet and the place, so a text taken from
                // another sheet cannot pass. A blank is dumped as type 6 with an empty value,
                // hence the space at the end.
                expected.insert("cell " + si + " " + std::to_string(r) + " " + std::to_string(c) +
                                (text ? " 1 " + value : " 6 "));
            }
        }
        sheets.push_back(sheet);
    }
    TempDir dir;
    std::string path = dir.File("shapes.xls");
    ASSERT_EQ(ExportSample(path, sheets), 0u);
    int status = 0;
    std::vector<std::string> dump = Lines(RunPython("xls_dump.py", path, &status));
    ASSERT_EQ(status, 0);
    std::set<std::string> got;
    for (const std::string& l : dump)
        if (l.rfind("cell ", 0) == 0 || l.rfind("rowheight ", 0) == 0) got.insert(l);
    // Equal sets rule out surplus lines too: cells of the nine-row sheet showing up in the two-row
    // sheet after it would fail here.
    EXPECT_EQ(got, expected);
}
