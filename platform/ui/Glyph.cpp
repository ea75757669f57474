/*
 * Draws an image of a list twice into one pixmap, normal and greyed, and cuts such a pixmap back
 * into the two modes of an icon.
 */
#include "platform/ui/Glyph.h"

#include <QPainter>

namespace platform::ui {

QPixmap MakeTwoStateGlyph(const ImageList& list, int index) {
    // Images 16 wide give a glyph 32 wide; an index out of range leaves it transparent.
    QPixmap glyph(list.Width() * 2, list.Height());
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    list.Draw(painter, 0, 0, index, true);
    list.Draw(painter, list.Width(), 0, index, false);
    return glyph;
}

QIcon TwoStateIcon(const QPixmap& glyph) {
    const int half = glyph.width() / 2;
    QIcon icon;
    icon.addPixmap(glyph.copy(0, 0, half, glyph.height()), QIcon::Normal);
    icon.addPixmap(glyph.copy(half, 0, half, glyph.height()), QIcon::Disabled);
    return icon;
}

}  // namespace platform::ui
