// One tab of the strip: its host's values, its measured width, and its
// trapezoid shape. A tab placed at x in a strip of height H covers, in row y,
// the pixels from Left(y) = x + y div 2 to Right(y) = x + 2s + w + 1 - y div 2,
// where s = (H - 1) div 2 is the slope width and w the tab's width.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/gdi/Gdi.h"

class CTabPaintContext;

class CTabItem {
public:
    // What Draw draws of a tab.
    enum class Part { Whole, LeftSlope, RightSlope };
    // Where a point lies on a tab.
    enum class Hit { None, LeftSlope, Body, RightSlope };

    CTabItem() = default;
    virtual ~CTabItem() = default;
    CTabItem(const CTabItem&) = delete;
    CTabItem& operator=(const CTabItem&) = delete;

    // The slope width of a strip whose last row is lastRow (H - 1).
    static int SlopeWidth(int lastRow) { return lastRow > 0 ? lastRow / 2 : 0; }
    // The first and last pixel of the tab placed at x in row y.
    int LeftAt(int x, int y) const { return x + y / 2; }
    int RightAt(int x, int y, int lastRow) const { return x + 2 * SlopeWidth(lastRow) + width + 1 - y / 2; }

    // Draws the tab placed at x, or one of its slopes, as the current tab or
    // not; the paint context must be begun on dc.
    void Draw(platform::gdi::Dc& dc, const CTabPaintContext& paint, int x, int lastRow, Part part,
              bool current) const;
    // Which part of the tab placed at x the point hits.
    Hit HitTest(int x, int px, int py, int lastRow) const;

    // Neighbours in display order.
    CTabItem* next = nullptr;
    CTabItem* previous = nullptr;
    // Texts are code page 1251; none when never set.
    std::optional<std::string> key;  // unique among the tabs, compared exactly
    std::optional<std::string> tag;
    std::optional<std::string> caption;
    std::optional<std::string> tip;  // host data, not shown
    int32_t highlight = 0;           // caption in the highlighted colour
    int32_t width = 0;               // caption width + 2 x margin
};
