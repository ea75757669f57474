#include "winutil/kvelctl/BitmapFiles.h"

#include <QImage>
#include <QImageReader>
#include <QString>
#include <algorithm>
#include <cstdlib>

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

uint32_t Get16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) { return Get16(b, at) | Get16(b, at + 2) << 16; }

// Whether a run-length coded pixel stream gives every pixel of the picture:
// each row filled to its width before its end-of-line mark, up to the last
// row, then the end-of-bitmap mark. A stream that ends early, stops before the
// last row or skips pixels with a move leaves pixels the image reader does not
// set.
bool RleStreamComplete(const std::vector<uint8_t>& b, size_t at, bool fourBits, uint64_t width, uint64_t height) {
    uint64_t x = 0, y = 0;
    while (at + 2 <= b.size()) {
        const uint8_t count = b[at], code = b[at + 1];
        at += 2;
        if (count != 0) {  // a run
            x += count;
            continue;
        }
        if (code == 0) {  // the end of a line
            if (x < width) return false;
            x = 0;
            ++y;
            continue;
        }
        if (code == 1) {  // the end of the bitmap, after a full row or an end of line
            if (x >= width) {
                x = 0;
                ++y;
            }
            return x == 0 && y >= height;
        }
        if (code == 2) return false;  // a move: the pixels it skips stay unset
        const size_t bytes = fourBits ? (size_t(code) + 1) / 2 : size_t(code);
        x += code;
        at += (bytes + 1) / 2 * 2;  // literal pixels, padded to a word
    }
    return false;
}

// False for a BMP file whose pixel data ends before the picture does: the
// image reader takes such a file and leaves the missing rows undefined.
bool BmpPixelDataComplete(const std::string& path) {
    platform::win::File file;
    uint64_t size = 0;
    if (!file.Open(path, platform::win::File::kRead, platform::win::File::kShareRead,
                   platform::win::File::kOpenExisting) ||
        !file.GetSize(size))
        return false;
    std::vector<uint8_t> b(size_t(std::min<uint64_t>(size, 64)));
    size_t done = 0;
    if (!file.Read(b.data(), b.size(), done) || done != b.size()) return false;
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return true;  // no BMP: the reader judges it
    const uint64_t offset = Get32(b, 10);
    const uint32_t header = Get32(b, 14);
    uint64_t width = 0, height = 0, bits = 0, compression = 0;
    if (header == 12) {
        width = Get16(b, 18);
        height = Get16(b, 20);
        bits = Get16(b, 24);
    } else {
        if (b.size() < 34) return false;
        width = uint64_t(std::abs(int64_t(int32_t(Get32(b, 18)))));
        height = uint64_t(std::abs(int64_t(int32_t(Get32(b, 22)))));
        bits = Get16(b, 28);
        compression = Get32(b, 30);
    }
    if (compression == 1 || compression == 2) {  // run-length coded: the stream must end with its mark
        if (offset >= size) return false;
        std::vector<uint8_t> all(size_t(size), 0);
        if (!file.Seek(0) || !file.Read(all.data(), all.size(), done) || done != all.size()) return false;
        return RleStreamComplete(all, size_t(offset), compression == 2, width, height);
    }
    if (compression != 0 && compression != 3 && compression != 6) return true;  // coded otherwise: the reader judges it
    const uint64_t stride = (width * bits + 31) / 32 * 4;
    if (offset > size) return false;
    return height == 0 || stride <= (size - offset) / height;
}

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
    if (!BmpPixelDataComplete(path)) return false;
    // A few bytes can declare a huge picture (a run-length file that ends at
    // once, a compressed image): its size is checked before it is decoded.
    QImageReader reader(QString::fromUtf8(platform::win::ToSystemPath(path)));
    const QSize declared = reader.size();
    if (declared.isValid() && int64_t(declared.width()) * declared.height() > kMaxPicturePixels) return false;
    const QImage image = reader.read();
    if (image.isNull() || int64_t(image.width()) * image.height() > kMaxPicturePixels) return false;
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
