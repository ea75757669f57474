// The drawing surface of the sheet-form control: what the grid painter and the
// sheet drawing ask of a device.
#pragma once

#include "platform/gdi/Gdi.h"

class CDcPainter;

class CPainter {
public:
    using Rect = platform::gdi::Rect;
    using ColorRef = platform::gdi::ColorRef;
    using LogFont = platform::gdi::LogFont;
    using Size = platform::gdi::Size;

    virtual ~CPainter();

    virtual void FillRect(const Rect* rect, ColorRef color) = 0;
    // A solid line run.
    virtual void FillSegment(const Rect* rect, ColorRef color) = 0;
    // A dotted line run whose dots keep to the given alignment positions.
    virtual void DrawDottedRun(const Rect& run, ColorRef color, bool horizontal, int count, const int* positions) = 0;
    virtual int HalfAverageCharWidth() = 0;
    // Ink width of a text; out (when given) receives it and the first character's left bearing.
    virtual int TextWidth(const char* text, int length, Size* out) = 0;
    // Lays out and draws a cell text (carriage returns break lines).
    virtual void DrawCellText(const char* text, const Rect* box, const Rect* span, const Rect* clip, ColorRef color,
                              int hAlign, int vAlign, bool wrap, bool group, int lineWidth) = 0;
    virtual void SelectFont(const LogFont& font) = 0;
    // The small triangle in a cell's top-left corner.
    virtual void DrawCornerTriangle(const Rect& box, ColorRef color) = 0;
    // A bar of the line width through the middle of a cell: vertical for direction 0, horizontal for 1.
    virtual void DrawBisection(const Rect& box, ColorRef color, int direction, int lineWidth) = 0;

    // The device-context painter behind this surface, if it is one.
    virtual CDcPainter* AsDcPainter() { return nullptr; }
};
