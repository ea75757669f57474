// The font and colours the tab strip draws with, and the device context they
// are selected into between Begin and End.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gdi/Gdi.h"

using platform::gdi::ColorRef;

// The system colours the strip takes, with the classic scheme's values.
namespace tab_colors {
constexpr ColorRef kButtonText = 0x000000;
constexpr ColorRef kButtonFace = 0xC8D0D4;
constexpr ColorRef kButtonShadow = 0x808080;
constexpr ColorRef kButtonHighlight = 0xFFFFFF;
}  // namespace tab_colors

class CTabPaintContext {
public:
    CTabPaintContext() = default;
    ~CTabPaintContext() { End(); }
    CTabPaintContext(const CTabPaintContext&) = delete;
    CTabPaintContext& operator=(const CTabPaintContext&) = delete;

    // Creates and selects the strip's font into the context, computes the
    // caption baseline for a strip of height h and takes the colours; nothing
    // when already begun.
    void Begin(platform::gdi::Dc& dc, int h);
    // Selects the previous font back and deletes the font; nothing when not begun.
    void End();
    bool IsBegun() const { return dc_ != nullptr; }
    platform::gdi::Dc* Context() const { return dc_; }

    // The font every strip uses: "MS Sans Serif" 8 points at the context's resolution.
    static platform::gdi::LogFont StripFont(int logPixelsY);

    int32_t baseline = 0;
    ColorRef captionColor = tab_colors::kButtonText;
    ColorRef highlightColor = 0x000080;
    ColorRef currentFill = 0xFFFFFF;
    ColorRef otherFill = tab_colors::kButtonFace;
    ColorRef outlineColor = 0x000000;
    ColorRef innerRightColor = tab_colors::kButtonShadow;
    ColorRef innerLeftColor = tab_colors::kButtonHighlight;
    ColorRef backgroundColor = tab_colors::kButtonFace;
    int32_t margin = 3;

private:
    platform::gdi::Dc* dc_ = nullptr;
    platform::gdi::Font* previousFont_ = nullptr;
    std::unique_ptr<platform::gdi::Font> font_;
};
