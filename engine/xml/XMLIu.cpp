#include "engine/xml/XMLIu.h"

#include "platform/text/CodePage.h"

namespace {

using platform::text::Utf8ToCp1251;

struct Names {
    std::string file = Utf8ToCp1251("Файл");
    std::string fileId = Utf8ToCp1251("ИдФайл");
    std::string formVersion = Utf8ToCp1251("ВерсФорм");
    std::string formCode = Utf8ToCp1251("КНД");
    std::string documentDate = Utf8ToCp1251("ДатаДок");
    std::string taxpayer = Utf8ToCp1251("СвНП");
    std::string organisation = Utf8ToCp1251("НПЮЛ");
    std::string person = Utf8ToCp1251("НПФЛ");
    std::string organisationName = Utf8ToCp1251("НаимОрг");
    std::string organisationInn = Utf8ToCp1251("ИННЮЛ");
    std::string personInn = Utf8ToCp1251("ИННФЛ");
    std::string kpp = Utf8ToCp1251("КПП");
    std::string obligations = Utf8ToCp1251("СпрИспОбяз");
    std::string settlements = Utf8ToCp1251("СвРасч");
    std::string stateDate = Utf8ToCp1251("ДатаСостСв");
};

const Names& N() {
    static const Names names;
    return names;
}

}  // namespace

CXMLIu::CXMLIu() = default;

CXMLIu::~CXMLIu() = default;

void CXMLIu::Write(CXMLTextWriter&) { RaiseNotForWriting(); }

platform::win::LocalTime CXMLIu::ParseDate(const std::string& text) { return ParseDateText(text); }

void CXMLIu::ReadTaxpayer(CXMLTextReader& reader) {
    reader.FindElement(N().taxpayer);
    reader.EnterElement(N().taxpayer);
    std::string kind = reader.GetElementName();
    if (kind == N().organisation) {
        taxpayerName_ = reader.GetAttribute(N().organisationName);
        inn_ = reader.GetAttribute(N().organisationInn);
        kpp_ = reader.GetAttribute(N().kpp);
    } else if (kind == N().person) {
        inn_ = reader.GetAttribute(N().personInn);
        reader.EnterElement(N().person);
        taxpayerName_ = FullName(reader);
    }
}

void CXMLIu::Read(CXMLTextReader& reader) {
    fileId_.clear();
    formCode_.clear();
    formVersion_.clear();
    documentDate_.clear();
    taxpayerName_.clear();
    inn_.clear();
    kpp_.clear();
    stateDate_.clear();

    reader.FindElement(N().file);
    fileId_ = reader.GetAttribute(N().fileId);
    formVersion_ = reader.GetAttribute(N().formVersion);
    reader.EnterElement(N().file);
    formCode_ = reader.GetAttribute(N().formCode);
    if (formCode_.empty()) RaiseNoFormCode();
    documentDate_ = reader.GetAttribute(N().documentDate);

    if (formCode_ == "1120101") {
        ReadTaxpayer(reader);
        reader.FindElement(N().obligations);
        stateDate_ = reader.GetAttribute(N().stateDate);
    } else if (formCode_ == "1160080" || formCode_ == "1160081") {
        reader.FindElement(N().settlements);
        stateDate_ = reader.GetAttribute(N().stateDate);
        ReadTaxpayer(reader);
    }
}
