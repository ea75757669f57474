// The tax reader CXMLIu over a document as the package check hands it over:
// code page 1251, or UTF-8 when the first line declares it.
#include <exception>
#include <string>

#include "engine/xml/XMLIu.h"
#include "fuzz/FuzzUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CXMLIu reader;
    try {
        reader.LoadFromText(std::string(fuzz::AsView(data, size)));
        reader.Read();
        // The package check dates an answer by its document date, else its state date.
        if (!reader.DocumentDateText().empty()) reader.DocumentDate();
        reader.StateDate();
    } catch (const std::exception&) {
    }
    return 0;
}
