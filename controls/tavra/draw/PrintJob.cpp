/*
 * Runs a print job from choosing the printer to closing the document. PrintBegin gets a device
 * from the dialog port and starts the document at once; the LvPrint calls then lend the device's
 * context to the painter and pass the shared grid to the active sheet's page methods. The dialog
 * owns the device, so the painter has to be detached and any document ended or aborted before the
 * dialog is freed. Abandon and PrintEnd both keep that order.
 */
#include "controls/tavra/draw/PrintJob.h"

#include "platform/text/Cp1251Literal.h"

using namespace platform::text::literals;

namespace {

// Code 0 and unlisted codes give an empty text, so PrintBegin can return false with an empty
// error, as after a cancel.
std::string DialogErrorText(uint32_t code) {
    switch (code) {
        case kPdErrSetupFailure: return "Отсутствуют необходимые ресурсы при инициализации диалога"_cp;
        case kPdErrParseFailure: return "Ошибка PDERR_PARSEFAILURE при инициализации диалога"_cp;
        case kPdErrRetDefFailure: return "Ошибка PDERR_RETDEFFAILURE при инициализации диалога"_cp;
        case kPdErrLoadDrvFailure: return "Ошибка загрузки драйвера при инициализации диалога"_cp;
        case kPdErrGetDevModeFail:
            return "Дравер вернул ошибку инициализации структуры DEVMODE при инициализации диалога"_cp;
        case kPdErrInitFailure: return "Ошибка при инициализации диалога"_cp;
        case kPdErrNoDevices: return "Отсутвует принтер"_cp;
        case kPdErrNoDefaultPrn: return "Отсутвует принтер по умолачнию"_cp;
        case kPdErrDndmMismatch: return "Ошибка PDERR_DNDMMISMATCH при инициализации диалога"_cp;
        case kPdErrCreateIcFailure: return "Ошибка информационного контекста при инициализации диалога"_cp;
        case kPdErrPrinterNotFound:
            return "Секция [devices] в файле WIN.INI не содержит вход для запрашиваемого принтера"_cp;
        case kPdErrDefaultDifferent: return "Ошибка PDERR_DEFAULTDIFFERENT при инициализации диалога"_cp;
        default: return std::string();  // cancelled by the user
    }
}

}  // namespace

// ---------------------------------------------------------------- print job

CPrintJob::CPrintJob(PrintDialogPort* dialogPort, CPrintPages* pages) : dialogPort_(dialogPort), pages_(pages) {}

CPrintJob::~CPrintJob() { Abandon(); }

// The order matters: the painter lets go of the context while it still exists, and AbortDoc needs
// the device that FreeDialog destroys. With no job open nothing happens, so repeated calls are
// harmless.
void CPrintJob::Abandon() {
    if (painter_.IsAttached()) painter_.Detach();
    if (printerDc_ && docStarted_) printerDc_->AbortDoc();
    docStarted_ = false;
    // No sheet may keep a page open on a printer that is going away.
    if (printerDc_ && pages_) pages_->ClearPageFlags();
    FreeDialog();
}

// printerDc_ only borrows the device owned by dialog_, so both are dropped together and IsOpen
// turns false.
void CPrintJob::FreeDialog() {
    printerDc_ = nullptr;
    dialog_.reset();
}

bool CPrintJob::PrintBegin(bool useDefault, std::string& error) {
    error.clear();
    // A job left open by the host is aborted and its printer freed before the next one.
    Abandon();
    dialog_ = std::make_unique<CPrintDialog>();
    // kReturnDc is in both sets because the job needs a device back: 0x500 for the default
    // printer, 0x14010C for the window. kAllPages is 0 and adds no bit.
    dialog_->flags = useDefault ? CPrintDialog::kReturnDefault | CPrintDialog::kReturnDc
                                : CPrintDialog::kAllPages | CPrintDialog::kUseDevModeCopies | CPrintDialog::kNoPageNums |
                                      CPrintDialog::kHidePrintToFile | CPrintDialog::kNoSelection |
                                      CPrintDialog::kReturnDc;
    uint32_t extendedError = 0;
    if (!dialogPort_ || !dialogPort_->Run(*dialog_, extendedError)) {
        error = DialogErrorText(extendedError);
        FreeDialog();
        return false;
    }
    if (!dialog_->device || !dialog_->device->Dc()) {
        error = "Ошибка при формировании контекста устройства"_cp;
        FreeDialog();
        return false;
    }
    printerDc_ = dialog_->device.get();
    return StartDoc(error);
}

// Also usable after EndDoc, which keeps the printer, to start another document in the same job. If
// the device refuses, the whole job is closed and PrintBegin is needed again.
bool CPrintJob::StartDoc(std::string& error) {
    if (!printerDc_ || !dialog_) {
        error = "Попытка выполнить StartDoc без предварительного вызова BeginPrint"_cp;
        return false;
    }
    if (printerDc_->StartDoc(kDocName) <= 0) {
        Abandon();
        error = "Ошибка при подключении принтера. Возможно принтер не доступен."_cp;
        return false;
    }
    docStarted_ = true;
    return true;
}

bool CPrintJob::LvPrintBegin(std::string& error) {
    if (!printerDc_ || !dialog_) {
        error = "PrintBegin не вызывался"_cp;
        return false;
    }
    if (painter_.IsAttached()) painter_.Detach();
    // The context is fetched anew for each page because the device may replace it when a later
    // document starts.
    painter_.Attach(printerDc_->Dc());
    return pages_ && pages_->PrintPageBegin(&grid_, dialog_.get());
}

bool CPrintJob::LvPrint(std::string& error) {
    if (!printerDc_ || !dialog_) {
        error = "PrintBegin не вызывался"_cp;
        return false;
    }
    return pages_ && pages_->PrintPage(&grid_);
}

bool CPrintJob::LvPrintEnd(std::string& error) {
    if (!printerDc_ || !dialog_) {
        error = "PrintBegin не вызывался"_cp;
        return false;
    }
    const bool ok = pages_ && pages_->PrintPageEnd(&grid_);
    // Detached only after PrintPageEnd, since the grid works through this painter, and also when
    // that call failed.
    if (painter_.IsAttached()) painter_.Detach();
    return ok;
}

bool CPrintJob::EndDoc(std::string& error) {
    if (!printerDc_) {
        error = "Попытка выполнить EndDoc без предварительного вызова BeginPrint"_cp;
        return false;
    }
    if (painter_.IsAttached()) painter_.Detach();
    const int result = printerDc_->EndDoc();
    // Cleared before the result is checked, so a failed end is not followed by an abort in
    // PrintEnd or Abandon.
    docStarted_ = false;
    if (result >= 0) return true;
    // Only negative results get here; kSpError (-1) and kSpAppAbort (-2) take the default text.
    switch (result) {
        case CPrinterDevice::kSpOutOfMemory:
            error = "Не достаточно оперативной памяти для выполнения спуллинга документа"_cp;
            break;
        case CPrinterDevice::kSpOutOfDisk:
            error = "Не достаточно места на жестком диске для выполнения спуллинга документа"_cp;
            break;
        case CPrinterDevice::kSpUserAbort:
            error = "Пользователь принудительно завершил печать через менеджер печати"_cp;
            break;
        default: error = "Неизвестная ошибка при спуллинге документа"_cp;
    }
    return false;
}

// Frees the printer even when ending the document fails; that failure is still returned. An abort
// returns true whatever AbortDoc answers.
bool CPrintJob::PrintEnd(bool abort, std::string& error) {
    if (!printerDc_) {
        error = "Попытка выполнить ExtPrintEnd без предварительного вызова BeginPrint"_cp;
        return false;
    }
    if (painter_.IsAttached()) painter_.Detach();
    bool result = true;
    if (abort) {
        if (docStarted_) printerDc_->AbortDoc();
        docStarted_ = false;
        if (pages_) pages_->ClearPageFlags();
    } else if (docStarted_) {
        // After the host's own EndDoc there is no document left to end.
        result = EndDoc(error);
    }
    if (pages_) pages_->ClearPageFlags();
    FreeDialog();
    return result;
}
