#include "platform/xml/TextWriter.h"

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlwriter.h>

#include "platform/xml/Internal.h"

namespace platform::xml {

struct TextWriter::Impl {
    BufferPtr output;
    // Declared after the buffer, so it goes first: freeing it flushes into the buffer.
    TextWriterPtr writer;  // owns the output buffer's I/O channel, not the buffer
    std::string encoding;
    bool indent = false;

    void Free() {
        writer.reset();
        output.reset();
        encoding.clear();
        indent = false;
    }
};

TextWriter::TextWriter() : impl_(std::make_unique<Impl>()) {}

TextWriter::~TextWriter() = default;

bool TextWriter::Create(const std::string& encoding, bool indent) {
    xmlInitParser();
    impl_->Free();
    EncoderPtr encoder(xmlFindCharEncodingHandler(encoding.c_str()));
    if (!encoder) return false;
    BufferPtr output(xmlBufferCreate());
    if (!output) return false;
    OutputBufferPtr channel(xmlOutputBufferCreateBuffer(output.get(), encoder.get()));
    if (!channel) return false;
    encoder.release();  // the channel frees it
    TextWriterPtr writer(xmlNewTextWriter(channel.get()));
    if (!writer) return false;
    channel.release();  // the writer closes it
    if (xmlTextWriterSetIndent(writer.get(), indent ? 1 : 0) < 0) return false;
    impl_->output = std::move(output);
    impl_->writer = std::move(writer);
    impl_->encoding = encoding;
    impl_->indent = indent;
    return true;
}

void TextWriter::Close() { impl_->Free(); }

bool TextWriter::IsCreated() const { return impl_->writer != nullptr; }

const std::string& TextWriter::Encoding() const { return impl_->encoding; }

bool TextWriter::Indent() const { return impl_->indent; }

}  // namespace platform::xml
