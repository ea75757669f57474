// The control's print job: choosing the printer, the print document, and the
// page members that let the active sheet print one page at a time. A host prints
// as PrintBegin -> per page: activate a sheet, LvPrintBegin, LvPrint, LvPrintEnd
// -> PrintEnd. Every member returns false on failure and leaves a text in the
// error text it is given (the document's, read by the host).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls/tavra/draw/BorderStyleTable.h"
#include "controls/tavra/draw/DcPainter.h"
#include "controls/tavra/draw/PrinterDevice.h"

// The print dialog's answer: the chosen printer with its page setup and device
// context (PRINTDLG with PD_RETURNDC).
struct CPrintDialog {
    static constexpr uint32_t kAllPages = 0x0;
    static constexpr uint32_t kNoSelection = 0x4;
    static constexpr uint32_t kNoPageNums = 0x8;
    static constexpr uint32_t kReturnDc = 0x100;
    static constexpr uint32_t kReturnDefault = 0x400;
    static constexpr uint32_t kUseDevModeCopies = 0x40000;
    static constexpr uint32_t kHidePrintToFile = 0x100000;

    uint32_t flags = 0;
    CDevMode devMode;
    std::unique_ptr<CPrinterDevice> device;
};

// Extended errors of a print dialog that did not end with OK (0: cancelled).
enum PrintDialogError : uint32_t {
    kPdErrSetupFailure = 0x1001,
    kPdErrParseFailure = 0x1002,
    kPdErrRetDefFailure = 0x1003,
    kPdErrLoadDrvFailure = 0x1004,
    kPdErrGetDevModeFail = 0x1005,
    kPdErrInitFailure = 0x1006,
    kPdErrNoDevices = 0x1007,
    kPdErrNoDefaultPrn = 0x1008,
    kPdErrDndmMismatch = 0x1009,
    kPdErrCreateIcFailure = 0x100A,
    kPdErrPrinterNotFound = 0x100B,
    kPdErrDefaultDifferent = 0x100C,
};

// Chooses a printer: with kReturnDefault in the flags the default one without a
// window, else through the print dialog. True with dialog.device set on OK;
// else false with the extended error (0 when the user cancelled).
class PrintDialogPort {
public:
    virtual ~PrintDialogPort() = default;
    virtual bool Run(CPrintDialog& dialog, uint32_t& extendedError) = 0;
};

// What the print job asks of the document: the active sheet's page members (with
// the document's own checks) and forgetting every open page.
class CPrintPages {
public:
    virtual ~CPrintPages() = default;
    virtual bool PrintPageBegin(CBorderStyleTable* printGrid, CPrintDialog* dialog) = 0;
    virtual bool PrintPage(CBorderStyleTable* printGrid) = 0;
    virtual bool PrintPageEnd(CBorderStyleTable* printGrid) = 0;
    virtual void ClearPageFlags() = 0;
};

class CPrintJob {
public:
    static constexpr const char* kDocName = "inputdoc";

    // The dialog and the pages must outlive the job: its end still talks to both.
    CPrintJob(PrintDialogPort* dialogPort, CPrintPages* pages);
    // An open job is abandoned: its document aborted and the printer freed.
    ~CPrintJob();
    CPrintJob(const CPrintJob&) = delete;
    CPrintJob& operator=(const CPrintJob&) = delete;

    bool PrintBegin(bool useDefault, std::string& error);
    bool StartDoc(std::string& error);
    bool LvPrintBegin(std::string& error);
    bool LvPrint(std::string& error);
    bool LvPrintEnd(std::string& error);
    bool EndDoc(std::string& error);
    bool PrintEnd(bool abort, std::string& error);

    bool IsOpen() const { return printerDc_ != nullptr; }
    bool IsDocStarted() const { return docStarted_; }
    CDcPainter& PrintPainter() { return painter_; }
    CBorderStyleTable& PrintGrid() { return grid_; }

private:
    // Aborts a started document, detaches the painter, frees the printer and the dialog.
    void Abandon();
    void FreeDialog();

    PrintDialogPort* dialogPort_;
    CPrintPages* pages_;
    std::unique_ptr<CPrintDialog> dialog_;
    CPrinterDevice* printerDc_ = nullptr;  // the context attached to the dialog's device
    bool docStarted_ = false;
    CDcPainter painter_{true};
    CBorderStyleTable grid_{&painter_};
};
