/*
 * Runs an XSL transformation through the platform library and turns its failures into raised
 * errors. Both public methods share Run and differ only in the ownText flag handed to the library.
 */
#include "engine/xml/XslTransformer.h"

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/xml/Xsl.h"

namespace {

using namespace platform::text::literals;

constexpr const char* kUtf8Declaration = "encoding=\"utf-8\"";
constexpr const char* kCp1251Declaration = "encoding=\"windows-1251\"";

}  // namespace

void CXslTransformer::Transform(const std::string& stylesheet, const std::string& xml, std::string& result) {
    Run(stylesheet, xml, result, false);
}

void CXslTransformer::TransformProtocol(const std::string& stylesheet, const std::string& xml, std::string& result) {
    Run(stylesheet, xml, result, true);
}

void CXslTransformer::Run(const std::string& stylesheet, const std::string& xml, std::string& result, bool ownText) {
    // Cleared before the inputs are read, so result must not be the same string as xml or
    // stylesheet.
    result.clear();
    std::string text;
    const std::string* source = &xml;
    if (PosText(kUtf8Declaration, xml) > 0) {
        // The declaration has to change with the bytes, or the parser would read 1251 text as
        // UTF-8.
        text = ReplaceAllText(platform::text::Utf8ToCp1251(xml), kUtf8Declaration, kCp1251Declaration);
        source = &text;
    }
    platform::xml::XslError error;
    if (platform::xml::XslTransform(stylesheet, *source, result, error, ownText)) return;
    // The cases rely on RaiseErrorFmt not returning, as there is no break. The line number is
    // named only when it is above zero.
    switch (error.stage) {
    case platform::xml::XslError::kStylesheet:
        if (error.line > 0)
            RaiseErrorFmt("Ошибка разбора таблицы стилей XSL (строка %d): %s"_cp, {error.line, error.message});
        RaiseErrorFmt("Ошибка разбора таблицы стилей XSL: %s"_cp, {error.message});
    case platform::xml::XslError::kDocument:
        if (error.line > 0)
            RaiseErrorFmt("Ошибка разбора XML-документа (строка %d): %s"_cp, {error.line, error.message});
        RaiseErrorFmt("Ошибка разбора XML-документа: %s"_cp, {error.message});
    default: RaiseErrorFmt("Ошибка XSL-преобразования: %s"_cp, {error.message});
    }
}
