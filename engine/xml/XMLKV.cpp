#include "engine/xml/XMLKV.h"

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "platform/text/CodePage.h"

namespace {

using platform::text::Utf8ToCp1251;

constexpr const char* kReceiptFormCode = "1166002";

struct Names {
    std::string file = Utf8ToCp1251("Файл");
    std::string document = Utf8ToCp1251("Документ");
    std::string formCode = Utf8ToCp1251("КНД");
    std::string receipt = Utf8ToCp1251("СвКвит");
    std::string submissionDate = Utf8ToCp1251("ДатаПредст");
    std::string submissionTime = Utf8ToCp1251("ВремПредст");
    std::string receivedDate = Utf8ToCp1251("ДатаПост");
    std::string acceptedDate = Utf8ToCp1251("ДатаПрин");
    std::string processedFile = Utf8ToCp1251("ИмяОбрабФайла");
    std::string fileId = Utf8ToCp1251("ИдФайл");
    std::string wrongFormat = Utf8ToCp1251("Неверный формат квитанции о приеме (КНД = %s, должен быть %s)");
};

const Names& N() {
    static const Names names;
    return names;
}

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

    reader.FindElement(N().file);
    reader.FindElement(N().document);
    formCode_ = reader.GetAttribute(N().formCode);
    if (formCode_ != kReceiptFormCode) RaiseErrorFmt(N().wrongFormat, {formCode_, kReceiptFormCode});

    reader.FindElement(N().receipt);
    platform::win::LocalTime date = ParseDate(reader.GetAttribute(N().submissionDate));
    platform::win::LocalTime time = ParseTime(reader.GetAttribute(N().submissionTime));
    date.hour = time.hour;
    date.minute = time.minute;
    date.second = time.second;
    submission_ = date;
    received_ = ParseDate(reader.GetAttribute(N().receivedDate));
    accepted_ = ParseDate(reader.GetAttribute(N().acceptedDate));
    std::string processed = reader.GetAttribute(N().processedFile);
    fileId_ = reader.GetAttribute(N().fileId);

    if (!processed.empty()) {
        processedFiles_.Add(processed);
        return;
    }
    reader.EnterElement(N().receipt);
    while (reader.TokenKind() != TXMLTokenizer::tkEnd) {
        if (reader.GetElementName() == N().processedFile)
            processedFiles_.Add(reader.ReadElementText(N().processedFile));  // moves on by itself
        else
            reader.Next();
    }
}
