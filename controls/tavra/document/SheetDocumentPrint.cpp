// The sheet document's printed pages: each page of the active sheet opened,
// printed and closed on the print grid painter's device.
#include "controls/tavra/document/SheetDocument.h"

#include "controls/tavra/document/SheetDocumentTexts.h"

using namespace sheet_document_texts;

// ---------------------------------------------------------------- printed pages

namespace {
constexpr const char* kNeedState0 = "Необходимо установить состояние 0";
}

// Common gate of the three printing calls: it clears the old error, then demands an active sheet
// and state 0.
CSheetView* CSheetDocument::PrintableView() {
    ClearError();
    CSheetView* view = Active(kNotLoaded);
    if (!view) return nullptr;
    if (state_ != 0) {
        Fail(kNeedState0);
        return nullptr;
    }
    return view;
}

// The open-page flag lives in the view, so PrintPageBegin, PrintPage and PrintPageEnd must all
// meet the same active sheet. Changing it in between makes the next call fail with the text about
// a missing begin.
bool CSheetDocument::PrintPageBegin(CBorderStyleTable* printGrid, CPrintDialog* dialog) {
    CSheetView* view = PrintableView();
    if (!view) return false;
    std::string error;
    const bool ok = view->PrintPageBegin(printGrid, dialog, error);
    if (!ok) FailText(error);
    return ok;
}

bool CSheetDocument::PrintPage(CBorderStyleTable* printGrid) {
    CSheetView* view = PrintableView();
    if (!view) return false;
    std::string error;
    const bool ok = view->PrintPage(printGrid, error);
    if (!ok) FailText(error);
    return ok;
}

bool CSheetDocument::PrintPageEnd(CBorderStyleTable* printGrid) {
    CSheetView* view = PrintableView();
    if (!view) return false;
    std::string error;
    const bool ok = view->PrintPageEnd(printGrid, error);
    if (!ok) FailText(error);
    return ok;
}

// Forgets open pages in all sheets without ending them on the device, so PrintPageBegin is
// accepted again.
void CSheetDocument::ClearPageFlags() { sheets_.ClearPageFlags(); }
