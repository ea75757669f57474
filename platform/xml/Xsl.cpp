#include "platform/xml/Xsl.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include "platform/text/CodePage.h"
#include "platform/xml/Internal.h"

namespace platform::xml {
namespace {

constexpr const char* kOutputEncoding = "windows-1251";
// Messages longer than this are cut: the first lines tell what went wrong.
constexpr size_t kMaxMessage = 1000;

// Where the libraries' messages of the running call go (per thread); nowhere
// outside a call, so nothing reaches the terminal.
thread_local std::string* t_messages = nullptr;

void AppendMessage(const char* text) {
    if (t_messages && text && t_messages->size() < kMaxMessage) *t_messages += text;
}

void CollectGeneric(void*, const char* format, ...) {
    if (!t_messages) return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    AppendMessage(buffer);
}

// The first error the parser reports: where it stopped reading, and why.
struct FirstError {
    bool set = false;
    int line = 0;
    std::string message;
};
thread_local FirstError* t_first = nullptr;

#if LIBXML_VERSION >= 21200
void CollectStructured(void*, const xmlError* error) {
#else
void CollectStructured(void*, xmlErrorPtr error) {
#endif
    if (!error || error->level < XML_ERR_ERROR) return;
    if (t_first && !t_first->set) {
        t_first->set = true;
        t_first->line = error->line;
        t_first->message = error->message ? error->message : "";
    }
    AppendMessage(error->message);
}

// The security settings every transformation runs with, made once.
SecurityPrefsPtr g_security;

void InitOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        exsltRegisterAll();
        xsltSetGenericErrorFunc(nullptr, CollectGeneric);
        // A report stylesheet reads only its input: no writing, no network.
        g_security.reset(xsltNewSecurityPrefs());
        xsltSetSecurityPrefs(g_security.get(), XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(g_security.get(), XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(g_security.get(), XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(g_security.get(), XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
    });
}

// Routes libxml2's messages of this thread into a string for one call.
class MessageScope {
public:
    explicit MessageScope(std::string& sink, FirstError* first = nullptr)
        : previousSink_(t_messages),
          previousFirst_(t_first),
          oldGeneric_(xmlGenericError),
          oldGenericContext_(xmlGenericErrorContext),
          oldStructured_(xmlStructuredError),
          oldStructuredContext_(xmlStructuredErrorContext) {
        t_messages = &sink;
        t_first = first;
        xmlSetGenericErrorFunc(nullptr, CollectGeneric);
        xmlSetStructuredErrorFunc(nullptr, CollectStructured);
    }
    ~MessageScope() {
        xmlSetStructuredErrorFunc(oldStructuredContext_, oldStructured_);
        xmlSetGenericErrorFunc(oldGenericContext_, oldGeneric_);
        t_messages = previousSink_;
        t_first = previousFirst_;
    }
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;

private:
    std::string* previousSink_;
    FirstError* previousFirst_;
    xmlGenericErrorFunc oldGeneric_;
    void* oldGenericContext_;
    xmlStructuredErrorFunc oldStructured_;
    void* oldStructuredContext_;
};

// A text with a byte-order mark or an encoding declaration is read as it says;
// any other text is the system's own 1251 text.
const char* InputEncoding(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF") || text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))
        return nullptr;
    if (text.starts_with("<?xml")) {
        std::string_view declaration = text.substr(0, text.find("?>"));
        if (declaration.find("encoding") != std::string_view::npos) return nullptr;
    }
    return kOutputEncoding;
}

std::string CleanMessage(std::string text) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
    if (text.size() > kMaxMessage) text.resize(kMaxMessage);
    return text::Utf8ToCp1251(text);
}

DocPtr ParseText(const std::string& text, int options, XslError::Stage stage, XslError& error) {
    if (text.size() > size_t(INT_MAX)) {
        error = {stage, 0, "text larger than 2 GB"};
        return nullptr;
    }
    std::string messages;
    FirstError first;
    MessageScope scope(messages, &first);
    ParserCtxtPtr ctxt(xmlNewParserCtxt());
    if (!ctxt) {
        error = {stage, 0, "out of memory"};
        return nullptr;
    }
    DocPtr doc(xmlCtxtReadMemory(ctxt.get(), text.data(), int(text.size()), nullptr, InputEncoding(text),
                                 options | XML_PARSE_NONET));
    if (doc && ctxt->wellFormed) return doc;
    error.stage = stage;
    error.line = first.set ? first.line : 0;
    error.message = CleanMessage(first.set ? first.message : messages);
    if (error.message.empty()) error.message = "no document";
    return nullptr;
}

int WriteToString(void* context, const char* buffer, int length) {
    static_cast<std::string*>(context)->append(buffer, size_t(length));
    return length;
}

int CloseNothing(void*) { return 0; }

}  // namespace

bool XslTransform(const std::string& stylesheet, const std::string& xml, std::string& result, XslError& error,
                  bool ownText) {
    InitOnce();
    result.clear();
    error = XslError();

    DocPtr styleDoc = ParseText(stylesheet, XML_PARSE_NOCDATA, XslError::kStylesheet, error);
    if (!styleDoc) return false;
    DocPtr doc = ParseText(xml, ownText ? XML_PARSE_HUGE : 0, XslError::kDocument, error);
    if (!doc) return false;

    std::string messages;
    MessageScope scope(messages);

    // On success the stylesheet owns its document; on failure it stays ours.
    StylesheetPtr style(xsltParseStylesheetDoc(styleDoc.get()));
    if (!style) {
        error = {XslError::kStylesheet, 0, CleanMessage(messages)};
        if (error.message.empty()) error.message = "not a stylesheet";
        return false;
    }
    styleDoc.release();

    TransformCtxtPtr ctxt(xsltNewTransformContext(style.get(), doc.get()));
    if (!ctxt) {
        error = {XslError::kTransform, 0, "out of memory"};
        return false;
    }
    xsltSetCtxtSecurityPrefs(g_security.get(), ctxt.get());
    DocPtr output(xsltApplyStylesheetUser(style.get(), doc.get(), nullptr, nullptr, nullptr, ctxt.get()));
    if (!output || ctxt->state == XSLT_STATE_ERROR || ctxt->state == XSLT_STATE_STOPPED) {
        error = {XslError::kTransform, 0, CleanMessage(messages)};
        if (error.message.empty()) error.message = "transformation failed";
        return false;
    }

    // The result is written in 1251 whatever the stylesheet asks, so that its
    // declaration or meta tag tells the truth about the bytes.
    XmlStringPtr previousEncoding(std::exchange(style->encoding, xmlStrdup(reinterpret_cast<const xmlChar*>(kOutputEncoding))));
    EncoderPtr encoder(xmlFindCharEncodingHandler(kOutputEncoding));
    if (!encoder) {
        error = {XslError::kTransform, 0, "no windows-1251 encoder"};
        return false;
    }
    std::string bytes;
    OutputBufferPtr out(xmlOutputBufferCreateIO(WriteToString, CloseNothing, &bytes, encoder.get()));
    if (!out) {
        error = {XslError::kTransform, 0, "out of memory"};
        return false;
    }
    encoder.release();  // the output buffer frees it when closed
    int written = xsltSaveResultTo(out.get(), output.get(), style.get());
    int closed = xmlOutputBufferClose(out.release());  // flushes; a failed flush shows here
    if (written < 0 || closed < 0) {
        error = {XslError::kTransform, 0, CleanMessage(messages)};
        if (error.message.empty()) error.message = "the result could not be written";
        return false;
    }
    result = std::move(bytes);
    return true;
}

}  // namespace platform::xml
