#include "engine/xml/XMLDekl.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/text/CodePage.h"

namespace {

using platform::text::Utf8ToCp1251;

struct Names {
    std::string file = Utf8ToCp1251("Файл");
    std::string fileId = Utf8ToCp1251("ИдФайл");
    std::string infoType = Utf8ToCp1251("ТипИнф");
    std::string formVersion = Utf8ToCp1251("ВерсФорм");
    std::string formCode = Utf8ToCp1251("КНД");
    std::string correctionNumber = Utf8ToCp1251("НомКорр");
    std::string reportYear = Utf8ToCp1251("ОтчетГод");
    std::string period = Utf8ToCp1251("Период");
    std::string documentDate = Utf8ToCp1251("ДатаДок");
    std::string organisationNdfl2 = Utf8ToCp1251("СвЮЛ");
    std::string personNdfl2 = Utf8ToCp1251("СвФЛ");
    std::string fio = Utf8ToCp1251("ФИО");
    std::string taxpayer = Utf8ToCp1251("СвНП");
    std::string organisation = Utf8ToCp1251("НПЮЛ");
    std::string person = Utf8ToCp1251("НПФЛ");
    std::string entrepreneur = Utf8ToCp1251("НПИП");
    std::string person3 = Utf8ToCp1251("НПФЛ3");
    std::string organisationName = Utf8ToCp1251("НаимОрг");
    std::string organisationInn = Utf8ToCp1251("ИННЮЛ");
    std::string personInn = Utf8ToCp1251("ИННФЛ");
    std::string entrepreneurInn = Utf8ToCp1251("ИННИП");
    std::string kpp = Utf8ToCp1251("КПП");
    std::string phone = Utf8ToCp1251("Тлф");
    std::string personFio = Utf8ToCp1251("ФИОФЛ");
    std::string address = Utf8ToCp1251("СвАдрРФ");
    std::string personData = Utf8ToCp1251("СведФЛ1");
    std::string idDocument = Utf8ToCp1251("УдЛичн");
    std::string idDocumentCode = Utf8ToCp1251("КодВидДок");
    std::string idDocumentNumber = Utf8ToCp1251("СерНомДок");
    std::string idDocumentIssuer = Utf8ToCp1251("ВыдДок");
    std::string signer = Utf8ToCp1251("Подписант");
    std::string document = Utf8ToCp1251("Документ");
    std::string periodInfo = Utf8ToCp1251("ОписПерСвед");
    std::string documentKind = Utf8ToCp1251("ВидДок");
    std::string periodYear = Utf8ToCp1251("ГодПериодОтч");
    std::string reportPeriod = Utf8ToCp1251("ПериодОтч");
    std::string headcountDate = Utf8ToCp1251("ДатаСредСпЧисл");
    std::vector<std::string> addressParts = {
        Utf8ToCp1251("Индекс"), Utf8ToCp1251("КодРегион"),  Utf8ToCp1251("Район"),
        Utf8ToCp1251("Город"),  Utf8ToCp1251("НаселПункт"), Utf8ToCp1251("Улица"),
        Utf8ToCp1251("Дом"),    Utf8ToCp1251("Корпус"),     Utf8ToCp1251("Кварт")};
    // Elements that name attached files, with the attribute that holds the name.
    using Walk = std::vector<std::pair<std::string, std::string>>;
    Walk accountingAttachments = {
        {Utf8ToCp1251("ПояснЗап"), Utf8ToCp1251("НаимФайлПЗ")},
        {Utf8ToCp1251("Пояснения"), Utf8ToCp1251("НаимФайлПЗ")},
        {Utf8ToCp1251("АудитЗакл"), Utf8ToCp1251("НаимФайлАЗ")},
        {Utf8ToCp1251("ЗаявСХПр"), Utf8ToCp1251("НаимФайлЗСХП")},
    };
    Walk vatAttachments = {
        {Utf8ToCp1251("КнигаПокуп"), Utf8ToCp1251("НаимКнПок")},
        {Utf8ToCp1251("КнигаПокупДЛ"), Utf8ToCp1251("НаимКнПокДЛ")},
        {Utf8ToCp1251("КнигаПрод"), Utf8ToCp1251("НаимКнПрод")},
        {Utf8ToCp1251("КнигаПродДЛ"), Utf8ToCp1251("НаимКнПродДЛ")},
        {Utf8ToCp1251("ЖУчВыстСчФ"), Utf8ToCp1251("НаимЖУчВыстСчФ")},
        {Utf8ToCp1251("ЖУчПолучСчФ"), Utf8ToCp1251("НаимЖУчПолучСчФ")},
        {Utf8ToCp1251("ВыстСчФ_173.5"), Utf8ToCp1251("НаимВыстСчФ_173.5")},
    };
};

const Names& N() {
    static const Names names;
    return names;
}

int32_t NumberOrZero(const std::string& text) {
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
    major = NumberOrZero(text.substr(0, dot));
    minor = dot == std::string::npos ? 0 : NumberOrZero(text.substr(dot + 1));
}

void CXMLDekl::Clear() {
    for (std::string* field :
         {&fileId_, &infoType_, &formCode_, &formVersion_, &correctionKind_, &year_, &period_, &documentDate_,
          &taxpayerName_, &inn_, &kpp_, &personName_, &attachments_, &signerName_, &phone_, &address_,
          &idDocumentCode_, &idDocumentNumber_, &idDocumentDate_, &idDocumentIssuer_})
        field->clear();
    versionMajor_ = versionMinor_ = 0;
}

void CXMLDekl::Read(CXMLTextReader& reader) {
    Clear();
    reader.FindElement(N().file);
    fileId_ = reader.GetAttribute(N().fileId);
    infoType_ = reader.GetAttribute(N().infoType);
    formVersion_ = reader.GetAttribute(N().formVersion);
    ParseVersion(formVersion_, versionMajor_, versionMinor_);
    reader.EnterElement(N().file);

    if (formVersion_.starts_with("5"))
        ReadVersion5(reader);
    else if (formVersion_.starts_with("4"))
        ReadVersion4(reader);
}

void CXMLDekl::ReadVersion5(CXMLTextReader& reader) {
    if (formVersion_ == "5.05" && fileId_.find("NO_NDFL2") != std::string::npos)
        ReadNdfl2(reader);
    else {
        formCode_ = reader.GetAttribute(N().formCode);
        if (formCode_.empty()) RaiseNoFormCode();
        correctionKind_ = CorrectionKindOf(reader.GetAttribute(N().correctionNumber));
        year_ = reader.GetAttribute(N().reportYear);
        period_ = reader.GetAttribute(N().period);
        documentDate_ = reader.GetAttribute(N().documentDate);
        reader.FindElement(N().taxpayer);
        reader.EnterElement(N().taxpayer);
        ReadTaxpayer5(reader);
    }
    ReadSigner(reader);
    ReadAttachments(reader);
}

void CXMLDekl::ReadNdfl2(CXMLTextReader& reader) {
    // Certificates of income of this version carry no form code of their own.
    formCode_ = "1151078";
    correctionKind_ = CorrectionKindOf(reader.GetAttribute(N().correctionNumber));
    year_ = reader.GetAttribute(N().reportYear);
    reader.Next();
    std::string kind = reader.GetElementName();
    if (kind == N().organisationNdfl2) {
        inn_ = reader.GetAttribute(N().organisationInn);
        kpp_ = reader.GetAttribute(N().kpp);
    } else if (kind == N().personNdfl2) {
        inn_ = reader.GetAttribute(N().personInn);
        reader.FindElement(N().fio);
        personName_ = FullName(reader);
        taxpayerName_ = personName_;
    }
}

void CXMLDekl::ReadTaxpayer5(CXMLTextReader& reader) {
    std::string kind = reader.GetElementName();
    if (kind == N().organisation) {
        taxpayerName_ = reader.GetAttribute(N().organisationName);
        inn_ = reader.GetAttribute(N().organisationInn);
        kpp_ = reader.GetAttribute(N().kpp);
    } else if (kind == N().person) {
        inn_ = reader.GetAttribute(N().personInn);
        reader.EnterElement();
        personName_ = FullName(reader);
        taxpayerName_ = personName_;
        reader.EnterElement(N().fio);
        if (inn_.empty()) inn_ = reader.ReadElementText(N().personInn);
    } else if (kind == N().entrepreneur) {
        inn_ = reader.GetAttribute(N().entrepreneurInn);
        if (inn_.empty()) inn_ = reader.GetAttribute(N().personInn);
        reader.EnterElement();
        personName_ = FullName(reader);
        taxpayerName_ = personName_;
    } else if (kind == N().person3) {
        phone_ = reader.GetAttribute(N().phone);
        reader.EnterElement();
        reader.FindElement(N().personFio);
        personName_ = FullName(reader);
        taxpayerName_ = personName_;
        if (versionMinor_ < 12) {
            reader.FindElement(N().address);
            address_ = "643";
            for (const std::string& part : N().addressParts) address_ += "," + reader.GetAttribute(part);
            reader.EnterElement(N().address);
        }
        reader.FindElement(N().personData);
        inn_ = reader.GetAttribute(N().personInn);
        reader.EnterElement();
        if (reader.GetElementName() == N().idDocument) {
            idDocumentCode_ = reader.GetAttribute(N().idDocumentCode);
            idDocumentNumber_ = reader.GetAttribute(N().idDocumentNumber);
            idDocumentDate_ = reader.GetAttribute(N().documentDate);
            idDocumentIssuer_ = reader.GetAttribute(N().idDocumentIssuer);
        }
    }
}

void CXMLDekl::ReadSigner(CXMLTextReader& reader) {
    try {
        reader.FindElement(N().signer);
        signerName_.clear();
        if (reader.GetElementName() == N().signer) {
            reader.EnterElement(N().signer);
            if (reader.GetElementName() == N().fio) signerName_ = FullName(reader);
        }
    } catch (const std::exception&) {
        // A document without a readable signer is signed by the taxpayer.
        signerName_.clear();
    }
    if (signerName_.empty()) signerName_ = personName_;
}

void CXMLDekl::ReadAttachments(CXMLTextReader& reader) {
    const Names::Walk* walk = nullptr;
    if (formCode_ == "0710096" || formCode_ == "0710098" || formCode_ == "0710099")
        walk = &N().accountingAttachments;
    else if (formCode_ == "1151001")
        walk = &N().vatAttachments;
    if (!walk) return;
    // The walk starts at the current tag: it may already be the first attachment.
    while (reader.TokenKind() != TXMLTokenizer::tkEnd) {
        std::string name = reader.GetElementName();
        for (const auto& [element, attribute] : *walk) {
            if (name != element) continue;
            std::string file = reader.GetAttribute(attribute);
            if (!file.empty()) attachments_ += (attachments_.empty() ? "" : "|") + file;
            break;
        }
        reader.Next();
    }
}

void CXMLDekl::ReadVersion4(CXMLTextReader& reader) {
    reader.FindElement(N().document);
    reader.EnterElement(N().document);
    reader.FindElement(N().taxpayer);
    reader.EnterElement(N().taxpayer);
    std::string kind = reader.GetElementName();
    if (kind == N().organisation) {
        taxpayerName_ = reader.GetAttribute(N().organisationName);
        inn_ = reader.GetAttribute(N().organisationInn);
        kpp_ = reader.GetAttribute(N().kpp);
        reader.EnterElement();
        personName_ = FullName(reader);  // the head of the organisation
    } else if (kind == N().person) {
        reader.EnterElement();
        personName_ = FullName(reader);
        reader.EnterElement(N().personFio);
        taxpayerName_ = personName_;
        inn_ = reader.ReadElementText(N().personInn);
    } else if (kind == N().entrepreneur) {
        inn_ = reader.GetAttribute(N().entrepreneurInn);
        if (inn_.empty()) inn_ = reader.GetAttribute(N().personInn);
        reader.EnterElement();
        personName_ = FullName(reader);
        taxpayerName_ = personName_;
    }

    reader.FindElement(N().periodInfo);
    formCode_ = reader.GetAttribute(N().formCode);
    correctionKind_ = CorrectionKindOf(reader.GetAttribute(N().documentKind));
    year_ = reader.GetAttribute(N().periodYear);
    period_ = reader.GetAttribute(N().reportPeriod);
    documentDate_ = reader.GetAttribute(N().documentDate);
    if (formCode_ == "1110018") {
        reader.Next();
        std::string date = reader.GetAttribute(N().headcountDate);
        if (!date.empty()) year_ = date.size() > 4 ? date.substr(date.size() - 4) : date;
    } else if (period_.empty()) {
        reader.EnterElement();
        reader.EnterElement();
        period_ = reader.GetAttribute(N().reportPeriod);
    }
}
