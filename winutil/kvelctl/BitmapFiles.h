// Writers of the two bitmap files for toolbar and menu pictures: the 1-bit
// mask marking the white background connected to a picture's edge, and the
// 8-bit grey "disabled" picture. The file layouts are built in memory first so
// a file is either written whole or not left behind.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace winutil {

using ColorRef = uint32_t;

// A picture as its pixels' colours (0x00BBGGRR), row by row from the top.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<ColorRef> colors;
    ColorRef At(int x, int y) const { return colors[size_t(y) * size_t(width) + size_t(x)]; }
};

// One byte per pixel: 1 where the pixel is white background reached from the
// edge through white pixels (four-way steps), 0 elsewhere.
std::vector<uint8_t> MarkBackground(const Pixels& picture);

// The mask file's bytes for a marked matrix (1 = white).
std::vector<uint8_t> MaskFileBytes(int width, int height, const std::vector<uint8_t>& marked);

// The grey file's bytes: white mask pixels give 255, the rest the picture's
// brightness spread between the tint's brightness and 230. "maskWhite" has one
// byte per pixel, rows from the top. tint 0 means the system's grey-text colour.
std::vector<uint8_t> GreyFileBytes(const Pixels& picture, const std::vector<uint8_t>& maskWhite, ColorRef tint);

// The largest picture the writers take: toolbar and menu pictures are far
// smaller, and each pixel costs several bytes of working memory.
constexpr int64_t kMaxPicturePixels = int64_t(8) << 20;

// Loads a picture file (1251 path); false when it cannot be read, is damaged
// (a BMP file whose pixel data ends early) or has more than kMaxPicturePixels
// pixels. depth gets its bits per pixel.
bool LoadPixels(const std::string& path, Pixels& out, int* depth = nullptr);

// Writes a whole file new (replacing one); a failure removes it. 1251 path.
bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace winutil
