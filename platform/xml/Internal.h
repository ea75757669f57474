// Inside the layer only: the owners of libxml2 and libxslt objects. Every
// object the layer gets from the libraries is held by one of these from the
// moment it is made until it is freed or handed to another owner.
#pragma once

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlmemory.h>
#include <libxml/xmlwriter.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>

#include <memory>

namespace platform::xml {

// Frees with F (a libxml2 or libxslt free or close function).
template <auto F>
struct Deleter {
    template <class T>
    void operator()(T* p) const { F(p); }
};

using DocPtr = std::unique_ptr<xmlDoc, Deleter<xmlFreeDoc>>;
using ParserCtxtPtr = std::unique_ptr<xmlParserCtxt, Deleter<xmlFreeParserCtxt>>;
using StylesheetPtr = std::unique_ptr<xsltStylesheet, Deleter<xsltFreeStylesheet>>;
using TransformCtxtPtr = std::unique_ptr<xsltTransformContext, Deleter<xsltFreeTransformContext>>;
using SecurityPrefsPtr = std::unique_ptr<xsltSecurityPrefs, Deleter<xsltFreeSecurityPrefs>>;
using BufferPtr = std::unique_ptr<xmlBuffer, Deleter<xmlBufferFree>>;
using TextWriterPtr = std::unique_ptr<xmlTextWriter, Deleter<xmlFreeTextWriter>>;
// An encoding handler from xmlFindCharEncodingHandler, until an output buffer takes it.
using EncoderPtr = std::unique_ptr<xmlCharEncodingHandler, Deleter<xmlCharEncCloseFunc>>;
// An output buffer not yet closed; closing flushes it and frees its encoder.
// Where the result of the flush matters, release it into xmlOutputBufferClose.
using OutputBufferPtr = std::unique_ptr<xmlOutputBuffer, Deleter<xmlOutputBufferClose>>;

// A string the library allocated (xmlStrdup and the like). xmlFree is the
// library's allocator hook, a variable rather than a function.
struct XmlFree {
    void operator()(xmlChar* p) const { xmlFree(p); }
};
using XmlStringPtr = std::unique_ptr<xmlChar, XmlFree>;

}  // namespace platform::xml
