// The tax reader CXMLDekl over a document as the package check hands it over:
// code page 1251, or UTF-8 when the first line declares it.
#include <exception>
#include <string>

#include "engine/xml/XMLDekl.h"
#include "fuzz/FuzzUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CXMLDekl reader;
    try {
        reader.LoadFromText(std::string(fuzz::AsView(data, size)));
        reader.Read();
    } catch (const std::exception&) {
    }
    return 0;
}
