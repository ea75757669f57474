// The sheet document's spreadsheet export: one export at a time, its sheets
// added one by one, saved in steps and finished.
#include "controls/tavra/document/SheetDocument.h"

#include <new>

#include "controls/tavra/document/SheetDocumentTexts.h"
#include "controls/tavra/xls/XlsExporter.h"

using namespace sheet_document_texts;

// ---------------------------------------------------------------- spreadsheet export

bool CSheetDocument::BeginExport(const std::string& path, const std::string& program, const std::string& author,
                                 uint16_t minorVersion, uint16_t majorVersion) {
    ClearError();
    if (!loaded_) {
        Fail(kNotLoaded);
        return false;
    }
    // At most one export: one left open is dropped without a file.
    exporter_.reset();
    // With nothrow a failed allocation of the object gives null, which becomes an ordinary refusal
    // below.
    exporter_.reset(new (std::nothrow) XlsExporter(path, program, author, minorVersion, majorVersion));
    if (!exporter_) {
        Fail("Не удалось создать XlsExporter");
        return false;
    }
    if (exporter_->Error() != kXlsErrNone) {
        // The text is set before the reset, as the exporter and its error code are gone
        // afterwards. The other failure paths keep this order.
        FailExport();
        exporter_.reset();
        return false;
    }
    return true;
}

// A failure here ends the whole export: the exporter is dropped, and further steps return false
// until BeginExport is called again.
bool CSheetDocument::ExportSheet(int sheet, const std::string& caption, const std::string& captionRefused) {
    ClearError();
    CSheetView* view = SheetAt(sheet, kNoSheet);
    if (!view || !exporter_) {
        exporter_.reset();
        return false;
    }
    // A nonempty captionRefused is the caller's ready reason against the caption; the exporter is
    // then not touched.
    if (!captionRefused.empty()) {
        FailText(captionRefused);
        exporter_.reset();
        return false;
    }
    XlsExporter& x = *exporter_;
    std::string error;
    bool ok = false;
    x.AddSheet(caption);
    // Each stage runs only if the one before left no error. Otherwise ok stays false and the
    // branch below reports it.
    if (x.Error() == kXlsErrNone) {
        const CPageSetup& page = view->Page();
        x.SetPageSetup(page.orientation == 0, page.leftMargin, page.rightMargin, page.topMargin, page.bottomMargin);
    }
    if (x.Error() == kXlsErrNone) ok = view->Sheet().ExportCells(x, error);
    if (!ok) {
        // A text from ExportCells is preferred; without one the exporter's own error is reported.
        if (error.empty()) FailExport(); else FailText(error);
        exporter_.reset();
        return false;
    }
    return true;
}

// With a document but no open export the result is false and the error stays cleared.
bool CSheetDocument::ExportOpenForStep() {
    ClearError();
    if (!loaded_) {
        Fail(kNotLoaded);
        exporter_.reset();
        return false;
    }
    return exporter_ != nullptr;
}

bool CSheetDocument::SaveExportStep() {
    if (!ExportOpenForStep()) return false;
    exporter_->SaveStep();
    if (exporter_->Error() != kXlsErrNone) {
        FailExport();
        exporter_.reset();
        return false;
    }
    return true;
}

bool CSheetDocument::EndExport() {
    if (!ExportOpenForStep()) return false;
    exporter_->Finish();
    // The outcome is read before the reset, because the exporter is dropped on success as well.
    const bool ok = exporter_->Error() == kXlsErrNone;
    if (!ok) FailExport();
    exporter_.reset();
    return ok;
}
