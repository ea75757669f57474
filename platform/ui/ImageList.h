// A list of equally sized small images addressed by index, drawn enabled or
// greyed (the look of a disabled button or menu item).
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <vector>

class QPainter;

namespace platform::ui {

class ImageList {
public:
    explicit ImageList(int width = 16, int height = 16);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Count() const { return static_cast<int>(images_.size()); }

    // Appends an image (scaled to the list's size when it differs) and returns its index.
    int Add(const QImage& image);
    // The image at an index; a null image when the index is out of range.
    QImage Image(int index) const;
    // The greyed form of the image at an index; null when out of range.
    QImage Greyed(int index) const;
    // An icon with the image as its normal and the greyed image as its disabled mode.
    QIcon Icon(int index) const;
    // Draws the image with its top left corner at (x, y); an index out of range draws nothing.
    void Draw(QPainter& painter, int x, int y, int index, bool enabled = true) const;

    // The greyed form of any image: grey levels from its luminance, lightened
    // towards the button face, alpha kept.
    static QImage MakeGreyed(const QImage& image);

private:
    int width_;
    int height_;
    std::vector<QImage> images_;
};

}  // namespace platform::ui
