// The in-place editor: masks checked on every keystroke, the keys that end
// editing and the text handed to the control, limits counted in 1251 bytes.
#include <gtest/gtest.h>

#include <string>

#include "FakeEditWindow.h"
#include "TestUtil.h"
#include "controls/tavra/document/CellEditor.h"

namespace {

// Drives the cell editor between a fake edit window and a control that records what it receives.
// Typing or pasting changes the window's text first, then the window calls the editor, which
// checks the whole text against the mask given to Start and puts the previous text and caret back
// when it does not fit. Ending takes two steps: OnKeyDown notes the ending key with its modifiers,
// and OnKeyUp for that key hides the window and hands text, key and modifiers to the control.
// HideIfShown ends editing without telling the control, and the caller then fetches the result
// with Text.
constexpr int32_t Number(int total, int fraction) { return 0x200 + total + (fraction << 5); }
constexpr int32_t kDate = 0;

struct TavraViewEditor : ::testing::Test {
    FakeEditWindow window;
    RecordingControl control;
    // Declared after the window and the control it is given pointers to, so it is destroyed before
    // them.
    CCellEditor editor;

    void SetUp() override {
        // The link back to the editor. Without it the fake window would accept every change
        // unchecked, since it reports changes only when this pointer is set.
        window.editor = &editor;
        editor.Create(&window, &control);
    }
};

TEST_F(TavraViewEditor, TypedKeysAgainstMasks) {
    struct Case {
        const char* name;
        // 0 is a date, and 0x200 marks a number with the places in the low five bits and the
        // decimals above them. 0x100 marks text with a length limit: 0x105 allows 5 bytes, and 256
        // itself, with no length, allows any text. Bit 26 adds 256 to the length, so with a low
        // part of 4 the limit is 260.
        int32_t mask;
        // Accepted as the entire text in either letter case, whatever the mask says. After "x" a
        // further "x" or "1" is refused, because the result is neither the placeholder nor a date.
        const char* placeholder;
        std::string keys;
        std::string text;
    };
    const Case cases[] = {
        {.name = "any text", .mask = 256, .placeholder = "", .keys = "a,b(c)", .text = "a,b(c)"},
        {.name = "five places, two decimals", .mask = Number(5, 2), .placeholder = "", .keys = "12.34", .text = "12.34"},
        {.name = "third integer digit refused", .mask = Number(5, 2), .placeholder = "", .keys = "123.4", .text = "12.4"},
        {.name = "third decimal refused", .mask = Number(5, 2), .placeholder = "", .keys = "1.234", .text = "1.23"},
        {.name = "minus takes a place", .mask = Number(5, 2), .placeholder = "", .keys = "-1,5", .text = "-1,5"},
        {.name = "minus and two digits exceed two places", .mask = Number(5, 2), .placeholder = "", .keys = "-12", .text = "-1"},
        {.name = "no decimals: point refused", .mask = Number(3, 0), .placeholder = "", .keys = "12.", .text = "12"},
        {.name = "no decimals: three places", .mask = Number(3, 0), .placeholder = "", .keys = "1234", .text = "123"},
        {.name = "letter in a number", .mask = Number(3, 0), .placeholder = "", .keys = "1a2", .text = "12"},
        {.name = "parentheses", .mask = Number(3, 0), .placeholder = "", .keys = "(12)3", .text = "(12)"},
        {.name = "second minus refused", .mask = Number(3, 0), .placeholder = "", .keys = "--1", .text = "-1"},
        {.name = "date without separators", .mask = kDate, .placeholder = "", .keys = "3112", .text = "3112"},
        {.name = "date with a four-digit year", .mask = kDate, .placeholder = "", .keys = "31.12.2024", .text = "31.12.2024"},
        {.name = "fifth year digit refused", .mask = kDate, .placeholder = "", .keys = "31.12.20245", .text = "31.12.2024"},
        {.name = "date with commas", .mask = kDate, .placeholder = "", .keys = "1,2,99", .text = "1,2,99"},
        {.name = "letter in a date", .mask = kDate, .placeholder = "", .keys = "3a1", .text = "31"},
        {.name = "fourth part refused", .mask = kDate, .placeholder = "", .keys = "1.2.3.4", .text = "1.2.34"},
        {.name = "placeholder lower case", .mask = kDate, .placeholder = "x", .keys = "x", .text = "x"},
        {.name = "placeholder upper case", .mask = kDate, .placeholder = "x", .keys = "X", .text = "X"},
        {.name = "placeholder alone only", .mask = kDate, .placeholder = "x", .keys = "xx1", .text = "x"},
        {.name = "placeholder in a number", .mask = Number(3, 0), .placeholder = "-", .keys = "-5", .text = "-5"},
        {.name = "length five", .mask = 0x105, .placeholder = "", .keys = "abcdefg", .text = "abcde"},
        {.name = "length in 1251 bytes", .mask = 0x106, .placeholder = "", .keys = W("Привет!"), .text = W("Привет")},
        {.name = "length with high bits", .mask = 0x100 | (1 << 26) | 4, .placeholder = "", .keys = std::string(261, 'q'),
         .text = std::string(260, 'q')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting with an empty text also replaces what the previous case left in the window.
        editor.Start("", c.mask, c.placeholder);
        window.Type(c.keys);
        EXPECT_EQ(window.text, c.text);
        // Reads the window's text into the editor as it hides it, so Text below returns this
        // case's input.
        EXPECT_TRUE(editor.HideIfShown());
        EXPECT_EQ(editor.Text(), c.text);
    }
}

TEST_F(TavraViewEditor, RefusedKeystrokeKeepsTextAndCaret) {
    editor.Start("12", Number(3, 0), "");
    // Puts the caret between the two digits, where a restored caret differs from both the start
    // and the end of the text.
    window.SetSel(1, 1);
    window.Type("a");
    EXPECT_EQ(window.text, "12");
    EXPECT_EQ(window.selStart, 1);
    EXPECT_EQ(window.selEnd, 1);
    // The window sets this flag before it reports the change, so false here means the editor
    // cleared it when it took the keystroke back.
    EXPECT_FALSE(window.modified);
    // A refused paste of several characters puts the caret back as well.
    window.Paste("99");
    // The paste would have made "1992", four digits where the mask allows three. It is refused as
    // a whole, not cut to the part that fits.
    EXPECT_EQ(window.text, "12");
    EXPECT_EQ(window.selStart, 1);
    // An accepted keystroke moves on from there.
    window.Type("0");
    // Only a caret back at position 1 gives "102". At the start or the end the result would be
    // "012" or "120".
    EXPECT_EQ(window.text, "102");
    EXPECT_EQ(window.selStart, 2);
}

TEST_F(TavraViewEditor, StartShowsTextThatFitsTheMask) {
    struct Case {
        const char* name;
        std::string text;
        int32_t mask;
        std::string shown;
    };
    // A starting text that breaks the mask is shown as empty, not shortened, and one byte over
    // kMaxText is treated the same way under the mask for any text.
    const Case cases[] = {
        {.name = "number fits", .text = "12,5", .mask = Number(5, 2), .shown = "12,5"},
        {.name = "number does not fit", .text = "abc", .mask = Number(5, 2), .shown = ""},
        {.name = "date does not fit", .text = "2024-01-01", .mask = kDate, .shown = ""},
        {.name = "any text", .text = W("Итого"), .mask = 256, .shown = W("Итого")},
        {.name = "too long for 256", .text = std::string(CCellEditor::kMaxText + 1, 'a'), .mask = 256, .shown = ""},
    };
    // Font and colours are set once before the first Start, and each pass of the loop checks that
    // they still hold.
    platform::gdi::LogFont font;
    font.faceName = "Arial";
    font.height = -13;
    editor.SetCellFont(font);
    editor.SetColors(0x00FFFF, 0x0000FF);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stale text and a missing focus make sure that the values checked below come from this
        // Start.
        window.text = "old";
        window.focused = false;
        editor.Start(c.text, c.mask, "");
        EXPECT_EQ(window.text, c.shown);
        EXPECT_EQ(window.selStart, int(c.shown.size()));
        EXPECT_TRUE(window.visible);
        EXPECT_TRUE(window.focused);
        EXPECT_TRUE(editor.IsShown());
        // 262,143 bytes, which replaces the fake window's default of 30000.
        EXPECT_EQ(window.limit, 0x3FFFF);
        EXPECT_EQ(window.marginLeft, 2);
        EXPECT_EQ(window.marginRight, 2);
        ASSERT_TRUE(window.hasFont);
        EXPECT_EQ(window.font, font);
        EXPECT_EQ(window.background, 0x00FFFFu);
        EXPECT_EQ(window.foreground, 0x0000FFu);
    }
    // Going back to the default font reaches the window as a null font pointer.
    editor.ResetFont();
    EXPECT_FALSE(window.hasFont);
}

TEST_F(TavraViewEditor, EndingKeysHandTheTextOver) {
    struct Case {
        const char* name;
        int key;
        bool shift, ctrl;
        int shiftState;
    };
    // The last field is what the control receives: 1 for Shift, 2 for Ctrl and their sum, 3, for
    // both.
    const Case cases[] = {
        {.name = "Enter", .key = 13, .shift = false, .ctrl = false, .shiftState = 0},
        {.name = "Shift+Tab", .key = 9, .shift = true, .ctrl = false, .shiftState = 1},
        {.name = "Ctrl+Escape", .key = 27, .shift = false, .ctrl = true, .shiftState = 2},
        {.name = "Ctrl+Shift+Up", .key = 38, .shift = true, .ctrl = true, .shiftState = 3},
        {.name = "Down", .key = 40, .shift = false, .ctrl = false, .shiftState = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recording control is shared by the cases, so its records are emptied to make the
        // counts below those of one case.
        control.done.clear();
        control.validated = 0;
        // The caret starts behind the given text, so the typed digits are appended to it.
        editor.Start(W("Сумма "), 256, "");
        window.Type("12");
        EXPECT_TRUE(editor.OnKeyDown(c.key, c.shift, c.ctrl));
        // The key repeats while held; the modifier is released first.
        EXPECT_TRUE(editor.OnKeyDown(c.key, c.shift, c.ctrl));
        // Letting go of a modifier is not handled by the editor and must not drop the pending
        // ending. The modifiers reported later are those held when the key went down.
        if (c.shift) {
            EXPECT_FALSE(editor.OnKeyUp(CCellEditor::kShift));
        }
        if (c.ctrl) {
            EXPECT_FALSE(editor.OnKeyUp(CCellEditor::kCtrl));
        }
        // Nothing may be handed over before the ending key itself is released, however often it
        // repeated.
        EXPECT_TRUE(control.done.empty());
        EXPECT_TRUE(editor.OnKeyUp(c.key));
        ASSERT_EQ(control.done.size(), 1u);
        EXPECT_EQ(control.done[0].text, W("Сумма 12"));
        EXPECT_EQ(control.done[0].key, c.key);
        EXPECT_EQ(control.done[0].shift, c.shiftState);
        EXPECT_EQ(control.validated, 1);
        EXPECT_FALSE(window.visible);
        EXPECT_FALSE(editor.IsShown());
        // A second release fires nothing.
        EXPECT_FALSE(editor.OnKeyUp(c.key));
        EXPECT_EQ(control.done.size(), 1u);
    }
}

TEST_F(TavraViewEditor, OtherKeysDoNotEndEditing) {
    editor.Start("1", 256, "");
    EXPECT_FALSE(editor.OnKeyDown('A', false, false));
    EXPECT_FALSE(editor.OnKeyUp('A'));
    EXPECT_FALSE(editor.OnKeyDown(37, false, false));  // Left stays with the edit window
    // An end key pressed, then another key released: the ending is dropped.
    EXPECT_TRUE(editor.OnKeyDown(CCellEditor::kEnter, false, false));
    // Returns true although 'A' ends nothing, because an ending was pending and this release
    // cancels it. The Enter release that follows then finds nothing to finish, and the editor
    // stays open.
    EXPECT_TRUE(editor.OnKeyUp('A'));
    EXPECT_FALSE(editor.OnKeyUp(CCellEditor::kEnter));
    EXPECT_TRUE(control.done.empty());
    EXPECT_TRUE(window.visible);
}

TEST_F(TavraViewEditor, HideIfShownReadsTheTextBack) {
    // False means nothing was shown. The second call further down gives the same answer after a
    // successful hide.
    EXPECT_FALSE(editor.HideIfShown());
    editor.Start("", 256, "");
    window.Type("abc");
    EXPECT_TRUE(editor.HideIfShown());
    EXPECT_EQ(editor.Text(), "abc");
    EXPECT_FALSE(window.visible);
    EXPECT_FALSE(editor.HideIfShown());
    // Hiding in this way does not count as finishing with a key, so the control hears nothing.
    EXPECT_TRUE(control.done.empty());
}

TEST_F(TavraViewEditor, SetFocusOnlyWhileShown) {
    editor.SetFocusIfShown();
    EXPECT_FALSE(window.focused);
    editor.Start("", 256, "");
    // Start has taken the focus itself, so it is cleared to leave SetFocusIfShown as the only
    // source of the result.
    window.focused = false;
    editor.SetFocusIfShown();
    EXPECT_TRUE(window.focused);
}

// The limit is 262,143 bytes of the 1251 text the host receives. Cyrillic text
// takes twice as many bytes in UTF-8, so a window counting other units would
// let a different amount through: the editor holds the line itself.
TEST_F(TavraViewEditor, TextLimitCountsCodePageBytes) {
    // Turns the fake window's own check off, so only the editor can refuse the byte that goes over
    // the limit.
    window.windowLimit = false;
    const std::string ya = W("Я");
    ASSERT_EQ(ya.size(), 1u);
    editor.Start("", 256, "");
    // Fills the text to one byte below the limit. The first letter typed after it still fits and
    // the second is refused.
    window.Paste(std::string(CCellEditor::kMaxText - 1, ya[0]));
    window.Type(ya);
    EXPECT_EQ(window.text.size(), size_t(CCellEditor::kMaxText));
    window.Type(ya);
    EXPECT_EQ(window.text.size(), size_t(CCellEditor::kMaxText));
    EXPECT_TRUE(editor.OnKeyDown(CCellEditor::kEnter, false, false));
    EXPECT_TRUE(editor.OnKeyUp(CCellEditor::kEnter));
    ASSERT_EQ(control.done.size(), 1u);
    // The whole text of maximum length reaches the control, with nothing cut on the way.
    EXPECT_EQ(control.done[0].text, std::string(CCellEditor::kMaxText, ya[0]));
}

TEST_F(TavraViewEditor, WindowTakesNoMoreThanTheLimit) {
    // Exactly the maximum is still shown, where one byte more would start empty.
    editor.Start(std::string(CCellEditor::kMaxText, 'a'), 256, "");
    EXPECT_EQ(window.text.size(), size_t(CCellEditor::kMaxText));
    // With the window's own limit on, the fake window drops this key before the editor is told of
    // any change.
    window.Type("b");
    EXPECT_EQ(window.text.size(), size_t(CCellEditor::kMaxText));
}

}  // namespace
