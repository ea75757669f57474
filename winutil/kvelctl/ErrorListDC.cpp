/*
 * Prepares a device context for drawing the error list and puts it back afterwards. The
 * constructor makes a plain and an underlined font for the context's resolution, measures both and
 * leaves the plain one selected; the destructor restores the font and text colour it found. The
 * icons are painted pixel by pixel from character tables.
 */
#include "winutil/kvelctl/ErrorListDC.h"

#include <cstdlib>

#include "winutil/common/SysColors.h"

namespace winutil {

using platform::gdi::ColorRef;
using platform::gdi::Rgb;

namespace {

platform::gdi::LogFont ListFont(int dpiY) {
    platform::gdi::LogFont lf;
    // Eight points in pixels, with 36 added to round to nearest; the minus sign asks for character
    // height. At 96 dpi, (768 + 36) / 72 gives 11, so the height is -11.
    lf.height = -((8 * dpiY + 36) / 72);
    lf.weight = 400;
    lf.charSet = 1;  // DEFAULT_CHARSET
    // The shell's dialog face; where the system knows no such face its sans serif stands in.
    lf.faceName = "MS Shell Dlg 2";
    if (platform::gdi::MapFaceName(lf.faceName) == lf.faceName) lf.faceName = "MS Sans Serif";
    return lf;
}

// Icons as rows of colour codes: r red, w white, y yellow, k black, '.' untouched.
const char* const kErrorIcon[13] = {
    "....rrrrr....", "..rrrrrrrrr..", ".rrrrrrrrrrr.", ".rrwrrrrrwrr.", "rrrwwrrrwwrrr",
    "rrrrwwrwwrrrr", "rrrrrwwwrrrrr", "rrrrwwrwwrrrr", "rrrwwrrrwwrrr", ".rrwrrrrrwrr.",
    ".rrrrrrrrrrr.", "..rrrrrrrrr..", "....rrrrr....",
};
const char* const kWarningIcon[14] = {
    "......kk......", ".....kyyk.....", ".....kyyk.....", "....kyyyyk....", "....kykkyk....",
    "...kyykkyyk...", "...kyykkyyk...", "..kyyykkyyyk..", "..kyyykkyyyk..", ".kyyyyyyyyyyk.",
    ".kyyyykkyyyyk.", "kyyyyykkyyyyyk", "kyyyyyyyyyyyyk", "kkkkkkkkkkkkkk",
};

void DrawIcon(platform::gdi::Dc& dc, const char* const* rows, int size, int x0, int y0) {
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            ColorRef color;
            switch (rows[y][x]) {
                case 'r': color = Rgb(220, 30, 30); break;
                case 'w': color = Rgb(255, 255, 255); break;
                case 'y': color = Rgb(255, 220, 0); break;
                case 'k': color = Rgb(0, 0, 0); break;
                // Skips the fill, so the background shows through around the icon.
                default: continue;
            }
            dc.FillSolidRect({x0 + x, y0 + y, x0 + x + 1, y0 + y + 1}, color);
        }
}

}  // namespace

ErrorListDC::ErrorListDC(platform::gdi::Dc& dc) : dc_(dc) {
    platform::gdi::LogFont lf = ListFont(dc.GetDeviceCaps(platform::gdi::kLogPixelsY));
    normal_ = platform::gdi::Font::Create(lf);
    lf.underline = 1;
    link_ = platform::gdi::Font::Create(lf);
    // The first selection returns the caller's font, which must be kept for the destructor. The
    // second one would only return the link font.
    oldFont_ = dc.SelectFont(link_.get());
    dc.GetTextMetrics(linkTm_);
    dc.SelectFont(normal_.get());
    dc.GetTextMetrics(normalTm_);
    // Setting a colour returns the previous one, so black is set briefly to learn the caller's
    // colour, which the next line puts back.
    normalColor_ = dc.SetTextColor(0);
    dc.SetTextColor(normalColor_);
}

// This body runs before the font members are destroyed, so neither font is still selected when it
// is freed.
ErrorListDC::~ErrorListDC() {
    dc_.SelectFont(oldFont_);
    dc_.SetTextColor(normalColor_);
}

ColorRef ErrorListDC::LineColor() const { return GetSysColor(kColorBtnFace); }

void ErrorListDC::DrawErrorIcon(int x, int y) { DrawIcon(dc_, kErrorIcon, 13, x, y); }
void ErrorListDC::DrawWarningIcon(int x, int y) { DrawIcon(dc_, kWarningIcon, 14, x, y); }

}  // namespace winutil
