// The grid painter: merges cell fills into few rectangles, draws grid lines as
// three parallel lanes whose junctions come from a table of 3x3 masks, and
// selects fonts only when they change.
#pragma once

#include <cstdint>
#include <string>

#include "controls/tavra/draw/Painter.h"

class CBorderStyleTable {
public:
    using Rect = platform::gdi::Rect;
    using ColorRef = platform::gdi::ColorRef;

    // A lane without colour draws nothing (kept outside the 24-bit colours so a white line is drawn).
    static constexpr ColorRef kNoColor = 0xFFFFFFFF;
    static constexpr int kMaxPositions = 64;

    explicit CBorderStyleTable(CPainter* painter = nullptr);

    void SetPainter(CPainter* painter) { m_painter = painter; }
    CPainter* Painter() const { return m_painter; }

    void ResetFills();
    void AddFill(const Rect& rect, ColorRef color);
    void FlushFills();

    // A grid line through (x, y) of width w; junctions follow along it in order.
    void BeginLine(int x, int y, int w, bool horizontal);
    // A crossing at coordinate a along the line. arms: before, side, after, side (for a
    // horizontal line left, top, right, bottom; for a vertical one top, right, bottom,
    // left), styles 0..4. dotted: flags of the before (byte 0) and after (byte 2) arms.
    void AddJunction(int a, ColorRef beforeColor, ColorRef junctionColor, const uint8_t arms[4],
                     const uint8_t dotted[4]);
    void EndLine();

    void SelectFont(const platform::gdi::LogFont& font);

    // Junction picture: bit r * 3 + c is row r, column c; arms 0..4.
    static uint16_t JunctionMask(int left, int right, int top, int bottom);
    // Lanes (bit 0 first, 1 middle, 2 last) that a line of style 0..4 occupies.
    static uint8_t LaneProfile(int style);

private:
    struct Lane {
        int start = 0;  // along the line
        int end = 0;
        ColorRef color = kNoColor;
        uint8_t dotted = 0;
        int positions[kMaxPositions] = {};
        uint8_t count = 0;
    };
    void FillPending(Rect& rect);
    void Continue(int lane, int to, ColorRef color, uint8_t dotted);
    void DrawRun(int lane);

    CPainter* m_painter;
    Rect m_fill1{};
    Rect m_fill2{};
    int m_reset = 1;
    ColorRef m_fillColor = 0;
    int m_firstLeft = 0;
    Lane m_lanes[3];
    int m_laneFrom[3] = {};  // across the line: first pixel of each lane
    int m_horizontal = 1;
    int m_width = 1;
    int m_halfBefore = 0;
    int m_halfAfter = 1;
    platform::gdi::LogFont m_font;
    int m_fontCached = 0;
};

// True when the grid painter draws on a device context in print mode; else false
// with the reason in error (nothing without a painter).
bool CheckPrintContext(const CBorderStyleTable* table, std::string& error);
