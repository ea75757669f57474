// The control in a host's window: mouse presses that move the focus, keys, the
// wheel, the in-place editor's hand-over and events through the event queue.
// The host's members (FocusEdit, HideEdit, SendMouseWheel) are called by name
// through the control object's dispatch interface, as a host calls them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "controls/tavra/ctl/TavraCtrl.h"
#include "controls/tavra/ctl/TavraCtrlObject.h"
#include "platform/wnd/WindowQt.h"
#include "TestData.h"

using namespace platform::wnd;
using Rect = platform::gdi::Rect;
using platform::com::Variant;

namespace {

std::string Data(const std::string& file) {
    return TestDataDir() + "/" + file;
}

// Every event as a line of text; a hook may act inside the host's handler.
struct RecordingEvents : CTavraEvents {
    std::vector<std::string> log;
    // Runs after the line is logged, so whatever the hook adds comes later in the log. Empty by
    // default.
    std::function<void(const std::string&)> inHandler;

    // The line is taken by value and the hook gets this copy, not the element in the log: a hook
    // can cause further events, and their push_back may move the log's elements.
    void Add(std::string line) {
        log.push_back(line);
        if (inHandler) inHandler(line);
    }
    void OnFocusDone(const std::string& text, int16_t key, int16_t shift) override {
        Add("OnFocusDone(" + U(text) + "," + std::to_string(key) + "," + std::to_string(shift) + ")");
    }
    void OnFocusMove(int16_t button, int16_t shift, int32_t x, int32_t y) override {
        Add("OnFocusMove(" + std::to_string(button) + "," + std::to_string(shift) + "," + std::to_string(x) + "," +
            std::to_string(y) + ")");
    }
    void OnKeyDown(int16_t key, int16_t shift, int16_t ch) override {
        Add("OnKeyDown(" + std::to_string(key) + "," + std::to_string(shift) + "," + std::to_string(ch) + ")");
    }
    void OnOutMouseWheel(int32_t wp, int32_t lp) override {
        Add("OnOutMouseWheel(" + std::to_string(wp) + "," + std::to_string(lp) + ")");
    }
    void OnMouseMove() override { Add("OnMouseMove"); }
    void DblClick() override { Add("DblClick"); }
    void MouseUp(int16_t button, int16_t shift, int32_t x, int32_t y) override {
        Add("MouseUp(" + std::to_string(button) + "," + std::to_string(shift) + "," + std::to_string(x) + "," +
            std::to_string(y) + ")");
    }
    // rfind with start position 0 can match only at the beginning, so this drops the lines that
    // start with the prefix and keeps the order of the rest.
    std::vector<std::string> Without(const char* prefix) const {
        std::vector<std::string> out;
        for (const auto& l : log)
            if (l.rfind(prefix, 0) != 0) out.push_back(l);
        return out;
    }
};

// A method of the control's dispatch interface called by name, as a host calls it.
Variant Invoke(platform::com::Dispatch& object, const char16_t* name, const std::vector<Variant>& args = {}) {
    // A failed call marks the test as failed but does not stop it; the caller then gets the result
    // in whatever state the call left it.
    Variant result;
    EXPECT_EQ(object.InvokeName(name, platform::com::kMethod, args, &result), platform::com::kOk);
    return result;
}

// The host's FocusEdit with a text (1251) and any input.
bool FocusEdit(platform::com::Dispatch& object, const std::string& text) {
    return Invoke(object, u"FocusEdit", {Variant::Text(text), Variant::I4(CCellEditor::kMaskAny), Variant::Text("")})
               .num != 0;
}

// Must match the format RecordingEvents::OnFocusMove writes: button 1, shift 0 at (10, 20) gives
// "OnFocusMove(1,0,10,20)".
std::string Move(int button, int shift, QPoint p) {
    return "OnFocusMove(" + std::to_string(button) + "," + std::to_string(shift) + "," + std::to_string(p.x()) + "," +
           std::to_string(p.y()) + ")";
}

// A host window with the control object activated in it on the document
// fixture, in state 1; its control reports the events to `events`.
class ControlFixture : public ::testing::Test {
protected:
    // The order matters: the window must exist before its widget and the editor can be looked up,
    // and the document is loaded before state 1 is set. A failed ASSERT leaves SetUp early, and
    // gtest then skips the test body but still runs TearDown.
    void SetUp() override {
        host = std::make_unique<QWidget>();
        // Larger than the 600 by 400 site of the control, which leaves a strip of the host where
        // the wheel test can point outside the control.
        host->resize(700, 500);
        host->show();
        object = platform::com::MakeRef<TavraCtrlObject>();
        ctl = &object->Control();
        ctl->SetEvents(&events);
        ASSERT_EQ(object->InPlaceActivate(host.get(), platform::com::SiteRect{0, 0, 600, 400}), platform::com::kOk);
        widget = ToWidget(ctl->Window());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        CSheetDocument& doc = ctl->Document();
        // The document is worked on inside Call, which hands the function a rectangle and passes
        // its bool back as the result.
        ASSERT_TRUE(ctl->Call([&](const Rect&) { return doc.Load(Data("tavra_document/document.txt"), 100); }))
            << U(doc.GetErr());
        ASSERT_TRUE(SetState(1));
        editor = widget->findChild<QLineEdit*>("cellEditor");
        ASSERT_NE(editor, nullptr);
    }
    // The control was given a pointer to `events`, which is declared after `object` and would be
    // destroyed before it. Releasing the object here, while `events` and the host still live,
    // avoids that; the last line lets Qt finish what is still pending.
    void TearDown() override {
        ctl = nullptr;
        object.reset();
        host.reset();
        QApplication::processEvents();
    }
    bool SetState(int state) {
        return ctl->Call([&](const Rect& r) {
            return ctl->Document().SetState(r, int16_t(state), "", &ctl->VerticalBar(), &ctl->HorizontalBar());
        });
    }
    // The middle of the cell with the identifier, the focus left on "INN".
    QPoint CellPoint(const std::string& id) {
        // GetFocusRect measures the focused cell, so the focus goes to the wanted cell first and
        // to "INN" afterwards, whatever it was on before.
        CSheetDocument& doc = ctl->Document();
        Rect r;
        EXPECT_TRUE(ctl->Call([&](const Rect&) { return doc.SetCellId(CSheetDocument::kSelectFocus, id); }));
        EXPECT_TRUE(doc.GetFocusRect(r));
        EXPECT_TRUE(ctl->Call([&](const Rect&) { return doc.SetCellId(CSheetDocument::kSelectFocus, "INN"); }));
        // The middle in whole pixels: edges 100 and 181 give 140. The tests use it directly as a
        // position in the control's widget.
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    std::string FocusId() {
        // The result of GetCellId is not checked; if it sets nothing, the caller gets an empty
        // string, which equals no cell name used here.
        std::string id;
        ctl->Document().GetCellId(CSheetDocument::kSelectFocus, id);
        return id;
    }

    // The leading :: is needed, since inside the class the plain name finds this member and hides
    // the free function.
    bool FocusEdit(const std::string& text) { return ::FocusEdit(*object, text); }

    std::unique_ptr<QWidget> host;
    platform::com::Ref<TavraCtrlObject> object;
    // Borrowed from `object`, as are the two widgets below from the control's window; they are
    // usable until TearDown releases it.
    CTavraCtrl* ctl = nullptr;
    QWidget* widget = nullptr;
    QLineEdit* editor = nullptr;
    RecordingEvents events;
};

TEST_F(ControlFixture, APressMovesTheFocusAndFiresOnFocusMove) {
    // Also leaves the focus on "INN", which the first case expects as the previous cell.
    const QPoint sum = CellPoint("SUM");
    struct Case {
        const char* name;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        // The numbers the host sees: 1 for the left and 2 for the right button; 1 for Shift and 2
        // for Ctrl.
        int eventButton, shift;
    };
    const Case cases[] = {
        {"left", Qt::LeftButton, {}, 1, 0},
        {"right with Shift", Qt::RightButton, Qt::ShiftModifier, 2, 1},
        {"left with Ctrl", Qt::LeftButton, Qt::ControlModifier, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.log.clear();
        QTest::mouseClick(widget, c.button, c.modifiers, sum);
        EXPECT_EQ(FocusId(), "SUM");
        EXPECT_EQ(ctl->IsFocusPrevId(), 1);
        EXPECT_EQ(ctl->FocusPrevId(), "INN");
        // The whole log is compared: the press gives OnFocusMove, the release gives MouseUp, and
        // nothing else may come between or after them.
        const std::vector<std::string> expected = {
            Move(c.eventButton, c.shift, sum),
            "MouseUp(" + std::to_string(c.eventButton) + "," + std::to_string(c.shift) + "," +
                std::to_string(sum.x()) + "," + std::to_string(sum.y()) + ")"};
        EXPECT_EQ(events.log, expected);
        // Back to "INN", so that the next case's press moves the focus again and finds the same
        // previous cell.
        ctl->Call([&](const Rect&) { return ctl->Document().SetCellId(CSheetDocument::kSelectFocus, "INN"); });
    }
}

TEST_F(ControlFixture, APressOnADisabledSheetOrInStateZeroFiresNothing) {
    const QPoint sum = CellPoint("SUM");
    struct Case {
        const char* name;
        std::function<bool()> arrange;
    };
    // Nothing is undone between the cases: state 0 is set on the document as the disabled sheet
    // left it.
    const Case cases[] = {
        {"disabled sheet",
         [&] {
             return ctl->Call([&](const Rect& r) {
                 return ctl->Document().ActivateSheet(r, false, "", -1, -1, -1, -1, 0, &ctl->VerticalBar(),
                                                      &ctl->HorizontalBar());
             });
         }},
        {"state 0", [&] { return SetState(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.arrange());
        events.log.clear();
        QTest::mousePress(widget, Qt::LeftButton, {}, sum);
        EXPECT_NE(FocusId(), "SUM");
        // MouseUp is tolerated here; what must be missing is any event of the press itself.
        EXPECT_TRUE(events.Without("MouseUp").empty());
        // Pairs with the press above, so that the next case does not start with the button held
        // down.
        QTest::mouseRelease(widget, Qt::LeftButton, {}, sum);
    }
}

TEST_F(ControlFixture, ClicksDuringAHandlerAreHandledAfterItReturns) {
    const QPoint sum = CellPoint("SUM");
    const QPoint inn = CellPoint("INN");
    CellPoint("SUM");  // the focus must move on the first click
    // With the focus on "BIS", the three presses on SUM, INN and SUM each land on a cell other
    // than the focused one, so each has a move to report.
    ctl->Call([&](const Rect&) { return ctl->Document().SetCellId(CSheetDocument::kSelectFocus, "BIS"); });
    bool clicked = false;
    events.inHandler = [&](const std::string& line) {
        // The hook acts on the first OnFocusMove alone. The clicks it makes cause further
        // OnFocusMove events, and without the flag those would click again without end.
        if (clicked || line.rfind("OnFocusMove", 0) != 0) return;
        clicked = true;
        // The host's handler clicks the control twice (a modal loop would do the same).
        QTest::mouseClick(widget, Qt::LeftButton, {}, inn);
        QTest::mouseClick(widget, Qt::LeftButton, {}, sum);
        // Pushed straight into the log, because Add would call this hook again. The mark shows
        // which events came before the handler returned and which after.
        events.log.push_back("handler returns");
    };
    QTest::mousePress(widget, Qt::LeftButton, {}, sum);
    // Nothing of the two nested clicks may appear before "handler returns"; afterwards they follow
    // in the order they were made. The outer press has no MouseUp here because its release is sent
    // at the end of the test.
    const std::vector<std::string> expected = {
        Move(1, 0, sum),
        "handler returns",
        Move(1, 0, inn),
        "MouseUp(1,0," + std::to_string(inn.x()) + "," + std::to_string(inn.y()) + ")",
        Move(1, 0, sum),
        "MouseUp(1,0," + std::to_string(sum.x()) + "," + std::to_string(sum.y()) + ")",
    };
    EXPECT_EQ(events.log, expected);
    EXPECT_EQ(FocusId(), "SUM");
    // Back at zero: the handler has returned and the events held back during it have been worked
    // off.
    EXPECT_EQ(ctl->Queue().Depth(), 0);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, sum);
}

TEST_F(ControlFixture, KeysFireOnKeyDownExceptPagingAndModifiers) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> expected;
        char text = 0;  // the key typed as this character
    };
    // The expected numbers are the Windows virtual-key code, the shift mask and the character. A
    // plain A key is 65 with 97 for 'a'; Page Down is 34, and with Ctrl the mask is 2.
    const Case cases[] = {
        {"letter with its character", Qt::Key_A, {}, {"OnKeyDown(65,0,97)"}},
        {"Ctrl+letter without a character", Qt::Key_A, Qt::ControlModifier, {"OnKeyDown(65,2,0)"}},
        {"Shift+letter", Qt::Key_A, Qt::ShiftModifier, {"OnKeyDown(65,1,65)"}, 'A'},
        {"Enter without a character", Qt::Key_Return, {}, {"OnKeyDown(13,0,0)"}},
        {"Tab reaches the control", Qt::Key_Tab, {}, {"OnKeyDown(9,0,0)"}},
        {"arrow", Qt::Key_Down, {}, {"OnKeyDown(40,0,0)"}},
        {"Page Down scrolls without an event", Qt::Key_PageDown, {}, {}},
        {"Ctrl+Page Down is reported", Qt::Key_PageDown, Qt::ControlModifier, {"OnKeyDown(34,2,0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the Qt focus back on the control, whatever the previous key did with it.
        widget->setFocus();
        events.log.clear();
        // Typing 'A' itself makes the reported character 65 in the Shift case. The other cases
        // leave `text` at 0 and go by key code.
        if (c.text)
            QTest::keyClick(widget, c.text, c.modifiers);
        else
            QTest::keyClick(widget, c.key, c.modifiers);
        EXPECT_EQ(events.log, c.expected);
    }
}

TEST_F(ControlFixture, TheEditorHandsItsTextOver) {
    CSheetDocument& doc = ctl->Document();
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::string expected;
    };
    // Each key hands over the typed "12" with its own code and shift mask. Escape does so too, so
    // the host has to tell a cancelled entry by the 27.
    const Case cases[] = {
        {"Enter", Qt::Key_Return, {}, "OnFocusDone(12,13,0)"},
        {"Shift+Tab", Qt::Key_Tab, Qt::ShiftModifier, "OnFocusDone(12,9,1)"},
        {"Escape", Qt::Key_Escape, {}, "OnFocusDone(12,27,0)"},
        {"Down", Qt::Key_Down, {}, "OnFocusDone(12,40,0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ctl->Call([&](const Rect&) { return doc.SetCellId(CSheetDocument::kSelectFocus, "SUM"); }));
        // Opened with an empty text, so what is typed below is the whole text of the event.
        ASSERT_TRUE(FocusEdit("")) << U(doc.GetErr());
        ASSERT_TRUE(editor->isVisible());
        events.log.clear();
        QTest::keyClicks(editor, "12");
        QTest::keyClick(editor, c.key, c.modifiers);
        // One event in all: the closing key must not also reach the control as an OnKeyDown.
        EXPECT_EQ(events.log, std::vector<std::string>{c.expected});
        EXPECT_FALSE(editor->isVisible());
        EXPECT_FALSE(ctl->Editor().IsShown());
    }
    // A member that ends editing reports an empty text, 26 and 0.
    ASSERT_TRUE(FocusEdit(""));
    QTest::keyClicks(editor, "7");
    events.log.clear();
    // The scale is only a means here: SetScale stands for a member that ends editing, and the
    // typed "7" is not handed over.
    ctl->Call([&](const Rect& r) { return doc.SetScale(r, 100); });
    EXPECT_EQ(events.log, std::vector<std::string>{"OnFocusDone(,26,0)"});
    // HideEdit hides without an event.
    ASSERT_TRUE(FocusEdit(""));
    events.log.clear();
    Invoke(*object, u"HideEdit");
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(events.log.empty());
}

TEST_F(ControlFixture, APressWhileEditingEndsItBeforeTheFocusMoves) {
    const QPoint inn = CellPoint("INN");
    CSheetDocument& doc = ctl->Document();
    ASSERT_TRUE(ctl->Call([&](const Rect&) { return doc.SetCellId(CSheetDocument::kSelectFocus, "SUM"); }));
    ASSERT_TRUE(FocusEdit(""));
    QTest::keyClicks(editor, "34");
    events.log.clear();
    QTest::mousePress(widget, Qt::LeftButton, {}, inn);
    // Unlike a member that ends editing, a press hands over the typed text and reports -1 as the
    // shift value. The order is part of the check: the host hears of the finished edit before it
    // hears of the new focus.
    EXPECT_EQ(events.log, (std::vector<std::string>{"OnFocusDone(34,26,-1)", Move(1, 0, inn)}));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, inn);
}

TEST_F(ControlFixture, MouseMovesFireOnlyWhenNotFrozen) {
    // The control starts out frozen, so these two moves leave the log empty.
    QTest::mouseMove(widget, QPoint(30, 30));
    QTest::mouseMove(widget, QPoint(40, 40));
    EXPECT_TRUE(events.log.empty());
    // The accessor returns a reference, so the assignment changes the control's own flag.
    ctl->FreezeOnMouseMove() = 0;
    QTest::mouseMove(widget, QPoint(50, 50));
    QTest::mouseMove(widget, QPoint(60, 60));
    EXPECT_EQ(events.log, (std::vector<std::string>{"OnMouseMove", "OnMouseMove"}));
}

TEST_F(ControlFixture, SkipRedrawSuppressesExactlyTheNextPaint) {
    const auto magenta = platform::gdi::Rgb(255, 0, 255);
    // Covers the control with magenta, forces a paint and reads one pixel back. Magenta that
    // survives means the paint drew nothing.
    auto paintOver = [&] {
        platform::gdi::Dc* dc = GetDC(ctl->Window());
        dc->FillSolidRect(Rect{0, 0, 600, 400}, magenta);
        ReleaseDC(ctl->Window(), dc);
        // False asks for no erasing of the background, so only the control's own drawing can
        // remove the magenta; UpdateWindow then paints at once instead of when the event loop
        // runs.
        InvalidateRect(ctl->Window(), nullptr, false);
        UpdateWindow(ctl->Window());
        dc = GetDC(ctl->Window());
        const auto pixel = dc->GetPixel(5, 5);
        ReleaseDC(ctl->Window(), dc);
        return pixel;
    };
    ctl->SkipRedraw() = 1;
    EXPECT_EQ(paintOver(), magenta);
    // The suppressed paint has cleared the flag itself, so the second call below paints normally.
    EXPECT_EQ(ctl->SkipRedraw(), 0);
    EXPECT_NE(paintOver(), magenta);
}

TEST_F(ControlFixture, AWheelOverAnotherWindowIsReportedAndScrollsNothing) {
    // In the host but beyond the control's 600 by 400 area. Wheel messages carry screen
    // coordinates, hence the mapping to global ones.
    const QPoint outside = host->mapToGlobal(QPoint(650, 450));
    // The low word holds the keys and the high word the turn, -120 for one notch down. With
    // MK_CONTROL as 8 the event shows -120 * 65536 + 8 = -7864312 once cut to 32 bits.
    const WPARAM wp = MakeWParam(MK_CONTROL, -120);
    const LPARAM lp = MakeLParam(outside.x(), outside.y());
    const int before = ctl->VerticalBar().Position();
    SendMessage(ctl->Window(), WM_MOUSEWHEEL, wp, lp);
    // The host gets both message parameters as they came, not unpacked.
    EXPECT_EQ(events.log, std::vector<std::string>{"OnOutMouseWheel(" + std::to_string(std::int32_t(wp)) + "," +
                                                   std::to_string(std::int32_t(lp)) + ")"});
    EXPECT_EQ(ctl->VerticalBar().Position(), before);
    // Over the control itself: no event.
    events.log.clear();
    const QPoint inside = widget->mapToGlobal(QPoint(20, 20));
    SendMessage(ctl->Window(), WM_MOUSEWHEEL, MakeWParam(0, -120), MakeLParam(inside.x(), inside.y()));
    EXPECT_TRUE(events.log.empty());
}

}  // namespace

namespace {

// The large fixture does not fit the window: the bars and the wheel scroll it.
class ScrollFixture : public ControlFixture {
protected:
    // Builds on the base fixture: the small document is first put into state 0, then the large one
    // is loaded over it and brought to state 1. The last check guards the tests' premise that the
    // sheet is too tall for the window.
    void SetUp() override {
        ControlFixture::SetUp();
        CSheetDocument& doc = ctl->Document();
        ASSERT_TRUE(SetState(0));
        ASSERT_TRUE(ctl->Call([&](const Rect&) { return doc.Load(Data("tavra/large.txt"), 100); })) << U(doc.GetErr());
        ASSERT_TRUE(SetState(1));
        ASSERT_TRUE(ctl->VerticalBar().IsShown());
    }
    // Counted from 0, so 0 means the sheet is not scrolled down.
    int TopRow() { return ctl->Document().GetPos(CSheetDocument::kPosLeftTopRow); }
};

TEST_F(ScrollFixture, BarsAndWheelScrollTheSheetAndEndEditing) {
    auto* bar = widget->findChild<QScrollBar*>("vscroll");
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(TopRow(), 0);
    // The step goes from the Qt bar through the control to the document; the new position must
    // then show in the document, in the control's bar holder and in the Qt bar alike.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(TopRow(), 1);
    EXPECT_EQ(ctl->VerticalBar().Position(), 1);
    EXPECT_EQ(bar->value(), 1);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(TopRow(), 0);
    // Dragging the thumb: the document scrolls to the position plus one.
    SendMessage(ctl->Window(), WM_VSCROLL, MakeWParam(SB_THUMBTRACK, 3), 0);
    const int tracked = TopRow();
    EXPECT_GT(tracked, 0);
    // Thumb position 3 must act like ScrollTo with 4. Going back to 0 first makes sure that the
    // row reached comes from this call and is not left over from the drag.
    ctl->Call([&](const Rect& r) {
        ctl->Document().ScrollTo(r, false, 0, &ctl->VerticalBar());
        ctl->Document().ScrollTo(r, false, 4, &ctl->VerticalBar());
        return true;
    });
    EXPECT_EQ(TopRow(), tracked);
    // Back to the top, so that the wheel steps below are measured from row 0.
    ctl->Call([&](const Rect& r) {
        ctl->Document().ScrollTo(r, false, 0, &ctl->VerticalBar());
        return true;
    });
    // A wheel step down over the control scrolls without an event; up comes back.
    const QPoint inside = widget->mapToGlobal(QPoint(20, 20));
    SendMessage(ctl->Window(), WM_MOUSEWHEEL, MakeWParam(0, -120), MakeLParam(inside.x(), inside.y()));
    const int afterDown = TopRow();
    EXPECT_GT(afterDown, 0);
    SendMessage(ctl->Window(), WM_MOUSEWHEEL, MakeWParam(0, 120), MakeLParam(inside.x(), inside.y()));
    EXPECT_LT(TopRow(), afterDown);
    // The host's wheel member does the same step.
    ctl->Call([&](const Rect& r) {
        // The same starting row as for the wheel message, so the two results can be compared.
        ctl->Document().ScrollTo(r, false, 0, &ctl->VerticalBar());
        return true;
    });
    Invoke(*object, u"SendMouseWheel", {Variant::I4(std::int32_t(MakeWParam(0, -120))), Variant::I4(0)});
    EXPECT_EQ(TopRow(), afterDown);
    // No editor was open during any of this, so the scrolling had nothing to report.
    EXPECT_TRUE(events.log.empty());
}

TEST_F(ControlFixture, DoubleClickFiresOnlyWhenTheDocumentAllowsIt) {
    QTest::mouseDClick(widget, Qt::LeftButton, {}, QPoint(5, 5));
    // Counted instead of comparing the whole log, because a simulated double click also sends
    // presses and releases, which log lines of their own.
    EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "DblClick"), 1);
    // State 0 is the one in which the document does not allow the double click; the same click at
    // the same point must then leave no DblClick line.
    ASSERT_TRUE(SetState(0));
    events.log.clear();
    QTest::mouseDClick(widget, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "DblClick"), 0);
}

// Every kind of scrolling ends an open editor with one OnFocusDone.
TEST_F(ControlFixture, ScrollingEndsAnOpenEditorWithAnEmptyText) {
    CSheetDocument& doc = ctl->Document();
    const QPoint inside = widget->mapToGlobal(QPoint(20, 20));
    struct Case {
        const char* name;
        std::function<void()> scroll;
    };
    // The four ways to scroll. SB_LINEDOWN has the same value as SB_LINERIGHT in the Windows
    // headers, so with WM_HSCROLL it means one step to the right.
    const Case cases[] = {
        {"vertical bar", [&] { SendMessage(ctl->Window(), WM_VSCROLL, MakeWParam(SB_LINEDOWN, 0), 0); }},
        {"horizontal bar", [&] { SendMessage(ctl->Window(), WM_HSCROLL, MakeWParam(SB_LINEDOWN, 0), 0); }},
        {"wheel over the control",
         [&] {
             SendMessage(ctl->Window(), WM_MOUSEWHEEL, MakeWParam(0, -120), MakeLParam(inside.x(), inside.y()));
         }},
        {"the host's SendMouseWheel",
         [&] {
             Invoke(*object, u"SendMouseWheel", {Variant::I4(std::int32_t(MakeWParam(0, -120))), Variant::I4(0)});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ctl->Call([&](const Rect&) { return doc.SetCellId(CSheetDocument::kSelectFocus, "SUM"); }));
        // The editor opens with "5" in it, so the empty text expected below shows that scrolling
        // drops the content instead of handing it over.
        ASSERT_TRUE(FocusEdit("5")) << U(doc.GetErr());
        // Cleared after the editor is open, so the log holds just what the scrolling causes.
        events.log.clear();
        c.scroll();
        EXPECT_EQ(events.log, std::vector<std::string>{"OnFocusDone(,26,0)"});
        EXPECT_FALSE(editor->isVisible());
    }
}

TEST_F(ControlFixture, FocusEditRefusesASecondEditor) {
    CSheetDocument& doc = ctl->Document();
    ASSERT_TRUE(ctl->Call([&](const Rect&) { return doc.SetCellId(CSheetDocument::kSelectFocus, "SUM"); }));
    // A text outside ASCII also checks the conversion on its way from the host's encoding to the
    // Qt editor.
    ASSERT_TRUE(FocusEdit(W("текст")));
    EXPECT_EQ(editor->text(), QString::fromUtf8("текст"));
    // The refusal must leave the first editor as it was, with its text, and give the reason
    // through GetErr.
    EXPECT_FALSE(FocusEdit("x"));
    EXPECT_EQ(U(doc.GetErr()), "Ячейка уже редактируется");
    EXPECT_EQ(editor->text(), QString::fromUtf8("текст"));
}

}  // namespace

namespace {

// Before its window exists the control works on an off-screen device of its
// extent; when the window is made, the scroll bars take over the state the
// holders kept, and when it goes the holders keep it again.
TEST(WindowlessControl, WorksBeforeItsWindowAndHandsItsStateOver) {
    platform::com::Ref<TavraCtrlObject> object = platform::com::MakeRef<TavraCtrlObject>();
    CTavraCtrl& ctl = object->Control();
    RecordingEvents events;
    ctl.SetEvents(&events);
    // With no window to ask, this extent serves as the client rectangle.
    ctl.SetExtent(500, 300);
    EXPECT_EQ(ctl.ClientRect(), (Rect{0, 0, 500, 300}));
    CSheetDocument& doc = ctl.Document();
    ASSERT_TRUE(ctl.Call([&](const Rect&) { return doc.Load(Data("tavra/large.txt"), 100); })) << U(doc.GetErr());
    ASSERT_TRUE(ctl.Call([&](const Rect& r) {
        return doc.SetState(r, 1, "", &ctl.VerticalBar(), &ctl.HorizontalBar());
    })) << U(doc.GetErr());
    ASSERT_TRUE(ctl.VerticalBar().IsShown());
    // Editing without a window: the editor is open until a member ends it.
    ASSERT_TRUE(ctl.Call([&](const Rect&) { return doc.SetCellId(CSheetDocument::kSelectFocus, "C1_6"); }));
    ASSERT_TRUE(FocusEdit(*object, "5")) << U(doc.GetErr());
    EXPECT_TRUE(ctl.Editor().IsShown());
    // Ends editing the way a member does, so even without a window the host is told with an empty
    // text, 26 and 0.
    ctl.EndEditing();
    EXPECT_EQ(events.log, std::vector<std::string>{"OnFocusDone(,26,0)"});
    ctl.Call([&](const Rect& r) {
        doc.ScrollTo(r, false, 3, &ctl.VerticalBar());
        return true;
    });
    // Noted before the window exists; the Qt bar made later must show the same position and range.
    const int position = ctl.VerticalBar().Position();
    const int maximum = ctl.VerticalBar().Maximum();
    EXPECT_GT(position, 0);
    // The focus rectangle is measured on the off-screen device.
    Rect focus;
    EXPECT_TRUE(doc.GetFocusRect(focus));

    QWidget host;
    host.resize(600, 400);
    host.show();
    ASSERT_TRUE(ctl.Create(FromWidget(&host), Rect{0, 0, 500, 300}));
    QWidget* widget = ToWidget(ctl.Window());
    auto* bar = widget->findChild<QScrollBar*>("vscroll");
    ASSERT_NE(bar, nullptr);
    // isVisibleTo asks whether the bar would show if the control's widget did, so the answer does
    // not depend on the window being on screen yet.
    EXPECT_TRUE(bar->isVisibleTo(widget));
    EXPECT_EQ(bar->maximum(), maximum);
    EXPECT_EQ(bar->value(), position);
    EXPECT_LT(ctl.ClientRect().right, 500);  // the bar takes its part of the window
    ASSERT_TRUE(FocusEdit(*object, "6")) << U(doc.GetErr());
    EXPECT_TRUE(widget->findChild<QLineEdit*>("cellEditor")->isVisible());

    // The window goes (the host's widget with it): the editor's window goes
    // too, without an event, and the control keeps working without a window.
    events.log.clear();
    // Read while the Qt bar still exists; it goes with the window, and the holder must then report
    // this value.
    const int shownPosition = bar->value();
    ctl.DestroyWindow();
    EXPECT_EQ(ctl.Window(), nullptr);
    EXPECT_FALSE(ctl.Editor().IsShown());
    // The full extent again, although the bar still counts as shown: without a window it takes no
    // room.
    EXPECT_EQ(ctl.ClientRect(), (Rect{0, 0, 500, 300}));
    EXPECT_TRUE(ctl.VerticalBar().IsShown());
    EXPECT_EQ(ctl.VerticalBar().Position(), shownPosition);
    EXPECT_TRUE(ctl.Call([&](const Rect& r) { return doc.Draw(r); }));
    EXPECT_TRUE(events.log.empty());
    // The control took its window down itself, which does not count as a loss; compare the next
    // test.
    EXPECT_FALSE(ctl.WindowLost());
    QApplication::processEvents();
}

// A window that goes with the host's widget is lost until the next one is made.
TEST(WindowlessControl, AWindowGoneWithItsHostIsLost) {
    // Made directly, without the control object around it, so nothing but the host's widget
    // decides when the window goes.
    CTavraCtrl ctl;
    auto host = std::make_unique<QWidget>();
    ASSERT_TRUE(ctl.Create(FromWidget(host.get()), Rect{0, 0, 200, 100}));
    EXPECT_FALSE(ctl.WindowLost());
    // Deleting a QWidget deletes its children, so the window disappears without DestroyWindow
    // being called. The control must notice: its handle becomes null and the loss is remembered.
    host.reset();
    EXPECT_EQ(ctl.Window(), nullptr);
    EXPECT_TRUE(ctl.WindowLost());
    QWidget second;
    ASSERT_TRUE(ctl.Create(FromWidget(&second), Rect{0, 0, 200, 100}));
    // A new window under another host clears the mark.
    EXPECT_FALSE(ctl.WindowLost());
}

}  // namespace
