// velt_screens_xls <folder>: exports a sample workbook (texts, fonts, colours,
// borders, merged cells, lines) and renders its first sheet with LibreOffice
// and pdftoppm into <folder>/xls_export.png.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Sample.h"

using namespace xlstest;

namespace {

// A border byte carries the line weight from bit 3 upwards: 1 << 3 = 8 is thin and 3 << 3 = 24 is
// thick. The same byte is used on the four sides, and callers change single sides afterwards.
CXlsCellFormat Boxed(uint8_t alignment, uint8_t fill = 5) {
    CXlsCellFormat f;
    f.alignment = alignment;
    f.fill = fill;
    f.left = f.right = f.top = f.bottom = uint8_t(1 << 3);  // thin black
    return f;
}

// Builds a landscape form of 5 columns and 11 rows: title, organisation, heading, six data rows
// and two signature rows. Adding a row means adding a height as well and moving the fixed row
// numbers below it.
SampleSheet Form() {
    SampleSheet s;
    s.name = "Декларация";
    s.columnWidths = {40, 150, 90, 90, 90};
    s.rowHeights = {30, 18, 36, 18, 18, 18, 18, 18, 18, 24, 18};
    CXlsCellFormat title;
    title.alignment = 0x05;  // centred both ways
    s.cells.push_back({0, 0, "Сводная ведомость за 2026 год", Font("times new roman", 16, 1, 11), title});
    // Merges are given as first row, last row, first column, last column, so this one spans row 0
    // over the five columns. The text sits in the top left cell.
    s.merges.push_back({0, 0, 0, 4});
    s.cells.push_back({1, 0, "Организация: ООО «Тарвелика»", Font("Arial", 10, 2), {}});
    s.merges.push_back({1, 1, 0, 4});
    const char* heads[] = {"№", "Наименование показателя", "Квартал 1", "Квартал 2", "Итого"};
    for (int c = 0; c < 5; ++c) {
        CXlsCellFormat h = Boxed(0x45, 4);
        // Each heading has its own copy of the format, so the thick line does not reach the data
        // cells.
        h.bottom = uint8_t(3 << 3);  // thick under the heading
        s.cells.push_back({2, c, heads[c], Font("Arial", 10, 1), h});
    }
    const char* names[] = {"Выручка", "Расходы", "Налог на прибыль", "Страховые взносы", "Прочие платежи", "Остаток"};
    // Data row r lands in sheet row 3 + r, so 0 to 5 fill rows 3 to 8. Amounts come from (r + 1) *
    // 1000 + c * 250: the first row shows 1500,00, 1750,00 and 2000,00.
    for (int r = 0; r < 6; ++r) {
        s.cells.push_back({3 + r, 0, std::to_string(r + 1), Font("Arial", 10), Boxed(0x01)});
        s.cells.push_back({3 + r, 1, names[r], Font("Arial", 10, 0, r == 5 ? 37 : 0), Boxed(0x00)});
        for (int c = 2; c < 5; ++c)
            s.cells.push_back({3 + r, c, std::to_string((r + 1) * 1000 + c * 250) + ",00", Font("Courier New", 10),
                               Boxed(0x02, c == 4 ? 30 : 5)});
    }
    s.cells.push_back({9, 1, "Руководитель", Font("Arial", 10, 1), {}});
    s.cells.push_back({10, 1, "М.П.", Font("Arial", 8, 2, 2), {}});
    // Signature line under the manager's name, drawn over cells C10 to E10.
    s.lines.push_back({2, 9, 4, 0, 230, 1023});
    s.portrait = false;
    return s;
}

}  // namespace

// Exit code 2 means a missing argument and 1 a failed export or conversion. After a failure the
// work folder stays on disk, because it is removed only at the end.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::string out = argv[1];
    std::filesystem::create_directories(out);
    std::string work = out + "/xls_work";
    std::filesystem::create_directories(work);
    // LibreOffice names the PDF after this file, and the pdftoppm command below relies on that
    // name.
    std::string xls = work + "/xls_export.xls";
    if (uint32_t e = ExportSample(xls, {Form(), GridSheet("Второй лист", 5, 3)}, "Оператор")) {
        std::fprintf(stderr, "export failed: 0x%08X\n", e);
        return 1;
    }
    // A profile inside the work folder keeps the run apart from a LibreOffice already open for the
    // user. The profile is given as a file URL, which needs an absolute path.
    std::string soffice = "soffice -env:UserInstallation=file://" + std::filesystem::absolute(work).string() +
                          "/profile --headless --convert-to pdf --outdir '" + work + "' '" + xls + "' > /dev/null 2>&1";
    if (std::system(soffice.c_str()) != 0) {
        std::fprintf(stderr, "LibreOffice failed\n");
        return 1;
    }
    // Renders page 1 alone. With -singlefile no page number is added to the name, so the result is
    // exactly xls_export.png.
    std::string png = "pdftoppm -png -r 80 -f 1 -l 1 -singlefile '" + work + "/xls_export.pdf' '" + out + "/xls_export'";
    if (std::system(png.c_str()) != 0) {
        std::fprintf(stderr, "pdftoppm failed\n");
        return 1;
    }
    // The picture lies one level above the work folder and survives this.
    std::filesystem::remove_all(work);
    std::printf("%s/xls_export.png\n", out.c_str());
    return 0;
}
