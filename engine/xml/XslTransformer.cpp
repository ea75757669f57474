#include "engine/xml/XslTransformer.h"

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "platform/text/CodePage.h"
#include "platform/xml/Xsl.h"

namespace {

struct Texts {
    std::string badStylesheet = platform::text::Utf8ToCp1251("Ошибка разбора таблицы стилей XSL: %s");
    std::string badStylesheetAt = platform::text::Utf8ToCp1251("Ошибка разбора таблицы стилей XSL (строка %d): %s");
    std::string badDocument = platform::text::Utf8ToCp1251("Ошибка разбора XML-документа: %s");
    std::string badDocumentAt = platform::text::Utf8ToCp1251("Ошибка разбора XML-документа (строка %d): %s");
    std::string failed = platform::text::Utf8ToCp1251("Ошибка XSL-преобразования: %s");
};

const Texts& T() {
    static const Texts texts;
    return texts;
}

constexpr const char* kUtf8Declaration = "encoding=\"utf-8\"";
constexpr const char* kCp1251Declaration = "encoding=\"windows-1251\"";

}  // namespace

void CXslTransformer::Transform(const std::string& stylesheet, const std::string& xml, std::string& result) {
    result.clear();
    std::string text;
    const std::string* source = &xml;
    if (PosText(kUtf8Declaration, xml) > 0) {
        text = ReplaceAllText(platform::text::Utf8ToCp1251(xml), kUtf8Declaration, kCp1251Declaration);
        source = &text;
    }
    platform::xml::XslError error;
    if (platform::xml::XslTransform(stylesheet, *source, result, error)) return;
    switch (error.stage) {
    case platform::xml::XslError::kStylesheet:
        if (error.line > 0) RaiseErrorFmt(T().badStylesheetAt, {error.line, error.message});
        RaiseErrorFmt(T().badStylesheet, {error.message});
    case platform::xml::XslError::kDocument:
        if (error.line > 0) RaiseErrorFmt(T().badDocumentAt, {error.line, error.message});
        RaiseErrorFmt(T().badDocument, {error.message});
    default:
        RaiseErrorFmt(T().failed, {error.message});
    }
}
