/*
 * Open and close both rest on the virtual IsDocumentModified: a subclass that reports changes
 * makes the base refuse to close, and thereby to open again.
 */
#include "Velt.Sys/CustomDoc.h"

#include "platform/win/Exception.h"

bool CCustomDoc::OpenDocument(int32_t parameter) {
    const bool closed = CloseDocument();
    if (closed) openParameter_ = parameter;
    return closed;
}

bool CCustomDoc::CloseDocument() { return !IsDocumentModified(); }

bool CCustomDoc::IsDocumentOpened() { platform::AssertionFailed("CCustomDoc.IsDocumentOpened", "CustomDoc"); }

bool CCustomDoc::IsDocumentModified() { return false; }

void CCustomDoc::Destroy() {
    // Its destructor also runs during unwinding, so the object is deleted after the close.
    struct Freer {
        CCustomDoc* doc;
        ~Freer() { delete doc; }
    } freer{this};
    CloseDocument();
}

void CCustomDoc::Deleter::operator()(CCustomDoc* doc) const noexcept {
    if (!doc) return;
    try {
        doc->Destroy();
    } catch (...) {
    }
}
