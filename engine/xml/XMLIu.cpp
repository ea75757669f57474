/*
 * Reads an answer or notice into text fields in one forward pass. The form code decides what is
 * read beyond the common attributes, and in which order, since the reader cannot return to a tag
 * it has passed. ReadTaxpayer serves both layouts and works from wherever the reader stands.
 */
#include "engine/xml/XMLIu.h"

#include "platform/text/Cp1251Literal.h"

namespace {

using namespace platform::text::literals;

constexpr auto kFile = "Файл"_cp;
constexpr auto kTaxpayer = "СвНП"_cp;
constexpr auto kPerson = "НПФЛ"_cp;
constexpr auto kStateDate = "ДатаСостСв"_cp;

}  // namespace

CXMLIu::CXMLIu() = default;

CXMLIu::~CXMLIu() = default;

void CXMLIu::Write(CXMLTextWriter&) { RaiseNotForWriting(); }

platform::win::LocalTime CXMLIu::ParseDate(const std::string& text) { return ParseDateText(text); }

void CXMLIu::ReadTaxpayer(CXMLTextReader& reader) {
    reader.FindElement(kTaxpayer);
    reader.EnterElement(kTaxpayer);
    std::string kind = reader.GetElementName();
    if (kind == "НПЮЛ"_cp) {
        taxpayerName_ = reader.GetAttribute("НаимОрг"_cp);
        inn_ = reader.GetAttribute("ИННЮЛ"_cp);
        kpp_ = reader.GetAttribute("КПП"_cp);
    } else if (kind == kPerson) {
        // The INN is on the person's tag and the name on the one after it, so the INN is read
        // before entering.
        inn_ = reader.GetAttribute("ИННФЛ"_cp);
        reader.EnterElement(kPerson);
        taxpayerName_ = FullName(reader);
    }
}

void CXMLIu::Read(CXMLTextReader& reader) {
    // Emptied first, so nothing of an earlier document remains for forms that do not fill every
    // field.
    fileId_.clear();
    formCode_.clear();
    formVersion_.clear();
    documentDate_.clear();
    taxpayerName_.clear();
    inn_.clear();
    kpp_.clear();
    stateDate_.clear();

    reader.FindElement(kFile);
    fileId_ = reader.GetAttribute("ИдФайл"_cp);
    formVersion_ = reader.GetAttribute("ВерсФорм"_cp);
    reader.EnterElement(kFile);
    formCode_ = reader.GetAttribute("КНД"_cp);
    if (formCode_.empty()) RaiseNoFormCode();
    documentDate_ = reader.GetAttribute("ДатаДок"_cp);

    // The two layouts differ in order: here the taxpayer precedes the element with the state date,
    // below it follows. Other form codes leave both empty without an error.
    if (formCode_ == "1120101") {
        ReadTaxpayer(reader);
        reader.FindElement("СпрИспОбяз"_cp);
        stateDate_ = reader.GetAttribute(kStateDate);
    } else if (formCode_ == "1160080" || formCode_ == "1160081") {
        reader.FindElement("СвРасч"_cp);
        stateDate_ = reader.GetAttribute(kStateDate);
        ReadTaxpayer(reader);
    }
}
