/*
 * Stores images converted to one size and one premultiplied format, so drawing needs no further
 * scaling, and derives the greyed form from them on demand. Nothing greyed is kept: Icon and a
 * disabled Draw compute it anew at each call. Add only appends, so an index it returned keeps
 * naming the same image.
 */
#include "platform/ui/ImageList.h"

#include <QPainter>

namespace platform::ui {

ImageList::ImageList(int width, int height) : width_(width > 0 ? width : 16), height_(height > 0 ? height : 16) {}

int ImageList::Add(const QImage& image) {
    QImage stored = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A null image still takes a place, as a transparent one, so the indices of the images added
    // after it do not shift.
    if (stored.isNull()) {
        stored = QImage(width_, height_, QImage::Format_ARGB32_Premultiplied);
        stored.fill(Qt::transparent);
    } else if (stored.width() != width_ || stored.height() != height_) {
        stored = stored.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    images_.push_back(std::move(stored));
    return Count() - 1;
}

QImage ImageList::Image(int index) const {
    if (index < 0 || index >= Count()) return {};
    return images_[static_cast<size_t>(index)];
}

QImage ImageList::Greyed(int index) const {
    if (index < 0 || index >= Count()) return {};
    return MakeGreyed(images_[static_cast<size_t>(index)]);
}

QIcon ImageList::Icon(int index) const {
    QIcon icon;
    if (index < 0 || index >= Count()) return icon;
    icon.addPixmap(QPixmap::fromImage(Image(index)), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(Greyed(index)), QIcon::Disabled);
    return icon;
}

void ImageList::Draw(QPainter& painter, int x, int y, int index, bool enabled) const {
    if (index < 0 || index >= Count()) return;
    painter.drawImage(x, y, enabled ? images_[static_cast<size_t>(index)] : Greyed(index));
}

QImage ImageList::MakeGreyed(const QImage& image) {
    // Colour is worked on without premultiplied alpha, as the level may exceed the alpha of a
    // translucent pixel.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            const int grey = qGray(p);
            // Halfway towards a light grey keeps the shape readable but plainly inactive.
            const int level = (grey + 0xC0) / 2;
            // Levels run from 96 for black, (0 + 192) / 2, to 223 for white, (255 + 192) / 2
            // rounded down.
            line[x] = qRgba(level, level, level, qAlpha(p));
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace platform::ui
