// The edit window and the scroll bars of the control over Qt and the window layer.
#pragma once

#include <QLineEdit>

#include "controls/tavra/document/EditorPort.h"
#include "controls/tavra/document/ScrollBarPort.h"
#include "platform/wnd/Window.h"

class CCellEditor;

// The in-place edit window: a line edit in the control's window. Its keys go to
// the cell editor first, which ends editing on Tab, Enter, Escape, Up and Down.
class QtEditorPort : public QObject, public EditorPort {
public:
    QtEditorPort(QWidget* parent, CCellEditor* editor);
    ~QtEditorPort() override;

    void SetFont(const platform::gdi::LogFont* font) override;
    void SetColors(platform::gdi::ColorRef background, platform::gdi::ColorRef text) override;
    void SetLimitText(int limit) override;
    void SetMargins(int left, int right) override;
    void MoveTo(const platform::gdi::Rect& rect) override;
    int GetTextLength() const override;
    std::string GetText() const override;
    void SetText(const std::string& text) override;
    void Show(bool show) override;
    bool IsVisible() const override;
    void TakeFocus() override;
    void GetSel(int& start, int& end) const override;
    void SetSel(int start, int end) override;
    void ScrollCaret() override {}
    bool GetModify() const override;
    void SetModify(bool modified) override;

    QLineEdit* Edit() const { return edit_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
    CCellEditor* editor_;
};

// One scroll bar of the control window.
class QtScrollBarPort : public ScrollBarPort {
public:
    QtScrollBarPort(platform::wnd::HWND window, int bar) : window_(window), bar_(bar) {}
    void ShowBar(bool show) override { platform::wnd::ShowScrollBar(window_, bar_, show); }
    void SetRange(int minimum, int maximum, bool redraw) override {
        platform::wnd::SetScrollRange(window_, bar_, minimum, maximum, redraw);
    }
    void SetPos(int position, bool redraw) override { platform::wnd::SetScrollPos(window_, bar_, position, redraw); }

private:
    platform::wnd::HWND window_;
    int bar_;
};
