// The image list (indices, greyed drawing) and the wizard's pictures of the
// fixed image roles.
#include <gtest/gtest.h>

#include <QPainter>
#include <set>

#include "platform/ui/ImageList.h"
#include "wizard/QRBImagesDMUnit.h"

using platform::ui::ImageList;

namespace {

QImage Filled(QColor colour, int w = 16, int h = 16) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

int OpaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) ++count;
    return count;
}

// Sums of the colour channels over the opaque pixels.
struct ChannelSums {
    long r = 0, g = 0, b = 0;
};
ChannelSums Sums(const QImage& image) {
    ChannelSums s;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            // Pixels at half transparency or below are left out so that soft edges do not weigh in
            // the sums; an alpha of exactly 128 is still skipped.
            if (qAlpha(p) <= 128) continue;
            s.r += qRed(p);
            s.g += qGreen(p);
            s.b += qBlue(p);
        }
    return s;
}

}  // namespace

TEST(ImageList, AddsByIndexAndRefusesIndicesOutOfRange) {
    ImageList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Add(Filled(Qt::red)), 0);
    EXPECT_EQ(list.Add(Filled(Qt::blue, 32, 8)), 1);  // scaled to the list's size
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Image(1).size(), QSize(16, 16));
    EXPECT_EQ(QColor(list.Image(0).pixel(3, 3)), QColor(Qt::red));
    // The 32 x 8 source has to fill the whole square. Scaling that kept its proportions would
    // cover 16 x 4 and leave this corner empty.
    EXPECT_EQ(QColor(list.Image(1).pixel(15, 15)), QColor(Qt::blue));
    // Index 2 is the first one past the end, equal to Count().
    for (int bad : {-1, 2, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(list.Image(bad).isNull());
        EXPECT_TRUE(list.Greyed(bad).isNull());
    }
}

TEST(ImageList, DrawsEnabledInColourAndDisabledInGreyAtThePlace) {
    ImageList list;
    // A green square over pixels 4 to 11 in both directions, with a transparent margin of 4 around
    // it.
    QImage picture = Filled(Qt::transparent);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) picture.setPixelColor(x, y, QColor(20, 160, 40));
    list.Add(picture);

    QImage canvas = Filled(Qt::white, 40, 20);
    {
        // The block ends the painter before the canvas is read. Drawn at (0, 2) and (20, 2), the
        // squares cover x 4 to 11 and 24 to 31, y 6 to 13, so (6, 8) and (26, 8) lie inside them,
        // (1, 3) and (21, 3) in the margins.
        QPainter painter(&canvas);
        list.Draw(painter, 0, 2, 0, true);
        list.Draw(painter, 20, 2, 0, false);
        list.Draw(painter, 0, 0, 7, true);  // no such image: nothing drawn
    }
    // Enabled: the picture's colour at its place, the transparent margin leaves the canvas.
    EXPECT_EQ(canvas.pixelColor(6, 8), QColor(20, 160, 40));
    EXPECT_EQ(canvas.pixelColor(1, 3), QColor(Qt::white));
    // Greyed: the same shape in a grey level, lighter than the green's luminance.
    const QColor grey = canvas.pixelColor(26, 8);
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
    // qGray weighs the channels 11, 16 and 5 over 32: (220 + 2560 + 200) / 32 = 93. The drawn grey
    // has to be above that but short of white.
    EXPECT_GT(grey.red(), qGray(QColor(20, 160, 40).rgb()));
    EXPECT_NE(grey, QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(21, 3), QColor(Qt::white));
    // Nothing was drawn by the out-of-range index over the first picture's margin.
    EXPECT_EQ(canvas.pixelColor(0, 0), QColor(Qt::white));
}

TEST(ImageList, IconCarriesTheGreyedImageForTheDisabledMode) {
    ImageList list;
    list.Add(Filled(QColor(200, 30, 30)));
    const QIcon icon = list.Icon(0);
    const QImage normal = icon.pixmap(16, 16, QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(16, 16, QIcon::Disabled).toImage();
    EXPECT_EQ(normal.pixelColor(8, 8), QColor(200, 30, 30));
    const QColor d = disabled.pixelColor(8, 8);
    EXPECT_TRUE(d.red() == d.green() && d.green() == d.blue()) << d.name().toStdString();
    EXPECT_TRUE(list.Icon(5).isNull());
}

TEST(WizardImages, EveryRoleHasItsOwnVisiblePicture) {
    TQRBImagesDM dm;
    EXPECT_EQ(QRBImagesDM, &dm);
    ASSERT_EQ(dm.ilImages16.Count(), static_cast<int>(TQRBImagesDM::imgCount));
    // The two leading slots count as images but hold no opaque pixel, which is why the loop below
    // starts at imgPackageFailed.
    EXPECT_EQ(OpaquePixels(dm.ilImages16.Image(0)), 0);
    EXPECT_EQ(OpaquePixels(dm.ilImages16.Image(1)), 0);
    std::set<QByteArray> seen;
    for (int role = TQRBImagesDM::imgPackageFailed; role < TQRBImagesDM::imgCount; ++role) {
        SCOPED_TRACE(role);
        const QImage image = dm.ilImages16.Image(role);
        EXPECT_EQ(image.size(), QSize(16, 16));
        EXPECT_GT(OpaquePixels(image), 60);
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        // At 4 bytes per pixel a row of 16 needs no padding, so the 1024 bytes are the pixels
        // alone and equal bytes mean equal pictures. QByteArray copies them here, so the set may
        // outlive the image.
        EXPECT_TRUE(seen.insert(QByteArray(reinterpret_cast<const char*>(argb.constBits()), argb.sizeInBytes())).second)
            << "same picture as another role";
    }
}

TEST(WizardImages, StatusPicturesShowTheirColours) {
    TQRBImagesDM dm;
    // Comparing channel totals tests the dominant hue, so a picture can change its shading or
    // shape without breaking the test.
    const ChannelSums authentic = Sums(dm.ilImages16.Image(TQRBImagesDM::imgAuthentic));
    EXPECT_GT(authentic.g, authentic.r);
    EXPECT_GT(authentic.g, authentic.b);
    const ChannelSums refused = Sums(dm.ilImages16.Image(TQRBImagesDM::imgNotAuthentic));
    EXPECT_GT(refused.r, refused.g);
    EXPECT_GT(refused.r, refused.b);
    const ChannelSums unknown = Sums(dm.ilImages16.Image(TQRBImagesDM::imgUnknown));
    EXPECT_GT(unknown.r, unknown.b);
    EXPECT_GT(unknown.g, unknown.b);  // orange: red and green over blue
    const ChannelSums folder = Sums(dm.ilImages16.Image(TQRBImagesDM::imgFolder));
    EXPECT_GT(folder.r, folder.b);
    EXPECT_GT(folder.g, folder.b);
}

TEST(WizardImages, FreeingTheModuleClearsTheGlobalReference) {
    {
        // The block ends the life of the module, whose destructor has to reset the global pointer;
        // otherwise it would dangle.
        TQRBImagesDM dm;
        EXPECT_EQ(QRBImagesDM, &dm);
    }
    EXPECT_EQ(QRBImagesDM, nullptr);
}
