#include "platform/xml/TextWriter.h"

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlwriter.h>

namespace platform::xml {

struct TextWriter::Impl {
    xmlBufferPtr output = nullptr;
    xmlTextWriterPtr writer = nullptr;  // owns the output buffer's I/O channel, not the buffer
    std::string encoding;
    bool indent = false;

    void Free() {
        if (writer) xmlFreeTextWriter(writer);
        if (output) xmlBufferFree(output);
        writer = nullptr;
        output = nullptr;
        encoding.clear();
        indent = false;
    }
    ~Impl() { Free(); }
};

TextWriter::TextWriter() : impl_(std::make_unique<Impl>()) {}

TextWriter::~TextWriter() = default;

bool TextWriter::Create(const std::string& encoding, bool indent) {
    xmlInitParser();
    impl_->Free();
    xmlCharEncodingHandlerPtr encoder = xmlFindCharEncodingHandler(encoding.c_str());
    if (!encoder) return false;
    xmlBufferPtr output = xmlBufferCreate();
    if (!output) {
        xmlCharEncCloseFunc(encoder);
        return false;
    }
    xmlOutputBufferPtr channel = xmlOutputBufferCreateBuffer(output, encoder);
    if (!channel) {
        xmlCharEncCloseFunc(encoder);
        xmlBufferFree(output);
        return false;
    }
    xmlTextWriterPtr writer = xmlNewTextWriter(channel);  // takes the channel
    if (!writer) {
        xmlOutputBufferClose(channel);
        xmlBufferFree(output);
        return false;
    }
    if (xmlTextWriterSetIndent(writer, indent ? 1 : 0) < 0) {
        xmlFreeTextWriter(writer);
        xmlBufferFree(output);
        return false;
    }
    impl_->output = output;
    impl_->writer = writer;
    impl_->encoding = encoding;
    impl_->indent = indent;
    return true;
}

void TextWriter::Close() { impl_->Free(); }

bool TextWriter::IsCreated() const { return impl_->writer != nullptr; }

const std::string& TextWriter::Encoding() const { return impl_->encoding; }

bool TextWriter::Indent() const { return impl_->indent; }

}  // namespace platform::xml
