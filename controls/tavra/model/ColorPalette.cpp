/*
 * Converts a fixed table of #RRGGBB values once, at construction, so that lookups only index the
 * converted array or, in monochrome mode, pick one of two constants.
 */
#include "controls/tavra/model/ColorPalette.h"

namespace {
// #RRGGBB of every palette index.
constexpr uint32_t kPalette[CColorPalette::kCount] = {
    0x000000, 0x333333, 0x808080, 0x969696, 0xC0C0C0, 0xFFFFFF, 0x333399, 0x666699,
    0x800080, 0x993366, 0xCC99FF, 0x000080, 0x0000FF, 0x3366FF, 0x00CCFF, 0x99CCFF,
    0x003366, 0x008080, 0x33CCCC, 0x00FFFF, 0x99CCFF, 0x003300, 0x008000, 0x37AA71,
    0x00FF00, 0xCCFFCC, 0x333300, 0x808000, 0x99CC00, 0xFFFF00, 0xFFFF99, 0x993300,
    0xFF6600, 0xFF9900, 0xFFCC00, 0xFFCC99, 0x800000, 0xFF0000, 0xFF00FF, 0xFF99CC,
};
// Swaps red and blue: 0x993366 becomes 0x00663399.
constexpr uint32_t FromHex(uint32_t rrggbb) {
    return CColorPalette::Rgb((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF);
}
}  // namespace

CColorPalette::CColorPalette() {
    for (int i = 0; i < kCount; ++i) colors_[i] = FromHex(kPalette[i]);
}

uint32_t CColorPalette::Entry(int index) const {
    return index >= 0 && index < kCount ? colors_[index] : colors_[0];
}

uint32_t CColorPalette::TextColor(int index) const {
    if (colorMode_) return Entry(index);
    // Needs no range check: an index such as -1 or 40 is not kWhite and gets the same grey as
    // index 0.
    return index == kWhite ? FromHex(0xFFFFFF) : FromHex(0x969696);
}

uint32_t CColorPalette::FillColor(int index) const {
    if (colorMode_) return Entry(index);
    return index == kWhite ? FromHex(0xFFFFFF) : FromHex(0xDDDDDD);
}
