/*
 * Reads a receipt of acceptance: its three dates, the file it answers and the names of the
 * processed files. The form code is checked before anything else is taken, so another document is
 * refused early. The receipt tag's attributes come first, and its child elements are walked only
 * if they are needed for the file names.
 */
#include "engine/xml/XMLKV.h"

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "platform/text/Cp1251Literal.h"

namespace {

using namespace platform::text::literals;

constexpr const char* kReceiptFormCode = "1166002";

constexpr auto kReceipt = "СвКвит"_cp;
constexpr auto kProcessedFile = "ИмяОбрабФайла"_cp;

}  // namespace

CXMLKV::CXMLKV() = default;

CXMLKV::~CXMLKV() = default;

void CXMLKV::Write(CXMLTextWriter&) { RaiseNotForWriting(); }

platform::win::LocalTime CXMLKV::ParseDate(const std::string& text) { return ParseDateText(text); }

void CXMLKV::Read(CXMLTextReader& reader) {
    submission_ = received_ = accepted_ = platform::win::LocalTime{};
    formCode_.clear();
    fileId_.clear();
    processedFiles_.Clear();

    reader.FindElement("Файл"_cp);
    reader.FindElement("Документ"_cp);
    formCode_ = reader.GetAttribute("КНД"_cp);
    if (formCode_ != kReceiptFormCode)
        RaiseErrorFmt("Неверный формат квитанции о приеме (КНД = %s, должен быть %s)"_cp,
                      {formCode_, kReceiptFormCode});

    reader.FindElement(kReceipt);
    // These attributes are required: an absent one arrives as an empty text, which the date and
    // time parsers refuse.
    platform::win::LocalTime date = ParseDate(reader.GetAttribute("ДатаПредст"_cp));
    platform::win::LocalTime time = ParseTime(reader.GetAttribute("ВремПредст"_cp));
    date.hour = time.hour;
    date.minute = time.minute;
    date.second = time.second;
    submission_ = date;
    received_ = ParseDate(reader.GetAttribute("ДатаПост"_cp));
    accepted_ = ParseDate(reader.GetAttribute("ДатаПрин"_cp));
    std::string processed = reader.GetAttribute(kProcessedFile);
    // This identifier is the receipt tag's own attribute, not the one on "Файл".
    fileId_ = reader.GetAttribute("ИдФайл"_cp);

    // A name in the attribute takes precedence, and child elements are then not looked at.
    if (!processed.empty()) {
        processedFiles_.Add(processed);
        return;
    }
    reader.EnterElement(kReceipt);
    while (reader.TokenKind() != TXMLTokenizer::tkEnd) {
        // Calling Next after ReadElementText as well would skip the second of two adjacent names.
        if (reader.GetElementName() == kProcessedFile)
            processedFiles_.Add(reader.ReadElementText(kProcessedFile));  // moves on by itself
        else
            reader.Next();
    }
}
