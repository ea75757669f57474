// The in-place editor over the focus cell: an edit window that checks every change
// of its text against an input mask, silently undoes changes that do not fit, and
// ends editing on Tab, Enter, Escape, Up and Down by handing the text to the
// control. It never writes into the sheet. Texts are code page 1251; every length
// and limit counts bytes of that code page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gdi/Gdi.h"

class EditorPort;

// What the editor asks of the control that owns it.
class CellEditorHost {
public:
    virtual ~CellEditorHost() = default;
    // The end of editing: the text, the key that ended it, 1 Shift + 2 Ctrl.
    virtual void OnFocusDone(const std::string& text, int key, int shift) = 0;
    // The editor has been hidden: the area under it needs no repaint.
    virtual void ValidateClient() = 0;
};

class CCellEditor {
public:
    // Mask 256 takes any text; 0x100 a text of limited length; 0x200 numbers; neither a date.
    static constexpr int32_t kMaskAny = 256;
    static constexpr int32_t kMaskLength = 0x100;
    static constexpr int32_t kMaskNumber = 0x200;
    // Longest text the window takes (bytes).
    static constexpr int kMaxText = 0x3FFFF;
    static constexpr int kChildId = 101;
    enum Key : int { kTab = 9, kEnter = 13, kShift = 16, kCtrl = 17, kEscape = 27, kUp = 38, kDown = 40 };

    CCellEditor() = default;
    CCellEditor(const CCellEditor&) = delete;
    CCellEditor& operator=(const CCellEditor&) = delete;

    // Takes the window (hidden) and the control; the mask becomes 256.
    void Create(EditorPort* window, CellEditorHost* control);
    void SetColors(platform::gdi::ColorRef background, platform::gdi::ColorRef text);
    // The cell's font for the next start (set by the sheet).
    void SetCellFont(const platform::gdi::LogFont& font);
    // The window takes the control's font again; the cell's font is dropped.
    void ResetFont();
    // Moves the window onto a client rectangle.
    void MoveTo(const platform::gdi::Rect& rect);
    // Shows the editor with the text (when it fits the mask), the caret at its end.
    void Start(const std::string& text, int32_t mask, const std::string& placeholder);
    // Hides the editor; true (with the text read back) when it was visible.
    bool HideIfShown();
    void SetFocusIfShown();

    // Window messages, as the glue delivers them. True: handled here, not passed
    // on to the edit window.
    bool OnKeyDown(int key, bool shiftHeld, bool ctrlHeld);
    bool OnKeyUp(int key);
    // The edit window's text was changed (before it is shown).
    void OnUpdate();

    const std::string& Text() const { return text_; }
    bool IsShown() const { return shown_ != 0; }
    int32_t Mask() const { return mask_; }
    char Placeholder() const { return placeholder_; }
    platform::gdi::ColorRef TextColor() const { return textColor_; }
    platform::gdi::ColorRef BackgroundColor() const { return backColor_; }
    bool HasCellFont() const { return hasFont_; }
    const platform::gdi::LogFont& CellFont() const { return font_; }

    // The mask check of a whole text (the placeholder alone passes any mask but 256).
    static bool Accepts(std::string_view text, int32_t mask, char placeholder);
    static bool NumberAccepted(std::string_view text, int32_t mask);
    static bool DateAccepted(std::string_view text);

private:
    // Reads the window text into the current text; false when it is too long.
    bool ReadText();

    EditorPort* window_ = nullptr;
    CellEditorHost* control_ = nullptr;
    std::string text_;
    std::string lastValid_;
    int shown_ = 0;
    platform::gdi::LogFont font_;
    bool hasFont_ = false;
    platform::gdi::ColorRef textColor_ = 0;
    platform::gdi::ColorRef backColor_ = 0xFFFFFF;
    int32_t mask_ = kMaskAny;
    int ending_ = 0;
    char placeholder_ = 0;
    int endShift_ = 0;
};
