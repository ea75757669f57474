/*
 * Lends the strip's font and colours to a device context for the time between Begin and End. Begin
 * remembers the font it replaces and End puts it back; calls do not nest, so the first End closes
 * the bracket.
 */
#include "controls/tabs/TabPaintContext.h"

#include <cmath>

namespace {
constexpr uint8_t kRussianCharset = 204;
constexpr int32_t kNormalWeight = 400;

// MulDiv: the product divided with rounding half away from zero.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    return static_cast<int32_t>(std::lround(static_cast<double>(a) * b / c));
}
}  // namespace

platform::gdi::LogFont CTabPaintContext::StripFont(int logPixelsY) {
    platform::gdi::LogFont lf;
    // At 96 pixels per inch, 8 * 96 / 72 = 10.67 rounds to 11, giving -11; a negative height asks
    // for character height without internal leading.
    lf.height = -MulDiv(8, logPixelsY, 72);
    lf.width = 0;
    lf.weight = kNormalWeight;
    lf.charSet = kRussianCharset;
    lf.faceName = "MS Sans Serif";
    return lf;
}

void CTabPaintContext::Begin(platform::gdi::Dc& dc, int h) {
    if (dc_) return;
    font_ = platform::gdi::Font::Create(StripFont(dc.GetDeviceCaps(platform::gdi::kLogPixelsY)));
    dc_ = &dc;
    // Text is drawn without background on these contexts (transparent mode).
    previousFont_ = dc.SelectFont(font_.get());
    platform::gdi::TextMetric tm;
    dc.GetTextMetrics(tm);
    baseline = (tm.ascent - tm.internalLeading) / 2 + h / 2;
    captionColor = tab_colors::kButtonText;
    highlightColor = 0x000080;
    currentFill = 0xFFFFFF;
    otherFill = tab_colors::kButtonFace;
    outlineColor = 0x000000;
    innerRightColor = tab_colors::kButtonShadow;
    innerLeftColor = tab_colors::kButtonHighlight;
    backgroundColor = tab_colors::kButtonFace;
    margin = 3;
}

void CTabPaintContext::End() {
    if (!dc_) return;
    // The old font goes back first, so that the strip's font is no longer selected when it is
    // deleted.
    dc_->SelectFont(previousFont_);
    font_.reset();
    previousFont_ = nullptr;
    dc_ = nullptr;
}
