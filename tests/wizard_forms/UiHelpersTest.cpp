// The window helpers of platform/ui: filters and default extensions of the
// file dialogs, two-state glyphs, the exception backstop of the application
// object, message boxes of the common library and the shell's "open".
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <stdexcept>
#include <string>
#include <vector>

#include "FormsTestUtil.h"
#include "TestUtil.h"
#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Application.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Glyph.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/Shell.h"

namespace {

using platform::text::Cp1251ToUtf8;

TEST(UiFileDialogs, FiltersOfTheDesignsBecomeQtFilters) {
    struct Case {
        const char* name;
        std::string filter, expected;
    };
    // A filter alternates names and masks split by "|". Two pairs come out joined by ";;", and a
    // ";" between masks becomes the space Qt expects, so "Pages|*.htm;*.html" gives "Pages (*.htm
    // *.html)". A name with no mask gives an empty filter rather than a broken entry.
    const Case cases[] = {
        {"one pair", W("Файлы журнала|*.log"), W("Файлы журнала (*.log)")},
        {"two pairs", "Reports|*.htm|All|*.*", "Reports (*.htm);;All (*.*)"},
        {"several masks of one name", "Pages|*.htm;*.html", "Pages (*.htm *.html)"},
        {"empty", "", ""},
        {"a name without a mask", "Reports", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::ui::QtFilterOf(c.filter), c.expected);
    }
}

TEST(UiFileDialogs, DefaultExtensionOnlyForANameWithoutOne) {
    struct Case {
        const char* name;
        std::string path, ext, expected;
    };
    // Only a dot in the last path part counts as an extension: "/a/b.d/work" still gets ".log",
    // while "/a/b/work.txt" stays as it is. The default is passed without its dot, and an empty
    // default must not leave a trailing dot.
    const Case cases[] = {
        {"no extension", "/a/b/work", "log", "/a/b/work.log"},
        {"own extension kept", "/a/b/work.txt", "log", "/a/b/work.txt"},
        {"dot in a folder name only", "/a/b.d/work", "log", "/a/b.d/work.log"},
        {"no default", "/a/work", "", "/a/work"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::ui::WithDefaultExt(c.path, c.ext), c.expected);
    }
}

TEST(UiGlyph, TwoStateGlyphHoldsTheImageAndItsGreyedForm) {
    platform::ui::ImageList list(16, 16);
    QImage red(16, 16, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is cleared before drawing; the transparency check
    // at the corner depends on this.
    red.fill(Qt::transparent);
    // The temporary painter ends with this statement, so the drawing is finished before the list
    // takes the image. The square covers pixels 2 to 11 both ways: (5, 5) lies inside it and (0,
    // 0) outside.
    QPainter(&red).fillRect(2, 2, 10, 10, QColor(220, 20, 20));
    const int index = list.Add(red);

    const QPixmap glyph = platform::ui::MakeTwoStateGlyph(list, index);
    // Two 16-pixel cells side by side, the normal image on the left and the greyed one on the
    // right. The pixel reads below rely on this width: x = 16 + 5 is the greyed counterpart of x =
    // 5.
    ASSERT_EQ(glyph.size(), QSize(32, 16));
    const QImage image = glyph.toImage();
    EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(220, 20, 20));
    const QColor greyed(image.pixel(16 + 5, 5));
    EXPECT_EQ(greyed, QColor(list.Greyed(index).pixel(5, 5)));
    EXPECT_EQ(greyed.red(), greyed.green());
    EXPECT_EQ(greyed.green(), greyed.blue());
    EXPECT_EQ(qAlpha(image.pixel(16 + 0, 0)), 0) << "outside the image stays transparent";

    const QIcon icon = platform::ui::TwoStateIcon(glyph);
    // The icon has to cut the strip back into its halves, the left one for the normal mode and the
    // right one for the disabled mode.
    EXPECT_EQ(QColor(icon.pixmap(16, 16, QIcon::Normal).toImage().pixel(5, 5)), QColor(220, 20, 20));
    EXPECT_EQ(QColor(icon.pixmap(16, 16, QIcon::Disabled).toImage().pixel(5, 5)), greyed);
}

// An exception escaping a queued call reaches the backstop and the loop goes on.
TEST(UiApplication, EscapingExceptionReachesTheBackstopAndTheLoopGoesOn) {
    std::vector<std::string> reported;
    platform::ui::SetExceptionBackstop([&](const std::exception& e) { reported.push_back(e.what()); });
    bool later = false;
    platform::ui::PostToMainThread([] { throw platform::Exception("first failure"); });
    platform::ui::PostToMainThread([] { throw std::runtime_error("second failure"); });
    platform::ui::PostToMainThread([&] { later = true; });
    QCoreApplication::processEvents();
    // The handler refers to the local vector, so it is taken out before that vector goes out of
    // scope.
    platform::ui::SetExceptionBackstop(nullptr);
    EXPECT_EQ(reported, (std::vector<std::string>{"first failure", "second failure"}));
    EXPECT_TRUE(later);
}

class UiBoxes : public FormsTest {};

TEST_F(UiBoxes, CommonLibraryBoxesReachTheDialogsWithTheirCaptions) {
    QWidget owner;
    struct Case {
        const char* name;
        std::function<void()> show;
        platform::ui::BoxKind kind;
        const char* caption;
        QWidget* owner;
    };
    const Case cases[] = {
        {"error, default caption", [] { ShowErrorBox(W("Сбой")); }, platform::ui::BoxKind::Error, "Ошибка", nullptr},
        {"information, default caption", [] { ShowInfoBox(W("Сбой")); }, platform::ui::BoxKind::Information,
         "Информация", nullptr},
        {"error with an owner and a caption", [&] { ShowErrorBoxOwned(&owner, W("Сбой"), W("Своя")); },
         platform::ui::BoxKind::Error, "Своя", &owner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder's list is emptied for each row, so the count of one below covers this row's
        // call alone.
        boxes.clear();
        c.show();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, c.kind);
        EXPECT_EQ(Cp1251ToUtf8(boxes[0].caption), c.caption);
        EXPECT_EQ(Cp1251ToUtf8(boxes[0].text), "Сбой");
        EXPECT_EQ(boxes[0].owner, c.owner);
    }
    // A question returns the operator's answer.
    platform::ui::SetBoxRecorder([](const platform::ui::BoxRecord& box) { return box.kind == platform::ui::BoxKind::Question; });
    // This recorder says yes to a question box only, so a true result proves both the kind of the
    // box and that the answer travels back to the caller.
    EXPECT_TRUE(platform::ui::AskQuestion(nullptr, "?", "Q"));
}

TEST_F(UiBoxes, ShellOpenStartsXdgOpenWithTheFileAsOneArgument) {
    // The space and the semicolon would split or end a command in a shell. The path must arrive as
    // a single argument, byte for byte, with no quoting added.
    const std::string path = W("/папка с пробелом/отчёт; rm -rf.htm");
    EXPECT_TRUE(platform::ui::ShellOpen(path));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, "xdg-open");
    EXPECT_EQ(started[0].args, std::vector<std::string>{path});

    // The real starter reports a program that cannot be started.
    platform::ui::SetProgramStarter(nullptr);
    EXPECT_FALSE(platform::ui::StartProgram(tmp / "no_such_program", {"x"}));
}

}  // namespace
