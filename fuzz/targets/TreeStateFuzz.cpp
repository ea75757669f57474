// The tree-state blob (section "TreeState", after its Base64 decoding) as a
// list frame restores its column widths, visibility and order from it; the
// layout is saved again after.
#include <QApplication>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzUtil.h"
#include "wizard/tree/CustomTreeFrameUnit.h"

namespace {

class Column : public CCustomTreeColumn {
public:
    void Setup() override {
        CCustomTreeColumn::Setup();
        SetText("Column");
        SetWidth(80);
        SetOptions(Options() | coDraggable);
    }
};

class Frame : public TCustomTreeFrame {
public:
    Frame() : TCustomTreeFrame(nullptr) { SetupTree(); }

protected:
    void SetupTree() override {
        for (int i = 0; i < 5; ++i) AddColumn<Column>();
    }
};

Frame* frame = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QApplication(*argc, *argv);
    frame = new Frame;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    frame->RestoreLayout(std::string(fuzz::AsView(data, size)));
    if (frame->SaveLayout().size() != 8 + 4 * 5) __builtin_trap();
    return 0;
}
