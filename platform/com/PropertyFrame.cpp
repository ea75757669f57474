/*
 * Builds the property dialog of a control, with one tab per page, and shows it either modally or
 * modelessly. Sizes are given in dialog units and converted to pixels from the metrics of the
 * dialog font, so the layout follows the font and the screen's resolution. Both ways of showing
 * share MakeFrame and differ in who deletes the dialog. Texts arrive in code page 1251 and are
 * converted as they enter the widgets.
 */
#include "platform/com/PropertyFrame.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/text/CodePage.h"

namespace platform::com {

namespace {

// The page's static text: 7 dialog units from the left, 25 from the top, 229
// wide and 16 high (two lines), wrapped at words.
constexpr int kTextLeft = 7, kTextTop = 25, kTextWidth = 229, kTextHeight = 16;

// Rounds to the nearest integer for the non-negative values used here, and multiplies in 64 bits
// so that the product cannot overflow. For 8 points at 96 dpi, (768 + 36) / 72 gives 11 pixels.
int MulDiv(int a, int b, int c) { return int((int64_t(a) * b + c / 2) / c); }

int LogicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Falls back to 96 dpi when there is no primary screen; otherwise adding 0.5 rounds to the
    // nearest whole number.
    return screen ? int(screen->logicalDotsPerInchY() + 0.5) : 96;
}

// "MS Sans Serif" 8 points by its stand-in.
QFont DialogFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(MulDiv(8, LogicalDpi(), 72));
    return font;
}

QString FromCp1251(const std::string& text) { return QString::fromStdString(platform::text::Cp1251ToUtf8(text)); }

QDialog* MakeFrame(QWidget* parent, const std::string& objectName, const std::vector<const PropertyPageObject*>& pages) {
    auto* frame = new QDialog(parent);
    frame->setObjectName(QStringLiteral("PropertyFrame"));
    frame->setWindowTitle(FromCp1251(PropertyFrameCaption(objectName)));
    // Set before the child widgets are made so that they inherit it; the label's height is
    // measured with this font further down.
    frame->setFont(DialogFont());
    auto* layout = new QVBoxLayout(frame);
    auto* tabs = new QTabWidget(frame);
    tabs->setObjectName(QStringLiteral("pages"));
    const PixelSize size = DialogUnitsToPixels(kPageDialogWidth, kPageDialogHeight);
    const PixelSize textAt = DialogUnitsToPixels(kTextLeft, kTextTop);
    const PixelSize textSize = DialogUnitsToPixels(kTextWidth, kTextHeight);
    for (const PropertyPageObject* page : pages) {
        // Null entries are skipped, so they produce no tab.
        if (!page) continue;
        auto* widget = new QWidget(tabs);
        widget->setObjectName(QStringLiteral("page"));
        // The page's size is fixed in pixels because its label is placed by coordinates, not by a
        // layout.
        widget->setFixedSize(size.width, size.height);
        // The label holds its own copy of the text, so the dialog does not need the page object
        // after this function returns.
        auto* text = new QLabel(FromCp1251(page->Text()), widget);
        text->setObjectName(QStringLiteral("pageText"));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The text keeps its box, but never loses a line to it.
        const int height = std::max(textSize.height, text->heightForWidth(textSize.width));
        text->setGeometry(textAt.width, textAt.height, textSize.width, height);
        tabs->addTab(widget, FromCp1251(page->Caption()));
    }
    layout->addWidget(tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, frame);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    QPushButton* apply = buttons->button(QDialogButtonBox::Apply);
    apply->setObjectName(QStringLiteral("btnApply"));
    apply->setEnabled(false);  // no page has anything to apply
    // OK and Cancel end the dialog through these signals, which is what gives exec its result in
    // ShowPropertyFrame.
    QObject::connect(buttons, &QDialogButtonBox::accepted, frame, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, frame, &QDialog::reject);
    layout->addWidget(buttons);
    // Keeps the dialog at the size its contents ask for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return frame;
}

}  // namespace

PixelSize DialogUnitsToPixels(int x, int y) {
    const QFontMetrics metrics(DialogFont());
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Average letter width, rounded: the 52 letters divided by 26 give twice the average, and
    // adding 1 before halving rounds it. A total of 338 pixels gives 13, then 14 / 2 = 7.
    const int baseX = (letters / 26 + 1) / 2;
    const int baseY = metrics.height();
    // A horizontal unit is a quarter of the average width and a vertical one an eighth of the font
    // height. With bases of 7 and 13, the point (7, 25) becomes (12, 41).
    return PixelSize{MulDiv(x, baseX, 4), MulDiv(y, baseY, 8)};
}

std::string PropertyFrameCaption(const std::string& objectName) { return objectName + " Properties"; }

bool ShowPropertyFrame(void* parentWidget, const std::string& objectName,
                       const std::vector<const PropertyPageObject*>& pages) {
    QDialog* frame = MakeFrame(static_cast<QWidget*>(parentWidget), objectName, pages);
    const bool ok = frame->exec() == QDialog::Accepted;
    // exec only hides the dialog when it ends. Without this delete it would remain as a child of
    // the parent, or leak if there is none.
    delete frame;
    return ok;
}

bool ShowPropertyPageOf(const ControlIdentity& identity, void* parentWidget) {
    // The local reference keeps the page alive until the modal dialog has closed.
    Ref<PropertyPageObject> page = MakeRef<PropertyPageObject>(identity);
    return ShowPropertyFrame(parentWidget, identity.typeName, {page.get()});
}

void* OpenPropertyFrame(void* parentWidget, const std::string& objectName,
                        const std::vector<const PropertyPageObject*>& pages) {
    QDialog* frame = MakeFrame(static_cast<QWidget*>(parentWidget), objectName, pages);
    // The dialog deletes itself on closing, so the returned pointer is valid only until then and
    // the caller must not delete it afterwards.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->show();
    return frame;
}

}  // namespace platform::com
