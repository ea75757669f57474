// Stand-ins for the editor's window and its control: an edit control that
// inserts typed characters at the caret (honouring its own byte limit when one
// is set) and reports each change to the editor, and a control that records
// what the editor hands over.
#pragma once

#include <string>
#include <vector>

#include "controls/tavra/document/CellEditor.h"
#include "controls/tavra/document/EditorPort.h"

class FakeEditWindow : public EditorPort {
public:
    CCellEditor* editor = nullptr;
    std::string text;
    int selStart = 0, selEnd = 0;
    bool modified = false;
    bool visible = false;
    bool focused = false;
    bool windowLimit = true;  // false: the window takes any length, as one counting other units might
    int limit = 30000;        // the default limit of an edit control
    int marginLeft = -1, marginRight = -1;
    bool hasFont = false;
    platform::gdi::LogFont font;
    platform::gdi::ColorRef background = 0, foreground = 0;
    platform::gdi::Rect rect;

    void SetFont(const platform::gdi::LogFont* f) override {
        hasFont = f != nullptr;
        if (f) font = *f;
    }
    void SetColors(platform::gdi::ColorRef b, platform::gdi::ColorRef t) override {
        background = b;
        foreground = t;
    }
    void SetLimitText(int l) override { limit = l; }
    void SetMargins(int l, int r) override {
        marginLeft = l;
        marginRight = r;
    }
    void MoveTo(const platform::gdi::Rect& r) override { rect = r; }
    int GetTextLength() const override { return int(text.size()); }
    std::string GetText() const override { return text; }
    void SetText(const std::string& t) override {
        text = t;
        selStart = selEnd = 0;
    }
    void Show(bool show) override {
        visible = show;
        if (!show) focused = false;
    }
    bool IsVisible() const override { return visible; }
    void TakeFocus() override { focused = true; }
    void GetSel(int& s, int& e) const override {
        s = selStart;
        e = selEnd;
    }
    void SetSel(int s, int e) override {
        selStart = s;
        selEnd = e;
    }
    void ScrollCaret() override {}
    bool GetModify() const override { return modified; }
    void SetModify(bool m) override { modified = m; }

    // Types each byte at the caret (replacing the selection); '\b' deletes backwards.
    void Type(const std::string& keys) {
        for (char ch : keys) {
            if (ch == '\b') {
                if (selStart == 0) continue;
                text.erase(size_t(selStart - 1), 1);
                selEnd = --selStart;
            } else {
                if (windowLimit && int(text.size()) - (selEnd - selStart) + 1 > limit) continue;
                text.replace(size_t(selStart), size_t(selEnd - selStart), 1, ch);
                selEnd = ++selStart;
            }
            modified = true;
            if (editor) editor->OnUpdate();
        }
    }
    // Pastes a whole text at the caret in one change.
    void Paste(const std::string& part) {
        text.insert(size_t(selStart), part);
        selStart += int(part.size());
        selEnd = selStart;
        modified = true;
        if (editor) editor->OnUpdate();
    }
};

class RecordingControl : public CellEditorHost {
public:
    struct Done {
        std::string text;
        int key;
        int shift;
    };
    std::vector<Done> done;
    int validated = 0;

    void OnFocusDone(const std::string& text, int key, int shift) override { done.push_back({text, key, shift}); }
    void ValidateClient() override { ++validated; }
};
