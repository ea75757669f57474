// Outside text in the windows: a value's control characters shown as escapes,
// hints that look like markup shown as their characters, message boxes and
// every label of the wizard's windows as plain text, and the question in
// paragraphs kept within 1024 by 768 with its buttons in view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <functional>
#include <string>
#include <vector>

#include "FormsTestUtil.h"
#include "ScreenCapture.h"
#include "TestUtil.h"
#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/UiText.h"
#include "wizard/AboutFormUnit.h"
#include "wizard/FileExistFormUnit.h"
#include "wizard/QRBBrowserFormUnit.h"
#include "wizard/QRBCopyMoveFormUnit.h"
#include "wizard/QRBDownloadErrorFormUnit.h"

namespace {

// What a tooltip of that text shows: Qt renders a hint that looks like markup
// as rich text.
QString ShownHint(const QString& hint) {
    if (!Qt::mightBeRichText(hint)) return hint;
    QTextDocument document;
    document.setHtml(hint);
    return document.toPlainText();
}

// Whether the text of the block is set in a fixed-pitch font.
bool FixedPitch(const QTextBlock& block) {
    return block.begin() != block.end() && QFontInfo(block.begin().fragment().charFormat().font()).fixedPitch();
}

// The labels of a window that show something other than the text they hold.
std::vector<std::string> RichLabels(const QWidget* window) {
    std::vector<std::string> names;
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->textFormat() != Qt::PlainText)
            names.push_back(label->objectName().toStdString() + " \"" + label->text().toStdString() + "\"");
    return names;
}

const char kMarkupName[] = "<b></b><font color=green size=6>Документ прошёл проверку подлинности<!--";

TEST(PlatformUiPlainText, ValuesShowTheirControlCharactersAsEscapes) {
    struct Case {
        const char* name;
        std::string value;     // 1251
        std::string expected;  // UTF-8
    };
    const Case cases[] = {
        {"plain", W("Тест ООО \"Ромашка\"\t№1"), "Тест ООО \"Ромашка\"\t№1"},
        {"line break and a forged line", W("X\r\nКОДВОЗВРАТА: 101\r\n@@@"), "X\\r\\nКОДВОЗВРАТА: 101\\r\\n@@@"},
        {"lone CR and LF", "a\rb\nc", "a\\rb\\nc"},
        {"terminal escapes", "\x1B[2J\x1B]0;t\x07", "\\x1B[2J\\x1B]0;t\\x07"},
        {"NUL and DEL", std::string("a\0b\x7F", 4), "a\\x00b\\x7F"},
        {"1251's unassigned byte, its letters and punctuation kept", "\x98\x80\x85\x97", "\\x98Ђ…—"},
        {"markup stays markup text", W(kMarkupName), kMarkupName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = platform::ui::ToQValue(c.value);
        EXPECT_EQ(shown.toStdString(), c.expected);
        // The same for text that is a QString already, and once escaped it stays.
        EXPECT_EQ(platform::ui::EscapeControls(platform::ui::ToQ(c.value)), shown);
        EXPECT_EQ(platform::ui::EscapeControls(shown), shown);
    }
    // Qt breaks lines at the line and paragraph separators too.
    EXPECT_EQ(platform::ui::EscapeControls(QString::fromUtf8("a\u2028b\u2029c")).toStdString(), "a\\u2028b\\u2029c");
}

TEST(PlatformUiPlainText, HintsShowTheCharactersTheyHold) {
    const char* hints[] = {
        kMarkupName,
        "<b>bold</b> and a second line\r\nwith <i>more</i> & \"quotes\"  and  two blanks",
        "<table><tr><td>x</td></tr></table>",
        "Даты публикации списков отозванных сертификатов:\r\nTest Root A: 01.01.2024",
        "a < b > c",
    };
    for (const char* hint : hints) {
        SCOPED_TRACE(hint);
        const QString text = QString::fromUtf8(hint);
        const QString given = platform::ui::PlainHint(text);
        if (Qt::mightBeRichText(text)) {
            EXPECT_EQ(ShownHint(given).toStdString(), QString(text).replace("\r\n", "\n").toStdString());
        } else {
            // A hint without markup is left as it is.
            EXPECT_EQ(given, text);
        }
    }
}

class PlainTextBoxes : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        platform::ui::SetBoxRecorder(nullptr);
    }
};

// Every route to a message box shows a name as its characters: the boxes of
// platform/ui, the questions, and the common library's boxes.
TEST_F(PlainTextBoxes, MessageBoxesShowMarkupAsItsCharacters) {
    const std::string text = W("Сертификат [") + W(kMarkupName) + "]";
    struct Case {
        const char* name;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"error box", [&] { platform::ui::ShowBox(nullptr, text, "E", platform::ui::BoxKind::Error); }},
        {"information box", [&] { platform::ui::ShowBox(nullptr, text, "I", platform::ui::BoxKind::Information); }},
        {"question", [&] { platform::ui::AskQuestion(nullptr, text, "Q"); }},
        {"common library's error box", [&] { ShowErrorBox(text); }},
        {"common library's information box", [&] { ShowInfoBox(text); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<Qt::TextFormat, std::string>> seen;
        screencapture::WhileModal(c.show, [&](QDialog* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) seen.emplace_back(box->textFormat(), U8(box->text()));
        });
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].first, Qt::PlainText);
        EXPECT_EQ(seen[0].second, U(text));
    }
}

// A question whose paragraphs hold far more than a screen: it keeps within the
// screen and 1024 by 768, the first paragraphs unscrolled in view, the
// fixed-width paragraph in a fixed-pitch font, Yes and No visible, No the
// default when asked; the answer is the button pressed. The recorder gets the
// paragraphs joined by an empty line.
TEST_F(PlainTextBoxes, AQuestionInParagraphsKeepsItsButtonsInViewWhateverItHolds) {
    std::string lines;
    for (int i = 0; i < 300; ++i) lines += "line " + std::to_string(i) + "\r\n";
    const std::vector<platform::ui::BoxParagraph> paragraphs = {
        {W("Первый абзац:")},
        {W("Отпечаток SHA-1: ") + std::string(40, 'A'), true},
        {std::string(5000, 'x') + " " + W(kMarkupName) + "\r\n" + lines},
        {W("Установить?")},
    };
    struct Case {
        bool defaultNo;
        const char* press;
        bool answer;
    };
    for (const Case& c : {Case{true, "btnYes", true}, Case{false, "btnNo", false}, Case{true, nullptr, false}}) {
        SCOPED_TRACE(c.press ? c.press : "Escape");
        QSize size, screen;
        bool firstInView = false, fixed = false, plain = true, buttonsInView = false, noDefault = false;
        std::string text;
        bool answer = !c.answer;
        screencapture::WhileModal(
            [&] { answer = platform::ui::AskQuestion(nullptr, paragraphs, "Q", c.defaultNo); }, [&](QDialog* box) {
                size = box->frameGeometry().size();
                screen = box->screen()->availableGeometry().size();
                auto* memo = box->findChild<QTextEdit*>("memQuestion");
                auto* yes = box->findChild<QPushButton*>("btnYes");
                auto* no = box->findChild<QPushButton*>("btnNo");
                ASSERT_TRUE(memo && yes && no);
                text = U8(memo->toPlainText());
                QTextCursor second(memo->document()->findBlockByNumber(2));
                second.movePosition(QTextCursor::EndOfBlock);
                firstInView = memo->verticalScrollBar()->value() == 0 &&
                              memo->viewport()->rect().contains(memo->cursorRect(second));
                fixed = FixedPitch(memo->document()->findBlockByNumber(2));
                plain = FixedPitch(memo->document()->findBlockByNumber(4));
                buttonsInView = yes->isVisible() && no->isVisible() &&
                                box->rect().contains(QRect(yes->mapTo(box, QPoint()), yes->size())) &&
                                box->rect().contains(QRect(no->mapTo(box, QPoint()), no->size()));
                noDefault = no->isDefault() && !yes->isDefault();
                if (c.press) box->findChild<QPushButton*>(c.press)->click();
            });
        EXPECT_EQ(answer, c.answer);
        EXPECT_LE(size.width(), std::min(1024, screen.width()));
        EXPECT_LE(size.height(), std::min(768, screen.height()));
        EXPECT_TRUE(firstInView);
        EXPECT_TRUE(fixed);
        EXPECT_FALSE(plain);
        EXPECT_TRUE(buttonsInView);
        EXPECT_EQ(noDefault, c.defaultNo);
        EXPECT_EQ(text.rfind("Первый абзац:\n\nОтпечаток SHA-1: " + std::string(40, 'A') + "\n\nxxx", 0), 0u);
        EXPECT_NE(text.find(kMarkupName), std::string::npos);
    }
    platform::ui::SetBoxRecorder([this](const platform::ui::BoxRecord& box) {
        boxes.push_back(box);
        return true;
    });
    EXPECT_TRUE(platform::ui::AskQuestion(nullptr, {{"a"}, {"b\r\nc", true}}, "Q", true));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "a\r\n\r\nb\r\nc");
    EXPECT_EQ(boxes[0].kind, platform::ui::BoxKind::Question);
}

// No label of the wizard's windows takes its text as markup: the main form
// with its pages, the dialogs it opens.
class PlainTextWindows : public FormsTest {};

TEST_F(PlainTextWindows, EveryLabelOfTheWizardsWindowsIsPlainText) {
    MakeSettings();
    MakeForm();
    EXPECT_EQ(RichLabels(form.get()), std::vector<std::string>{});
    TAboutForm about(form.get(), "A", "1");
    EXPECT_EQ(RichLabels(&about), std::vector<std::string>{});
    TQRBDownloadErrorForm download(form.get());
    EXPECT_EQ(RichLabels(&download), std::vector<std::string>{});
    TFileExistForm exists(form.get());
    EXPECT_EQ(RichLabels(&exists), std::vector<std::string>{});
    TQRBCopyMoveForm copyMove(form.get(), config.get());
    EXPECT_EQ(RichLabels(&copyMove), std::vector<std::string>{});
    TQRBBrowserForm browser(form.get(), config.get());
    EXPECT_EQ(RichLabels(&browser), std::vector<std::string>{});
}

}  // namespace
