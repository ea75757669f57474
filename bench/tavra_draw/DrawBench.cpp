// Drawing a large form: 600 rows of 24 columns with texts that overflow,
// grouped digits, fills every fifth row and dotted lines.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "controls/tavra/draw/BorderStyleTable.h"
#include "controls/tavra/draw/DcPainter.h"
#include "platform/gdi/Gdi.h"
#include "tavra_sheet/TavraLoad.h"

namespace {

constexpr int kRows = 600;
constexpr int kColumns = 24;

// Writes the form afresh and returns its path. The stream closes on return, so the file is
// complete before LoadTemplate opens it.
std::string MakeTemplate() {
    const std::string path = std::string(VELT_BENCH_DIR) + "/large_form.txt";
    std::ofstream out(path, std::ios::binary);
    out << "</fonts/>\r\nArial\r\nTimes New Roman\r\n</BIG/>\r\n28;28;28;28;1\r\n";
    for (int r = 0; r < kRows; ++r) out << (r ? ";" : "") << "15";
    out << "\r\n";
    for (int c = 0; c < kColumns; ++c) out << (c ? ";" : "") << "60";
    out << "\r\n";
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            // Rows 0, 5, 10 and so on get the fill, and rows 3, 10, 17 and so on the dotted line,
            // so row 10 has both.
            const char fill = (r % 5 == 0) ? 'N' : '5';
            const bool dotted = (r % 7 == 3);
            out << "00" << fill << "0000000;10101010" << (dotted ? "0001" : "0000") << ";00;\r\n";
            // Column 1 holds the long text, columns 2, 5, 8 a large number, columns 0, 3, 6 the
            // row number, and the others stay empty. Row 2, column 5 gives 2000011.25.
            if (c == 1)
                out << "0;9;" << platform::text::Utf8ToCp1251("Наименование показателя, строка ") << r << "\r\n";
            else if (c % 3 == 2)
                out << "0;9;" << (r * 1000003LL + c) << ".25\r\n";
            else if (c % 3 == 0)
                out << "1;9;" << r << "\r\n";
            else
                out << "0;9;\r\n";
        }
    out << "</end/>\r\n";
    return path;
}

// Members are built in order of declaration, so painter exists before table takes its address. If
// loading fails, sheet stays null, and the benchmarks test for that.
struct Form {
    LoadedDoc doc;
    CSheet* sheet = nullptr;
    std::unique_ptr<platform::gdi::Dc> dc = platform::gdi::Dc::CreateImage(1280, 1024);
    CDcPainter painter;
    CBorderStyleTable table{&painter};
    Form() {
        if (!LoadTemplate(MakeTemplate(), doc) || doc.sheets.empty()) return;
        sheet = &doc.sheets[0]->sheet;
        painter.Attach(dc.get());
        sheet->drawingContext = &table;
        sheet->SetScale(100, nullptr, true);
    }
    // Runs before the members are destroyed, so the painter lets go of dc while it still exists.
    ~Form() { painter.Detach(); }
};

// Built on the first call and shared by the benchmarks, so writing and loading the template stays
// outside the timed loops.
Form& TheForm() {
    static Form form;
    return form;
}

void BM_PaintClientArea(benchmark::State& state) {
    Form& f = TheForm();
    if (!f.sheet) return state.SkipWithError("template not loaded");
    // The rectangle matches the size of the image created in Form.
    for (auto _ : state) f.sheet->PaintRect(platform::gdi::Rect{0, 0, 1280, 1024});
}
BENCHMARK(BM_PaintClientArea)->Unit(benchmark::kMillisecond);

void BM_LayoutWholeSheet(benchmark::State& state) {
    Form& f = TheForm();
    if (!f.sheet) return state.SkipWithError("template not loaded");
    for (auto _ : state) f.sheet->SetScale(100, nullptr, true);
}
BENCHMARK(BM_LayoutWholeSheet)->Unit(benchmark::kMillisecond);

void BM_RedrawFocusCell(benchmark::State& state) {
    Form& f = TheForm();
    if (!f.sheet) return state.SkipWithError("template not loaded");
    // Set once before the loop, so only the redrawing is timed.
    f.sheet->focus.Set(f.sheet->Rows()->ItemAt(10), f.sheet->Columns()->ItemAt(5), f.sheet->CellAt(10, 5));
    for (auto _ : state) f.sheet->RedrawCell(CSheet::kSelectFocus);
}
BENCHMARK(BM_RedrawFocusCell)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
