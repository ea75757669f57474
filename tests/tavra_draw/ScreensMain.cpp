// Renders the sheet-form template fixtures into PNG files at 50, 100 and 200
// percent, with the focus frame on the first editable cell (or the top-left cell).
// Usage: velt_screens_tavra <output folder>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "controls/tavra/draw/BorderStyleTable.h"
#include "controls/tavra/draw/DcPainter.h"
#include "platform/gdi/Gdi.h"
#include "tavra_sheet/TavraLoad.h"

namespace {

constexpr int kMaxSide = 3000;  // a tall form is shown from its top

bool Render(CSheet& sheet, int scale, const std::string& file) {
    CDcPainter painter;
    CBorderStyleTable table(&painter);
    // Measure first on a small context, then draw on one of the sheet's size.
    auto probe = platform::gdi::Dc::CreateImage(8, 8);
    painter.Attach(probe.get());
    sheet.drawingContext = &table;
    sheet.SetScale(scale, nullptr, true);
    painter.Detach();
    const CAxisList* lastCol = sheet.Columns()->Last();
    const CAxisList* lastRow = sheet.Rows()->Last();
    const int w = std::min(kMaxSide, lastCol->pixelStart + lastCol->pixelSize + 12);
    const int h = std::min(kMaxSide, lastRow->pixelStart + lastRow->pixelSize + 12);
    auto dc = platform::gdi::Dc::CreateImage(w, h);
    painter.Attach(dc.get());
    sheet.PaintRect(platform::gdi::Rect{0, 0, w, h});
    // The focus on the first editable dynamic cell, if there is one.
    for (CAxisList* r = sheet.Rows()->First(); r; r = r->next) {
        bool found = false;
        for (CAxisList* c = sheet.Columns()->First(); c; c = c->next) {
            CCell* cell = r->CellAt(c->index);
            if (cell && cell->IsDynamic() && cell->IsEditable()) {
                sheet.focus.Set(r, c, cell);
                found = true;
                break;
            }
        }
        if (found) break;
    }
    platform::gdi::Rect focus;
    if (sheet.FocusRect(focus)) sheet.DrawFocusMark(focus);
    painter.Detach();
    sheet.drawingContext = nullptr;
    return dc->SavePng(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    std::filesystem::create_directories(out);
    const std::filesystem::path data = std::filesystem::path(TavraData(""));
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(data, error))
        if (entry.path().extension() == ".txt") files.push_back(entry.path());
    if (error || files.empty()) {
        std::fprintf(stderr, "no templates in %s\n", data.c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());
    int failures = 0;
    for (const auto& path : files) {
        LoadedDoc doc;
        if (!LoadTemplate(path.string(), doc)) {
            std::fprintf(stderr, "%s: %s\n", path.filename().c_str(), U(doc.error).c_str());
            continue;  // fixtures of damaged templates are not forms to show
        }
        for (auto& s : doc.sheets) {
            if (!s->sheet.Rows() || !s->sheet.Rows()->First() || !s->sheet.Columns()->First()) continue;
            for (int scale : {50, 100, 200}) {
                const std::string file = out + "/tavra_" + path.stem().string() + "_" + U(s->id) + "_" +
                                         std::to_string(scale) + ".png";
                if (Render(s->sheet, scale, file))
                    std::printf("%s\n", file.c_str());
                else {
                    std::fprintf(stderr, "cannot write %s\n", file.c_str());
                    ++failures;
                }
            }
        }
    }
    return failures ? 1 : 0;
}
