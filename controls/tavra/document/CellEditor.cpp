/*
 * Keeps the edit window on a text the mask accepts and decides when editing is over. Start does
 * nothing until Create has supplied a window; it then seeds lastValid_, which OnUpdate advances
 * after a change that fits and restores after one that does not. Ending by key takes two messages:
 * OnKeyDown arms ending_, OnKeyUp reads the text, hides the window and calls the host. HideIfShown
 * ends editing without calling the host.
 */
#include "controls/tavra/document/CellEditor.h"

#include <algorithm>

#include "controls/tavra/document/EditorPort.h"
#include "platform/text/CodePage.h"

namespace {

bool IsEndKey(int key) {
    return key == CCellEditor::kTab || key == CCellEditor::kEnter || key == CCellEditor::kEscape ||
           key == CCellEditor::kUp || key == CCellEditor::kDown;
}

}  // namespace

void CCellEditor::Create(EditorPort* window, CellEditorHost* control) {
    window_ = window;
    control_ = control;
    mask_ = kMaskAny;
    shown_ = 0;
    if (window_) {
        window_->MoveTo(platform::gdi::Rect{});
        window_->Show(false);
    }
}

void CCellEditor::SetColors(platform::gdi::ColorRef background, platform::gdi::ColorRef text) {
    backColor_ = background;
    textColor_ = text;
    if (window_) window_->SetColors(backColor_, textColor_);
}

// Only stores the font; the window gets it at the next Start, so an editor already open keeps its
// look.
void CCellEditor::SetCellFont(const platform::gdi::LogFont& font) {
    font_ = font;
    hasFont_ = true;
}

void CCellEditor::ResetFont() {
    if (window_) window_->SetFont(nullptr);
    font_ = platform::gdi::LogFont{};
    hasFont_ = false;
}

void CCellEditor::MoveTo(const platform::gdi::Rect& rect) {
    if (window_) window_->MoveTo(rect);
}

void CCellEditor::Start(const std::string& text, int32_t mask, const std::string& placeholder) {
    if (!window_) return;
    ending_ = 0;
    mask_ = mask;
    // Upper-cased here because Accepts raises only the typed character before comparing. An empty
    // string gives 0, which switches the placeholder test off.
    if (mask_ != kMaskAny) placeholder_ = placeholder.empty() ? 0 : platform::text::AnsiUpperChar(placeholder[0]);
    if (hasFont_) window_->SetFont(&font_);
    window_->SetLimitText(kMaxText);
    window_->SetMargins(2, 2);
    // A text that does not fit opens as an empty editor, not a shortened text.
    if (Accepts(text, mask_, placeholder_)) {
        lastValid_ = text;
    } else {
        lastValid_.clear();
    }
    window_->SetText(lastValid_);
    window_->SetModify(false);
    window_->Show(true);
    const int end = int(lastValid_.size());
    window_->SetSel(end, end);
    window_->ScrollCaret();
    window_->TakeFocus();
    shown_ = 1;
}

bool CCellEditor::HideIfShown() {
    shown_ = 0;
    if (!window_) return false;
    // Visibility must be sampled before the window is hidden. The result stays true even if
    // ReadText then fails, in which case text_ keeps its earlier value.
    const bool visible = window_->IsVisible();
    window_->Show(false);
    if (!visible) return false;
    ReadText();
    return true;
}

void CCellEditor::SetFocusIfShown() {
    if (shown_ && window_) window_->TakeFocus();
}

bool CCellEditor::OnKeyDown(int key, bool shiftHeld, bool ctrlHeld) {
    if (!IsEndKey(key)) return false;
    ending_ = 1;
    endShift_ = (ctrlHeld ? 2 : 0) + (shiftHeld ? 1 : 0);
    return true;
}

bool CCellEditor::OnKeyUp(int key) {
    // Releasing Shift or Ctrl first must not cancel the ending: for Shift+Tab with Shift let go
    // early, the Tab release still reports key 9 with the state 1 saved at key down.
    if (!ending_ || key == kShift || key == kCtrl) return false;
    if (IsEndKey(key)) {
        ReadText();
        shown_ = 0;
        if (window_) window_->Show(false);
        if (control_) {
            control_->ValidateClient();
            control_->OnFocusDone(text_, key, endShift_);
        }
    }
    ending_ = 0;
    return true;
}

void CCellEditor::OnUpdate() {
    if (!window_ || !window_->GetModify()) return;
    const int length = window_->GetTextLength();
    if (ReadText() && Accepts(text_, mask_, placeholder_)) {
        lastValid_ = text_;
        return;
    }
    // The change does not fit: put the last good text back with the caret where
    // it stood before the keystroke.
    int start = 0, end = 0;
    // Read before SetText replaces the text. Typing x after the 1 of "123" gives length 4 and
    // start 2, so the caret returns to 2 + 3 - 4 = 1.
    window_->GetSel(start, end);
    const int valid = int(lastValid_.size());
    const int caret = std::clamp(start + valid - length, 0, valid);
    window_->SetText(lastValid_);
    text_ = lastValid_;
    window_->SetSel(caret, caret);
    window_->ScrollCaret();
    window_->SetModify(false);
}

bool CCellEditor::ReadText() {
    if (!window_) return false;
    // The limit counts bytes of the 1251 text the host receives, whatever the
    // window itself counts.
    if (window_->GetTextLength() > kMaxText) return false;
    std::string text = window_->GetText();
    if (int(text.size()) > kMaxText) return false;
    text_ = std::move(text);
    return true;
}

bool CCellEditor::Accepts(std::string_view text, int32_t mask, char placeholder) {
    if (mask == kMaskAny) return text.size() <= size_t(kMaxText);
    if (placeholder != 0 && text.size() == 1 && platform::text::AnsiUpperChar(text[0]) == placeholder) return true;
    // Must precede the length test: a fraction count of 8 or more sets bit 0x100, which is also
    // kMaskLength.
    if (mask & kMaskNumber) return NumberAccepted(text, mask);
    if (mask & kMaskLength) {
        // Ten-bit limit, its upper two bits held in mask bits 26 and 27: 0x0400012C gives 0x2C +
        // 256 = 300.
        const size_t limit = size_t(mask & 0xFF) | (size_t((mask >> 26) & 3) << 8);
        return text.size() <= limit;
    }
    return DateAccepted(text);
}

// Accepts unfinished input too, since it runs while the user types: "(" or an empty text passes.
bool CCellEditor::NumberAccepted(std::string_view text, int32_t mask) {
    // Rows: digit, '-', '(', '.', ',', ')'; columns: states 0..6; 7 rejects.
    static const int8_t next[6][7] = {
        {3, 3, 3, 3, 5, 5, 7},
        {1, 7, 1, 7, 7, 7, 7},
        {2, 7, 7, 7, 7, 7, 7},
        {4, 4, 4, 4, 7, 7, 7},
        {4, 4, 4, 4, 7, 7, 7},
        {6, 6, 6, 6, 6, 6, 7},
    };
    const int total = mask & 0x1F;
    const int fraction = (mask >> 5) & 0xF;
    // The separator takes one place of the total: mask 0x248 has total 8 and fraction 2, leaving 5
    // integer places, as in "12345.67".
    const int integerLimit = fraction > 0 ? total - fraction - 1 : total;
    int state = 0, integers = 0, fractions = 0;
    for (char ch : text) {
        int cls;
        switch (ch) {
            case '-': cls = 1; break;
            case '(': cls = 2; break;
            case '.': cls = 3; break;
            case ',': cls = 4; break;
            case ')': cls = 5; break;
            default:
                if (ch < '0' || ch > '9') return false;
                cls = 0;
        }
        if ((cls == 3 || cls == 4) && fraction == 0) return false;
        state = next[cls][state];
        // State 7 has no column in the table, so the loop must leave before indexing again.
        if (state == 7) return false;
        // State 1 follows a minus, so the sign uses up an integer place: with 5 places "-1234"
        // fits and "-12345" does not.
        if (state == 1 || state == 3) ++integers;
        if (state == 5) ++fractions;
        if (integers > integerLimit || fractions > fraction) return false;
    }
    return true;
}

// Checks the shape only, up to 2, 2 and 4 digits, not calendar values: "45.99.2024" passes.
// Separators may be left out, so "12052024" ends in state 10 just like "12.05.2024", and one more
// digit is rejected.
bool CCellEditor::DateAccepted(std::string_view text) {
    // Rows: digit, '.', ','; columns: states 0..10; 11 rejects.
    static const int8_t next[3][11] = {
        {1, 2, 4, 4, 5, 7, 7, 8, 9, 10, 11},
        {3, 3, 3, 6, 6, 6, 11, 11, 11, 11, 11},
        {3, 3, 3, 6, 6, 6, 11, 11, 11, 11, 11},
    };
    int state = 0;
    for (char ch : text) {
        int cls;
        if (ch == '.') cls = 1;
        else if (ch == ',') cls = 2;
        else if (ch >= '0' && ch <= '9') cls = 0;
        else return false;
        state = next[cls][state];
        if (state == 11) return false;
    }
    return true;
}
