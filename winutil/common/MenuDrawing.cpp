/*
 * Draws menu entries with a picture column, text and shortcut, and runs a Qt popup menu whose
 * items are measured and painted by callbacks. Rebuild gives each action its entry's position plus
 * one as text and data. The menu's private style turns that text back into a position to call the
 * owner, and Track returns the data of the chosen action. Texts arrive in code page 1251 and are
 * converted just before measuring or drawing, with one font for both so that widths agree.
 */
#include "winutil/common/MenuDrawing.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include "platform/text/CodePage.h"
#include "platform/win/Files.h"
#include "winutil/common/SysColors.h"

namespace winutil {
namespace {

// Red is in the lowest byte and blue in the third: 0xFF8000 gives red 0, green 128, blue 255.
QColor Color(ColorRef c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
QString Q(const std::string& text1251) { return QString::fromStdString(platform::text::Cp1251ToUtf8(text1251)); }

}  // namespace

// A file that cannot be read gives a null image rather than an error, so callers test for that.
QImage LoadMenuImage(const std::string& path1251) {
    return QImage(QString::fromStdString(platform::win::ToSystemPath(path1251)));
}

// The equal size matters to DrawMenuEntry, which reads the mask at each pixel position of the
// picture without a check of its own.
bool MaskFits(const QImage& mask, const QImage& picture) {
    return !mask.isNull() && mask.depth() == 1 && mask.size() == picture.size();
}

QFont MenuFont() { return QApplication::font("QMenu"); }

int MenuTextWidth(const std::string& text1251) {
    return QFontMetrics(MenuFont()).horizontalAdvance(Q(text1251));
}

void DrawMenuEntry(QPainter& p, const QRect& r, const MenuEntryView& e, bool selected, bool drawText) {
    p.save();
    p.setFont(MenuFont());
    const QColor back = Color(GetSysColor(selected ? kColorHighlight : kColorMenu));
    const bool hasPicture = e.picture && e.picture->HasPicture();
    // With a picture the fill starts 16 pixels in, because the picture column is filled separately
    // below.
    p.fillRect(QRect(QPoint(r.left() + (hasPicture ? 16 : 0), r.top()), r.bottomRight()), back);
    const QColor textColor = Color(GetSysColor(selected ? (e.enabled ? kColorHighlightText : kColorGrayText) : kColorMenuText));
    const QFontMetrics fm(MenuFont());
    // Centres the line of text: in an item 20 high, a font 14 high starts 3 pixels below the top.
    // Drawing then adds the ascent, as Qt places text by its baseline.
    const int top = r.top() + r.height() / 2 - fm.height() / 2;
    auto text = [&](int x, const std::string& s) {
        if (s.empty()) return;
        const QString q = Q(s);
        if (!selected && !e.enabled) {
            // Disabled text: a white copy one pixel down-right under the grey one.
            p.setPen(Qt::white);
            p.drawText(x + 1, top + 1 + fm.ascent(), q);
            p.setPen(Color(GetSysColor(kColorGrayText)));
        } else {
            p.setPen(textColor);
        }
        p.drawText(x, top + fm.ascent(), q);
    };
    if (drawText) {
        // The text begins 3 pixels after the 16-pixel picture column. The shortcut is placed from
        // the right edge, which is right() + 1 in a QRect: in an item from 0 and 200 wide, a
        // shortcutWidth of 40 starts it at 146.
        text(r.left() + 19, e.text);
        if (!e.shortcut.empty()) text(r.right() + 1 - (e.shortcutWidth + 14), e.shortcut);
    }
    // Picture column: 16 pixels, the picture centred or clipped from its top-left.
    const QRect column(r.left(), r.top(), 16, r.height());
    const QColor columnBack = Color(GetSysColor(selected ? kColorHighlight : kColorMenu));
    p.fillRect(column, columnBack);
    if (hasPicture) {
        const QImage& pic = e.picture->picture;
        // A picture 10 wide is moved in by 3 pixels; one of 16 or more starts at the left edge,
        // and the clip below cuts off what sticks out.
        const int x = pic.width() < 16 ? column.left() + (16 - pic.width()) / 2 : column.left();
        const int y = pic.height() < column.height() ? column.top() + (column.height() - pic.height()) / 2 : column.top();
        p.setClipRect(column);
        if (e.picture->mask.isNull()) {
            p.drawImage(x, y, pic);
        } else {
            // Works on a converted copy, so the entry's own picture stays untouched and can be
            // drawn again on another background.
            QImage shown = pic.convertToFormat(QImage::Format_RGB32);
            const QImage& mask = e.picture->mask;
            // White mask pixels take the column's colour, which makes them look transparent in
            // both the selected and the plain state.
            for (int py = 0; py < shown.height(); ++py)
                for (int px = 0; px < shown.width(); ++px)
                    if ((mask.pixel(px, py) & 0xFFFFFF) == 0xFFFFFF) shown.setPixel(px, py, columnBack.rgb());
            p.drawImage(x, y, shown);
        }
    }
    p.restore();
}

namespace {

// The etched line of a separator across the middle of its item, clear of the
// items above and below.
void DrawSeparator(QPainter& p, const QRect& r) {
    p.save();
    p.fillRect(r, Color(GetSysColor(kColorMenu)));
    // The dark line lies just above the middle and the light one right under it: in an item 8
    // high, 3 and 4 pixels below its top.
    const int y = r.top() + r.height() / 2 - 1;
    p.setPen(Color(GetSysColor(kColorBtnShadow)));
    p.drawLine(r.left() + 1, y, r.right() - 1, y);
    p.setPen(Color(GetSysColor(kColorBtnHighlight)));
    p.drawLine(r.left() + 1, y + 1, r.right() - 1, y + 1);
    p.restore();
}

}  // namespace

// Stands between Qt and the menu's owner. Each override acts only when the widget is this very
// menu; other widgets, and items without a callback, get the base style's behaviour.
class OwnerDrawnMenu::Style : public QProxyStyle {
public:
    explicit Style(OwnerDrawnMenu* menu) : menu_(menu) {}
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type == CT_MenuItem && widget == menu_) {
            const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            if (item && item->menuItemType == QStyleOptionMenuItem::Separator)
                return {size.width(), kMenuSeparatorHeight};
            if (item && item->menuItemType != QStyleOptionMenuItem::Separator) {
                // Undoes the numbering of Rebuild: the text "3" is position 2. A text that is no
                // number converts to 0 and gives -1, which falls through to the base style.
                const int position = item->text.toInt() - 1;
                if (position >= 0 && menu_->owner_.measure) {
                    // The system adds the check column to an owner-drawn item's width.
                    const QSize s = menu_->owner_.measure(position);
                    return {s.width() + kMenuCheckWidth, s.height()};
                }
            }
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_MenuItem && widget == menu_) {
            const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            if (item && item->menuItemType == QStyleOptionMenuItem::Separator) {
                DrawSeparator(*painter, option->rect);
                return;
            }
            if (item && item->menuItemType != QStyleOptionMenuItem::Separator) {
                // The same conversion as in sizeFromContents, so an item is painted by the entry
                // that measured it.
                const int position = item->text.toInt() - 1;
                if (position >= 0 && menu_->owner_.draw) {
                    menu_->owner_.draw(*painter, option->rect, position, (option->state & State_Selected) != 0);
                    return;
                }
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (widget == menu_ && (metric == PM_MenuHMargin || metric == PM_MenuVMargin || metric == PM_MenuPanelWidth))
            return metric == PM_MenuPanelWidth ? 1 : 2;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    OwnerDrawnMenu* menu_;
};

// A widget does not take ownership of a style set on it, so the pointer is kept and the destructor
// deletes it.
OwnerDrawnMenu::OwnerDrawnMenu(Owner owner) : owner_(std::move(owner)), style_(new Style(this)) {
    setStyle(style_);
}

OwnerDrawnMenu::~OwnerDrawnMenu() {
    // The style is detached before it is deleted, since the base class destructor still runs
    // afterwards and must not find a dangling style.
    setStyle(nullptr);
    delete style_;
}

// Separators use up a position without getting a number: for an entry, a separator and an entry,
// the actions are 1 and 3. Numbers therefore stay equal to the index in entries plus one.
void OwnerDrawnMenu::Rebuild(const std::vector<MenuEntryView>& entries) {
    clear();
    for (size_t p = 0; p < entries.size(); ++p) {
        if (entries[p].separator) {
            addSeparator();
            continue;
        }
        // The item's text is its identifier: the style finds the entry by it.
        QAction* action = addAction(QString::number(p + 1));
        action->setData(int(p + 1));
        action->setEnabled(entries[p].enabled);
    }
}

// Blocks in the menu's own event loop until it closes. Zero means nothing was chosen, which is why
// the numbers start at 1; the caller subtracts one to get the index.
int OwnerDrawnMenu::Track(const QPoint& screenPoint) {
    QAction* chosen = exec(screenPoint);
    return chosen ? chosen->data().toInt() : 0;
}

QPoint CursorPosition() { return QCursor::pos(); }

}  // namespace winutil
