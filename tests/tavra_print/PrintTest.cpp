// Printing template fixtures to PDF through the print job: the pages that come
// out (sub-sheets of replicated rows, a landscape sheet), their sizes and texts
// as poppler reads them, and jobs abandoned by the host leaving no file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "DefaultPrintDialog.h"
#include "TempFolder.h"
#include "TestData.h"
#include "TestUtil.h"
#include "controls/tavra/document/SheetList.h"
#include "controls/tavra/draw/BorderStyleTable.h"
#include "controls/tavra/draw/DcPainter.h"
#include "controls/tavra/draw/PrintJob.h"
#include "controls/tavra/layout/SubSheetSet.h"
#include "controls/tavra/model/ColorPalette.h"
#include "controls/tavra/model/DocFontList.h"
#include "controls/tavra/template/TemplateReader.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Printers.h"

namespace {

std::string Data(const std::string& file) {
    return TestDataDir() + "/tavra/" + file;
}

// Output of a command (stdout only).
std::string Run(const std::string& command) {
    // A command that cannot be started gives an empty string, and the exit status from pclose is
    // dropped, so a failing tool shows up in the tests as missing text, sizes or images.
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
    return out;
}

// First and last page are the same number, so a single page, counted from 1, is converted. The
// closing "-" sends the text to stdout, where Run collects it.
std::string PageText(const std::string& pdf, int page) {
    return Run("pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "' -");
}

// "Page    N size: W x H pts" lines of pdfinfo.
std::vector<std::string> PageSizes(const std::string& pdf) {
    std::vector<std::string> sizes;
    const std::string info = Run("pdfinfo -f 1 -l 99 '" + pdf + "'");
    size_t start = 0;
    while (start < info.size()) {
        size_t end = info.find('\n', start);
        // A last line without a newline runs to the end of the output; start then lies past
        // info.size() and the loop ends.
        if (end == std::string::npos) end = info.size();
        const std::string line = info.substr(start, end - start);
        start = end + 1;
        const size_t at = line.find(" size:");
        // The "Pages:" total also begins with "Page", so the " size:" part is what tells the page
        // lines apart.
        if (line.rfind("Page", 0) != 0 || at == std::string::npos) continue;
        // " size:" is 6 characters long, so the text kept starts right behind it and stops before
        // " pts". From "Page    1 size: 595 x 842 pts", at is 9 and 10 characters are cut out, "
        // 595 x 842"; the leading blank goes next.
        std::string s = line.substr(at + 6, line.find(" pts") - at - 6);
        s.erase(0, s.find_first_not_of(' '));
        sizes.push_back(s);
    }
    return sizes;
}

// PNG pages that pdftoppm makes of a PDF.
int PngPages(const std::string& pdf, const std::string& folder) {
    // pdftoppm does not create its output folder. Every PNG found there is counted, so each call
    // needs a folder of its own, as the tests do with png, one and two.
    std::filesystem::create_directories(folder);
    Run("pdftoppm -r 20 -png '" + pdf + "' '" + folder + "/page'");
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(folder)) n += e.path().extension() == ".png";
    return n;
}

// A PDF printer at a fixed path, whatever print queues the machine has.
struct PdfDialog : PrintDialogPort {
    std::string path;
    bool Run(CPrintDialog& dialog, uint32_t&) override {
        // The path is read when the job runs the dialog, so a test can send the next job elsewhere
        // by changing it in between.
        dialog.device = OpenPrinterDevice("", path, 150);
        return true;
    }
};

// One loaded template: its fonts, palette and sheets.
struct Document {
    // Fonts and palette are declared before the list because the sheets are loaded with pointers
    // to them: members are destroyed in reverse order, so the list goes first.
    CDocFontList fonts;
    CColorPalette palette;
    CSheetList list;
};

// The document's page members over whichever sheet is current.
struct CurrentSheetPages : CPrintPages {
    // Must point to the view being printed before the job asks for a page, since the three page
    // members dereference it directly; PrintOnePage sets it. ClearPageFlags also accepts a null
    // view.
    CSheetView* view = nullptr;
    std::string* error = nullptr;
    bool PrintPageBegin(CBorderStyleTable* grid, CPrintDialog* dialog) override {
        return view->PrintPageBegin(grid, dialog, *error);
    }
    bool PrintPage(CBorderStyleTable* grid) override { return view->PrintPage(grid, *error); }
    bool PrintPageEnd(CBorderStyleTable* grid) override { return view->PrintPageEnd(grid, *error); }
    void ClearPageFlags() override {
        if (view) view->List()->ClearPageFlags();
    }
};

struct TavraPrint : ::testing::Test {
    TempFolder temp{"tavra_print"};
    std::unique_ptr<platform::gdi::Dc> screen = platform::gdi::Dc::CreateImage(400, 300);
    CDcPainter screenPainter;
    CBorderStyleTable screenGrid{&screenPainter};
    // Held by pointer so that a Document keeps its address when the vector grows. The list
    // references returned by Load, and the font and palette pointers given to the sheets, stay
    // valid while further templates are loaded.
    std::vector<std::unique_ptr<Document>> documents;
    PdfDialog dialog;
    CurrentSheetPages pages;
    std::string error;

    void SetUp() override {
        screenPainter.Attach(screen.get());
        dialog.path = temp / "out.pdf";
        pages.error = &error;
    }
    // Detaches while the image still exists: the fixture's members, screen among them, are
    // destroyed after TearDown.
    void TearDown() override { screenPainter.Detach(); }

    CSheetList& Load(const std::string& path) {
        auto doc = std::make_unique<Document>();
        doc->list.SetGridPainter(&screenGrid);
        CTemplateReader reader;
        // A missing fixture ends the test as a failure (GoogleTest reports the
        // exception) before anything reads an empty sheet list.
        if (!reader.Open(path)) throw std::runtime_error("no template fixture at " + path);
        std::string tag;
        reader.ReadLine(tag);
        // Each pass handles one record and must leave the tag of the next one in tag, otherwise
        // the loop would not reach "end".
        while (tag != "end") {
            if (tag == "fonts") {
                doc->fonts.ReadRecord(tag, reader);
                continue;
            }
            // A copy, because the same call takes tag to hand back the following record's tag
            // while the sheet still needs its own id.
            const std::string id = tag;
            if (!doc->list.AddSheet(id, reader, &doc->fonts, &doc->palette, tag, error)) {
                // Records the failure without stopping the test; the sheets read so far are still
                // scaled and returned.
                ADD_FAILURE() << U(error);
                break;
            }
        }
        doc->list.SetScale(100);
        documents.push_back(std::move(doc));
        return documents.back()->list;
    }

    // Prints one page in the order the job needs. The first step that fails skips the others and
    // leaves its reason in error, so a page may then remain open.
    bool PrintOnePage(CPrintJob& job, CSheetView* view) {
        pages.view = view;
        return job.LvPrintBegin(error) && job.LvPrint(error) && job.LvPrintEnd(error);
    }
};

TEST_F(TavraPrint, FixturesPrintedPageByPage) {
    CSheetList& sample = Load(Data("sample.txt"));
    CSheetList& report = Load(Data("replicated.txt"));
    temp.MakeFile("wide.txt",
                  "</WIDE/>\r\n0;0;0;0;1\r\n20\r\n400;300\r\n"
                  "0050000000;101010100000;00;\r\n0;14;" + W("Альбомный лист") + "\r\n"
                  "0050000000;101010100000;00;\r\n0;14;Landscape\r\n</end/>\r\n");
    CSheetList& wide = Load(temp / "wide.txt");
    CSheet& sheet = report.At(0)->Sheet();
    ASSERT_TRUE(sheet.subSheets);
    // Set before the sub-sheets are counted, because their number follows from the repetitions: 60
    // rows of 20 points make 1200, against 500 per body.
    ASSERT_TRUE(sheet.subSheets->SetRepeatCount("T#1#1#0#N", 60));
    // Sixty repetitions of a 20-point row do not fit the body band of 500 points
    // more than twice: pages of the sub-sheets follow.
    const int subSheets = sheet.GetSubSheetCount();
    // With at least three sub-sheets, PDF pages 2, 3 and 1 + subSheets in the table below are
    // different pages.
    ASSERT_GE(subSheets, 3);

    CPrintJob job(&dialog, &pages);
    ASSERT_TRUE(job.PrintBegin(true, error)) << U(error);
    ASSERT_TRUE(PrintOnePage(job, sample.At(0))) << U(error);
    for (int i = 0; i < subSheets; ++i) {
        SCOPED_TRACE(i);
        // The same view is printed on each pass; the sub-sheet made active here decides which rows
        // come out.
        ASSERT_TRUE(sheet.SetActiveSubSheet(i, -1, nullptr, error)) << U(error);
        ASSERT_TRUE(PrintOnePage(job, report.At(0))) << U(error);
    }
    ASSERT_TRUE(PrintOnePage(job, wide.At(0))) << U(error);
    // The PDF is read by the tools below only after the job has ended and the document is
    // complete.
    ASSERT_TRUE(job.PrintEnd(false, error)) << U(error);

    const std::string pdf = temp / "out.pdf";
    ASSERT_TRUE(TempFolder::IsFile(pdf));
    const int pageCount = 1 + subSheets + 1;
    EXPECT_EQ(PngPages(pdf, temp / "png"), pageCount);
    // With 3 sub-sheets there are 5 pages: four portrait ones (the sample and the sub-sheets),
    // then the landscape sheet with width and height exchanged.
    std::vector<std::string> expected(size_t(pageCount - 1), "595 x 842");
    expected.push_back("842 x 595");
    EXPECT_EQ(PageSizes(pdf), expected);

    struct Case {
        int page;
        const char* present;
        const char* absent;
    };
    // Page 1 is the sample, page i + 2 is sub-sheet i, and the last page is the wide sheet. The
    // absent text shows that nothing of a neighbouring document got onto the page.
    const Case cases[] = {
        {1, "Справка о доходах", "Наименование"},
        {2, "Наименование", "Справка"},
        {3, "Наименование", "Справка"},
        {1 + subSheets, "Итого", "Справка"},
        {pageCount, "Альбомный лист", "Наименование"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const std::string text = PageText(pdf, c.page);
        EXPECT_NE(text.find(c.present), std::string::npos) << text;
        EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
    }
}

TEST_F(TavraPrint, AbandonedJobsLeaveNoFile) {
    CSheetList& sample = Load(Data("sample.txt"));
    // Kept apart, since dialog.path is changed before this file is looked for.
    const std::string first = temp / "out.pdf";
    {
        CPrintJob job(&dialog, &pages);
        ASSERT_TRUE(job.PrintBegin(true, error)) << U(error);
        // Set by hand instead of through PrintOnePage, because LvPrintEnd must be left out to keep
        // the page open.
        pages.view = sample.At(0);
        ASSERT_TRUE(job.LvPrintBegin(error) && job.LvPrint(error)) << U(error);
        // A new job replaces the open one: the first document is dropped.
        dialog.path = temp / "second.pdf";
        ASSERT_TRUE(job.PrintBegin(true, error)) << U(error);
        EXPECT_FALSE(TempFolder::IsFile(first));
        // Dropping the document must also close the page in the view, which is printed again
        // below.
        EXPECT_FALSE(sample.At(0)->IsPageOpen());
        ASSERT_TRUE(PrintOnePage(job, sample.At(0))) << U(error);
        // The job goes away with its document still open.
    }
    EXPECT_FALSE(TempFolder::IsFile(temp / "second.pdf"));
    EXPECT_FALSE(sample.At(0)->IsPageOpen());
}

TEST_F(TavraPrint, EndDocAndStartDocMakeTwoDocuments) {
    CSheetList& sample = Load(Data("sample.txt"));
    CPrintJob job(&dialog, &pages);
    ASSERT_TRUE(job.PrintBegin(true, error)) << U(error);
    ASSERT_TRUE(PrintOnePage(job, sample.At(0))) << U(error);
    ASSERT_TRUE(job.EndDoc(error)) << U(error);
    // Goes on with the printer chosen in PrintBegin, without starting a new job.
    ASSERT_TRUE(job.StartDoc(error)) << U(error);
    ASSERT_TRUE(PrintOnePage(job, sample.At(0))) << U(error);
    ASSERT_TRUE(PrintOnePage(job, sample.At(0))) << U(error);
    ASSERT_TRUE(job.PrintEnd(false, error)) << U(error);
    // One page against two shows which document went into which file; the second gets "-2" added
    // to its name.
    EXPECT_EQ(PngPages(temp / "out.pdf", temp / "one"), 1);
    EXPECT_EQ(PngPages(temp / "out-2.pdf", temp / "two"), 2);
}

TEST_F(TavraPrint, UnwritableOutputFailsAtStart) {
    // The parent folders do not exist, so the file cannot be created, and PrintBegin has to report
    // it before any page is started.
    dialog.path = temp / "missing/folder/out.pdf";
    CPrintJob job(&dialog, &pages);
    EXPECT_FALSE(job.PrintBegin(true, error));
    EXPECT_EQ(U(error), "Ошибка при подключении принтера. Возможно принтер не доступен.");
    EXPECT_FALSE(job.IsOpen());
}

TEST_F(TavraPrint, DefaultPrinterWithoutQueueIsThePdfFile) {
    // With a print queue present the default printer would be that queue, not the file this test
    // expects.
    if (!platform::gdi::DefaultPrintQueue().empty()) GTEST_SKIP() << "this machine has a print queue";
    CSheetList& sample = Load(Data("sample.txt"));
    CDefaultPrintDialog noFile("");
    CPrintJob refused(&noFile, &pages);
    EXPECT_FALSE(refused.PrintBegin(true, error));
    // Compared letter for letter, so the message and this text have to be changed together.
    EXPECT_EQ(U(error), "Отсутвует принтер по умолачнию");
    CDefaultPrintDialog pdf(temp / "default.pdf");
    CPrintJob job(&pdf, &pages);
    ASSERT_TRUE(job.PrintBegin(false, error)) << U(error);
    ASSERT_TRUE(PrintOnePage(job, sample.At(0))) << U(error);
    ASSERT_TRUE(job.PrintEnd(false, error)) << U(error);
    EXPECT_NE(PageText(temp / "default.pdf", 1).find("Справка о доходах"), std::string::npos);
}

}  // namespace
