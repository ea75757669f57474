// The control object the module's factory creates when no window glue is
// present: the document, a screen painter on an image of the control's size,
// scroll bars and an editor without a window, the dispatch table and the event
// connection point. A host drives it through _DTavra exactly as a windowed
// control; drawing lands on the image.
#pragma once

#include <memory>
#include <string>

#include "controls/tavra/BorderStyleTable.h"
#include "controls/tavra/CellEditor.h"
#include "controls/tavra/DcPainter.h"
#include "controls/tavra/PrintJob.h"
#include "controls/tavra/ScrollBarHolder.h"
#include "controls/tavra/ScrollBarPort.h"
#include "controls/tavra/SheetDocument.h"
#include "controls/tavra/com/TavraDispatch.h"
#include "platform/com/Dispatch.h"

class TavraObject : public platform::com::ConnectableDispatch,
                    private TavraControlPort,
                    private TavraEventSink,
                    private CellEditorHost {
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    TavraObject();
    ~TavraObject() override;

    const platform::com::TypeInfo& GetTypeInfo() const override { return TavraTypeInfo(); }
    platform::com::ConnectionPoint* FindConnectionPoint(const platform::com::Guid& iid) override;
    bool IsModified() const { return modified_; }
    // The editor's window text (what a user would have typed).
    void TypeIntoEditor(const std::string& text);
    // Ends editing as the key would in the window (Tab, Enter, Escape, Up, Down).
    void EditorKey(int key);

protected:
    platform::com::HResult Call(const platform::com::MemberInfo& member, bool put,
                                const std::vector<platform::com::Variant>& args,
                                platform::com::Variant& result) override;
    void OnBadArgument(const platform::com::MemberInfo& member, int index) override;

private:
    class MemoryEditor;
    struct Bar : ScrollBarPort {
        void ShowBar(bool) override {}
        void SetRange(int, int, bool) override {}
        void SetPos(int, bool) override {}
    };

    // TavraControlPort
    platform::gdi::Rect ClientRect() override { return {0, 0, kWidth, kHeight}; }
    CScrollBarHolder* VerticalBar() override { return &vertical_; }
    CScrollBarHolder* HorizontalBar() override { return &horizontal_; }
    void AttachDevice() override;
    void DetachDevice() override;
    CCellEditor& Editor() override { return editor_; }
    void SetModified() override { modified_ = true; }
    int16_t ShiftState() override { return 0; }
    platform::gdi::Rect MapToWindow(int32_t window, const platform::gdi::Rect& client) override;
    void WheelStep(bool up) override;
    void BarcodeReplacement(bool, bool, const std::string&) override {}
    PrintDialogPort& PrintDialog() override { return *printDialog_; }
    // TavraEventSink
    void FireFocusDone(const std::string& text, int16_t key, int16_t shift) override;
    void FireFocusMove(int16_t button, int16_t shift, int32_t x, int32_t y) override;
    // CellEditorHost
    void OnFocusDone(const std::string& text, int key, int shift) override;
    void ValidateClient() override {}

    platform::com::ConnectionPoint events_;
    std::unique_ptr<platform::gdi::Dc> dc_;
    CDcPainter painter_;
    CBorderStyleTable grid_{&painter_};
    CSheetDocument doc_;
    Bar vPort_, hPort_;
    CScrollBarHolder vertical_, horizontal_;
    std::unique_ptr<MemoryEditor> editorWindow_;
    CCellEditor editor_;
    std::unique_ptr<CDefaultPrintDialog> printDialog_;
    TavraDispatch dispatch_;
    int attached_ = 0;
    bool modified_ = false;
};
