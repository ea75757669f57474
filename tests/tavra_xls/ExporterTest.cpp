// The export protocol: save steps, closing, refusals with their codes and texts,
// the temporary file, and the summary streams.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "Sample.h"
#include "TestUtil.h"
#include "XlsTestSupport.h"
#include "controls/tavra/xls/XlsExporter.h"
#include "controls/tavra/xls/XlsWorksheetSet.h"

using namespace xlstest;

namespace {

std::string Text(uint32_t code) {
    char buffer[256];
    if (!CXlsObject::FormatError(code, buffer, sizeof buffer)) return "<none>";
    return U(buffer);
}

// An exporter with one started sheet of rows x columns.
std::unique_ptr<XlsExporter> Started(const std::string& path, int rows = 4, int columns = 4) {
    // Cells and lines are placed against the axes, so both are set here before the caller adds
    // anything. Errors aren't checked; a caller that depends on a good start looks at Error
    // itself.
    auto x = std::make_unique<XlsExporter>(path, "Tavra", "T", 0, 1);
    x->AddSheet("Sheet");
    std::vector<CXlsRowSize> r;
    for (int i = 0; i < rows; ++i) r.push_back(CXlsRowSize{15, i, 0, 0});
    std::vector<CXlsColumnSize> c;
    for (int i = 0; i < columns; ++i) c.push_back(CXlsColumnSize{50, i});
    x->SetRowHeights(r);
    x->SetColumnWidths(c);
    return x;
}

void Cell(XlsExporter& x, int row, int column, const char* text) {
    CXlsCellFormat f;
    x.AddCell(row, column, Font("Arial", 10), f, text);
}

// Rewrites bytes of a file in place (the temporary file of an export).
void Patch(const std::string& path, std::streamoff at, const std::string& bytes) {
    // Opening for both reading and writing keeps the existing content, where writing alone would
    // truncate the file. The stream closes on return, so the bytes are on disk before the next
    // save step reads them.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace

TEST(XlsExporter, ErrorTexts) {
    struct Case {
        uint32_t code;
        const char* text;
    };
    // Codes from 0x20000001 on are the exporter's own. Codes without that high bit go to the
    // system, as 2 does, and each of the two ranges has its own text for an unknown code.
    const Case cases[] = {
        {0x20000001, "Искуственная ошибка"},
        {0x20000002, "Ошибка при добавлении формата ячейки"},
        {0x20000003, "Слишком длинный путь к файлу"},
        {0x20000004, "Превышено допустимое количество страниц"},
        {0x20000005, "Ошибка выделения памяти"},
        {0x20000006, "Выполнено недостаточное количество тактов сохранения"},
        {0x20000007, "Выполнен лишний такт сохранения"},
        {0x20000008, "Невозможно выполнить запись данных листа"},
        {0x20000009, "В имени листа должны отсутствовать символы :\\*?/[], а также символ с кодом 3. Имя не должно "
                     "начинаться или заканчиваться символом '."},
        {0x2000000A, "Длина имени листа не должна превышать 31"},
        {0x2000000B, "Неверный формат списка записей для потока записей"},
        {0x2000000C, "Не достаточно места в записи для сохранения строки XLUnicodeRichExtendedString"},
        {0x2000000D, "Длина строкового значения ячейки должна быть <= 4106"},
        {0x2000000E, "Если колонки листа объединить в группы, в которых размеры колонок одинаковы, то количество "
                     "таких групп должно быть <= 255."},
        {0x2000000F, "Высота строки не должна превышать 8190 твипсов"},
        {0x20000010, "Ошибка при добавлении текста ячейки"},
        {0x20000011, "Неверный размер границы печати"},
        {0x20000012, "При чтении достигнут неожиданный конец файла"},
        {0x20000013, "Не запись Index"},
        {0x20000014, "Размер данных записи Index слишком большой"},
        {0x20000015, "Лист с таким именем уже существует"},
        {0x20000016, "Количество листов достигло максимальной величины 4094"},
        {0x20000017, "Количество рисованных объектов на листе достигло максимальной величины 65535"},
        {0x20000018, "Предыдущий экспорт не завершен"},
        {0x20000019, "Имя листа не должно быть пустым"},
        {0x2000001A, "В книге нет ни одного листа"},
        {0x2000001B, "Лист не должен содержать более 65536 строк и 256 колонок"},
        {0x20000099, "Неизвестный код ошибки"},
        {0x0FFFFFF0, "Неизвестный код ошибки системы"},
        {2, "No such file or directory"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.code), c.text) << std::hex << c.code;
    // The text for this code is far shorter than 254 characters, so the refusal comes from the
    // size of the buffer and not from the length of the text. The buffer must stay untouched,
    // which the 'x' shows.
    char small[254];
    std::memset(small, 'x', sizeof small);
    EXPECT_FALSE(CXlsObject::FormatError(0x20000002, small, sizeof small));
    EXPECT_EQ(small[0], 'x');
    EXPECT_FALSE(CXlsObject::FormatError(0x20000002, nullptr, 300));
}

// Each case drives a new exporter into one refusal and returns the code. Where steps before the
// refused one must succeed, the case returns 1 if they don't; no case expects 1, so an early
// failure can't pass for the right one.
TEST(XlsExporter, EveryRefusalWithItsCode) {
    struct Case {
        const char* name;
        std::function<uint32_t(const TempDir&)> run;
        uint32_t code;
    };
    const Case cases[] = {
        {"path of 260 characters", [](const TempDir& d) {
             // Folder, slash and the rest add up to 260 characters, one more than is accepted.
             XlsExporter x(d.Path() + "/" + std::string(259 - d.Path().size(), 'p'), "P", "A", 0, 1);
             return x.Error();
         }, kXlsErrPathTooLong},
        {"folder that does not exist", [](const TempDir& d) {
             XlsExporter x(d.File("none/x.xls"), "P", "A", 0, 1);
             return x.Error();
         }, 2},
        {"text of 4107 characters", [](const TempDir& d) {
             auto x = Started(d.File("a.xls"));
             // 4106 characters is the longest text allowed and must pass, so that the next call,
             // one character longer, shows the exact limit.
             Cell(*x, 0, 0, std::string(4106, 'a').c_str());
             if (x->Error()) return 1u;
             Cell(*x, 0, 1, std::string(4107, 'a').c_str());
             return x->Error();
         }, kXlsErrStringLength},
        {"text of 65536 characters", [](const TempDir& d) {
             auto x = Started(d.File("a.xls"));
             // 65536 becomes 0 when cut to 16 bits. The length has to be checked before any such
             // narrowing, or this text would pass as an empty one.
             Cell(*x, 0, 0, std::string(65536, '1').c_str());
             return x->Error();
         }, kXlsErrStringLength},
        {"too many cell formats", [](const TempDir& d) {
             // The sheet has 40 x 128 cells so that each of the 5120 combinations of fill and
             // alignment lands inside the axes. The loops stop at the first refusal, and the null
             // text leaves the formats as the only thing that grows.
             auto x = Started(d.File("a.xls"), 40, 128);
             for (int fill = 0; fill < 40 && !x->Error(); ++fill)
                 for (int a = 0; a < 128 && !x->Error(); ++a) {
                     CXlsCellFormat f;
                     f.fill = uint8_t(fill);
                     f.alignment = uint8_t(a);
                     x->AddCell(fill, a, Font("Arial", 10), f, nullptr);
                 }
             return x->Error();
         }, kXlsErrCellFormat},
        {"column groups", [](const TempDir& d) {
             auto x = Started(d.File("a.xls"));
             std::vector<CXlsColumnSize> c;
             // Alternating widths put no two neighbours in one group, so 256 columns make 256
             // groups, one above the limit of 255. The column count itself is still allowed.
             for (int i = 0; i < 256; ++i) c.push_back(CXlsColumnSize{i % 2 ? 20.0f : 40.0f, i});
             x->SetColumnWidths(c);
             return x->Error();
         }, kXlsErrColumnGroups},
        {"row height", [](const TempDir& d) {
             auto x = Started(d.File("a.xls"));
             // Heights are stored in twentieths of a unit: 409.55 * 20 is 8191, one above the
             // limit of 8190.
             x->SetRowHeights(std::vector<CXlsRowSize>{{409.55f, 0, 0, 0}});
             return x->Error();
         }, kXlsErrRowHeight},
        {"margin", [](const TempDir& d) {
             auto x = Started(d.File("a.xls"));
             x->SetPageSetup(true, 10, 10, 3529, 10);
             return x->Error();
         }, kXlsErrMargin},
        {"sheet data after the globals", [](const TempDir& d) {
             auto x = Started(d.File("a.xls"));
             // The first save step writes the workbook globals, and from then on the sheets are
             // fixed. The cell that follows would be fine before this step.
             x->SaveStep();
             Cell(*x, 0, 0, "late");
             return x->Error();
         }, kXlsErrSheetDataClosed},
        {"sheet after the globals", [](const TempDir& d) {
             auto x = Started(d.File("a.xls"));
             x->SaveStep();
             // The same holds for a new sheet, since the globals already written list the sheets.
             x->AddSheet("late");
             return x->Error();
         }, kXlsErrSheetDataClosed},
        {"eighteenth save step", [](const TempDir& d) {
             auto x = Started(d.File("a.xls"));
             // A full export takes 17 steps: one for the globals and 16 that copy the sheet data
             // from the temporary file.
             for (int i = 0; i < 17; ++i) x->SaveStep();
             if (x->Error()) return 1u;
             x->SaveStep();
             return x->Error();
         }, kXlsErrExtraSaveStep},
        {"finish without save steps", [](const TempDir& d) {
             auto x = Started(d.File("a.xls"));
             // Finish doesn't make up for missing steps; it fails, and the next but one case shows
             // the same with some of them done.
             x->Finish();
             return x->Error();
         }, kXlsErrTooFewSaveSteps},
        {"finish after five save steps", [](const TempDir& d) {
             auto x = Started(d.File("a.xls"));
             for (int i = 0; i < 5; ++i) x->SaveStep();
             x->Finish();
             return x->Error();
         }, kXlsErrTooFewSaveSteps},
        {"no sheet at all", [](const TempDir& d) {
             XlsExporter x(d.File("a.xls"), "P", "A", 0, 1);
             // An empty workbook is refused at the first save step, not earlier, because until
             // then a sheet could still be added.
             x.SaveStep();
             return x.Error();
         }, kXlsErrNoSheets},
        {"row 65536", [](const TempDir& d) {
             auto x = Started(d.File("a.xls"));
             // Row indices run from 0 to 65535. A cell that is merely outside the sheet's own 4
             // rows is left out silently, but one beyond what the format can hold is an error.
             Cell(*x, 65536, 0, "x");
             return x->Error();
         }, kXlsErrSheetTooLarge},
        {"column 256", [](const TempDir& d) {
             auto x = Started(d.File("a.xls"));
             Cell(*x, 0, 256, "x");
             return x->Error();
         }, kXlsErrSheetTooLarge},
        {"row axis of 65537 rows", [](const TempDir& d) {
             auto x = Started(d.File("a.xls"));
             x->SetRowHeights(std::vector<CXlsRowSize>(65537, CXlsRowSize{15, 0, 0, 0}));
             return x->Error();
         }, kXlsErrSheetTooLarge},
        {"column axis of 257 columns", [](const TempDir& d) {
             auto x = Started(d.File("a.xls"));
             std::vector<CXlsColumnSize> c;
             // All widths are equal and form a single group, so the group limit can't be what
             // refuses this axis.
             for (int i = 0; i < 257; ++i) c.push_back(CXlsColumnSize{40, i});
             x->SetColumnWidths(c);
             return x->Error();
         }, kXlsErrSheetTooLarge},
        {"4095th sheet", [](const TempDir& d) {
             XlsExporter x(d.File("a.xls"), "P", "A", 0, 1);
             // Names S0 to S4093 are distinct, and so is the last one, so the refusal can't come
             // from a duplicate name.
             for (int i = 0; i < 4094 && !x.Error(); ++i) x.AddSheet("S" + std::to_string(i));
             if (x.Error()) return 1u;
             x.AddSheet("one more");
             return x.Error();
         }, kXlsErrTooManySheets},
        {"temporary file cut short", [](const TempDir& d) {
             auto x = Started(d.File("a.xls"));
             for (int r = 0; r < 4; ++r)
                 for (int c = 0; c < 4; ++c) Cell(*x, r, c, "some text");
             x->SaveStep();
             x->SaveStep();  // the first portion is copied
             if (x->Error()) return 1u;
             // Only the first of 16 portions has been copied, so the next step still has to read
             // and finds the file ending at byte 10. TempPath is in code page 1251, while the file
             // functions here take UTF-8.
             std::filesystem::resize_file(platform::text::Cp1251ToUtf8(x->TempPath()), 10);
             x->SaveStep();
             return x->Error();
         }, kXlsErrUnexpectedEnd},
        {"temporary file without INDEX", [](const TempDir& d) {
             auto x = Started(d.File("a.xls"));
             x->AddSheet("Second");
             // The BOF record takes 20 bytes, 4 of header and 16 of data, so the type of the INDEX
             // record behind it is at offset 20. The patch replaces that type and leaves its size
             // alone.
             Patch(platform::text::Cp1251ToUtf8(x->TempPath()), 20, std::string("\x0A\x00", 2));
             x->SaveStep();
             x->SaveStep();
             return x->Error();
         }, kXlsErrNotIndex},
        {"temporary file with an oversized INDEX", [](const TempDir& d) {
             auto x = Started(d.File("a.xls"));
             x->AddSheet("Second");
             // The size field follows the type, at offset 22. The low byte comes first, so 0x11
             // 0x20 reads as 0x2011, which is 8209.
             Patch(platform::text::Cp1251ToUtf8(x->TempPath()), 22, std::string("\x11\x20", 2));  // 8209
             x->SaveStep();
             x->SaveStep();
             return x->Error();
         }, kXlsErrIndexTooLarge},
        {"65536th line", [](const TempDir& d) {
             auto x = Started(d.File("a.xls"));
             // The first 65535 lines pass and only the last round of the loop is refused.
             for (int i = 0; i < 65536 && !x->Error(); ++i) x->AddLine(0, 0, 1, 0, 0, 0);
             return x->Error();
         }, kXlsErrTooManyLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so a file left by one can't affect the check of the next.
        TempDir dir;
        EXPECT_EQ(c.run(dir), c.code) << Text(c.code);
        // A refused export leaves no file behind.
        EXPECT_FALSE(FileExists(dir.File("a.xls")));
    }
}

TEST(XlsExporter, SheetNames) {
    struct Case {
        const char* name;  // UTF-8
        uint32_t code;
    };
    // An apostrophe is refused only at either end. 31 characters pass and 32 don't; the Russian
    // name of 31 letters is longer in UTF-8, so the limit applies to the converted text. Names
    // that differ only in case count as equal, for Cyrillic letters too.
    const Case cases[] = {
        {"O'Neil", 0},
        {"'quoted", kXlsErrSheetNameChars},
        {"quoted'", kXlsErrSheetNameChars},
        {"a:b", kXlsErrSheetNameChars},
        {"a\\b", kXlsErrSheetNameChars},
        {"a*b", kXlsErrSheetNameChars},
        {"a?b", kXlsErrSheetNameChars},
        {"a/b", kXlsErrSheetNameChars},
        {"a[b", kXlsErrSheetNameChars},
        {"a]b", kXlsErrSheetNameChars},
        {"a\x03" "b", kXlsErrSheetNameChars},
        {"1234567890123456789012345678901", 0},
        {"12345678901234567890123456789012", kXlsErrSheetNameLength},
        {"Лист длиной в тридцать один бук", 0},
        {"", kXlsErrSheetNameEmpty},
        {"First", kXlsErrSheetExists},
        {"FIRST", kXlsErrSheetExists},
        {"Первый", kXlsErrSheetExists},
        {"пЕРВЫЙ", kXlsErrSheetExists},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Every case needs a new exporter, because a refused name closes the export and its code
        // stays.
        XlsExporter x(dir.File("n.xls"), "P", "A", 0, 1);
        x.AddSheet("First");
        x.AddSheet(W("Первый"));
        // Both base names must be in place first, otherwise the duplicate cases would report some
        // other failure.
        ASSERT_EQ(x.Error(), 0u);
        x.AddSheet(W(c.name));
        EXPECT_EQ(x.Error(), c.code) << Text(x.Error());
    }
}

TEST(XlsExporter, FirstFailureStaysUntilTheEnd) {
    TempDir dir;
    auto x = Started(dir.File("a.xls"));
    // 5000 characters are above the limit of 4106.
    Cell(*x, 0, 0, std::string(5000, 'a').c_str());
    ASSERT_EQ(x->Error(), kXlsErrStringLength);
    EXPECT_TRUE(x->Closed());
    // Later calls neither clear nor replace the code, and write nothing.
    Cell(*x, 1, 0, "fine");
    x->AddSheet("More");
    x->SaveStep();
    x->Finish();
    EXPECT_EQ(x->Error(), kXlsErrStringLength);
    // Close returns the stored code even when asked to commit, and the file stays removed.
    EXPECT_EQ(x->Close(true), kXlsErrStringLength);
    EXPECT_FALSE(FileExists(dir.File("a.xls")));
}

TEST(XlsExporter, TemporaryFileLivesWithTheExport) {
    TempDir dir;
    TempDir tmp;
    // An unset TMP and an empty one are treated alike here, and both end as unset when the test is
    // over.
    std::string saved = std::getenv("TMP") ? std::getenv("TMP") : "";
    ::setenv("TMP", tmp.Path().c_str(), 1);
    struct Case {
        const char* name;
        int steps;
        bool kept;
    };
    // 17 steps complete an export and 16 are one short. With -1 the loop doesn't run and Finish
    // isn't called either, so the exporter is simply destroyed.
    const Case cases[] = {{"committed", 17, true}, {"too few steps", 16, false}, {"destroyed", -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.File(std::string(c.name) + ".xls");
        std::string temp;
        {
            auto x = Started(path);
            temp = x->TempPath();
            // Searching backwards from position 0 can match only at the start, so this checks that
            // the name begins with the TMP folder and "wss".
            EXPECT_EQ(temp.rfind(tmp.Path() + "/wss", 0), 0u) << temp;
            EXPECT_TRUE(FileExists(temp));
            for (int i = 0; i < c.steps; ++i) x->SaveStep();
            if (c.steps >= 0) x->Finish();
            // Destroying an unfinished exporter isn't an error in itself; up to that point its
            // code is still 0.
            EXPECT_EQ(x->Error(), c.kept ? 0u : (c.steps < 0 ? 0u : kXlsErrTooFewSaveSteps));
        }
        // By now the exporter is gone. The temporary file must go with it in each of the cases,
        // while the target file stays only after a complete export.
        EXPECT_FALSE(FileExists(temp));
        EXPECT_EQ(FileExists(path), c.kept);
    }
    if (saved.empty())
        ::unsetenv("TMP");
    else
        ::setenv("TMP", saved.c_str(), 1);
}

TEST(XlsExporter, TemporaryStreamPortions) {
    struct Case {
        const char* name;
        uint32_t size;
        std::vector<uint32_t> steps;  // bytes per copy step, 16 entries
    };
    // A portion is a sixteenth of the data, rounded up. 33 / 16 gives 3, so eleven steps copy 3
    // bytes each and the last five copy nothing.
    std::vector<uint32_t> thirtyThree(16, 0);
    for (int i = 0; i < 11; ++i) thirtyThree[size_t(i)] = 3;
    // 2 MiB + 16 bytes divide evenly into portions of 131073, one byte more than 128 KiB. The last
    // entry is the remainder, which here comes to 131073 as well.
    std::vector<uint32_t> large(16, (2u << 20) / 16 + 1);
    large[15] = (2u << 20) + 16 - 15 * large[0];
    const Case cases[] = {
        {"33 bytes", 33, thirtyThree},
        {"2 MiB + 16 bytes", (2u << 20) + 16, large},
        {"empty", 0, std::vector<uint32_t>(16, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempStream t;
        ASSERT_EQ(t.Error(), 0u);
        std::string data(c.size, '\0');
        // The pattern repeats every 251 bytes, which doesn't divide the block sizes in use, so a
        // block that is skipped, doubled or out of place changes the result.
        for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7 % 251);
        t.Write(data.data(), uint32_t(data.size()));
        // Collects the copied bytes and remembers the largest single write, which the sizes per
        // step alone wouldn't show.
        class Sink : public CXlsByteSink {
        public:
            std::string bytes;
            uint32_t biggest = 0;
            bool Write(const void* d, uint32_t n) override {
                bytes.append(static_cast<const char*>(d), n);
                biggest = std::max(biggest, n);
                return true;
            }
            uint32_t Size() const override { return uint32_t(bytes.size()); }
        } sink;
        for (int k = 0; k < 16; ++k) {
            size_t before = sink.bytes.size();
            // A step with nothing left to copy still succeeds, also for the empty stream.
            ASSERT_EQ(t.CopyPortion(sink), 0u);
            EXPECT_EQ(sink.bytes.size() - before, c.steps[size_t(k)]) << k;
        }
        EXPECT_EQ(sink.bytes, data);
        // Single writes are limited to 128 KiB, so a portion of 131073 bytes has to arrive in more
        // than one write.
        EXPECT_LE(sink.biggest, 131072u);
        // The seventeenth portion is refused even though all data has been copied; the number of
        // calls counts, not the bytes left.
        EXPECT_EQ(t.CopyPortion(sink), kXlsErrTooManyPortions);
    }
}

// Of five cells in a 2 x 2 sheet only two are written. One is in row 5, one in column 3, and one
// repeats a column already filled in its row; all three are left out without an error. Their texts
// must not reach the shared strings, so two uses of one text remain.
TEST(XlsExporter, OnlyWrittenCellsAddTheirTexts) {
    TempDir dir;
    auto x = Started(dir.File("a.xls"), 2, 2);
    Cell(*x, 0, 0, "kept");
    Cell(*x, 5, 0, "row outside");
    Cell(*x, 0, 3, "column outside");
    Cell(*x, 0, 0, "same column again");
    Cell(*x, 1, 1, "kept");
    EXPECT_EQ(x->Error(), 0u);
    EXPECT_EQ(x->SharedStrings().Unique(), 1u);
    EXPECT_EQ(x->SharedStrings().Total(), 2u);
}

TEST(XlsExporter, DocumentSummaryListsTheSheets) {
    TempDir dir;
    std::string path = dir.File("doc.xls");
    ASSERT_EQ(ExportSample(path, {GridSheet("Первый", 1, 1), GridSheet("Second", 1, 1), GridSheet("Третий", 1, 1)}), 0u);
    Cfb f = ReadCfb(path);
    const std::string& s = f.streams["\x05" "DocumentSummaryInformation"];
    ASSERT_GE(s.size(), 300u);
    // The only section starts behind 28 bytes of header, a 16 byte format id and this 4 byte
    // offset.
    EXPECT_EQ(Get32(s, 44), 48u);
    const size_t section = 48;
    uint32_t size = Get32(s, section);
    EXPECT_EQ(size % 4, 0u);
    EXPECT_EQ(Get32(s, section + 4), 8u);
    // Size, count and 8 table entries of 8 bytes take 72 bytes. The first value takes 8 more, so
    // the version begins at 80.
    EXPECT_EQ(Get32(s, section + 80), 3u);      // version type VT_I4
    EXPECT_EQ(Get32(s, section + 84), 65536u);  // 1.0
    // Five letters in the one-byte code page and the closing zero make 6 bytes, from 136 to 142.
    // The next value follows directly, with no padding inside the vector.
    EXPECT_EQ(s.substr(section + 136, 6), W("Листы") + std::string(1, '\0'));
    EXPECT_EQ(Get32(s, section + 142), 3u);  // VT_I4
    EXPECT_EQ(Get32(s, section + 146), 3u);  // three sheets
    // 0x101E is a vector of byte strings; the number of its elements comes next.
    EXPECT_EQ(Get32(s, section + 150), 0x101Eu);
    EXPECT_EQ(Get32(s, section + 154), 3u);
    size_t at = section + 158;
    for (const char* name : {"Первый", "Second", "Третий"}) {
        std::string n = W(name);
        // The stored length includes the closing zero, as does the step to the next name, and
        // again nothing is padded in between.
        EXPECT_EQ(Get32(s, at), n.size() + 1);
        EXPECT_EQ(s.substr(at + 4, n.size()), n);
        at += 4 + n.size() + 1;
    }
    // Together the two checks allow at most 3 bytes of padding at the end. The three names take 11
    // bytes each, so they end at 158 + 33 = 191 and the section size, a multiple of 4, must be
    // 192.
    EXPECT_LE(at, section + size);
    EXPECT_GT(at + 4, section + size);
}
