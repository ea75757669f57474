// Reader of the authority's answers and notices.
#pragma once

#include <string>

#include "engine/xml/XMLClass.h"

// One object can read several documents, each Read replacing all fields. Dates are kept as text
// and parsed on request, so a malformed date raises in DocumentDate() or StateDate(), not during
// Read.
class CXMLIu : public CXMLClass {
public:
    CXMLIu();
    ~CXMLIu() override;

    using CXMLClass::Read;
    void Write(CXMLTextWriter& writer) override;
    void Read(CXMLTextReader& reader) override;

    // "dd.mm.yyyy" (see CXMLClass::ParseDateText).
    static platform::win::LocalTime ParseDate(const std::string& text);
    // The document date and the state date as dates.
    platform::win::LocalTime DocumentDate() const { return ParseDate(documentDate_); }
    // Raises for an empty text, which is what forms without a state date leave; StateDateText()
    // shows whether there is one.
    platform::win::LocalTime StateDate() const { return ParseDate(stateDate_); }

    const std::string& FileId() const { return fileId_; }            // "ИдФайл"
    const std::string& FormCode() const { return formCode_; }        // "КНД"
    const std::string& FormVersion() const { return formVersion_; }  // "ВерсФорм"
    const std::string& DocumentDateText() const { return documentDate_; }  // "ДатаДок"
    // The organisation's name, or the person's surname, first name and patronymic.
    const std::string& TaxpayerName() const { return taxpayerName_; }
    const std::string& INN() const { return inn_; }
    // Stays empty when the taxpayer is a person.
    const std::string& KPP() const { return kpp_; }
    const std::string& StateDateText() const { return stateDate_; }  // "ДатаСостСв"

private:
    void ReadTaxpayer(CXMLTextReader& reader);

    std::string fileId_;
    std::string formCode_;
    std::string formVersion_;
    std::string documentDate_;
    std::string taxpayerName_;
    std::string inn_;
    std::string kpp_;
    std::string stateDate_;
};
