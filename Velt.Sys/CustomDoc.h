// The document protocol of the engine's stateful objects: open with a parameter,
// close, ask whether open; destroying closes.
//
// Destroying closes through the virtual close of the most derived class, which a
// C++ destructor cannot reach. So a document is freed by Destroy() (or by a
// std::unique_ptr with CCustomDoc::Deleter), never by a plain delete: the
// destructor is protected for that reason.
#pragma once

#include <cstdint>
#include <memory>

#include "Velt.Sys.Rtl/BaseClass.h"

class CCustomDoc : public CBaseClass {
public:
    CCustomDoc() = default;

    // Closes the current document; when that succeeds, keeps the parameter.
    // Returns the close result. Overrides call this first.
    virtual bool OpenDocument(int32_t parameter);
    // True when the document is not modified. Overrides call this first.
    virtual bool CloseDocument();
    // Every subclass answers this; the base has no answer (assertion failure).
    virtual bool IsDocumentOpened();
    virtual bool IsDocumentModified();

    // The parameter of the last successful open.
    int32_t OpenParameter() const { return openParameter_; }

    // Closes (the result is ignored), then frees the object, also when the close raises.
    void Destroy();

    struct Deleter {
        // Destruction cannot report: what the close raises is dropped.
        void operator()(CCustomDoc* doc) const noexcept;
    };

protected:
    ~CCustomDoc() override = default;

private:
    int32_t openParameter_ = 0;
};

// A document owned the way documents are freed.
template <class T>
using DocPtr = std::unique_ptr<T, CCustomDoc::Deleter>;
