// The tax reader CXMLKV over a document as the package check hands it over:
// code page 1251, or UTF-8 when the first line declares it.
#include <exception>
#include <string>

#include "engine/xml/XMLKV.h"
#include "fuzz/FuzzUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CXMLKV reader;
    try {
        reader.LoadFromText(std::string(fuzz::AsView(data, size)));
        reader.Read();
        reader.ProcessedFiles().Join(", ");
    } catch (const std::exception&) {
    }
    return 0;
}
