/*
 * Checks CreateBitmapMask and CreateDisabledBitmap through the files they write. A test draws a
 * picture as text, saves it as a BMP in a temporary folder, makes the mask and, where grey output
 * matters, passes picture and mask to the second call. Results are compared as raw bytes, as rows
 * of mask text, or through a Python image reader. The order matters, because the grey picture
 * needs a mask of the same size made beforehand. Refusal tests expect the result 0 and look for
 * the absence of an output file.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "winutil/common/SysColors.h"
#include "winutil/kvelctl/kvelctl.h"

namespace {

// Pictures drawn as text: '#' black, '.' white, 'r' red, 'g' (128,128,128).
QImage Picture(const std::vector<std::string>& rows) {
    // The first row sets the width, so the list must not be empty and no later row may be shorter.
    // RGB888 is saved by Qt as a 24-bit BMP, the depth the cut-file cases count on.
    QImage image(int(rows[0].size()), int(rows.size()), QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Any character other than '.', 'r' and 'g' turns black, so a typing slip in a picture
            // becomes part of the figure, not background.
            const char c = rows[size_t(y)][size_t(x)];
            image.setPixel(x, y, c == '.' ? qRgb(255, 255, 255) : c == 'r' ? qRgb(255, 0, 0)
                                 : c == 'g' ? qRgb(128, 128, 128) : qRgb(0, 0, 0));
        }
    return image;
}

// A file that cannot be opened reads as an empty vector, so the tests assert the result of the
// library call before they index into the bytes.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts a little-endian number together byte by byte, independent of alignment and host byte order.
// Bytes 70, 0, 0, 0 give 70. The caller must make sure that at + 3 lies inside the vector.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Mask rows from a file, top row first, as '1'/'0' text.
std::vector<std::string> MaskRows(const std::vector<uint8_t>& b) {
    // A BMP header holds the width at byte 18 and the height at byte 22. A positive height means
    // that the bottom row is stored first.
    const int w = int(Le32(b, 18)), h = int(Le32(b, 22));
    // Rows of one bit per pixel are padded to whole 4-byte units: 3 pixels give 34 / 32 * 4 = 4
    // bytes, 33 pixels give 64 / 32 * 4 = 8.
    const size_t stride = size_t((w + 31) / 32 * 4);
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        // Pixels start at 62: 14 bytes of file header, 40 of info header and two 4-byte palette
        // entries. Counting from h - 1 - y turns the stored bottom-up order into top-down text, so
        // the result can be compared with a drawn picture.
        const uint8_t* row = &b[62 + size_t(h - 1 - y) * stride];
        std::string text;
        // The leftmost pixel is the highest bit of its byte, so 0xA0 reads as "101" for a width of
        // 3.
        for (int x = 0; x < w; ++x) text += (row[x / 8] & (0x80 >> (x % 8))) ? '1' : '0';
        rows.push_back(text);
    }
    return rows;
}

// The script is wrapped in single quotes for the shell, so it must not contain one itself; Python
// strings inside it use double quotes. Error output is joined to the normal output, so a failed
// import shows up in the comparison that fails.
std::string RunPython(const std::string& script) {
    std::string command = "/usr/bin/python3 -c '" + script + "' 2>&1";
    // The deleter closes the pipe on return. unique_ptr does not call it for a null pointer, so a
    // failed popen just gives empty text.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    return out;
}

class WinutilBitmaps : public ::testing::Test {
protected:
    std::string Path(const std::string& name) { return folder.Path() + "/" + name; }
    std::string Save(const std::string& name, const std::vector<std::string>& rows) {
        const std::string path = Path(name);
        // The format is named outright, so it does not depend on the file's extension. A failed
        // save is reported, but the test goes on with the path.
        EXPECT_TRUE(Picture(rows).save(QString::fromStdString(path), "BMP"));
        return path;
    }
    TempFolder folder{"winutil_bmp"};
};

}  // namespace

TEST_F(WinutilBitmaps, MaskFileIsByteExact) {
    // 3 x 2: white, black, white over black, white, white.
    const std::string picture = Save("small.bmp", {".#.", "#.."});
    const std::string mask = Path("small.msk");
    ASSERT_EQ(CreateBitmapMask(picture.c_str(), mask.c_str()), 1);
    // The length 70 is the 62 bytes before the pixels plus two rows of 4 bytes. A set bit selects
    // the second palette entry, white, which stands for background.
    const std::vector<uint8_t> expected = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 8, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 255, 255, 255, 0,
        0x60, 0, 0, 0,   // bottom row "#..": 011
        0xA0, 0, 0, 0,   // top row ".#.": 101
    };
    EXPECT_EQ(ReadAll(mask), expected);
}

// The mask is 1 where a white pixel connects to the picture's edge through other white pixels, and
// 0 elsewhere. White enclosed by the figure therefore stays 0, as the hole in the first case
// shows.
TEST_F(WinutilBitmaps, MaskMarksOnlyBackgroundReachedFromTheEdge) {
    struct Case {
        const char* name;
        std::vector<std::string> picture;
        std::vector<std::string> mask;
    };
    // The winding channel enters at column 1 of the top row, runs down to row 2, right to column 3
    // and down once more, so a single sweep along rows or columns would not find all of it. In the
    // one-row picture every pixel lies on the edge, so each white one is background.
    const Case cases[] = {
        {.name = "figure with an enclosed hole",
         .picture = {".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."},
         .mask = {"1111111", "1000001", "1000001", "1000001", "1000001", "1111111"}},
        {.name = "one pixel high", .picture = {".#..#."}, .mask = {"101101"}},
        {.name = "middle column reached from the right",
         .picture = {"#..", "#..", "#..", "#.."}, .mask = {"011", "011", "011", "011"}},
        {.name = "diagonal contact does not count",
         .picture = {"#####", "#..##", "##.##", "#####"},
         .mask = {"00000", "00000", "00000", "00000"}},
        {.name = "winding channel from the edge",
         .picture = {"#.###", "#.###", "#...#", "###.#", "#####"},
         .mask = {"01000", "01000", "01110", "00010", "00000"}},
        {.name = "near-white is not white", .picture = {"...", ".r.", "..."},
         .mask = {"111", "101", "111"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string picture = Save("p.bmp", c.picture);
        const std::string mask = Path("p.msk");
        // The cases share two file names. Asserting success here keeps a mask left by the previous
        // case from being taken for this one's result.
        ASSERT_EQ(CreateBitmapMask(picture.c_str(), mask.c_str()), 1);
        EXPECT_EQ(MaskRows(ReadAll(mask)), c.mask);
    }
}

// A width of 33 is one pixel past a 32-bit unit, so the mask row grows from 4 to 8 bytes, and 33
// grey bytes need 3 bytes of padding to reach 36.
TEST_F(WinutilBitmaps, RowStridesFor33PixelsWide) {
    const std::vector<std::string> rows(2, std::string(33, '.'));
    const std::string picture = Save("wide.bmp", rows);
    const std::string mask = Path("wide.msk"), grey = Path("wide_grey.bmp");
    ASSERT_EQ(CreateBitmapMask(picture.c_str(), mask.c_str()), 1);
    ASSERT_EQ(CreateDisabledBitmap(picture.c_str(), mask.c_str(), grey.c_str(), 0), 1);
    const auto m = ReadAll(mask), g = ReadAll(grey);
    EXPECT_EQ(Le32(m, 34), 16u);  // 8 bytes a row
    EXPECT_EQ(m.size(), 62u + 16u);
    EXPECT_EQ(Le32(g, 34), 72u);  // 36 bytes a row
    // The grey file has 1078 bytes before its pixels: 54 of headers and 256 palette entries of 4
    // bytes.
    EXPECT_EQ(g.size(), 1078u + 72u);
    // Padding after 33 pixels is zero in both files.
    EXPECT_EQ(m[62 + 4], 0x80);
    // The 33rd pixel is the top bit of byte 4 in the row, so byte 5 already belongs to the
    // padding.
    EXPECT_EQ(m[62 + 5], 0);
    EXPECT_EQ(g[1078 + 33], 0);
    EXPECT_EQ(g[1078 + 35], 0);
}

// The expected level runs in a straight line from the tint's level c for black to 230 for white: c
// + brightness * 1000 * (230 - c) / 255000. For c = 0 and brightness 128 that is 115.45, cut to
// 115.
TEST_F(WinutilBitmaps, GreyLevelsFollowPictureMaskAndTint) {
    // Black, white and grey pixels on a black frame, so the mask keeps them.
    const std::string picture = Save("g.bmp", {"#####", "#.#g#", "#####"});
    const std::string mask = Path("g.msk");
    ASSERT_EQ(CreateBitmapMask(picture.c_str(), mask.c_str()), 1);
    struct Case {
        const char* name;
        uint32_t tint;
        std::vector<uint8_t> middleRow;  // the 5 pixels of the middle row
        uint8_t frame;
    };
    // A tint of 0 selects this system colour, so it has to be set before the first case and before
    // the call with the open picture further down. That is also why the black tint is given as
    // 0x000001.
    winutil::SetSysColor(winutil::kColorGrayText, 0x808080);
    const Case cases[] = {
        // c = 128: black 128, white 128 + 255000 * 102 / 255000 = 230, grey 128 + 128000*102/255000 = 179.
        {.name = "system grey text", .tint = 0, .middleRow = {128, 230, 128, 179, 128}, .frame = 128},
        {.name = "black tint", .tint = 0x000001, .middleRow = {0, 230, 0, 115, 0}, .frame = 0},
        // c = 255 above 230: the level falls with brightness (255 - 12.5 truncated toward zero).
        {.name = "white tint", .tint = 0xFFFFFF, .middleRow = {255, 230, 255, 243, 255}, .frame = 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string grey = Path("g_grey.bmp");
        ASSERT_EQ(CreateDisabledBitmap(picture.c_str(), mask.c_str(), grey.c_str(), c.tint), 1);
        const auto g = ReadAll(grey);
        // Five pixels are padded to a row of 8 bytes, hence 1078 + 24 bytes in all.
        ASSERT_EQ(g.size(), 1078u + 8u * 3u);
        EXPECT_EQ(g[1], 'M');
        EXPECT_EQ(Le32(g, 10), 1078u);
        EXPECT_EQ(g[28], 8);
        // Palette entry 200 must be the grey (200, 200, 200), so that a pixel's index equals its
        // level and the bytes below can be compared as brightness.
        EXPECT_EQ(Le32(g, 54 + 4 * 200), 0x00C8C8C8u);
        // Skips one 8-byte row. With three rows the middle one is second from either end, so the
        // bottom-up storage does not matter here.
        const std::vector<uint8_t> middle(g.begin() + 1078 + 8, g.begin() + 1078 + 8 + 5);
        EXPECT_EQ(middle, c.middleRow);
        EXPECT_EQ(g[1078], c.frame);
    }
    // A white mask pixel gives 255 whatever the picture holds.
    const std::string open = Save("o.bmp", {"...", ".#.", "..."});
    const std::string openMask = Path("o.msk"), openGrey = Path("o_grey.bmp");
    ASSERT_EQ(CreateBitmapMask(open.c_str(), openMask.c_str()), 1);
    ASSERT_EQ(CreateDisabledBitmap(open.c_str(), openMask.c_str(), openGrey.c_str(), 0), 1);
    const auto g = ReadAll(openGrey);
    EXPECT_EQ(g[1078], 255);
    // Rows of three pixels take 4 bytes, so this is column 1 of the middle row: the black dot,
    // which the mask keeps and which gets the system grey level.
    EXPECT_EQ(g[1078 + 4 + 1], 128);
}

TEST_F(WinutilBitmaps, FailuresWriteNothing) {
    const std::string picture = Save("f.bmp", {"...", ".#."});
    const std::string other = Save("other.bmp", {"....", ".#.."});
    const std::string mask = Path("f.msk"), otherMask = Path("other.msk");
    // Both masks must succeed first, so that each refusal below comes from the one thing its case
    // gets wrong. Widths 3 and 4 both give 4-byte rows, so the two masks have the same length and
    // differ in size only by their header.
    ASSERT_EQ(CreateBitmapMask(picture.c_str(), mask.c_str()), 1);
    ASSERT_EQ(CreateBitmapMask(other.c_str(), otherMask.c_str()), 1);
    struct Case {
        const char* name;
        std::string picture, mask, out;
    };
    const Case cases[] = {
        {.name = "mask of another size", .picture = picture, .mask = otherMask, .out = Path("a.bmp")},
        {.name = "mask that is not 1 bit", .picture = picture, .mask = picture, .out = Path("b.bmp")},
        {.name = "missing picture", .picture = Path("none.bmp"), .mask = mask, .out = Path("c.bmp")},
        {.name = "output folder missing", .picture = picture, .mask = mask, .out = Path("no/d.bmp")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CreateDisabledBitmap(c.picture.c_str(), c.mask.c_str(), c.out.c_str(), 0), 0);
        // Each case has its own output name, so a file found here could only come from that case.
        EXPECT_FALSE(std::ifstream(c.out).good());
    }
    EXPECT_EQ(CreateBitmapMask(Path("none.bmp").c_str(), Path("n.msk").c_str()), 0);
    EXPECT_FALSE(std::ifstream(Path("n.msk")).good());
    EXPECT_EQ(CreateBitmapMask(nullptr, Path("n.msk").c_str()), 0);
}

TEST_F(WinutilBitmaps, IndependentReaderSeesSizeDepthAndPixels) {
    const std::string picture = Save("pil.bmp", {".......", ".#####.", ".#...#.", ".#####.", "......."});
    const std::string mask = Path("pil.msk"), grey = Path("pil_grey.bmp");
    winutil::SetSysColor(winutil::kColorGrayText, 0x808080);
    ASSERT_EQ(CreateBitmapMask(picture.c_str(), mask.c_str()), 1);
    ASSERT_EQ(CreateDisabledBitmap(picture.c_str(), mask.c_str(), grey.c_str(), 0), 1);
    const std::string script =
        "from PIL import Image\n"
        "m = Image.open(\"" + mask + "\", formats=[\"BMP\"])\n"
        "print(m.size, m.mode)\n"
        "print(\"\".join(\"1\" if m.getpixel((x, y)) else \"0\" for y in range(5) for x in range(7)))\n"
        "g = Image.open(\"" + grey + "\")\n"
        "print(g.size, g.mode)\n"
        "print([g.convert(\"L\").getpixel((x, 2)) for x in range(7)])\n";
    // Pillow reports mode "L" for an 8-bit BMP whose palette is a plain grey ramp. Row 2 crosses
    // background (255), frame (128) and the enclosed white hole, which the mask keeps and which is
    // therefore 230 and not 255.
    EXPECT_EQ(RunPython(script),
              "(7, 5) 1\n"
              "11111111000001100000110000011111111\n"
              "(7, 5) L\n"
              "[255, 128, 230, 230, 230, 128, 255]\n");
}

// A file cut off inside its pixel data is refused as other damaged pictures
// are: the image reader would take it and leave the missing rows undefined.
TEST_F(WinutilBitmaps, PictureCutInsideItsPixelDataIsRefused) {
    const std::vector<std::string> rows = {".......", ".#####.", ".#...#.", ".#####.", "......."};
    const std::string whole = Save("whole.bmp", rows);
    const std::string mask = Path("whole.msk");
    ASSERT_EQ(CreateBitmapMask(whole.c_str(), mask.c_str()), 1);
    const std::vector<uint8_t> picture = ReadAll(whole), maskBytes = ReadAll(mask);
    // Run-length coded, 8 bits: the rows' runs, then the end-of-bitmap mark.
    std::vector<uint8_t> rle = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,
                                40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 8, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                                0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                                0, 0, 0, 0, 255, 255, 255, 0,
                                2, 1, 0, 0, 1, 0, 1, 1, 0, 1};
    // Stores the real length, 62 + 10 = 72, in the header, so the uncut file is consistent. The
    // shortened copies keep this number.
    rle[2] = uint8_t(rle.size());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool pictureOnly;  // else it serves as the mask
    };
    // Seven 24-bit pixels take 21 bytes, padded to 24, so cutting 24 removes a whole row, while
    // cutting 5 removes the 3 padding bytes and 2 bytes of the last pixel. A mask row takes 4
    // bytes.
    const Case cases[] = {
        {"24-bit picture without its last row", {picture.begin(), picture.end() - 24}, true},
        {"24-bit picture cut inside a row", {picture.begin(), picture.end() - 5}, true},
        {"24-bit picture without any pixels", {picture.begin(), picture.begin() + 54}, true},
        {"run-length picture without its end mark", {rle.begin(), rle.end() - 2}, true},
        {"run-length picture that ends after its first row", {rle.begin(), rle.end() - 6}, true},
        {"1-bit mask without its last row", {maskBytes.begin(), maskBytes.end() - 4}, false},
    };
    // Taken by value, because one case has bytes appended below.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        // Cutting 6 bytes leaves the first row's run and its end-of-line mark. Adding 0, 1 ends
        // the bitmap there, so the data is properly closed but covers one of the two declared
        // rows.
        if (std::string(c.name) == "run-length picture that ends after its first row") {
            c.bytes.push_back(0);
            c.bytes.push_back(1);
        }
        const std::string cut = Path("cut.bmp"), out = Path("cut.msk"), grey = Path("cut_grey.bmp");
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the library opens it.
        std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        if (c.pictureOnly) {
            EXPECT_EQ(CreateBitmapMask(cut.c_str(), out.c_str()), 0);
            EXPECT_FALSE(std::ifstream(out).good());
            EXPECT_EQ(CreateDisabledBitmap(cut.c_str(), mask.c_str(), grey.c_str(), 0), 0);
        } else {
            EXPECT_EQ(CreateDisabledBitmap(whole.c_str(), cut.c_str(), grey.c_str(), 0), 0);
        }
        EXPECT_FALSE(std::ifstream(grey).good());
    }
    // The whole files, and the run-length picture with its end mark, are taken.
    const std::string rlePath = Path("rle.bmp");
    std::ofstream(rlePath, std::ios::binary).write(reinterpret_cast<const char*>(rle.data()), std::streamsize(rle.size()));
    // Shows that run-length coding as such is accepted, so the refusals above come from the
    // missing data.
    EXPECT_EQ(CreateBitmapMask(rlePath.c_str(), Path("rle.msk").c_str()), 1);
    EXPECT_EQ(CreateDisabledBitmap(whole.c_str(), mask.c_str(), Path("grey.bmp").c_str(), 0), 1);
}

// A 64-byte run-length file that declares 5600 x 5600 pixels: decoded, it
// would take hundreds of megabytes. Refused before decoding, as any picture of
// more than the bound; a whole picture at the bound is taken.
TEST_F(WinutilBitmaps, PictureLargerThanTheBoundIsRefused) {
    // The header of a run-length file; with rows, every row given as runs of
    // colour 1 (the file is then complete), else the end mark at once.
    auto rleFile = [](uint32_t width, uint32_t height, bool rows) {
        // The length field says 64, which is exact for the short form: 62 bytes before the pixels
        // and the 2-byte end mark. The form with rows is longer and keeps the same field, yet is
        // expected to be taken.
        std::vector<uint8_t> b = {'B', 'M', 64, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0, 0, 0};
        for (uint32_t v : {width, height}) for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
        const std::vector<uint8_t> rest = {1, 0, 8, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                           2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0};
        b.insert(b.end(), rest.begin(), rest.end());
        for (uint32_t y = 0; rows && y < height; ++y) {
            // A run holds at most 255 pixels, so a row of 4096 becomes 16 runs of 255 and one of
            // 16.
            for (uint32_t x = 0; x < width; x += 255) b.insert(b.end(), {uint8_t(std::min<uint32_t>(255, width - x)), 1});
            // The end-of-line mark goes between rows; after the last one the end-of-bitmap mark
            // follows directly.
            if (y + 1 < height) b.insert(b.end(), {0, 0});
        }
        b.insert(b.end(), {0, 1});
        return b;
    };
    struct Case {
        const char* name;
        uint32_t width, height;
        int result;
    };
    // The bound is 8 * 2^20 = 8388608 pixels, and 4096 * 2048 is exactly that. The middle case
    // exceeds it by one pixel in a single row, so it is the product that counts, not the height.
    const Case cases[] = {
        {"5600 x 5600", 5600, 5600, 0},
        {"one pixel over the bound", (8u << 20) + 1, 1, 0},
        {"at the bound", 4096, 2048, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = rleFile(c.width, c.height, c.result == 1);
        const std::string picture = Path("big.bmp"), mask = Path("big.msk"), grey = Path("big_grey.bmp");
        // The mask name is shared by the cases, so an old file is removed first; otherwise the
        // existence check below could see another case's output.
        std::remove(mask.c_str());
        std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        EXPECT_EQ(CreateBitmapMask(picture.c_str(), mask.c_str()), c.result);
        EXPECT_EQ(std::ifstream(mask).good(), c.result == 1);
        if (c.result == 0) {
            EXPECT_EQ(CreateDisabledBitmap(picture.c_str(), picture.c_str(), grey.c_str(), 0), 0);
            EXPECT_FALSE(std::ifstream(grey).good());
        }
    }
}
