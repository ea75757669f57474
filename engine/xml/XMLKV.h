// Reader of the authority's receipt of acceptance (form 1166002).
#pragma once

#include <string>

#include "Velt.Sys.Rtl/StrArray.h"
#include "engine/xml/XMLClass.h"

class CXMLKV : public CXMLClass {
public:
    CXMLKV();
    ~CXMLKV() override;

    using CXMLClass::Read;
    void Write(CXMLTextWriter& writer) override;
    void Read(CXMLTextReader& reader) override;

    // "dd.mm.yyyy" (see CXMLClass::ParseDateText).
    static platform::win::LocalTime ParseDate(const std::string& text);

    // "ДатаПредст" with "ВремПредст".
    const platform::win::LocalTime& Submission() const { return submission_; }
    // "ДатаПост".
    const platform::win::LocalTime& Received() const { return received_; }
    // "ДатаПрин".
    const platform::win::LocalTime& Accepted() const { return accepted_; }
    // "КНД".
    const std::string& FormCode() const { return formCode_; }
    // "ИдФайл".
    const std::string& FileId() const { return fileId_; }
    // "ИмяОбрабФайла": the attribute, or every child element of that name.
    CStrArray& ProcessedFiles() { return processedFiles_; }

private:
    platform::win::LocalTime submission_{};
    platform::win::LocalTime received_{};
    platform::win::LocalTime accepted_{};
    std::string formCode_;
    std::string fileId_;
    CStrArray processedFiles_;
};
