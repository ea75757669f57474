// The print job and the page members over a recording printer: the texts of
// every failure, the page setup handed to the printer, and jobs left open by the
// host being aborted with their printer freed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ViewFixture.h"
#include "controls/tavra/draw/PrintJob.h"
#include "controls/tavra/draw/PrinterDevice.h"

namespace {

// A printer that logs each call and fails the ones it is told to. It draws on a
// real PDF printer context so that the painters attach as to any printer.
struct PrinterLog {
    // The calls in order, joined by Calls into one string so that a test can compare a whole
    // sequence at once.
    std::vector<std::string> calls;
    std::vector<CDevMode> modes;
    int destroyed = 0;
    bool failReset = false;
    // What the printer answers to each call. A value above 0 is success, and tests put in 0 or
    // less to provoke a failure.
    int startDoc = 1, startPage = 1, endPage = 1, endDoc = 1;
};

// The job owns its printer and may destroy it at any time, so everything a test wants to look at
// is written to a log outside the printer. That log has to outlive the printer, because even the
// destructor writes to it.
class RecordingPrinter : public CPrinterDevice {
public:
    RecordingPrinter(PrinterLog& log, const std::string& pdfPath)
        : log_(log), dc_(platform::gdi::Dc::CreatePrinter("", pdfPath, 150)) {}
    ~RecordingPrinter() override { ++log_.destroyed; }
    platform::gdi::Dc* Dc() override { return dc_.get(); }
    int StartDoc(const std::string& name) override {
        log_.calls.push_back("StartDoc " + name);
        return log_.startDoc;
    }
    bool Reset(const CDevMode& mode) override {
        log_.calls.push_back("Reset");
        // Stores a copy, so the page setup can still be examined after the printer is gone.
        log_.modes.push_back(mode);
        return !log_.failReset;
    }
    int StartPage() override {
        log_.calls.push_back("StartPage");
        // A page on the real context is started only when success is reported, so that later
        // drawing has a page to go to.
        if (log_.startPage > 0) dc_->StartPage();
        return log_.startPage;
    }
    int EndPage() override {
        log_.calls.push_back("EndPage");
        return log_.endPage;
    }
    int EndDoc() override {
        log_.calls.push_back("EndDoc");
        return log_.endDoc;
    }
    int AbortDoc() override {
        log_.calls.push_back("AbortDoc");
        return 1;
    }

private:
    PrinterLog& log_;
    std::unique_ptr<platform::gdi::Dc> dc_;
};

// The print dialog: answers with a recording printer, or fails with an extended error.
struct ScriptedDialog : PrintDialogPort {
    PrinterLog* log = nullptr;
    std::string pdfPath;
    bool ok = true;
    // Makes the dialog succeed without delivering a printer, which is a different failure from a
    // cancelled dialog.
    bool noDevice = false;
    uint32_t error = 0;
    uint32_t flags = 0;
    int runs = 0;
    // Notes the flags as the job set them before it decides the outcome. Each successful run
    // creates a new printer and hands its ownership to the dialog structure, so the count of
    // destroyed printers tells how many jobs have let theirs go.
    bool Run(CPrintDialog& dialog, uint32_t& extendedError) override {
        ++runs;
        flags = dialog.flags;
        extendedError = error;
        if (!ok) return false;
        if (!noDevice) dialog.device = std::make_unique<RecordingPrinter>(*log, pdfPath);
        return true;
    }
};

// The document's side: the active view's page members, the error text shared.
struct ListPages : CPrintPages {
    CSheetList* list = nullptr;
    // The page calls of this interface carry no error text. The views write to the string this
    // points at, which is the same one the tests pass to the job.
    std::string* error = nullptr;
    int cleared = 0;
    bool PrintPageBegin(CBorderStyleTable* grid, CPrintDialog* dialog) override {
        // The active sheet is looked up at each call, so a test chooses the sheet to print by
        // activating it between pages.
        return list->Active()->PrintPageBegin(grid, dialog, *error);
    }
    bool PrintPage(CBorderStyleTable* grid) override { return list->Active()->PrintPage(grid, *error); }
    bool PrintPageEnd(CBorderStyleTable* grid) override { return list->Active()->PrintPageEnd(grid, *error); }
    void ClearPageFlags() override {
        ++cleared;
        list->ClearPageFlags();
    }
};

struct TavraViewPrintJob : ScreenFixture {
    PrinterLog log;
    ScriptedDialog dialog;
    ListPages pages;
    std::string error;
    // Held by pointer so that a test can destroy the job early and watch what happens to an open
    // one.
    std::unique_ptr<CPrintJob> job;

    void SetUp() override {
        ScreenFixture::SetUp();
        dialog.log = &log;
        dialog.pdfPath = temp / "job.pdf";
        pages.list = &list;
        pages.error = &error;
        job = std::make_unique<CPrintJob>(&dialog, &pages);
    }
    void TearDown() override {
        // The job goes first, while the sheets, the dialog and the log still exist. Destroying an
        // open job aborts the document and clears the page flags of the sheets.
        job.reset();
        ScreenFixture::TearDown();
    }
    std::string Calls() const {
        std::string out;
        for (auto& c : log.calls) out += (out.empty() ? "" : ",") + c;
        return out;
    }
};

TEST_F(TavraViewPrintJob, MembersBeforePrintBegin) {
    struct Case {
        const char* name;
        // These five members share one signature, so a pointer to the member lets one loop run
        // them. PrintEnd takes a further flag and is checked after the loop.
        bool (CPrintJob::*member)(std::string&);
        const char* text;
    };
    const Case cases[] = {
        {"StartDoc", &CPrintJob::StartDoc, "Попытка выполнить StartDoc без предварительного вызова BeginPrint"},
        {"LvPrintBegin", &CPrintJob::LvPrintBegin, "PrintBegin не вызывался"},
        {"LvPrint", &CPrintJob::LvPrint, "PrintBegin не вызывался"},
        {"LvPrintEnd", &CPrintJob::LvPrintEnd, "PrintBegin не вызывался"},
        {"EndDoc", &CPrintJob::EndDoc, "Попытка выполнить EndDoc без предварительного вызова BeginPrint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        error.clear();
        EXPECT_FALSE((job.get()->*c.member)(error));
        EXPECT_EQ(U(error), c.text);
    }
    error.clear();
    EXPECT_FALSE(job->PrintEnd(false, error));
    EXPECT_EQ(U(error), "Попытка выполнить ExtPrintEnd без предварительного вызова BeginPrint");
    // No printer exists yet, so each refusal has to come from the job itself.
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(TavraViewPrintJob, DialogOutcomes) {
    struct Case {
        const char* name;
        bool ok;
        bool noDevice;
        uint32_t code;
        const char* text;
    };
    // A cancelled dialog is told from a broken one by its code: with 0 the call fails with an
    // empty text, while the other codes each have a message. The last entry is a dialog that
    // succeeds but brings no device.
    const Case cases[] = {
        {"cancelled", false, false, 0, ""},
        {"setup", false, false, kPdErrSetupFailure, "Отсутствуют необходимые ресурсы при инициализации диалога"},
        {"parse", false, false, kPdErrParseFailure, "Ошибка PDERR_PARSEFAILURE при инициализации диалога"},
        {"return default", false, false, kPdErrRetDefFailure, "Ошибка PDERR_RETDEFFAILURE при инициализации диалога"},
        {"driver", false, false, kPdErrLoadDrvFailure, "Ошибка загрузки драйвера при инициализации диалога"},
        {"devmode", false, false, kPdErrGetDevModeFail,
         "Дравер вернул ошибку инициализации структуры DEVMODE при инициализации диалога"},
        {"init", false, false, kPdErrInitFailure, "Ошибка при инициализации диалога"},
        {"no devices", false, false, kPdErrNoDevices, "Отсутвует принтер"},
        {"no default", false, false, kPdErrNoDefaultPrn, "Отсутвует принтер по умолачнию"},
        {"mismatch", false, false, kPdErrDndmMismatch, "Ошибка PDERR_DNDMMISMATCH при инициализации диалога"},
        {"information context", false, false, kPdErrCreateIcFailure,
         "Ошибка информационного контекста при инициализации диалога"},
        {"not found", false, false, kPdErrPrinterNotFound,
         "Секция [devices] в файле WIN.INI не содержит вход для запрашиваемого принтера"},
        {"default different", false, false, kPdErrDefaultDifferent,
         "Ошибка PDERR_DEFAULTDIFFERENT при инициализации диалога"},
        {"no device context", true, true, 0, "Ошибка при формировании контекста устройства"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.ok = c.ok;
        dialog.noDevice = c.noDevice;
        dialog.error = c.code;
        // An old text shows that PrintBegin replaces the string, down to an empty one when the
        // user cancels.
        error = "old";
        EXPECT_FALSE(job->PrintBegin(true, error));
        EXPECT_EQ(U(error), c.text);
        EXPECT_FALSE(job->IsOpen());
        error.clear();
        // After a failed begin the job answers as if PrintBegin had never been called.
        EXPECT_FALSE(job->LvPrintBegin(error));
        EXPECT_EQ(U(error), "PrintBegin не вызывался");
    }
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(TavraViewPrintJob, DialogFlags) {
    ASSERT_TRUE(job->PrintBegin(true, error));
    // With true the dialog is only asked for the default printer and its context. With false,
    // below, the flags for choosing a printer are passed instead.
    EXPECT_EQ(dialog.flags, CPrintDialog::kReturnDefault | CPrintDialog::kReturnDc);
    // The first job is still open here. A new begin replaces it and asks the dialog again.
    ASSERT_TRUE(job->PrintBegin(false, error));
    EXPECT_EQ(dialog.flags, CPrintDialog::kAllPages | CPrintDialog::kUseDevModeCopies | CPrintDialog::kNoPageNums |
                                CPrintDialog::kHidePrintToFile | CPrintDialog::kNoSelection | CPrintDialog::kReturnDc);
}

TEST_F(TavraViewPrintJob, FailedStartDocFreesThePrinter) {
    log.startDoc = -1;
    EXPECT_FALSE(job->PrintBegin(true, error));
    EXPECT_EQ(U(error), "Ошибка при подключении принтера. Возможно принтер не доступен.");
    EXPECT_FALSE(job->IsOpen());
    // The printer is freed inside the failed PrintBegin. No AbortDoc is logged, because no
    // document was started.
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(Calls(), "StartDoc inputdoc");
}

TEST_F(TavraViewPrintJob, PagesOfTwoSheets) {
    ASSERT_TRUE(job->PrintBegin(true, error));
    EXPECT_TRUE(job->IsDocStarted());
    for (int i = 0; i < 2; ++i) {
        // Must come before the page calls, which go to whichever sheet is active.
        list.At(i)->Activate();
        ASSERT_TRUE(job->LvPrintBegin(error)) << U(error);
        EXPECT_TRUE(list.At(i)->IsPageOpen());
        ASSERT_TRUE(job->LvPrint(error)) << U(error);
        ASSERT_TRUE(job->LvPrintEnd(error)) << U(error);
        EXPECT_FALSE(list.At(i)->IsPageOpen());
    }
    ASSERT_TRUE(job->PrintEnd(false, error)) << U(error);
    // Beginning a page accounts for Reset and StartPage and ending it for EndPage. LvPrint draws
    // without adding a call to the log. The setup is sent again for the second sheet, whose
    // orientation differs.
    EXPECT_EQ(Calls(), "StartDoc inputdoc,Reset,StartPage,EndPage,Reset,StartPage,EndPage,EndDoc");
    ASSERT_EQ(log.modes.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(log.modes[size_t(i)].paperSize, CDevMode::kPaperA4);
        // Only the paper size and orientation bits are compared, so other fields may be set
        // without failing the test.
        EXPECT_EQ(log.modes[size_t(i)].fields & 3u, CDevMode::kPaperSizeField | CDevMode::kOrientationField);
    }
    EXPECT_EQ(log.modes[0].orientation, CDevMode::kPortrait);
    EXPECT_EQ(log.modes[1].orientation, CDevMode::kLandscape);
    EXPECT_FALSE(job->IsOpen());
    EXPECT_EQ(log.destroyed, 1);
    // The painter must let go of the printer's context, which is destroyed along with the printer.
    EXPECT_FALSE(job->PrintPainter().IsAttached());
}

TEST_F(TavraViewPrintJob, PageMembersOutOfOrder) {
    // With the job open, the refusals below come from the sheet's page state. Their texts
    // therefore differ from those given before PrintBegin.
    ASSERT_TRUE(job->PrintBegin(true, error));
    EXPECT_FALSE(job->LvPrint(error));
    EXPECT_EQ(U(error), "Нужно выполнить PrintBegin");
    EXPECT_FALSE(job->LvPrintEnd(error));
    EXPECT_EQ(U(error), "Попытка выполнить PrintEnd без PrintBegin");
    ASSERT_TRUE(job->LvPrintBegin(error));
    EXPECT_FALSE(job->LvPrintBegin(error));
    EXPECT_EQ(U(error), "PrintBegin вызван повторно");
    // One Reset and one StartPage remain, so none of the three refused calls got as far as the
    // printer.
    EXPECT_EQ(Calls(), "StartDoc inputdoc,Reset,StartPage");
}

TEST_F(TavraViewPrintJob, PageBeginFailures) {
    struct Case {
        const char* name;
        int sheet;
        bool failReset;
        int startPage;
        const char* text;
    };
    // The first sheet is portrait and the second landscape, and the orientation of the sheet
    // decides which message a refused setup gives.
    const Case cases[] = {
        {"portrait refused", 0, true, 1, "Ошибка при установке книжной ориентации листа"},
        {"landscape refused", 1, true, 1, "Ошибка при установке альбомной ориентации листа"},
        {"page not started", 0, false, -1, "Ошибка при инициализации печати страницы"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.failReset = c.failReset;
        log.startPage = c.startPage;
        ASSERT_TRUE(job->PrintBegin(true, error));
        list.At(c.sheet)->Activate();
        EXPECT_FALSE(job->LvPrintBegin(error));
        EXPECT_EQ(U(error), c.text);
        // A page that failed to begin must not count as open, or a later begin on the same sheet
        // would be refused as a repeat.
        EXPECT_FALSE(list.At(c.sheet)->IsPageOpen());
        // The job stays open for the host to end or abort.
        EXPECT_TRUE(job->IsOpen());
        // Ends this case's job by aborting it, so the next case does not begin with one still
        // open.
        EXPECT_TRUE(job->PrintEnd(true, error));
    }
}

TEST_F(TavraViewPrintJob, PageEndResults) {
    struct Case {
        int result;
        const char* text;
    };
    // -1 and -7 share a text: a result without a message of its own is reported as an unknown
    // error.
    const Case cases[] = {
        {-5, "Не достаточно оперативной памяти для выполнения печати страницы"},
        {-4, "Не достаточно места на жестком диске для выполнения печати страницы"},
        {-3, "Пользователь принудительно завершил печать через менеджер печати"},
        {-2, "Печать прервана, так как функция завершения приложения вернула значение 0"},
        {-1, "Неизвестная ошибка при печати страницы"},
        {-7, "Неизвестная ошибка при печати страницы"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        log.endPage = c.result;
        // From the second case on, this also replaces the job left open by the case before.
        ASSERT_TRUE(job->PrintBegin(true, error));
        ASSERT_TRUE(job->LvPrintBegin(error));
        ASSERT_TRUE(job->LvPrint(error));
        error.clear();
        EXPECT_FALSE(job->LvPrintEnd(error));
        EXPECT_EQ(U(error), c.text);
        // The page is closed even though the printer reported a failure, so the sheet can begin
        // another page.
        EXPECT_FALSE(View().IsPageOpen());
        EXPECT_TRUE(job->IsOpen());
    }
}

TEST_F(TavraViewPrintJob, EndDocResultsKeepTheJob) {
    struct Case {
        int result;
        const char* text;
    };
    const Case cases[] = {
        {-5, "Не достаточно оперативной памяти для выполнения спуллинга документа"},
        {-4, "Не достаточно места на жестком диске для выполнения спуллинга документа"},
        {-3, "Пользователь принудительно завершил печать через менеджер печати"},
        {-1, "Неизвестная ошибка при спуллинге документа"},
    };
    // Called once, outside the loop, because the job and its printer are expected to survive each
    // failed EndDoc.
    ASSERT_TRUE(job->PrintBegin(true, error));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        log.endDoc = c.result;
        error.clear();
        EXPECT_FALSE(job->EndDoc(error));
        EXPECT_EQ(U(error), c.text);
        EXPECT_TRUE(job->IsOpen());
        // Success is set again, and starting a document on the same job then works, which shows
        // that the failure did not use the job up.
        log.endDoc = 1;
        EXPECT_TRUE(job->StartDoc(error));
    }
    EXPECT_TRUE(job->EndDoc(error));
    EXPECT_TRUE(job->StartDoc(error));
    EXPECT_TRUE(job->PrintEnd(false, error));
    // Ending and starting documents again keeps the one printer. Only PrintEnd frees it.
    EXPECT_EQ(log.destroyed, 1);
}

TEST_F(TavraViewPrintJob, AbortAfterAFailedPage) {
    ASSERT_TRUE(job->PrintBegin(true, error));
    ASSERT_TRUE(job->LvPrintBegin(error));
    // A second page begin on the same sheet fails and leaves the first page open.
    EXPECT_FALSE(job->LvPrintBegin(error));
    EXPECT_TRUE(View().IsPageOpen());
    // Drops the calls made so far, so the comparison below sees only what the abort does.
    log.calls.clear();
    error.clear();
    EXPECT_TRUE(job->PrintEnd(true, error));
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(View().IsPageOpen());
    EXPECT_FALSE(job->IsOpen());
    // The open page is given up without an EndPage: the sheet's flag is cleared and the printer
    // receives only the abort.
    EXPECT_EQ(Calls(), "AbortDoc");
    EXPECT_EQ(log.destroyed, 1);
    // The next job starts its pages afresh.
    ASSERT_TRUE(job->PrintBegin(true, error));
    // Would fail as a repeated begin if the aborted job had left the sheet's page marked as open.
    EXPECT_TRUE(job->LvPrintBegin(error)) << U(error);
}

// A job the host leaves open is aborted and its printer freed, whether a new
// job replaces it or the job itself goes away.
TEST_F(TavraViewPrintJob, AbandonedJobIsAborted) {
    ASSERT_TRUE(job->PrintBegin(true, error));
    ASSERT_TRUE(job->LvPrintBegin(error));
    ASSERT_TRUE(job->PrintBegin(true, error));
    // The old document is aborted before the new one starts, so two jobs never overlap on the
    // printer side.
    EXPECT_EQ(Calls(), "StartDoc inputdoc,Reset,StartPage,AbortDoc,StartDoc inputdoc");
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_FALSE(View().IsPageOpen());
    // The painter was attached to the context of the printer just freed, and it may not keep
    // pointing there while the new job has no page yet.
    EXPECT_FALSE(job->PrintPainter().IsAttached());
    // The new job prints normally.
    ASSERT_TRUE(job->LvPrintBegin(error)) << U(error);
    job.reset();
    EXPECT_EQ(log.calls.back(), "AbortDoc");
    // One printer came from the replaced job and one from the job destroyed here.
    EXPECT_EQ(log.destroyed, 2);
    EXPECT_FALSE(View().IsPageOpen());
}

TEST_F(TavraViewPrintJob, EndedJobIsNotAbortedLater) {
    ASSERT_TRUE(job->PrintBegin(true, error));
    ASSERT_TRUE(job->PrintEnd(false, error));
    job.reset();
    // Destroying a job that was ended properly adds no AbortDoc behind the EndDoc.
    EXPECT_EQ(Calls(), "StartDoc inputdoc,EndDoc");
}

TEST_F(TavraViewPrintJob, PrintEndAfterTheHostsEndDoc) {
    ASSERT_TRUE(job->PrintBegin(true, error));
    ASSERT_TRUE(job->EndDoc(error));
    // No document is left to end: the job closes without a second EndDoc.
    EXPECT_TRUE(job->PrintEnd(false, error)) << U(error);
    EXPECT_FALSE(job->IsOpen());
    EXPECT_EQ(Calls(), "StartDoc inputdoc,EndDoc");
    EXPECT_EQ(log.destroyed, 1);
}

TEST_F(TavraViewPrintJob, PrintPainterChecks) {
    // Declared before the dialog structure that will own the printer, because that printer still
    // writes to this log when it is destroyed.
    PrinterLog other;
    CPrintDialog printDialog;
    printDialog.device = std::make_unique<RecordingPrinter>(other, temp / "x.pdf");
    CBorderStyleTable none(nullptr);
    // Called on the view directly, since the job would pass its own painter and these checks would
    // not be reached.
    EXPECT_FALSE(View().PrintPageBegin(&none, &printDialog, error));
    EXPECT_EQ(U(error), "Не контекст");
    EXPECT_FALSE(View().PrintPage(&none, error));
    EXPECT_EQ(U(error), "Не контекст");
    // The screen's grid painter does not print.
    EXPECT_FALSE(View().PrintPageBegin(&grid, &printDialog, error));
    EXPECT_EQ(U(error), "Контекст не для печати");
    EXPECT_FALSE(View().PrintPageEnd(&grid, error));
    EXPECT_EQ(U(error), "Контекст не для печати");
    // Every refusal happens before the printer is touched, even though the dialog carries a
    // working one.
    EXPECT_TRUE(other.calls.empty());
}

}  // namespace
