// Whole documents exported through the document's steps and read back by xlrd
// and by LibreOffice: sheet names, texts, merges, fonts, column widths and row
// heights against the template (a table per fixture); and the steps' failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "DocHarness.h"
#include "TempFolder.h"
#include "controls/tavra/xls/XlsObject.h"
#include "tavra_xls/XlsTestSupport.h"

namespace {

struct Merge {
    int sheet, firstRow, lastRow, firstColumn, lastColumn;
};
struct FontFact {
    int sheet, row, column;
    const char* face;
    int points;
    bool bold;
};
struct Fixture {
    const char* file;  // below the test data folder
    bool firstSubSheet;  // the replicated rows of sub-sheet 0 put in place before the export
    std::vector<Merge> merges;
    std::vector<FontFact> fonts;
};

std::vector<Fixture> Fixtures() {
    return {
        {"tavra/sample.txt", false, {{0, 0, 0, 0, 2}, {0, 2, 2, 1, 2}},
         {{0, 0, 0, "Times New Roman", 14, true}, {0, 1, 0, "Arial", 10, false}, {0, 3, 0, "Arial", 8, false}}},
        {"tavra/merged.txt", false,
         {{0, 0, 0, 0, 1}, {0, 1, 2, 0, 0}, {0, 1, 2, 1, 1}, {0, 1, 2, 2, 2}, {0, 1, 2, 3, 3}, {0, 1, 2, 4, 4}},
         {{0, 0, 0, "Arial", 9, false}}},
        {"tavra/bands.txt", false, {}, {}},
        {"tavra/focus_moves.txt", false, {{0, 0, 0, 1, 3}}, {}},
        {"tavra/fonts.txt", false, {}, {}},
        {"tavra/replicated.txt", true, {{0, 0, 0, 0, 3}}, {{0, 0, 0, "Arial", 12, true}, {0, 1, 1, "Arial", 9, false}}},
        {"tavra_document/document.txt", false, {{0, 3, 3, 0, 1}, {0, 0, 1, 2, 2}, {1, 0, 0, 0, 2}},
         {{0, 3, 0, "Arial", 10, true}, {1, 0, 0, "Times New Roman", 14, true}, {1, 1, 2, "Courier New", 9, false},
          {1, 1, 0, "Arial", 10, false}}},
    };
}

std::string Stem(const std::string& file) {
    std::string name = file.substr(file.rfind('/') + 1);
    return name.substr(0, name.rfind('.'));
}

// The export as a host drives it: begin, every sheet under its identifier, the
// save steps, end.
bool ExportDocument(CSheetDocument& doc, const std::string& path, std::string& error) {
    if (!doc.BeginExport(path, "Tavra", W("Проверка"), 0, 1)) return error = U(doc.GetErr()), false;
    for (int i = 0; i < doc.Sheets().Count(); ++i)
        if (!doc.ExportSheet(i, doc.Sheets().At(i)->Identifier())) return error = U(doc.GetErr()), false;
    for (int i = 0; i < CSheetDocument::kSaveStepCount; ++i)
        if (!doc.SaveExportStep()) return error = U(doc.GetErr()), false;
    if (!doc.EndExport()) return error = U(doc.GetErr()), false;
    return true;
}

std::set<std::string> AsSet(const std::string& text) {
    std::set<std::string> lines;
    for (const std::string& l : xlstest::Lines(text)) lines.insert(l);
    return lines;
}

// The number at the end of the first line that starts with prefix; NaN without one.
double ValueAfter(const std::set<std::string>& lines, const std::string& prefix) {
    auto it = lines.lower_bound(prefix);
    if (it == lines.end() || it->rfind(prefix, 0) != 0) return std::nan("");
    std::istringstream in(it->substr(prefix.size()));
    double v = std::nan("");
    in >> v;
    return v;
}

std::string Key(int a, int b, int c) {
    return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " ";
}

TEST(DocumentExport, WholeDocumentsReadBackByXlrdAndLibreOffice) {
    TempFolder dir("docexport");
    const auto fixtures = Fixtures();
    std::string files;
    for (const Fixture& f : fixtures) {
        DocHarness h;
        ASSERT_TRUE(h.Load(f.file)) << f.file << ": " << h.Err();
        if (f.firstSubSheet) {
            ASSERT_TRUE(h.doc.SetActiveSubSheet(0, 0, 100, h.client, nullptr, nullptr)) << h.Err();
        }
        std::string error;
        ASSERT_TRUE(ExportDocument(h.doc, dir.Path() + "/" + Stem(f.file) + ".xls", error)) << f.file << ": " << error;
        EXPECT_FALSE(h.doc.HasExport());
        files += " '" + dir.Path() + "/" + Stem(f.file) + ".xls'";
    }
    int status = -1;
    xlstest::Run("soffice -env:UserInstallation=file://" + dir.Path() + "/profile --headless --convert-to fods --outdir '" +
                     dir.Path() + "/fods'" + files + " > /dev/null 2>&1",
                 &status);
    ASSERT_EQ(status, 0);

    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.file);
        const std::string stem = Stem(f.file);
        const auto xl = AsSet(xlstest::RunPython("xls_dump.py", "'" + dir.Path() + "/" + stem + ".xls'", &status));
        ASSERT_EQ(status, 0);
        const std::string loScript = std::string(DOC_TEST_SCRIPTS) + "/lo_dump.py";
        const auto lo = AsSet(xlstest::Run("/usr/bin/python3 " + loScript + " '" + dir.Path() + "/fods/" + stem + ".fods'",
                                           &status));
        ASSERT_EQ(status, 0);

        // The template, loaded again as the reference.
        DocHarness ref;
        ASSERT_TRUE(ref.Load(f.file));
        if (f.firstSubSheet) {
            ASSERT_TRUE(ref.doc.SetActiveSubSheet(0, 0, 100, ref.client, nullptr, nullptr));
        }
        const int sheets = ref.doc.Sheets().Count();
        EXPECT_TRUE(xl.count("sheets " + std::to_string(sheets)));
        // Cells that a merged range covers show no text in LibreOffice.
        std::set<std::string> covered;
        for (const std::string& l : xl) {
            int s, r1, r2, c1, c2;
            if (std::sscanf(l.c_str(), "merged %d %d %d %d %d", &s, &r1, &r2, &c1, &c2) != 5) continue;
            for (int r = r1; r < r2; ++r)
                for (int c = c1; c < c2; ++c)
                    if (r != r1 || c != c1) covered.insert(Key(s, r, c));
        }
        for (int s = 0; s < sheets; ++s) {
            const CSheetView* view = ref.doc.Sheets().At(s);
            const std::string name = U(view->Identifier());
            EXPECT_TRUE(xl.count("sheet " + std::to_string(s) + " " + name)) << name;
            EXPECT_TRUE(lo.count("lsheet " + std::to_string(s) + " " + name)) << name;
            const CSheet& sheet = view->Sheet();
            // Every text of the template, with its line breaks.
            for (const CAxisList* r = sheet.Rows()->First(); r; r = r->next)
                for (int c = 0; c < sheet.Columns()->Count(); ++c) {
                    const CCell* cell = r->CellAt(c);
                    if (!cell || cell->text.empty()) continue;
                    std::string text = U(cell->text);
                    const std::string k = Key(s, r->index, c);
                    EXPECT_TRUE(xl.count("cell " + k + "1 " + text)) << "xlrd " << k << text;
                    EXPECT_EQ(lo.count("lcell " + k + text), covered.count(k) ? 0u : 1u) << "LibreOffice " << k << text;
                }
            // Column widths and row heights: xlrd in the file's units (1/256 of a
            // character), LibreOffice in points. LibreOffice turns characters into
            // points with its own character width: one factor for every column.
            double factor = 0;
            for (const CAxisList* c = sheet.Columns()->First(); c; c = c->next) {
                const std::string k = std::to_string(s) + " " + std::to_string(c->index) + " ";
                EXPECT_NEAR(ValueAfter(xl, "colwidth " + k), c->size * 48.762, 1.5) << "column " << k;
                if (c->size < 5) continue;
                const double ratio = ValueAfter(lo, "lcolwidth " + k) / c->size;
                if (factor == 0) factor = ratio;
                EXPECT_NEAR(ratio, factor, 0.01) << "column " << k;
                EXPECT_NEAR(ratio, 1.0, 0.1) << "column " << k;
            }
            for (const CAxisList* r = sheet.Rows()->First(); r; r = r->next) {
                const std::string k = std::to_string(s) + " " + std::to_string(r->index) + " ";
                const double pts = std::min(r->size, 409.5);
                EXPECT_NEAR(ValueAfter(xl, "rowheight " + k), pts * 20, 1.0) << "row " << k;
                EXPECT_NEAR(ValueAfter(lo, "lrowheight " + k), pts, 0.6) << "row " << k;
            }
        }
        // Merged ranges of more than one cell: exactly the table's in xlrd, each of them in LibreOffice.
        std::set<std::string> wanted, found;
        for (const Merge& m : f.merges) {
            wanted.insert("merged " + std::to_string(m.sheet) + " " + std::to_string(m.firstRow) + " " +
                          std::to_string(m.lastRow + 1) + " " + std::to_string(m.firstColumn) + " " +
                          std::to_string(m.lastColumn + 1));
            EXPECT_TRUE(lo.count("lmerge " + Key(m.sheet, m.firstRow, m.firstColumn) +
                                 std::to_string(m.lastRow - m.firstRow + 1) + " " +
                                 std::to_string(m.lastColumn - m.firstColumn + 1)))
                << "LibreOffice merge at " << m.sheet << " " << m.firstRow << " " << m.firstColumn;
        }
        for (const std::string& l : xl) {
            int s, r1, r2, c1, c2;
            if (std::sscanf(l.c_str(), "merged %d %d %d %d %d", &s, &r1, &r2, &c1, &c2) == 5 &&
                (r2 - r1 > 1 || c2 - c1 > 1))
                found.insert(l);
        }
        EXPECT_EQ(found, wanted);
        // Fonts of chosen cells.
        for (const FontFact& ff : f.fonts) {
            const std::string k = Key(ff.sheet, ff.row, ff.column);
            auto it = xl.lower_bound("font " + k);
            ASSERT_TRUE(it != xl.end() && it->rfind("font " + k, 0) == 0) << k;
            EXPECT_EQ(it->substr(0, it->find('|', it->find('|') + 1)),
                      "font " + k + ff.face + "|" + std::to_string(ff.points * 20))
                << *it;
            EXPECT_EQ(it->substr(it->find('|', it->find('|') + 1) + 1, 1), ff.bold ? "1" : "0") << *it;
            auto lt = lo.lower_bound("lfont " + k);
            ASSERT_TRUE(lt != lo.end() && lt->rfind("lfont " + k, 0) == 0) << k;
            EXPECT_EQ(*lt, "lfont " + k + std::to_string(ff.points) + "pt|" + (ff.bold ? "1" : "0") + "|" + ff.face);
        }
    }
}

TEST(DocumentExport, FailedStepsFreeTheExport) {
    TempFolder dir("docexport");
    DocHarness h;
    ASSERT_TRUE(h.Load("tavra_document/document.txt"));
    const std::string path = dir.Path() + "/out.xls";
    // A missing sheet ends the export: later steps find none and say nothing.
    ASSERT_TRUE(h.doc.BeginExport(path, "Tavra", "T", 0, 1)) << h.Err();
    EXPECT_FALSE(h.doc.ExportSheet(3, "X"));
    EXPECT_EQ(h.Err(), "Запрошенный лист не существует");
    EXPECT_FALSE(h.doc.HasExport());
    EXPECT_FALSE(h.doc.SaveExportStep());
    EXPECT_EQ(h.Err(), "");
    EXPECT_FALSE(h.doc.EndExport());
    EXPECT_EQ(h.Err(), "");
    EXPECT_FALSE(xlstest::FileExists(path));

    // A caption the workbook refuses: the exporter's text, and the export is gone.
    ASSERT_TRUE(h.doc.BeginExport(path, "Tavra", "T", 0, 1));
    EXPECT_FALSE(h.doc.ExportSheet(0, "a/b"));
    EXPECT_FALSE(h.Err().empty());
    EXPECT_FALSE(h.doc.HasExport());

    // Too few save steps: the end reports it, no file is left.
    ASSERT_TRUE(h.doc.BeginExport(path, "Tavra", "T", 0, 1));
    ASSERT_TRUE(h.doc.ExportSheet(0, "A"));
    ASSERT_TRUE(h.doc.SaveExportStep());
    EXPECT_FALSE(h.doc.EndExport());
    char expected[256] = {};
    CXlsObject::FormatError(kXlsErrTooFewSaveSteps, expected, sizeof expected);
    EXPECT_EQ(h.doc.GetErr(), expected);
    EXPECT_FALSE(h.doc.HasExport());
    EXPECT_FALSE(xlstest::FileExists(path));

    // A row the workbook cannot hold (the body space of 500 points before its
    // rows are put in place): the exporter's text.
    DocHarness tall;
    ASSERT_TRUE(tall.Load("tavra/replicated.txt"));
    ASSERT_TRUE(tall.doc.BeginExport(path, "Tavra", "T", 0, 1));
    EXPECT_FALSE(tall.doc.ExportSheet(0, "R"));
    CXlsObject::FormatError(kXlsErrRowHeight, expected, sizeof expected);
    EXPECT_EQ(tall.doc.GetErr(), expected);
    EXPECT_FALSE(tall.doc.HasExport());

    // A folder that does not exist: the begin fails with the exporter's text.
    EXPECT_FALSE(h.doc.BeginExport(dir.Path() + "/none/out.xls", "Tavra", "T", 0, 1));
    EXPECT_FALSE(h.Err().empty());
    EXPECT_FALSE(h.doc.HasExport());

    // A second begin drops the open export and starts anew.
    ASSERT_TRUE(h.doc.BeginExport(dir.Path() + "/first.xls", "Tavra", "T", 0, 1));
    ASSERT_TRUE(h.doc.ExportSheet(0, "A"));
    ASSERT_TRUE(h.doc.BeginExport(path, "Tavra", "T", 0, 1));
    ASSERT_TRUE(h.doc.ExportSheet(1, "B"));
    for (int i = 0; i < CSheetDocument::kSaveStepCount; ++i) ASSERT_TRUE(h.doc.SaveExportStep()) << i;
    ASSERT_TRUE(h.doc.EndExport()) << h.Err();
    EXPECT_TRUE(xlstest::FileExists(path));
    EXPECT_FALSE(xlstest::FileExists(dir.Path() + "/first.xls"));

    // A document destroyed in the middle of an export leaves no file.
    {
        DocHarness gone;
        ASSERT_TRUE(gone.Load("tavra_document/document.txt"));
        ASSERT_TRUE(gone.doc.BeginExport(dir.Path() + "/dropped.xls", "Tavra", "T", 0, 1));
        ASSERT_TRUE(gone.doc.ExportSheet(0, "A"));
        ASSERT_TRUE(gone.doc.SaveExportStep());
    }
    EXPECT_FALSE(xlstest::FileExists(dir.Path() + "/dropped.xls"));

    // Unloading in the middle: the steps refuse and free the export.
    ASSERT_TRUE(h.doc.BeginExport(dir.Path() + "/third.xls", "Tavra", "T", 0, 1));
    ASSERT_TRUE(h.doc.Unload());
    EXPECT_FALSE(h.doc.SaveExportStep());
    EXPECT_EQ(h.Err(), "Шаблон не загружен");
}

}  // namespace
