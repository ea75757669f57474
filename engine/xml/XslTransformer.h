// Renders an XML text with an XSL stylesheet (the HTML reports).
#pragma once

#include <string>

class CXslTransformer {
public:
    // The XML text transformed by the stylesheet text; the result is 1251 text.
    // A text declared encoding="utf-8" (any case) is converted to 1251 and
    // declared "windows-1251" first. A text that is not well-formed, a stylesheet
    // that cannot be used, or a failed transformation raises an error naming
    // which one and where; the result is then empty.
    static void Transform(const std::string& stylesheet, const std::string& xml, std::string& result);
    // The same for the system's own XML protocol: its values are kept whole, so
    // a field of any length is read (the parser's size limits of outside XML
    // do not apply); the stylesheet keeps them.
    static void TransformProtocol(const std::string& stylesheet, const std::string& xml, std::string& result);

private:
    static void Run(const std::string& stylesheet, const std::string& xml, std::string& result, bool ownText);
};
