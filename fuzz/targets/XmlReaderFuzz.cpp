// The XML tokenizer and the pull reader over any bytes: every token of the
// input, then the reader's walk from tag to tag with the questions the tax
// readers ask of each tag.
#include <exception>
#include <string>

#include "engine/xml/XMLTextReader.h"
#include "engine/xml/XMLTokenizer.h"
#include "fuzz/FuzzUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = fuzz::AsView(data, size);
    {
        CXMLStringStream stream(input);
        TXMLTokenizer tokenizer(stream);
        size_t bytes = 0;
        while (tokenizer.Next() != TXMLTokenizer::tkEnd) bytes += tokenizer.Text().size() + tokenizer.RawText().size();
        if (bytes > 4 * size + 16) __builtin_trap();  // token texts are cut from the input
    }
    CXMLTextReader reader;
    try {
        reader.LoadText(std::string(input));
    } catch (const std::exception&) {
        return 0;
    }
    for (int steps = 0; steps < 10000; ++steps) {
        const std::string name = reader.GetElementName();
        reader.GetAttribute("ИдФайл");
        reader.GetAttribute("a");
        reader.TagText();
        try {
            if (steps % 3 == 0) {
                reader.ReadElementText(name);
                continue;
            }
            if (steps % 3 == 1) {
                reader.EnterElement(name);
                continue;
            }
        } catch (const std::exception&) {
        }
        if (!reader.Next()) break;
    }
    try {
        reader.Reset();
        reader.LoadText(std::string(input));
        reader.FindElement("Файл");
        reader.FindElement("a");
    } catch (const std::exception&) {
    }
    return 0;
}
