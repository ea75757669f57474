// A declaration of 200 MB is read for its fields in one pass, and the process
// never holds much more than the text itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "TempFolder.h"
#include "TestUtil.h"
#include "Velt.Sys.Rtl/MapedFile.h"
#include "engine/xml/XMLDekl.h"

namespace {

constexpr uint64_t kFileSize = 200ull * 1024 * 1024;
constexpr uint64_t kSlack = 64ull * 1024 * 1024;  // the program, its libraries, the window, the allocator

// Peak resident size of the process in bytes, restarted at the current size.
void RestartPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

uint64_t PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return UINT64_MAX;
}

const char* const kHeader = R"(<Файл ИдФайл="NO_NDS_7701_7701_7701234567770101001_20240425_8D2E1A" ВерсПрог="ЛУРН-Отчёт 3.1" ВерсФорм="5.08">
  <Документ КНД="1151001" ДатаДок="25.04.2024" Период="21" ОтчетГод="2024" КодНО="7701" НомКорр="0" ПоМесту="214">
    <СвНП ОКВЭД2="46.90" Тлф="84951234567">
      <НПЮЛ НаимОрг="ООО &quot;Ромашка&quot;" ИННЮЛ="7701234567" КПП="770101001"/>
    </СвНП>
    <Подписант ПрПодп="1">
      <ФИО Фамилия="Петров" Имя="Сергей" Отчество="Иванович"/>
    </Подписант>
    <НДС>
      <КнигаПокуп НаимКнПок="NO_NDS.8_7701_7701_7701234567770101001_20240425_8D2E1A">
)";

const char* const kTrailer = R"(      </КнигаПокуп>
      <КнигаПрод НаимКнПрод="NO_NDS.9_7701_7701_7701234567770101001_20240425_8D2E1A"/>
    </НДС>
  </Документ>
</Файл>
)";

std::string CrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Writes a VAT declaration of at least kFileSize bytes whose purchase book has
// as many rows as it takes; returns the file's size.
uint64_t WriteDeclaration(const std::string& path, bool utf8) {
    auto encode = [utf8](const std::string& text) { return utf8 ? text : W(text.c_str()); };
    std::ofstream out(path, std::ios::binary);
    out << encode(CrLf(std::string("<?xml version=\"1.0\" encoding=\"") + (utf8 ? "utf-8" : "windows-1251") +
                       "\"?>\n" + kHeader));
    uint64_t size = uint64_t(out.tellp());
    std::string chunk;
    for (uint64_t row = 1; size < kFileSize; ++row) {
        chunk += encode(
            "        <КнПокСтр НомерПор=\"" + std::to_string(row) + "\" НомСчФПрод=\"" + std::to_string(100000 + row) +
            "\" ДатаСчФПрод=\"10.01.2024\" НаимПрод=\"ООО &quot;Поставщик № " + std::to_string(row % 977) +
            "&quot;\" ИННКПППрод=\"7701234567/770101001\" СтоимПокупВ=\"120000.00\" СумНДСВыч=\"20000.00\"/>\r\n");
        if (chunk.size() > (1 << 20)) {
            out << chunk;
            size += chunk.size();
            chunk.clear();
        }
    }
    out << chunk << encode(CrLf(kTrailer));
    out.close();
    return std::filesystem::file_size(path);
}

class LargeDeclaration : public ::testing::TestWithParam<bool> {};

TEST_P(LargeDeclaration, IsReadInOnePassWithBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker keeps freed memory and adds its own: peaks say nothing here";
#endif
    const bool utf8 = GetParam();
    TempFolder folder("velt_xml");
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder.Path() + "/NO_NDS_7701_7701_7701234567770101001_20240425_8D2E1A.xml";
    const uint64_t fileSize = WriteDeclaration(path, utf8);
    ASSERT_GE(fileSize, kFileSize);

    RestartPeak();
    CXMLDekl dekl;
    dekl.LoadFromText(LoadFileToString(path));
    dekl.Read();
    const uint64_t peak = PeakResidentBytes();
    const uint64_t held = dekl.Reader().Text().size();

    EXPECT_EQ(dekl.FormCode(), "1151001");
    EXPECT_EQ(dekl.INN(), "7701234567");
    EXPECT_EQ(dekl.KPP(), "770101001");
    EXPECT_EQ(dekl.TaxpayerName(), W("ООО \"Ромашка\""));
    EXPECT_EQ(dekl.SignerName(), W("Петров Сергей Иванович"));
    // The sales book stands after the 200 MB of purchases: the walk went through.
    EXPECT_EQ(dekl.Attachments(),
              "NO_NDS.8_7701_7701_7701234567770101001_20240425_8D2E1A|"
              "NO_NDS.9_7701_7701_7701234567770101001_20240425_8D2E1A");
    EXPECT_EQ(dekl.Reader().WindowSize(), TXMLTokenizer::kBufferSize);

    EXPECT_LT(peak, 3 * fileSize);
    // The loaded text is held once; a UTF-8 text is converted once beside it.
    EXPECT_LT(peak, (utf8 ? fileSize + held : held) + kSlack)
        << "peak " << peak << ", file " << fileSize << ", held " << held;
}

INSTANTIATE_TEST_SUITE_P(Encodings, LargeDeclaration, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Utf8") : std::string("Cp1251");
                         });

}  // namespace
