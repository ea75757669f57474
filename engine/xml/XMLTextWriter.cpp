/*
 * Sets up one platform TextWriter for indented windows-1251 output; the queries forward to it.
 */
#include "engine/xml/XMLTextWriter.h"

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "platform/text/CodePage.h"
#include "platform/xml/TextWriter.h"

namespace {
constexpr const char* kEncoding = "windows-1251";
}

CXMLTextWriter::CXMLTextWriter() : writer_(std::make_unique<platform::xml::TextWriter>()) {}

// Defined here because unique_ptr needs the complete TextWriter, which the header only
// forward-declares.
CXMLTextWriter::~CXMLTextWriter() = default;

void CXMLTextWriter::Create() {
    list_.Clear();
    // A failure raises before the separators, state and counter are set, with the list already
    // cleared.
    if (!writer_->Create(kEncoding, true)) {
        static const std::string kFailed = platform::text::Utf8ToCp1251("Не удалось создать объект записи XML");
        RaiseError(kFailed);
    }
    separator1_ = " ";
    separator2_ = " ";
    state_ = 1;
    counter_ = 0;
}

void CXMLTextWriter::Reset() { Create(); }

bool CXMLTextWriter::IsCreated() const { return writer_->IsCreated(); }

const std::string& CXMLTextWriter::Encoding() const { return writer_->Encoding(); }

bool CXMLTextWriter::Indent() const { return writer_->Indent(); }
