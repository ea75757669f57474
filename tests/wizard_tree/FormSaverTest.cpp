// Form-layout blobs: round trip of placement and pane sizes, older and newer
// versions, clamping to the screen, and damaged blobs that change nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QWidget>
#include <memory>

#include "Velt.Sys/Base64.h"
#include "config/ConfigTestUtil.h"
#include "wizard/tree/FormSaver.h"

namespace {

// Little-endian blob builder.
struct Blob {
    std::string bytes;
    Blob& Int(int32_t v) {
        // The cast to unsigned makes the shifts of negative values well defined, and the low byte
        // goes first. Int(500) appends F4 01 00 00, and Int(-2) appends FE FF FF FF.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    Blob& Name(const std::string& name) {
        Int(static_cast<int32_t>(name.size()));
        bytes += name;
        return *this;
    }
    // Five integers, 20 bytes. After the version they end at byte 24, which is where the children
    // block starts.
    Blob& Placement(int32_t l, int32_t t, int32_t w, int32_t h, int32_t s) { return Int(l).Int(t).Int(w).Int(h).Int(s); }
};

int32_t IntAt(const std::string& bytes, size_t offset) {
    uint32_t u = 0;
    // Going through uint8_t keeps bytes above 7F from being sign-extended into the higher ones.
    // at() throws when the blob is too short, so a truncated blob fails the test instead of being
    // read past its end.
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(bytes.at(offset + i))) << (8 * i);
    return static_cast<int32_t>(u);
}

// A form laid out as the wizard's dialogs are: a left pane beside a splitter
// bar, a client pane, a bottom button bar without a splitter, and a frame
// holding a vertical QSplitter with two panes.
struct TestForm {
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    QWidget* panLeft;
    QWidget* panButtons;
    QSplitter* splInner;
    QWidget* tvList;
    QWidget* memInfo;

    TestForm() {
        form->setObjectName("TestForm");
        panLeft = new QWidget(form.get());
        panLeft->setObjectName("panLeft");
        SetAlign(panLeft, TAlign::alLeft);
        panLeft->setFixedWidth(120);
        auto* bar = new QWidget(form.get());
        bar->setObjectName("splLeft");
        // This bar is what makes the width of panLeft worth saving. panButtons gets no such bar,
        // and the round-trip test relies on that difference.
        SetSplitter(bar, TAlign::alLeft);
        auto* client = new QWidget(form.get());
        client->setObjectName("panClient");
        SetAlign(client, TAlign::alClient);
        auto* frame = new QWidget(client);
        frame->setObjectName("frmList");
        frame->setGeometry(0, 0, 300, 300);
        splInner = new QSplitter(Qt::Vertical, frame);
        splInner->setObjectName("splInner");
        splInner->setGeometry(0, 0, 300, 300);
        tvList = new QWidget(splInner);
        tvList->setObjectName("tvList");
        memInfo = new QWidget(splInner);
        memInfo->setObjectName("memInfo");
        // A widget created with a QSplitter as parent is already in it, and addWidget moves it to
        // the end. The two calls thus settle the order: tvList at index 0, memInfo at index 1.
        splInner->addWidget(tvList);
        splInner->addWidget(memInfo);
        panButtons = new QWidget(form.get());
        panButtons->setObjectName("panButtons");
        SetAlign(panButtons, TAlign::alBottom);
        panButtons->setFixedHeight(41);
        auto* ok = new QPushButton("OK", panButtons);
        ok->setObjectName("btnOk");
        form->setGeometry(50, 60, 500, 400);
        form->show();
        // QSplitter treats these numbers as proportions and spreads them over the height left
        // beside its handle, so the tests compare with a snapshot and not with 200 and 100.
        splInner->setSizes({200, 100});
    }

    struct State {
        QRect geometry;
        Qt::WindowStates states;
        int left;
        int buttons;
        QList<int> inner;
        bool operator==(const State&) const = default;
    };
    State Snapshot() const {
        return {form->geometry(), form->windowState(), panLeft->width(), panButtons->height(), splInner->sizes()};
    }
    // Moves every part away from its first layout.
    void Disturb() {
        // The tables below use these numbers as the untouched state: QRect(10, 20, 300, 250) and a
        // left width of 70 mean that a blob was not applied.
        form->setGeometry(10, 20, 300, 250);
        panLeft->setFixedWidth(70);
        panButtons->setFixedHeight(30);
        splInner->setSizes({60, 240});
    }
};

std::ostream& operator<<(std::ostream& os, const TestForm::State& s) {
    os << "geometry " << s.geometry.x() << "," << s.geometry.y() << " " << s.geometry.width() << "x"
       << s.geometry.height() << " left " << s.left << " buttons " << s.buttons << " inner";
    for (int v : s.inner) os << " " << v;
    return os;
}

}  // namespace

TEST(FormSaver, RoundTripRestoresPlacementAndSplitterPanes) {
    TestForm f;
    const auto saved = f.Snapshot();
    const std::string blob = CFormSaver::SaveForm(f.form.get());
    // Version and placement take 6 * 4 = 24 bytes. The fatal check keeps the offsets read below
    // inside the blob: 0 version, 4 left, 8 top, 12 width, 16 height, 20 window state.
    ASSERT_GE(blob.size(), 24u);
    EXPECT_EQ(IntAt(blob, 0), 2);
    EXPECT_EQ(IntAt(blob, 4), 50);
    EXPECT_EQ(IntAt(blob, 12), 500);

    f.Disturb();
    ASSERT_NE(f.Snapshot(), saved);
    CFormSaver saver(f.form.get());
    saver.LoadFromString(blob);
    EXPECT_EQ(saver.Version(), 2);
    const auto restored = f.Snapshot();
    EXPECT_EQ(restored.geometry, saved.geometry);
    EXPECT_EQ(restored.left, 120);
    EXPECT_EQ(restored.inner, saved.inner);
    // The button bar has no splitter beside it: its height is not kept.
    EXPECT_EQ(restored.buttons, 30);
}

TEST(FormSaver, MaximisedFormKeepsItsNormalRectangle) {
    TestForm f;
    f.form->showMaximized();
    ASSERT_TRUE(f.form->windowState() & Qt::WindowMaximized);
    const std::string blob = CFormSaver::SaveForm(f.form.get());
    // The window is maximised now, yet the blob has to carry the rectangle from before, 50, 60,
    // 500, 400, followed by the window state 2. Saving the current geometry would lose the size to
    // return to.
    EXPECT_EQ(IntAt(blob, 4), 50);
    EXPECT_EQ(IntAt(blob, 8), 60);
    EXPECT_EQ(IntAt(blob, 12), 500);
    EXPECT_EQ(IntAt(blob, 16), 400);
    EXPECT_EQ(IntAt(blob, 20), 2);

    TestForm other;
    CFormSaver::RestoreForm(other.form.get(), blob);
    EXPECT_TRUE(other.form->windowState() & Qt::WindowMaximized);
    other.form->showNormal();
    EXPECT_EQ(other.form->geometry(), QRect(50, 60, 500, 400));
}

TEST(FormSaver, OlderVersionRestoresPlacementOnlyAndNewerNothing) {
    // A children block opens with -1 and closes with -2; between them stands a name with its size.
    // This one asks for a width of 200 for panLeft.
    const std::string children = Blob().Int(-1).Name("panLeft").Int(200).Int(-2).bytes;
    struct Case {
        const char* name;
        int32_t version;
        QRect geometry;
        int left;
    };
    // The same placement and children follow a different version number in each row. Versions 0
    // and 1 move the window but leave the pane at the 70 set by Disturb, version 2 also applies
    // the 200, and version 3 is refused as a whole.
    const Case cases[] = {
        {.name = "version 0", .version = 0, .geometry = QRect(70, 80, 320, 240), .left = 70},
        {.name = "version 1", .version = 1, .geometry = QRect(70, 80, 320, 240), .left = 70},
        {.name = "version 2", .version = 2, .geometry = QRect(70, 80, 320, 240), .left = 200},
        {.name = "version 3", .version = 3, .geometry = QRect(10, 20, 300, 250), .left = 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestForm f;
        f.Disturb();
        CFormSaver::RestoreForm(f.form.get(), Blob().Int(c.version).Placement(70, 80, 320, 240, 0).bytes + children);
        EXPECT_EQ(f.form->geometry(), c.geometry);
        EXPECT_EQ(f.panLeft->width(), c.left);
    }
}

TEST(FormSaver, UnknownNamesAndEmptySizesAreSkipped) {
    TestForm f;
    f.Disturb();
    const int paneTotal = f.splInner->sizes().at(0) + f.splInner->sizes().at(1);
    // An entry is a name, a size and, if it has children, a nested block. panGone matches no
    // widget, so its nested block has to be stepped over as a whole, including a tvList of 5 that
    // must not reach the real one. The reader then descends through panClient, frmList and
    // splInner to the tvList of 150.
    const std::string blob = Blob()
                                 .Int(2)
                                 .Placement(50, 60, 500, 400, 0)
                                 .Int(-1)
                                 .Name("panGone").Int(99).Int(-1).Name("tvList").Int(5).Int(-2)
                                 .Name("panLeft").Int(0)
                                 .Name("panClient").Int(0).Int(-1)
                                   .Name("frmList").Int(0).Int(-1)
                                     .Name("splInner").Int(0).Int(-1).Name("tvList").Int(150).Int(-2)
                                   .Int(-2)
                                 .Int(-2)
                                 .Int(-2)
                                 .bytes;
    CFormSaver::RestoreForm(f.form.get(), blob);
    EXPECT_EQ(f.form->geometry(), QRect(50, 60, 500, 400));
    EXPECT_EQ(f.panLeft->width(), 70);  // size 0 is never applied
    EXPECT_EQ(f.splInner->sizes().at(0), 150);
    EXPECT_EQ(f.splInner->sizes().at(0) + f.splInner->sizes().at(1), paneTotal);
}

TEST(FormSaver, SizesAndPlaceAreClampedToTheScreen) {
    TestForm f;
    const QRect area = f.form->screen()->availableGeometry();
    // The place lies far off the screen on both axes, the window is larger than the screen, and
    // the pane asks for the largest signed 32-bit value, which would overflow if anything were
    // added to it before clamping.
    const std::string blob = Blob()
                                 .Int(2)
                                 .Placement(-5000, 90000, 100000, 100000, 0)
                                 .Int(-1).Name("panLeft").Int(0x7FFFFFFF).Int(-2)
                                 .bytes;
    CFormSaver::RestoreForm(f.form.get(), blob);
    EXPECT_TRUE(area.contains(f.form->geometry())) << f.form->geometry().x() << "," << f.form->geometry().y() << " "
                                                   << f.form->geometry().width() << "x" << f.form->geometry().height();
    EXPECT_EQ(f.form->width(), area.width());
    EXPECT_LE(f.panLeft->width(), area.width());
    // More than the initial 120 shows that the oversized value was cut down and applied, not
    // dropped.
    EXPECT_GT(f.panLeft->width(), 120);
}

TEST(FormSaver, DamagedBlobsChangeNothing) {
    // Version and placement are valid here, so the cases built on this fail in the children block
    // alone. They still expect the window not to move: the children must be parsed to the end
    // before the placement is applied.
    const Blob head = Blob().Int(2).Placement(70, 80, 320, 240, 0);
    std::string deep = head.bytes + Blob().Int(-1).bytes;
    for (int i = 0; i < 40; ++i) deep += Blob().Name("panClient").Int(0).Int(-1).bytes;
    struct Case {
        const char* name;
        std::string blob;
    };
    // Two of the traces: "name past the end" announces 20 bytes and supplies 3, and in "nested
    // block not closed" the single -2 closes the block of panClient and leaves the outer one open.
    // A length of 0x7FFFFFFF must be checked against the bytes left.
    const Case cases[] = {
        {.name = "empty", .blob = ""},
        {.name = "3 bytes", .blob = "\x02\x00\x00"},
        {.name = "version only", .blob = Blob().Int(2).bytes},
        {.name = "placement cut short", .blob = Blob().Int(2).Int(70).Int(80).Int(320).bytes},
        {.name = "negative width", .blob = Blob().Int(1).Placement(70, 80, -320, 240, 0).bytes},
        {.name = "zero height", .blob = Blob().Int(1).Placement(70, 80, 320, 0, 0).bytes},
        {.name = "unknown window state", .blob = Blob().Int(1).Placement(70, 80, 320, 240, 9).bytes},
        {.name = "negative version", .blob = Blob().Int(-1).Placement(70, 80, 320, 240, 0).bytes},
        {.name = "no children block", .blob = head.bytes},
        {.name = "no start marker", .blob = head.bytes + Blob().Int(-2).bytes},
        {.name = "huge name length", .blob = head.bytes + Blob().Int(-1).Int(0x7FFFFFFF).Int(0).Int(-2).bytes},
        {.name = "negative name length", .blob = head.bytes + Blob().Int(-1).Int(-7).Int(0).Int(-2).bytes},
        {.name = "name past the end", .blob = head.bytes + Blob().Int(-1).Int(20).bytes + "pan"},
        {.name = "no end marker",
         .blob = head.bytes + Blob().Int(-1).Name("panLeft").Int(200).Name("panGone").Int(10).bytes},
        {.name = "nested block not closed",
         .blob = head.bytes + Blob().Int(-1).Name("panLeft").Int(200).Name("panClient").Int(0).Int(-1).Int(-2).bytes},
        {.name = "nested too deep", .blob = deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestForm f;
        f.Disturb();
        const auto before = f.Snapshot();
        CFormSaver saver(f.form.get());
        saver.LoadFromString(c.blob);
        EXPECT_EQ(f.Snapshot(), before);
        // A refused blob leaves the version at 0 even where its first field reads 1 or 2.
        EXPECT_EQ(saver.Version(), 0);
    }
}

// A form restored in its constructor, before it is shown: its layouts have not
// run and its splitter is about a hundred pixels wide. The pane sizes wait for
// the form's showing, when the splitter has its real width.
struct UnshownForm {
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    QSplitter* splitter;
    QWidget* panLeft;

    UnshownForm() {
        form->setObjectName("UnshownForm");
        auto* layout = new QHBoxLayout(form.get());
        splitter = new QSplitter(Qt::Horizontal, form.get());
        splitter->setObjectName("splMain");
        panLeft = new QWidget(splitter);
        panLeft->setObjectName("panLeft");
        auto* panRight = new QWidget(splitter);
        panRight->setObjectName("panRight");
        splitter->addWidget(panLeft);
        splitter->addWidget(panRight);
        splitter->setSizes({200, 400});
        layout->addWidget(splitter);
        form->resize(640, 400);
    }
    // Names the left pane alone; the right one takes whatever is left of the splitter. The size of
    // 0 for splMain itself means that nothing is set for it.
    static std::string BlobWithLeftPane(int32_t width) {
        return Blob()
            .Int(2)
            .Placement(40, 50, 700, 420, 0)
            .Int(-1)
            .Name("splMain").Int(0).Int(-1).Name("panLeft").Int(width).Int(-2)
            .Int(-2)
            .bytes;
    }
};

TEST(FormSaver, PaneSizesOfAFormNotShownYetComeWithItsShowing) {
    struct Case {
        const char* name;
        std::vector<int32_t> restored;  // blobs restored before showing, in order
        int left;
    };
    const Case cases[] = {
        {.name = "narrow", .restored = {150}, .left = 150},
        {.name = "wide", .restored = {500}, .left = 500},
        {.name = "the last restore counts", .restored = {500, 260}, .left = 260},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnshownForm f;
        // The test needs a splitter that is still at its small width. If layouts ran earlier, 150
        // or 500 could be applied at once and the waiting would go untested.
        ASSERT_LT(f.splitter->width(), 200) << "laid out before showing";
        // With {500, 260} the second restore replaces the sizes still waiting from the first, so
        // 260 comes out.
        for (int32_t width : c.restored) CFormSaver::RestoreForm(f.form.get(), UnshownForm::BlobWithLeftPane(width));
        EXPECT_EQ(f.form->size(), QSize(700, 420)) << "the window's place is applied at once";
        f.form->show();
        EXPECT_EQ(f.panLeft->width(), c.left);
        // Saved and restored into the next such form: the same width again.
        const std::string blob = CFormSaver::SaveForm(f.form.get());
        UnshownForm next;
        CFormSaver::RestoreForm(next.form.get(), blob);
        next.form->show();
        EXPECT_EQ(next.panLeft->width(), c.left);
        // Later showings leave what the operator did alone.
        next.splitter->setSizes({c.left == 200 ? 300 : 200, 400});
        const int moved = next.panLeft->width();
        ASSERT_NE(moved, c.left);
        // The sizes that waited for the first showing are used up by it. If they were applied
        // again on a second showing, the operator's own change would be lost.
        next.form->hide();
        next.form->show();
        EXPECT_EQ(next.panLeft->width(), moved);
    }
}

// The blob as the wizard keeps it: Base64 in the INI file's "FormState" section.
class FormStateInIni : public ConfigTest {};

TEST_F(FormStateInIni, RoundTripThroughTheIniFile) {
    auto config = Make();
    TestForm f;
    const auto saved = f.Snapshot();
    config->WriteFormState("Wizard", CFormSaver::SaveForm(f.form.get()));
    f.Disturb();
    auto reread = Make();
    CFormSaver::RestoreForm(f.form.get(), reread->ReadFormState("Wizard"));
    // The fields are compared one by one because the whole state cannot match: the button bar was
    // 41 high when saved and stays at the 30 set by Disturb.
    EXPECT_EQ(f.Snapshot().geometry, saved.geometry);
    EXPECT_EQ(f.Snapshot().left, saved.left);
    EXPECT_EQ(f.Snapshot().inner, saved.inner);
}

TEST_F(FormStateInIni, EmptyOrGarbageValuesLeaveTheLayout) {
    struct Case {
        const char* name;
        std::string value;
    };
    // AAAA decodes to three bytes, one short of the version field. The newer blob has a
    // well-formed empty children block, so its version alone must turn it away. The last one ends
    // right after a name, with neither size nor end marker.
    const Case cases[] = {
        {.name = "no value", .value = ""},
        {.name = "not Base64", .value = "%%%% ~~~~"},
        {.name = "three zero bytes", .value = "AAAA"},
        {.name = "a blob of a newer version",
         .value = Base64Encode(Blob().Int(3).Placement(70, 80, 320, 240, 0).Int(-1).Int(-2).bytes)},
        {.name = "a blob cut in its children",
         .value = Base64Encode(Blob().Int(2).Placement(70, 80, 320, 240, 0).Int(-1).Name("panLeft").bytes)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIni("[FormState]\r\nWizard=" + c.value + "\r\n");
        auto config = Make();
        TestForm f;
        f.Disturb();
        const auto before = f.Snapshot();
        CFormSaver::RestoreForm(f.form.get(), config->ReadFormState("Wizard"));
        EXPECT_EQ(f.Snapshot(), before);
    }
}
