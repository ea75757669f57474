// Sheets printed through the document's page members by the print job onto a
// PDF printer: one page per sheet or sub-sheet, in the sheet's orientation,
// with the sheet's texts on it.
#include <gtest/gtest.h>

#include <regex>

#include "DefaultPrintDialog.h"
#include "DocHarness.h"
#include "TempFolder.h"
#include "controls/tavra/draw/PrintJob.h"
#include "tavra_xls/XlsTestSupport.h"

namespace {

// Prints sheets into a PDF in a temporary folder and examines the result with pdfinfo and
// pdftotext. The print job gets the dialog that carries the PDF path and the document that draws
// the pages. The order is PrintBegin once, then for each page choose the sheet or sub-sheet and
// run the three page steps, then PrintEnd, after which the PDF is read. The last test checks the
// refusals when the document's state or the step order is wrong.
struct PdfPrint {
    TempFolder dir{"docprint"};
    // Members are initialised in declaration order: the path needs dir, and the dialog below needs
    // the path, so the three must keep this order.
    std::string pdf = dir.Path() + "/out.pdf";
    CDefaultPrintDialog dialog{pdf, 100};
    std::string error;

    // Prints the active sheet as one page.
    static bool Page(CPrintJob& job, std::string& error) {
        // The first failing step stops the chain, so a page that did not begin is neither printed
        // nor ended.
        return job.LvPrintBegin(error) && job.LvPrint(error) && job.LvPrintEnd(error);
    }
    int Pages() {
        const std::string info = xlstest::Run("pdfinfo '" + pdf + "' 2>/dev/null");
        std::smatch m;
        // A missing or unreadable PDF gives no match and so -1, which no expected page count
        // equals.
        return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : -1;
    }
    // Width and height of one page in points, as pdfinfo gives them.
    std::pair<int, int> PageSize(int page) {
        const std::string n = std::to_string(page);
        const std::string info = xlstest::Run("pdfinfo -f " + n + " -l " + n + " '" + pdf + "' 2>/dev/null");
        std::smatch m;
        // The " x " in the pattern matters: pdfinfo also prints a file size line, which has a
        // single number and must not match.
        if (!std::regex_search(info, m, std::regex("size:\\s+([\\d.]+) x ([\\d.]+)"))) return {0, 0};
        // Adding 0.5 before the cut rounds to the nearest point: 841.89 becomes 842.
        return {int(std::stod(m[1]) + 0.5), int(std::stod(m[2]) + 0.5)};
    }
    std::string Text(int page) {
        const std::string n = std::to_string(page);
        return xlstest::Run("pdftotext -f " + n + " -l " + n + " '" + pdf + "' - 2>/dev/null");
    }
};

TEST(DocumentPrint, EverySheetOnItsPage) {
    DocHarness h;
    ASSERT_TRUE(h.Load("tavra_document/document.txt"));
    PdfPrint p;
    CPrintJob job(&p.dialog, &h.doc);
    ASSERT_TRUE(job.PrintBegin(true, p.error)) << U(p.error);
    // The order of activation fixes the page numbers checked below. No state is set here because
    // the page steps refuse to run in state 1.
    for (const char* id : {"FIELDS", "SECOND", "THIRD"}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(h.Activate(id));
        ASSERT_TRUE(PdfPrint::Page(job, p.error)) << h.Err();
    }
    ASSERT_TRUE(job.PrintEnd(false, p.error)) << U(p.error);
    ASSERT_EQ(p.Pages(), 3);
    struct Case {
        int page;
        bool landscape;
        const char* text;
    };
    const Case cases[] = {{1, false, "Итого"}, {2, true, "Сведения о плательщике"}, {3, false, "Третий"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        auto [w, hgt] = p.PageSize(c.page);
        EXPECT_EQ(w > hgt, c.landscape) << w << " x " << hgt;
        EXPECT_NE(p.Text(c.page).find(c.text), std::string::npos) << p.Text(c.page);
    }
}

TEST(DocumentPrint, SubSheetsOfReplicatedRowsArePages) {
    DocHarness h;
    ASSERT_TRUE(h.Load("tavra/replicated.txt"));
    ASSERT_TRUE(h.doc.SetReplicatedRowCount(0, "T#1#1#0#N", 40));
    int subSheets = 0;
    ASSERT_TRUE(h.doc.GetSubSheetCount(0, subSheets));
    // With a single sub-sheet the test would not show that rows carried over get pages of their
    // own.
    ASSERT_GE(subSheets, 2);
    PdfPrint p;
    CPrintJob job(&p.dialog, &h.doc);
    ASSERT_TRUE(job.PrintBegin(true, p.error));
    for (int s = 0; s < subSheets; ++s) {
        ASSERT_TRUE(h.doc.SetActiveSubSheet(0, s, 100, h.client, nullptr, nullptr)) << h.Err();
        ASSERT_TRUE(PdfPrint::Page(job, p.error)) << h.Err();
    }
    ASSERT_TRUE(job.PrintEnd(false, p.error));
    EXPECT_EQ(p.Pages(), subSheets);
    // Every sub-sheet keeps the header and the footer of the form.
    for (int page = 1; page <= subSheets; ++page) {
        SCOPED_TRACE(page);
        const std::string text = p.Text(page);
        EXPECT_NE(text.find("Наименование"), std::string::npos);
        EXPECT_NE(text.find("Итого"), std::string::npos);
    }
}

TEST(DocumentPrint, PageMembersNeedStateZero) {
    DocHarness h;
    ASSERT_TRUE(h.Load("tavra_document/document.txt"));
    ASSERT_TRUE(h.SetState(1));
    PdfPrint p;
    CPrintJob job(&p.dialog, &h.doc);
    ASSERT_TRUE(job.PrintBegin(true, p.error));
    // Only the page step is refused; the job opened by PrintBegin stays usable, and the page
    // printed below needs no second PrintBegin.
    EXPECT_FALSE(job.LvPrintBegin(p.error));
    EXPECT_EQ(h.Err(), "Необходимо установить состояние 0");
    EXPECT_FALSE(job.LvPrint(p.error));
    EXPECT_EQ(h.Err(), "Необходимо установить состояние 0");
    // Back in state 0 the page goes through; the host may end the job.
    ASSERT_TRUE(h.SetState(0));
    ASSERT_TRUE(PdfPrint::Page(job, p.error)) << h.Err();
    // The page before was closed by LvPrintEnd, so printing again without a new LvPrintBegin must
    // fail.
    EXPECT_FALSE(job.LvPrint(p.error));
    EXPECT_EQ(h.Err(), "Нужно выполнить PrintBegin");
    ASSERT_TRUE(job.PrintEnd(true, p.error));
    EXPECT_FALSE(h.doc.Sheets().Active()->IsPageOpen());
}

}  // namespace
