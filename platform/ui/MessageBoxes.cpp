/*
 * Shows notices and yes-or-no questions, or hands them to a recorder when one is set. Simple
 * boxes, including those that arrive through the common library's sink, go through Show and a
 * QMessageBox. A question in paragraphs gets a dialog of its own, whose text field is filled first
 * and then measured, so that the box fits the screen and long text scrolls. The recorder is shared
 * by both routes and is asked before a dialog is built.
 */
#include "platform/ui/MessageBoxes.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "platform/ui/PlainText.h"
#include "platform/ui/UiText.h"
#include "platform/win/MessageBox.h"

namespace platform::ui {

namespace {

BoxRecorder& Recorder() {
    static BoxRecorder recorder;
    return recorder;
}

QMessageBox::Icon IconOf(BoxKind kind) {
    switch (kind) {
        case BoxKind::Error: return QMessageBox::Critical;
        case BoxKind::Warning: return QMessageBox::Warning;
        case BoxKind::Question: return QMessageBox::Question;
        case BoxKind::Information: break;
    }
    return QMessageBox::Information;
}

bool Show(QWidget* owner, const std::string& text, const std::string& caption, BoxKind kind, bool defaultNo = false) {
    // The recorder's answer is passed on for every kind; only the callers that ask a question use
    // it.
    if (Recorder()) return Recorder()(BoxRecord{owner, text, caption, kind});
    const bool question = kind == BoxKind::Question;
    QMessageBox box(IconOf(kind), ToQ(caption), ToQ(text),
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    if (question) {
        box.button(QMessageBox::Yes)->setText(QString::fromUtf8("Да"));
        box.button(QMessageBox::No)->setText(QString::fromUtf8("Нет"));
    }
    if (question && defaultNo) box.setDefaultButton(QMessageBox::No);
    // An OK box ends with Ok and so gives false, as does a question left by anything but Yes.
    return box.exec() == QMessageBox::Yes;
}

// The most a box may take: the owner's screen, and never more than 1024 by 768.
constexpr int kMaxBoxWidth = 1024;
constexpr int kMaxBoxHeight = 768;
// Room kept for the window frame and title bar, which the dialog's size leaves out.
constexpr int kFrameAllowance = 40;
// The widest the text of a question gets before it wraps, and its least width.
constexpr int kQuestionTextWidth = 640;
// Gives way when the screen leaves less room than this.
constexpr int kQuestionTextMinWidth = 360;

// The space a box may fill on the owner's screen, or on the primary one without an owner. A screen
// with 1920 by 1040 available gives 1024 by 768 less the allowance, 984 by 728; one with 800 by
// 600 gives 760 by 560. With no screen at all the upper limits stand in for its size.
QSize BoxArea(QWidget* owner) {
    QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = screen != nullptr ? screen->availableGeometry().size() : QSize(kMaxBoxWidth, kMaxBoxHeight);
    return QSize(std::min(screenSize.width(), kMaxBoxWidth), std::min(screenSize.height(), kMaxBoxHeight)) -
           QSize(kFrameAllowance, kFrameAllowance);
}

bool AskParagraphs(QWidget* owner, const std::vector<BoxParagraph>& paragraphs, const std::string& caption,
                   bool defaultNo) {
    QDialog box(owner);
    box.setObjectName("questionBox");
    box.setWindowTitle(ToQ(caption));
    auto* layout = new QVBoxLayout(&box);
    auto* row = new QHBoxLayout;
    layout->addLayout(row, 1);
    QLabel* icon = NewPlainLabel(&box);
    icon->setObjectName("imgIcon");
    const int iconSize = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    icon->setPixmap(box.style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, &box).pixmap(iconSize));
    row->addWidget(icon, 0, Qt::AlignTop);

    // The paragraphs as plain text in one read-only field, which wraps inside
    // a word too long for a line and scrolls when the lines do not fit.
    auto* text = new QTextEdit(&box);
    text->setObjectName("memQuestion");
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    // Tab passes the field by, so the keyboard stays with the buttons, while a click still allows
    // selecting and copying.
    text->setFocusPolicy(Qt::ClickFocus);
    text->setLineWrapMode(QTextEdit::WidgetWidth);
    text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = text->palette();
    // The field takes the window's background, so it looks like part of the box and not like an
    // input.
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    text->setPalette(palette);
    QTextCharFormat plain;
    plain.setFont(box.font());
    QTextCharFormat fixed;
    QFont fixedFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // As large as the box's own font, whichever way that one is sized.
    if (box.font().pixelSize() > 0)
        fixedFont.setPixelSize(box.font().pixelSize());
    else if (box.font().pointSizeF() > 0)
        fixedFont.setPointSizeF(box.font().pointSizeF());
    fixed.setFont(fixedFont);
    QTextCursor cursor(text->document());
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) {
            // The first block ends the paragraph before, the second leaves an empty line between
            // the two, as in the text the recorder gets.
            cursor.insertBlock();
            cursor.insertBlock();
        }
        QString lines = ToQ(paragraphs[i].text);
        lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        cursor.insertText(lines, paragraphs[i].fixedWidth ? fixed : plain);
    }
    // The field opens at its first line, whatever follows.
    text->moveCursor(QTextCursor::Start);
    row->addWidget(text, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, &box);
    QPushButton* yes = buttons->button(QDialogButtonBox::Yes);
    QPushButton* no = buttons->button(QDialogButtonBox::No);
    yes->setObjectName("btnYes");
    yes->setText(QString::fromUtf8("Да"));
    no->setObjectName("btnNo");
    no->setText(QString::fromUtf8("Нет"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);
    QPushButton* chosen = defaultNo ? no : yes;
    // Both calls are needed: dialog buttons are auto-default, so Enter goes to the focused one,
    // and focus left on the other button would override the default.
    chosen->setDefault(true);
    chosen->setFocus();

    // The text as wide as its longest line needs, within bounds, and as high
    // as its lines, within what the area leaves beside the buttons.
    const QSize area = BoxArea(owner);
    const QMargins margins = layout->contentsMargins();
    // A layout can report a spacing of -1; counted as 0, it does not make the sum too small.
    const int besideText = margins.left() + margins.right() + iconSize + std::max(row->spacing(), 0);
    QTextDocument* document = text->document();
    // The width of the longest line if nothing wrapped, each paragraph measured in the font it is
    // shown in.
    int natural = 0;
    for (const BoxParagraph& paragraph : paragraphs) {
        const QFontMetrics metrics(paragraph.fixedWidth ? fixedFont : box.font());
        for (const QString& line : ToQ(paragraph.text).split(QLatin1String("\r\n")))
            natural = std::max(natural, metrics.horizontalAdvance(line));
    }
    // The document keeps its margin on both sides of the text: a margin of 4 adds 8, and 2 spare
    // pixels make it 10.
    natural += static_cast<int>(std::ceil(2 * document->documentMargin())) + 2;
    const int widest = std::max(std::min(kQuestionTextWidth, area.width() - besideText), 1);
    // The lower bound is itself capped by widest, because std::clamp requires that it not exceed
    // the upper one. With widest at 640 a natural width of 200 becomes 360 and one of 900 becomes
    // 640; with widest at 240 both become 240.
    const int width = std::clamp(natural, std::min(kQuestionTextMinWidth, widest), widest);
    // Measured on a copy: the field lays its own document out to its width
    // only once it is shown.
    QTextDocument* measure = document->clone(&box);
    measure->setTextWidth(width);
    const int needed = static_cast<int>(std::ceil(measure->size().height()));
    const int besideHeight =
        margins.top() + margins.bottom() + std::max(layout->spacing(), 0) + buttons->sizeHint().height();
    // With an area 728 high and 60 taken beside the text, a needed height of 900 is cut to 668 and
    // the field scrolls. A single short line still gets the height of the icon.
    text->setFixedSize(width, std::max(std::min(needed, area.height() - besideHeight), iconSize));
    // The cap has to be in place before adjustSize, which picks the size the box opens with.
    box.setMaximumSize(area);
    box.adjustSize();
    // Esc and the close box reject the dialog and so answer No, whichever button is the default.
    return box.exec() == QDialog::Accepted;
}

BoxKind KindOf(win::BoxIcon icon) {
    switch (icon) {
        case win::BoxIcon::Error: return BoxKind::Error;
        case win::BoxIcon::Warning: return BoxKind::Warning;
        case win::BoxIcon::Question: return BoxKind::Question;
        case win::BoxIcon::Information: break;
    }
    return BoxKind::Information;
}

}  // namespace

void SetBoxRecorder(BoxRecorder recorder) { Recorder() = std::move(recorder); }

void ShowBox(QWidget* owner, const std::string& text1251, const std::string& caption1251, BoxKind kind) {
    Show(owner, text1251, caption1251, kind);
}

bool AskQuestion(QWidget* owner, const std::string& text1251, const std::string& caption1251, bool defaultNo) {
    return Show(owner, text1251, caption1251, BoxKind::Question, defaultNo);
}

// The recorder sees one flat text: paragraphs "a" and "b" arrive as "a\r\n\r\nb", without the
// fixed-width marks or the default answer.
bool AskQuestion(QWidget* owner, const std::vector<BoxParagraph>& paragraphs, const std::string& caption1251,
                 bool defaultNo) {
    if (Recorder()) {
        std::string text;
        for (size_t i = 0; i < paragraphs.size(); ++i) text += (i > 0 ? "\r\n\r\n" : "") + paragraphs[i].text;
        return Recorder()(BoxRecord{owner, text, caption1251, BoxKind::Question});
    }
    return AskParagraphs(owner, paragraphs, caption1251, defaultNo);
}

void InstallMessageBoxSink() {
    // The owner comes as void*, and the cast back neither checks nor adjusts it. The pointer must
    // therefore have been a QWidget* when it was turned into void*, not a pointer to another base
    // of the same object.
    win::SetMessageBoxSink([](void* owner, const std::string& text, const std::string& caption, win::BoxIcon icon) {
        Show(static_cast<QWidget*>(owner), text, caption, KindOf(icon));
    });
}

}  // namespace platform::ui
