#include "winutil/kvelctl/BitmapFiles.h"

#include <QImage>
#include <QString>

#include "platform/win/Files.h"
#include "winutil/common/SysColors.h"

namespace winutil {
namespace {

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// File and information headers shared by both layouts.
std::vector<uint8_t> Headers(int width, int height, int bits, uint32_t offset, uint32_t stride) {
    const uint32_t image = stride * uint32_t(height);
    std::vector<uint8_t> b(offset + image, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, offset + image);
    Put32(b, 10, offset);
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(width));
    Put32(b, 22, uint32_t(height));
    Put16(b, 26, 1);
    Put16(b, 28, uint32_t(bits));
    Put32(b, 34, image);
    return b;
}

bool IsWhite(ColorRef c) { return (c & 0xFFFFFF) == 0xFFFFFF; }

// Pending positions of the fill, kept in blocks of 128 so large backgrounds
// do not allocate per pixel.
class FillStack {
public:
    void Push(int x, int y) {
        if (blocks_.empty() || used_ == kBlock) {
            blocks_.emplace_back(kBlock);
            used_ = 0;
        }
        blocks_.back()[size_t(used_++)] = {x, y};
    }
    bool Pop(int& x, int& y) {
        if (blocks_.empty()) return false;
        auto [px, py] = blocks_.back()[size_t(--used_)];
        x = px;
        y = py;
        if (used_ == 0) {
            blocks_.pop_back();
            used_ = blocks_.empty() ? 0 : kBlock;
        }
        return true;
    }

private:
    static constexpr int kBlock = 128;
    std::vector<std::vector<std::pair<int, int>>> blocks_;
    int used_ = 0;
};

}  // namespace

std::vector<uint8_t> MarkBackground(const Pixels& p) {
    const int w = p.width, h = p.height;
    std::vector<uint8_t> m(size_t(w) * size_t(h), 0);
    auto at = [&](int x, int y) -> uint8_t& { return m[size_t(y) * size_t(w) + size_t(x)]; };
    FillStack stack;
    auto border = [&](int x, int y, int ix, int iy, bool inward) {
        if (!IsWhite(p.At(x, y))) return;
        at(x, y) = 1;
        if (inward && IsWhite(p.At(ix, iy))) stack.Push(ix, iy);
    };
    // Pictures of one or two pixels across are all border in that direction.
    const bool inY = h > 2, inX = w > 2;
    for (int x = 0; x < w; ++x) {
        border(x, 0, x, 1, inY);
        border(x, h - 1, x, h - 2, inY);
    }
    for (int y = 0; y < h; ++y) {
        border(0, y, 1, y, inX);
        border(w - 1, y, w - 2, y, inX);
    }
    int x, y;
    while (stack.Pop(x, y)) {
        at(x, y) = 1;
        const int nx[4] = {x - 1, x + 1, x, x};
        const int ny[4] = {y, y, y - 1, y + 1};
        for (int i = 0; i < 4; ++i) {
            if (nx[i] < 1 || nx[i] > w - 2 || ny[i] < 1 || ny[i] > h - 2) continue;
            if (at(nx[i], ny[i]) || !IsWhite(p.At(nx[i], ny[i]))) continue;
            stack.Push(nx[i], ny[i]);
        }
    }
    return m;
}

std::vector<uint8_t> MaskFileBytes(int width, int height, const std::vector<uint8_t>& marked) {
    const uint32_t stride = uint32_t((width + 31) / 32 * 4);
    std::vector<uint8_t> b = Headers(width, height, 1, 62, stride);
    Put32(b, 58, 0x00FFFFFF);
    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row;
        uint8_t* out = &b[62 + size_t(row) * stride];
        for (int x = 0; x < width; ++x)
            if (marked[size_t(y) * size_t(width) + size_t(x)]) out[x / 8] |= uint8_t(0x80 >> (x % 8));
    }
    return b;
}

std::vector<uint8_t> GreyFileBytes(const Pixels& p, const std::vector<uint8_t>& maskWhite, ColorRef tint) {
    const uint32_t stride = uint32_t((p.width + 3) / 4 * 4);
    std::vector<uint8_t> b = Headers(p.width, p.height, 8, 1078, stride);
    for (uint32_t i = 0; i < 256; ++i) Put32(b, 54 + 4 * i, i | (i << 8) | (i << 16));
    if (tint == 0) tint = GetSysColor(kColorGrayText);
    const int64_t c = (299 * int64_t(tint & 0xFF) + 587 * int64_t((tint >> 8) & 0xFF) + 114 * int64_t((tint >> 16) & 0xFF)) / 1000;
    for (int row = 0; row < p.height; ++row) {
        const int y = p.height - 1 - row;
        uint8_t* out = &b[1078 + size_t(row) * stride];
        for (int x = 0; x < p.width; ++x) {
            const size_t i = size_t(y) * size_t(p.width) + size_t(x);
            if (maskWhite[i]) {
                out[x] = 255;
                continue;
            }
            const ColorRef px = p.colors[i];
            const int64_t l = 299 * int64_t(px & 0xFF) + 587 * int64_t((px >> 8) & 0xFF) + 114 * int64_t((px >> 16) & 0xFF);
            int64_t level = c + l * (230 - c) / 255000;
            out[x] = uint8_t(level < 0 ? 0 : level > 255 ? 255 : level);
        }
    }
    return b;
}

bool LoadPixels(const std::string& path, Pixels& out, int* depth) {
    QImage image(QString::fromUtf8(platform::win::ToSystemPath(path)));
    if (image.isNull()) return false;
    if (depth) *depth = image.depth();
    out.width = image.width();
    out.height = image.height();
    out.colors.assign(size_t(out.width) * size_t(out.height), 0);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const QRgb c = image.pixel(x, y);
            out.colors[size_t(y) * size_t(out.width) + size_t(x)] =
                ColorRef(qRed(c)) | (ColorRef(qGreen(c)) << 8) | (ColorRef(qBlue(c)) << 16);
        }
    return true;
}

bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    platform::win::File file;
    if (!file.Open(path, platform::win::File::kWrite, platform::win::File::kShareNone,
                   platform::win::File::kCreateAlways))
        return false;
    const bool ok = file.Write(bytes.data(), bytes.size());
    file.Close();
    if (!ok) platform::win::DeleteFile(path);
    return ok;
}

}  // namespace winutil
