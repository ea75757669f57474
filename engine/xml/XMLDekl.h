// Reader of declarations and reports (the main document of a package).
#pragma once

#include <cstdint>
#include <string>

#include "engine/xml/XMLClass.h"

class CXMLDekl : public CXMLClass {
public:
    CXMLDekl();
    ~CXMLDekl() override;

    using CXMLClass::Read;
    void Write(CXMLTextWriter& writer) override;
    void Read(CXMLTextReader& reader) override;

    // Major and minor number of a form version, split at the first "."; a part
    // that is no number counts 0, without "." the minor number is 0.
    static void ParseVersion(const std::string& text, int32_t& major, int32_t& minor);

    const std::string& FileId() const { return fileId_; }            // "ИдФайл"
    const std::string& InfoType() const { return infoType_; }        // "ТипИнф"
    const std::string& FormCode() const { return formCode_; }        // "КНД"
    const std::string& FormVersion() const { return formVersion_; }  // "ВерсФорм"
    int32_t VersionMajor() const { return versionMajor_; }
    int32_t VersionMinor() const { return versionMinor_; }
    // "0" no correction number, "1" number "0", "2" any other.
    const std::string& CorrectionKind() const { return correctionKind_; }
    const std::string& Year() const { return year_; }
    const std::string& Period() const { return period_; }
    const std::string& DocumentDate() const { return documentDate_; }  // "ДатаДок"
    const std::string& TaxpayerName() const { return taxpayerName_; }
    const std::string& INN() const { return inn_; }
    const std::string& KPP() const { return kpp_; }
    const std::string& PersonName() const { return personName_; }
    // Names of the attached files joined with "|".
    const std::string& Attachments() const { return attachments_; }
    const std::string& SignerName() const { return signerName_; }
    const std::string& Phone() const { return phone_; }
    // "643,Индекс,КодРегион,Район,Город,НаселПункт,Улица,Дом,Корпус,Кварт".
    const std::string& Address() const { return address_; }
    // "УдЛичн": "КодВидДок", "СерНомДок", "ДатаДок", "ВыдДок".
    const std::string& IdDocumentCode() const { return idDocumentCode_; }
    const std::string& IdDocumentNumber() const { return idDocumentNumber_; }
    const std::string& IdDocumentDate() const { return idDocumentDate_; }
    const std::string& IdDocumentIssuer() const { return idDocumentIssuer_; }

private:
    void Clear();
    void ReadVersion5(CXMLTextReader& reader);
    void ReadNdfl2(CXMLTextReader& reader);
    void ReadTaxpayer5(CXMLTextReader& reader);
    void ReadSigner(CXMLTextReader& reader);
    void ReadAttachments(CXMLTextReader& reader);
    void ReadVersion4(CXMLTextReader& reader);

    std::string fileId_;
    std::string infoType_;
    std::string formCode_;
    std::string formVersion_;
    int32_t versionMajor_ = 0;
    int32_t versionMinor_ = 0;
    std::string correctionKind_;
    std::string year_;
    std::string period_;
    std::string documentDate_;
    std::string taxpayerName_;
    std::string inn_;
    std::string kpp_;
    std::string personName_;
    std::string attachments_;
    std::string signerName_;
    std::string phone_;
    std::string address_;
    std::string idDocumentCode_;
    std::string idDocumentNumber_;
    std::string idDocumentDate_;
    std::string idDocumentIssuer_;
};
