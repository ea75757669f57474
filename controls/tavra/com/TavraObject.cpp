/*
 * Runs the control without a window, on an image and an edit window held in memory. Calls from the
 * host go through the dispatch table, which works on the document and reaches back into this
 * object for the client area, bars, editor and events. Drawing needs the painter attached to the
 * image first, which AttachDevice and DetachDevice do in pairs. The end of an edit comes back from
 * the cell editor as OnFocusDone and leaves as an event.
 */
#include "controls/tavra/com/TavraObject.h"

#include "controls/tavra/EditorPort.h"
#include "platform/win/TempPath.h"

using namespace platform::com;

// The edit window of a control without a window: it keeps the text, the
// selection and the visibility as an edit control would.
class TavraObject::MemoryEditor : public EditorPort {
public:
    void SetFont(const platform::gdi::LogFont*) override {}
    void SetColors(platform::gdi::ColorRef, platform::gdi::ColorRef) override {}
    void SetLimitText(int limit) override { limit_ = limit; }
    void SetMargins(int, int) override {}
    void MoveTo(const platform::gdi::Rect&) override {}
    int GetTextLength() const override { return int(text_.size()); }
    std::string GetText() const override { return text_; }
    void SetText(const std::string& text) override {
        // A limit of 0 or less means no limit; with a limit of 3, "abcd" is kept as "abc". The
        // selection collapses to the end of the kept text, and the modified mark stays as it was.
        text_ = limit_ > 0 && text.size() > size_t(limit_) ? text.substr(0, size_t(limit_)) : text;
        selStart_ = selEnd_ = int(text_.size());
    }
    void Show(bool show) override { visible_ = show; }
    bool IsVisible() const override { return visible_; }
    void TakeFocus() override {}
    void GetSel(int& start, int& end) const override {
        start = selStart_;
        end = selEnd_;
    }
    void SetSel(int start, int end) override {
        selStart_ = start;
        selEnd_ = end;
    }
    void ScrollCaret() override {}
    bool GetModify() const override { return modified_; }
    void SetModify(bool modified) override { modified_ = modified; }
    // What typing does: the text changes and the window is marked modified.
    void Type(const std::string& text) {
        // The whole text is replaced, whatever the selection is.
        SetText(text);
        modified_ = true;
    }

private:
    std::string text_;
    int limit_ = 0;
    int selStart_ = 0, selEnd_ = 0;
    bool visible_ = false;
    bool modified_ = false;
};

TavraObject::TavraObject()
    : events_(TavraEventsTypeInfo().Iid()),
      dc_(platform::gdi::Dc::CreateImage(kWidth, kHeight)),
      editorWindow_(std::make_unique<MemoryEditor>()),
      printDialog_(std::make_unique<CDefaultPrintDialog>(platform::win::GetTempPath() + "tavra.pdf")),
      dispatch_(doc_, *this, *this) {
    // The editor and the bar holders get plain pointers to members of this object, which keeps
    // ownership of them.
    doc_.SetGridPainter(&grid_);
    vertical_.Init(&vPort_, CScrollBarHolder::kVert);
    horizontal_.Init(&hPort_, CScrollBarHolder::kHorz);
    editor_.Create(editorWindow_.get(), this);
}

// Defined here because destroying the unique_ptr needs the complete MemoryEditor, which the header
// only declares.
TavraObject::~TavraObject() = default;

ConnectionPoint* TavraObject::FindConnectionPoint(const Guid& iid) {
    return iid == events_.Iid() ? &events_ : nullptr;
}

HResult TavraObject::Call(const MemberInfo& member, bool put, const std::vector<Variant>& args, Variant& result) {
    return dispatch_.Call(member, put, args, result);
}

void TavraObject::OnBadArgument(const MemberInfo& member, int index) { dispatch_.BadArgument(member, index); }

void TavraObject::AttachDevice() {
    // Calls may nest: only the first attaches the painter, and only the matching last detach lets
    // it go.
    if (attached_++ == 0) painter_.Attach(dc_.get());
}

void TavraObject::DetachDevice() {
    if (attached_ > 0 && --attached_ == 0) painter_.Detach();
}

platform::gdi::Rect TavraObject::MapToWindow(int32_t, const platform::gdi::Rect& client) {
    // Without a window the control's client area sits at the origin of every
    // other window and of the screen.
    return client;
}

void TavraObject::WheelStep(bool up) {
    // Adding 36, half of 72, rounds to the nearest pixel: 3684 / 72 gives 51, where 3648 / 72
    // would give 50.
    const int distance = (38 * 96 + 36) / 72;  // 38 points at the image's 96 pixels per inch
    AttachDevice();
    doc_.ScrollBy(ClientRect(), false, up ? 0 : 1, up ? -distance : distance, &vertical_);
    DetachDevice();
}

void TavraObject::FireFocusDone(const std::string& text, int16_t key, int16_t shift) {
    events_.Fire(1, {Variant::Text(text), Variant::I2(key), Variant::I2(shift)});
}

void TavraObject::FireFocusMove(int16_t button, int16_t shift, int32_t x, int32_t y) {
    events_.Fire(2, {Variant::I2(button), Variant::I2(shift), Variant::I4(x), Variant::I4(y)});
}

void TavraObject::OnFocusDone(const std::string& text, int key, int shift) {
    FireFocusDone(text, int16_t(key), int16_t(shift));
}

void TavraObject::TypeIntoEditor(const std::string& text) {
    if (editor_.IsShown()) {
        // The text must change before OnUpdate, so that the editor finds the new text when it is
        // told of the typing.
        editorWindow_->Type(text);
        editor_.OnUpdate();
    }
}

void TavraObject::EditorKey(int key) {
    // Keys reach the edit window only while it is shown.
    if (!editor_.IsShown()) return;
    // The key goes down and up as one stroke, with neither Shift nor Control held.
    editor_.OnKeyDown(key, false, false);
    editor_.OnKeyUp(key);
}
