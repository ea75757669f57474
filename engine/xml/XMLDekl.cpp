/*
 * Takes the form code, period, taxpayer, signer and attached files out of a declaration in one
 * forward pass. Read empties the fields, reads the file's own attributes and then chooses the
 * layout by the first character of the form version. The reader cannot go back, so the steps
 * follow the order of the elements, and a tag's attributes are read before the reader moves off
 * it. What one step stores steers later ones: the form code selects the attachment table, and the
 * person's name stands in for a missing signer.
 */
#include "engine/xml/XMLDekl.h"

#include <cstdlib>
#include <span>

#include "platform/text/Cp1251Literal.h"

namespace {

using platform::text::Cp1251Text;
using namespace platform::text::literals;

// The names are in code page 1251, the form in which the reader holds its text, so they compare
// with it byte for byte.
constexpr auto kFile = "Файл"_cp;
constexpr auto kFormCode = "КНД"_cp;
constexpr auto kCorrectionNumber = "НомКорр"_cp;
constexpr auto kReportYear = "ОтчетГод"_cp;
constexpr auto kDocumentDate = "ДатаДок"_cp;
constexpr auto kFio = "ФИО"_cp;
constexpr auto kTaxpayer = "СвНП"_cp;
constexpr auto kOrganisation = "НПЮЛ"_cp;
constexpr auto kPerson = "НПФЛ"_cp;
constexpr auto kEntrepreneur = "НПИП"_cp;
constexpr auto kOrganisationName = "НаимОрг"_cp;
constexpr auto kOrganisationInn = "ИННЮЛ"_cp;
constexpr auto kPersonInn = "ИННФЛ"_cp;
constexpr auto kEntrepreneurInn = "ИННИП"_cp;
constexpr auto kKpp = "КПП"_cp;
constexpr auto kPersonFio = "ФИОФЛ"_cp;
constexpr auto kAddress = "СвАдрРФ"_cp;
constexpr auto kSigner = "Подписант"_cp;
constexpr auto kDocument = "Документ"_cp;
constexpr auto kReportPeriod = "ПериодОтч"_cp;

// The order here is the order of the fields in the joined address.
constexpr Cp1251Text kAddressParts[] = {"Индекс"_cp, "КодРегион"_cp, "Район"_cp,  "Город"_cp, "НаселПункт"_cp,
                                        "Улица"_cp,  "Дом"_cp,       "Корпус"_cp, "Кварт"_cp};
// Elements that name attached files, with the attribute that holds the name.
struct Attachment {
    Cp1251Text element;
    Cp1251Text attribute;
};
constexpr Attachment kAccountingAttachments[] = {
    {"ПояснЗап"_cp, "НаимФайлПЗ"_cp},
    {"Пояснения"_cp, "НаимФайлПЗ"_cp},
    {"АудитЗакл"_cp, "НаимФайлАЗ"_cp},
    {"ЗаявСХПр"_cp, "НаимФайлЗСХП"_cp},
};
constexpr Attachment kVatAttachments[] = {
    {"КнигаПокуп"_cp, "НаимКнПок"_cp},
    {"КнигаПокупДЛ"_cp, "НаимКнПокДЛ"_cp},
    {"КнигаПрод"_cp, "НаимКнПрод"_cp},
    {"КнигаПродДЛ"_cp, "НаимКнПродДЛ"_cp},
    {"ЖУчВыстСчФ"_cp, "НаимЖУчВыстСчФ"_cp},
    {"ЖУчПолучСчФ"_cp, "НаимЖУчПолучСчФ"_cp},
    {"ВыстСчФ_173.5"_cp, "НаимВыстСчФ_173.5"_cp},
};

int32_t NumberOrZero(const std::string& text) {
    // More than nine digits count as 0, which keeps atoi within int.
    bool digits = !text.empty() && text.size() <= 9;
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    return digits ? std::atoi(text.c_str()) : 0;
}

}  // namespace

CXMLDekl::CXMLDekl() = default;

CXMLDekl::~CXMLDekl() = default;

void CXMLDekl::Write(CXMLTextWriter&) { RaiseNotForWriting(); }

void CXMLDekl::ParseVersion(const std::string& text, int32_t& major, int32_t& minor) {
    size_t dot = text.find('.');
    // Without a dot the whole text is the major part. "5.05" gives 5 and 5, "5" gives 5 and 0, and
    // "5.1.2" gives 5 and 0 because "1.2" is not all digits.
    major = NumberOrZero(text.substr(0, dot));
    minor = dot == std::string::npos ? 0 : NumberOrZero(text.substr(dot + 1));
}

void CXMLDekl::Clear() {
    // A string field added to the class has to be listed here too, or its value from the previous
    // document would survive the next Read.
    for (std::string* field :
         {&fileId_, &infoType_, &formCode_, &formVersion_, &correctionKind_, &year_, &period_, &documentDate_,
          &taxpayerName_, &inn_, &kpp_, &personName_, &attachments_, &signerName_, &phone_, &address_,
          &idDocumentCode_, &idDocumentNumber_, &idDocumentDate_, &idDocumentIssuer_})
        field->clear();
    versionMajor_ = versionMinor_ = 0;
}

void CXMLDekl::Read(CXMLTextReader& reader) {
    Clear();
    reader.FindElement(kFile);
    fileId_ = reader.GetAttribute("ИдФайл"_cp);
    infoType_ = reader.GetAttribute("ТипИнф"_cp);
    formVersion_ = reader.GetAttribute("ВерсФорм"_cp);
    ParseVersion(formVersion_, versionMajor_, versionMinor_);
    // Leaves the file's tag for the next one, so its attributes had to be read above.
    reader.EnterElement(kFile);

    // A version that starts with neither digit raises no error: only the file's own attributes and
    // the version numbers are filled.
    if (formVersion_.starts_with("5"))
        ReadVersion5(reader);
    else if (formVersion_.starts_with("4"))
        ReadVersion4(reader);
}

void CXMLDekl::ReadVersion5(CXMLTextReader& reader) {
    // Both conditions are needed; any other 5.05 file takes the general path and must carry a form
    // code.
    if (formVersion_ == "5.05" && fileId_.find("NO_NDFL2") != std::string::npos)
        ReadNdfl2(reader);
    else {
        // The reader already stands on the tag after the file's, and these attributes are read
        // from it before the search for the taxpayer moves on.
        formCode_ = reader.GetAttribute(kFormCode);
        if (formCode_.empty()) RaiseNoFormCode();
        correctionKind_ = CorrectionKindOf(reader.GetAttribute(kCorrectionNumber));
        year_ = reader.GetAttribute(kReportYear);
        period_ = reader.GetAttribute("Период"_cp);
        documentDate_ = reader.GetAttribute(kDocumentDate);
        reader.FindElement(kTaxpayer);
        reader.EnterElement(kTaxpayer);
        ReadTaxpayer5(reader);
    }
    // The search for the signer passes all tags before it, so attachments are collected from those
    // that follow.
    ReadSigner(reader);
    ReadAttachments(reader);
}

void CXMLDekl::ReadNdfl2(CXMLTextReader& reader) {
    // Certificates of income of this version carry no form code of their own.
    formCode_ = "1151078";
    correctionKind_ = CorrectionKindOf(reader.GetAttribute(kCorrectionNumber));
    year_ = reader.GetAttribute(kReportYear);
    // Moves to the tag after the document's; its name tells an organisation from a person. An
    // organisation gets INN and KPP here but no name.
    reader.Next();
    std::string kind = reader.GetElementName();
    if (kind == "СвЮЛ"_cp) {
        inn_ = reader.GetAttribute(kOrganisationInn);
        kpp_ = reader.GetAttribute(kKpp);
    } else if (kind == "СвФЛ"_cp) {
        inn_ = reader.GetAttribute(kPersonInn);
        reader.FindElement(kFio);
        personName_ = FullName(reader);
        taxpayerName_ = personName_;
    }
}

void CXMLDekl::ReadTaxpayer5(CXMLTextReader& reader) {
    std::string kind = reader.GetElementName();
    if (kind == kOrganisation) {
        taxpayerName_ = reader.GetAttribute(kOrganisationName);
        inn_ = reader.GetAttribute(kOrganisationInn);
        kpp_ = reader.GetAttribute(kKpp);
    } else if (kind == kPerson) {
        // The INN may be an attribute of this tag or the text of an element after the name. The
        // name is read first because entering "ФИО" leaves its tag, and the reader then stands
        // where the INN element is expected.
        inn_ = reader.GetAttribute(kPersonInn);
        reader.EnterElement();
        personName_ = FullName(reader);
        taxpayerName_ = personName_;
        reader.EnterElement(kFio);
        if (inn_.empty()) inn_ = reader.ReadElementText(kPersonInn);
    } else if (kind == kEntrepreneur) {
        inn_ = reader.GetAttribute(kEntrepreneurInn);
        // Both attributes belong to this tag, so the second is tried before the reader moves on.
        if (inn_.empty()) inn_ = reader.GetAttribute(kPersonInn);
        reader.EnterElement();
        personName_ = FullName(reader);
        taxpayerName_ = personName_;
    } else if (kind == "НПФЛ3"_cp) {
        phone_ = reader.GetAttribute("Тлф"_cp);
        reader.EnterElement();
        reader.FindElement(kPersonFio);
        personName_ = FullName(reader);
        taxpayerName_ = personName_;
        // The minor number is compared as a number: "5.05" gives 5 and "5.11" gives 11, so both
        // read the address, while from "5.12" on address_ stays empty.
        if (versionMinor_ < 12) {
            reader.FindElement(kAddress);
            address_ = "643";
            // An absent part still adds its comma, so the address has ten fields whatever is
            // missing. With only index 101000 and region 77 it begins "643,101000,77,," and the
            // later fields stay empty.
            for (const std::string& part : kAddressParts) address_ += "," + reader.GetAttribute(part);
            reader.EnterElement(kAddress);
        }
        reader.FindElement("СведФЛ1"_cp);
        inn_ = reader.GetAttribute(kPersonInn);
        reader.EnterElement();
        // The identity document is optional: another tag here leaves its four fields empty.
        if (reader.GetElementName() == "УдЛичн"_cp) {
            idDocumentCode_ = reader.GetAttribute("КодВидДок"_cp);
            idDocumentNumber_ = reader.GetAttribute("СерНомДок"_cp);
            idDocumentDate_ = reader.GetAttribute(kDocumentDate);
            idDocumentIssuer_ = reader.GetAttribute("ВыдДок"_cp);
        }
    }
}

void CXMLDekl::ReadSigner(CXMLTextReader& reader) {
    try {
        reader.FindElement(kSigner);
        signerName_.clear();
        if (reader.GetElementName() == kSigner) {
            reader.EnterElement(kSigner);
            if (reader.GetElementName() == kFio) signerName_ = FullName(reader);
        }
    } catch (const std::exception&) {
        // A document without a readable signer is signed by the taxpayer.
        signerName_.clear();
    }
    // Version 5 stores no person's name for an organisation, so there the signer can remain empty.
    if (signerName_.empty()) signerName_ = personName_;
}

void CXMLDekl::ReadAttachments(CXMLTextReader& reader) {
    std::span<const Attachment> walk;
    if (formCode_ == "0710096" || formCode_ == "0710098" || formCode_ == "0710099")
        walk = kAccountingAttachments;
    else if (formCode_ == "1151001")
        walk = kVatAttachments;
    // Other forms have no table and end here without walking the rest of the document.
    if (walk.empty()) return;
    // The walk starts at the current tag: it may already be the first attachment.
    while (reader.TokenKind() != TXMLTokenizer::tkEnd) {
        std::string name = reader.GetElementName();
        for (const auto& [element, attribute] : walk) {
            // Whole names are compared, so "КнигаПокуп" does not also take "КнигаПокупДЛ".
            if (name != element) continue;
            std::string file = reader.GetAttribute(attribute);
            // An empty file name adds no separator: "a.xml", an empty one and "b.xml" give
            // "a.xml|b.xml".
            if (!file.empty()) attachments_ += (attachments_.empty() ? "" : "|") + file;
            break;
        }
        reader.Next();
    }
}

// In this layout the taxpayer comes before the form data, so it is read first. Signer and
// attachments are not read and stay empty.
void CXMLDekl::ReadVersion4(CXMLTextReader& reader) {
    reader.FindElement(kDocument);
    reader.EnterElement(kDocument);
    reader.FindElement(kTaxpayer);
    reader.EnterElement(kTaxpayer);
    std::string kind = reader.GetElementName();
    if (kind == kOrganisation) {
        taxpayerName_ = reader.GetAttribute(kOrganisationName);
        inn_ = reader.GetAttribute(kOrganisationInn);
        kpp_ = reader.GetAttribute(kKpp);
        reader.EnterElement();
        personName_ = FullName(reader);  // the head of the organisation
    } else if (kind == kPerson) {
        reader.EnterElement();
        personName_ = FullName(reader);
        // Checks that the name just read came from "ФИОФЛ", then moves to the next tag, which must
        // be the INN element.
        reader.EnterElement(kPersonFio);
        taxpayerName_ = personName_;
        inn_ = reader.ReadElementText(kPersonInn);
    } else if (kind == kEntrepreneur) {
        inn_ = reader.GetAttribute(kEntrepreneurInn);
        if (inn_.empty()) inn_ = reader.GetAttribute(kPersonInn);
        reader.EnterElement();
        personName_ = FullName(reader);
        taxpayerName_ = personName_;
    }

    reader.FindElement("ОписПерСвед"_cp);
    formCode_ = reader.GetAttribute(kFormCode);
    correctionKind_ = CorrectionKindOf(reader.GetAttribute("ВидДок"_cp));
    year_ = reader.GetAttribute("ГодПериодОтч"_cp);
    period_ = reader.GetAttribute(kReportPeriod);
    documentDate_ = reader.GetAttribute(kDocumentDate);
    if (formCode_ == "1110018") {
        reader.Next();
        std::string date = reader.GetAttribute("ДатаСредСпЧисл"_cp);
        // Keeps the last four characters, so "31.12.2009" gives the year 2009. Without this date
        // the year read above stands.
        if (!date.empty()) year_ = date.size() > 4 ? date.substr(date.size() - 4) : date;
    } else if (period_.empty()) {
        // The period is then looked for two tags further on in document order; the names of the
        // tags passed are not checked.
        reader.EnterElement();
        reader.EnterElement();
        period_ = reader.GetAttribute(kReportPeriod);
    }
}
