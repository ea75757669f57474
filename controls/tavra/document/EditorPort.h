// The edit window under the in-place cell editor, as the editor drives it. The
// window glue implements it over a line-edit widget; tests use a stand-in that
// behaves as a plain edit control. Texts are code page 1251 bytes, lengths and
// caret positions count those bytes.
#pragma once

#include <string>

#include "platform/gdi/Gdi.h"

class EditorPort {
public:
    virtual ~EditorPort() = default;

    // The font of the cell (a copy); none: the control window's own font.
    virtual void SetFont(const platform::gdi::LogFont* font) = 0;
    virtual void SetColors(platform::gdi::ColorRef background, platform::gdi::ColorRef text) = 0;
    // Most bytes the window takes.
    virtual void SetLimitText(int limit) = 0;
    virtual void SetMargins(int left, int right) = 0;
    virtual void MoveTo(const platform::gdi::Rect& rect) = 0;

    virtual int GetTextLength() const = 0;
    virtual std::string GetText() const = 0;
    virtual void SetText(const std::string& text) = 0;

    virtual void Show(bool show) = 0;
    virtual bool IsVisible() const = 0;
    virtual void TakeFocus() = 0;

    // Selection as byte offsets; the caret is at the end.
    virtual void GetSel(int& start, int& end) const = 0;
    virtual void SetSel(int start, int end) = 0;
    virtual void ScrollCaret() = 0;
    // Whether the user changed the text since the flag was last cleared.
    virtual bool GetModify() const = 0;
    virtual void SetModify(bool modified) = 0;
};
