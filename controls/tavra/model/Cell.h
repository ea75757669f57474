// One cell of a sheet: text, font, packed format and side bytes, colours,
// identifier and tag, and the links to its right and lower neighbours.
#pragma once

#include <cstdint>
#include <string>

// Cell sides, as every side operation numbers them.
enum CellSide : int { kSideLeft = 0, kSideRight = 1, kSideTop = 2, kSideBottom = 3 };

// Line style codes with a meaning of their own beyond the drawn styles.
enum : int {
    kLineNone = 0,
    kLineReplicationDivider = 5,  // drawn as no line; marks where repetitions meet
    kLinePlaceDivider = 6,        // joins the places of a multi-place field
    kLineStyleMax = 7,
};

class CCell {
public:
    // Defaults of an empty cell.
    static constexpr uint16_t kDefaultFontSize = 10;
    static constexpr int32_t kDefaultFontHeight = 10;
    static constexpr uint8_t kDefaultFillColor = 5;  // white

    // Format byte.
    static constexpr uint8_t kFmtHAlignMask = 0x03;    // 0 left, 1 centre, 2 right, 3 left on several lines
    static constexpr uint8_t kFmtVAlignMask = 0x0C;    // 0 top, 1 centre, 2 bottom, 3 several lines turned
    static constexpr uint8_t kFmtDirectionMask = 0x30; // 0 horizontal, 1 counter-clockwise, 2/3 clockwise
    static constexpr uint8_t kFmtWrap = 0x40;
    static constexpr uint8_t kFmtMerge = 0x80;
    // Marks byte.
    static constexpr uint8_t kMarkBisectionMask = 0x03;  // 0 none, 1 across, 2/3 down the middle
    static constexpr uint8_t kMarkRegionMask = 0x3C;     // region markers of the layout
    // Side bytes: colour bits 0-2, style bits 3-5, one flag each in bits 6 and 7.
    static constexpr uint8_t kSideColorMask = 0x07;
    static constexpr uint8_t kSideStyleMask = 0x38;
    static constexpr uint8_t kSideLineMask = 0x3F;       // colour and style together
    static constexpr uint8_t kSideFlag6 = 0x40;
    static constexpr uint8_t kSideFlag7 = 0x80;

    uint8_t fontNumber = 0;
    uint16_t fontSize = kDefaultFontSize;
    int32_t fontHeight = kDefaultFontHeight;  // device height at the current scale, negative once scaled
    std::string text;                         // empty = none
    uint8_t format = 0;
    uint8_t marks = 0;
    uint8_t dotted = 0;                       // 2 bits per side: left 0-1, right 2-3, top 4-5, bottom 6-7
    uint8_t side[4] = {0, 0, 0, 0};           // indexed by CellSide
    uint8_t textColor = 0;
    uint8_t fillColor = kDefaultFillColor;
    uint8_t templateTextColor = 0;
    uint8_t templateFillColor = kDefaultFillColor;
    std::string identifier;                   // dynamic cells only; empty = none
    int32_t tag = 0;
    CCell* next = nullptr;                    // right neighbour in the row (the row owns the chain)
    CCell* below = nullptr;                   // cell of the next row in the same column

    CCell() = default;
    CCell(const CCell&) = delete;
    CCell& operator=(const CCell&) = delete;

    // Every field but the links.
    void CopyContent(const CCell& other);
    // Back to the empty-cell values; links stay.
    void Clear();

    // Format.
    int HAlign() const { return format & kFmtHAlignMask; }
    int VAlign() const { return (format & kFmtVAlignMask) >> 2; }
    int Direction() const { return (format & kFmtDirectionMask) >> 4; }
    bool IsTurned() const { return Direction() != 0; }
    bool IsWrap() const { return (format & kFmtWrap) != 0; }
    bool IsMerged() const { return (format & kFmtMerge) != 0; }
    // Values are cut to their bit width so that they never reach a neighbouring field.
    void SetHAlign(int v) { format = uint8_t((format & ~kFmtHAlignMask) | (v & 3)); }
    void SetVAlign(int v) { format = uint8_t((format & ~kFmtVAlignMask) | ((v & 3) << 2)); }
    void SetDirection(int v) { format = uint8_t((format & ~kFmtDirectionMask) | ((v & 3) << 4)); }
    void SetWrap(bool on) { SetBits(format, kFmtWrap, on); }
    void SetMerged(bool on) { SetBits(format, kFmtMerge, on); }

    int Bisection() const { return marks & kMarkBisectionMask; }
    void SetBisection(int v) { marks = uint8_t((marks & ~kMarkBisectionMask) | (v & 3)); }
    int RegionMarks() const { return (marks & kMarkRegionMask) >> 2; }
    void SetRegionMarks(int v) { marks = uint8_t((marks & ~kMarkRegionMask) | ((v & 0x0F) << 2)); }

    // Sides (index kSideLeft..kSideBottom).
    int LineStyle(int s) const { return (side[s] & kSideStyleMask) >> 3; }
    int LineColor(int s) const { return side[s] & kSideColorMask; }
    int Dotted(int s) const { return (dotted >> (2 * s)) & 3; }
    bool HasLine(int s) const { return LineStyle(s) != kLineNone; }
    // Style and colour of one side; the flag bits of the byte stay.
    void SetLine(int s, int style, int color);
    void SetDotted(int s, int v) { dotted = uint8_t((dotted & ~(3 << (2 * s))) | ((v & 3) << (2 * s))); }
    // No line, no colour, solid; flags stay.
    void ClearLine(int s) { SetLine(s, 0, 0); SetDotted(s, 0); }

    // Flags kept in the side bytes.
    bool IsBold() const { return side[kSideLeft] & kSideFlag6; }
    bool IsDynamic() const { return side[kSideLeft] & kSideFlag7; }
    bool IsItalic() const { return side[kSideRight] & kSideFlag6; }
    bool IsEditable() const { return side[kSideRight] & kSideFlag7; }
    bool IsUnderline() const { return side[kSideTop] & kSideFlag6; }
    bool HasTriangle() const { return side[kSideTop] & kSideFlag7; }
    bool IsStrikeOut() const { return side[kSideBottom] & kSideFlag6; }
    bool IsGrouped() const { return side[kSideBottom] & kSideFlag7; }
    void SetBold(bool on) { SetBits(side[kSideLeft], kSideFlag6, on); }
    void SetDynamic(bool on) { SetBits(side[kSideLeft], kSideFlag7, on); }
    void SetItalic(bool on) { SetBits(side[kSideRight], kSideFlag6, on); }
    void SetEditable(bool on) { SetBits(side[kSideRight], kSideFlag7, on); }
    void SetUnderline(bool on) { SetBits(side[kSideTop], kSideFlag6, on); }
    void SetTriangle(bool on) { SetBits(side[kSideTop], kSideFlag7, on); }
    void SetStrikeOut(bool on) { SetBits(side[kSideBottom], kSideFlag6, on); }
    void SetGrouped(bool on) { SetBits(side[kSideBottom], kSideFlag7, on); }

    // Line weight of a style code: 0 for none and the replication divider.
    static int StyleWeight(int style);

private:
    static void SetBits(uint8_t& b, uint8_t mask, bool on) { b = on ? uint8_t(b | mask) : uint8_t(b & ~mask); }
};
