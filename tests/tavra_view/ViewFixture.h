// Sheets for the view tests: a template written to a temporary folder and read
// through the sheet list, and a screen painter on an image back buffer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "TestUtil.h"
#include "controls/tavra/document/ScrollBarHolder.h"
#include "controls/tavra/document/ScrollBarPort.h"
#include "controls/tavra/document/SheetList.h"
#include "controls/tavra/draw/BorderStyleTable.h"
#include "controls/tavra/draw/DcPainter.h"
#include "controls/tavra/model/ColorPalette.h"
#include "controls/tavra/model/DocFontList.h"
#include "controls/tavra/template/TemplateReader.h"
#include "platform/gdi/Gdi.h"

// A scroll bar that remembers what it was told.
struct RecordingBar : ScrollBarPort {
    bool visible = false;
    int minimum = -1, maximum = -1, position = -1;
    int rangeCalls = 0, posCalls = 0;
    void ShowBar(bool show) override { visible = show; }
    void SetRange(int mn, int mx, bool) override {
        minimum = mn;
        maximum = mx;
        ++rangeCalls;
    }
    void SetPos(int p, bool) override {
        position = p;
        ++posCalls;
    }
};

// GRID: 8 rows of 15 points and 6 columns of 30 points (20 and 40 pixels at
// 96 dpi and 100 %), a text in every cell; (0,0) a dynamic editable cell "ED"
// filled with palette entry 21, (0,1) a dynamic cell "RO" that may not be edited.
// WIDE: landscape, 2 x 2. Margins of GRID: left 56.7, right 28.35, top 14.175, bottom 28.35.
inline std::string GridTemplate() {
    std::vector<std::string> lines = {"</fonts/>", "Arial", "</GRID/>", "56.7;28.35;14.175;28.35;0",
                                      "15;15;15;15;15;15;15;15", "30;30;30;30;30;30"};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 6; ++c) {
            if (r == 0 && c == 0) {
                lines.push_back("00E0000000;101010100000;11;ED");
                lines.push_back("0;10;7");
            } else if (r == 0 && c == 1) {
                lines.push_back("0050000000;101010100000;10;RO");
                lines.push_back("0;10;");
            } else {
                lines.push_back("0050000000;101010100000;00;");
                lines.push_back("0;8;" + std::to_string(r) + "." + std::to_string(c));
            }
        }
    for (const char* l : {"</WIDE/>", "0;0;0;0;1", "20;20", "50;50"}) lines.push_back(l);
    for (int i = 0; i < 4; ++i) {
        lines.push_back("0050000000;101010100000;00;");
        lines.push_back("0;10;W");
    }
    lines.push_back("</end/>");
    std::string out;
    for (auto& l : lines) out += l + "\r\n";
    return out;
}

// Loads a template the way the document does: fonts records into the font
// list, every other record into a view of the list.
inline bool LoadInto(const std::string& path, CSheetList& list, CDocFontList& fonts, CColorPalette& palette,
                     std::string& error) {
    CTemplateReader reader;
    if (!reader.Open(path)) {
        error = reader.ErrorText();
        return false;
    }
    std::string tag;
    if (reader.ReadLine(tag) != CTemplateReader::kTagLine) return false;
    while (tag != "end") {
        if (tag == "fonts") {
            fonts.ReadRecord(tag, reader);
            continue;
        }
        const std::string id = tag;
        if (!list.AddSheet(id, reader, &fonts, &palette, tag, error)) return false;
    }
    return true;
}

struct ScreenFixture : ::testing::Test {
    static constexpr int kWidth = 300, kHeight = 140;
    TempFolder temp{"tavra_view"};
    CDocFontList fonts;
    CColorPalette palette;
    CDcPainter painter;
    CBorderStyleTable grid{&painter};
    std::unique_ptr<platform::gdi::Dc> dc = platform::gdi::Dc::CreateImage(kWidth, kHeight);
    CSheetList list;
    RecordingBar vBar, hBar;
    CScrollBarHolder vertical, horizontal;
    platform::gdi::Rect client{0, 0, kWidth, kHeight};

    void SetUp() override {
        ASSERT_TRUE(dc);
        painter.Attach(dc.get());
        list.SetGridPainter(&grid);
        temp.MakeFile("grid.txt", GridTemplate());
        std::string error;
        ASSERT_TRUE(LoadInto(temp / "grid.txt", list, fonts, palette, error)) << U(error);
        list.SetScale(100);
        vertical.Init(&vBar, CScrollBarHolder::kVert);
        horizontal.Init(&hBar, CScrollBarHolder::kHorz);
        View().UpdateScrollRanges(&vertical, &horizontal);
        vertical.Show(true);
        horizontal.Show(true);
    }
    void TearDown() override { painter.Detach(); }

    CSheetView& View() { return *list.At(0); }

    // The same sheet drawn afresh at its current positions on a new image.
    std::unique_ptr<platform::gdi::Dc> FreshDrawing() {
        auto fresh = platform::gdi::Dc::CreateImage(kWidth, kHeight);
        painter.Detach();
        painter.Attach(fresh.get());
        View().Draw(client);
        painter.Detach();
        painter.Attach(dc.get());
        return fresh;
    }
    // Pixels where two images differ (inside area, or anywhere).
    static int Differences(const platform::gdi::Dc& a, const platform::gdi::Dc& b,
                           const platform::gdi::Rect& area = {0, 0, kWidth, kHeight}) {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) n += a.GetPixel(x, y) != b.GetPixel(x, y);
        return n;
    }
};
