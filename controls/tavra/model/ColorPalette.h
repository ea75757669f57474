// The document's 40 colours, shared by its sheets, with a monochrome mode.
#pragma once

#include <cstdint>

class CColorPalette {
public:
    static constexpr int kCount = 40;
    static constexpr int kWhite = 5;

    // Colours are 0x00BBGGRR (red in the low byte), as the drawing layer takes them.
    static constexpr uint32_t Rgb(unsigned r, unsigned g, unsigned b) {
        return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
    }

    CColorPalette();

    // In colour mode the palette entry; in monochrome mode white for index 5
    // and grey for every other index. An index outside the palette reads as entry 0.
    uint32_t TextColor(int index) const;
    // As TextColor, with a lighter grey in monochrome mode.
    uint32_t FillColor(int index) const;
    // The palette entry itself, whatever the mode.
    uint32_t Entry(int index) const;

    bool ColorMode() const { return colorMode_; }
    void SetColorMode(bool color) { colorMode_ = color; }

private:
    uint32_t colors_[kCount];
    bool colorMode_ = true;
};
