// Renders every sheet of the template fixtures through the document at 50, 100
// and 200 percent: the sheet activated by its identifier, the focus moved to
// the first editable cell, drawn on an image of the sheet's size.
// Usage: velt_screens_document <output folder>
// Files: document_<template>_<sheet>_<scale>.png
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "DocHarness.h"
#include "controls/tavra/model/SheetFocus.h"

namespace {

constexpr int kMaxSide = 3000;  // a tall form is shown from its top

bool RenderSheet(const std::string& templ, int sheetIndex, int scale, const std::string& out, std::string& name) {
    // Measure on a small image first, then draw on one of the sheet's size.
    int w = 0, h = 0;
    {
        DocHarness probe(8, 8);
        if (!probe.doc.Load(templ, scale) || !probe.SetState(1)) return false;
        CSheetView* view = probe.doc.Sheets().At(sheetIndex);
        if (!view || !view->Sheet().Rows() || !view->Sheet().Columns()->Last()) return false;
        const CAxisList* lastCol = view->Sheet().Columns()->Last();
        const CAxisList* lastRow = view->Sheet().Rows()->Last();
        w = std::min(kMaxSide, lastCol->pixelStart + lastCol->pixelSize + 12);
        h = std::min(kMaxSide, lastRow->pixelStart + lastRow->pixelSize + 12);
        name = view->Identifier();
    }
    DocHarness d(w, h);
    if (!d.doc.Load(templ, scale) || !d.SetState(1) || !d.Activate(name, -1, -1, -1, -1, -1, true)) return false;
    bool moved = false;
    d.doc.Move(d.client, &d.vertical, &d.horizontal, kMoveFirstEditable, CSheetDocument::kSelectFocus, moved);
    d.dc->FillSolidRect(d.client, CColorPalette::Rgb(255, 255, 255));
    d.doc.Draw(d.client);
    return d.dc->SavePng(out + "/document_" + std::filesystem::path(templ).stem().string() + "_" + U(name) + "_" +
                         std::to_string(scale) + ".png");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    std::filesystem::create_directories(out);
    std::vector<std::string> templates;
    for (const char* folder : {"tavra", "tavra_document"}) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(DocumentData(folder), error))
            if (entry.path().extension() == ".txt") templates.push_back(entry.path().string());
    }
    std::sort(templates.begin(), templates.end());
    int failures = 0;
    for (const std::string& templ : templates) {
        CSheetDocument doc;
        if (!doc.Load(templ, 100)) continue;  // damaged templates are not forms to show
        for (int i = 0; i < doc.Sheets().Count(); ++i)
            for (int scale : {50, 100, 200}) {
                std::string name;
                if (RenderSheet(templ, i, scale, out, name)) {
                    std::printf("%s/document_%s_%s_%d.png\n", out.c_str(),
                                std::filesystem::path(templ).stem().c_str(), U(name).c_str(), scale);
                } else {
                    std::fprintf(stderr, "cannot render %s sheet %d at %d\n", templ.c_str(), i, scale);
                    ++failures;
                }
            }
    }
    return failures ? 1 : 0;
}
