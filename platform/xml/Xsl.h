// XSLT 1.0 transformation of XML texts held in memory.
#pragma once

#include <string>

namespace platform::xml {

// What failed, and libxml2's or libxslt's own account of it (1251 text).
struct XslError {
    enum Stage {
        kNone,
        kStylesheet,  // the stylesheet text is not well-formed XML or not a valid stylesheet
        kDocument,    // the XML text is not well-formed
        kTransform,   // the transformation or the output of its result failed
    };
    Stage stage = kNone;
    int line = 0;  // line of the text where parsing stopped; 0 when unknown
    std::string message;
};

// Transforms the XML text by the stylesheet text. Texts that declare their
// encoding are read in it; a text without a declaration is 1251, as every text
// inside the system. The result is 1251 text whatever output encoding the
// stylesheet names, and its declaration or meta tag says "windows-1251"; a
// character 1251 cannot hold is written as a character reference. On failure
// the result is empty and the error says what failed.
//
// An XML text from outside is parsed with libxml2's limits (a text node of at
// most 10 MB among them). The system's own protocol, which carries whole names
// and document fields of any length, is parsed without them (ownText true);
// stylesheets always keep the limits.
bool XslTransform(const std::string& stylesheet, const std::string& xml, std::string& result,
                  XslError& error, bool ownText = false);

}  // namespace platform::xml
