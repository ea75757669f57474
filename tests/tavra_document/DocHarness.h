// A document with a screen painter on an image and two scroll bars whose ports
// record what the document asked of them.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "TestData.h"
#include "TestUtil.h"
#include "controls/tavra/document/ScrollBarHolder.h"
#include "controls/tavra/document/ScrollBarPort.h"
#include "controls/tavra/document/SheetDocument.h"
#include "controls/tavra/draw/BorderStyleTable.h"
#include "controls/tavra/draw/DcPainter.h"
#include "platform/gdi/Gdi.h"

// Keeps only the latest values: a later call overwrites an earlier one, and the unnamed bool
// arguments are dropped.
struct RecordingBar : ScrollBarPort {
    bool shown = false;
    int minimum = 0, maximum = 0, position = 0;
    void ShowBar(bool show) override { shown = show; }
    void SetRange(int lo, int hi, bool) override {
        minimum = lo;
        maximum = hi;
    }
    void SetPos(int p, bool) override { position = p; }
};

inline std::string DocumentData(const std::string& file) {
    return TestDataDir() + "/" + file;
}

// Members are destroyed in reverse order, so the holders go before their ports, and the document
// before the grid and painter it draws with. Keep this order when adding members.
struct DocHarness {
    using Rect = platform::gdi::Rect;
    std::unique_ptr<platform::gdi::Dc> dc;
    CDcPainter painter;
    CBorderStyleTable grid{&painter};
    CSheetDocument doc;
    RecordingBar vPort, hPort;
    CScrollBarHolder vertical, horizontal;
    Rect client;

    explicit DocHarness(int width = 900, int height = 600, int dpi = 96)
        : dc(platform::gdi::Dc::CreateImage(width, height, dpi, dpi)), client{0, 0, width, height} {
        painter.Attach(dc.get());
        doc.SetGridPainter(&grid);
        vertical.Init(&vPort, CScrollBarHolder::kVert);
        horizontal.Init(&hPort, CScrollBarHolder::kHorz);
    }
    // The body runs before any member is destroyed, so the painter lets go of the image while it
    // still exists.
    ~DocHarness() { painter.Detach(); }
    // The grid, document and holders are given pointers to sibling members, which in a copy would
    // still point into the source object.
    DocHarness(const DocHarness&) = delete;
    DocHarness& operator=(const DocHarness&) = delete;

    // path relative to the test data folder.
    bool Load(const std::string& file, int scale = 100) { return doc.Load(DocumentData(file), scale); }
    bool SetState(int state, const std::string& text = "") {
        // The state is narrowed to 16 bits, so a test value outside that range would arrive
        // changed.
        return doc.SetState(client, int16_t(state), text, &vertical, &horizontal);
    }
    bool Activate(const std::string& id, int16_t ltCol = -1, int16_t ltRow = -1, int16_t fCol = -1,
                  int16_t fRow = -1, int16_t enabled = -1, bool force = false) {
        // The argument order differs: force comes last in the helper but second here.
        return doc.ActivateSheet(client, force, id, ltCol, ltRow, fCol, fRow, enabled, &vertical, &horizontal);
    }
    std::string Err() const { return U(doc.GetErr()); }
    platform::gdi::ColorRef Px(int x, int y) const { return dc->GetPixel(x, y); }
};
