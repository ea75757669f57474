// Values of the combined cell setter and the bits of its mask.
#pragma once

#include <cstdint>
#include <string>

// Mask bits of CSheet::SetCell: which of the values are applied.
enum CellPropMask : unsigned {
    kPropText = 0x001,           // the field's text, one character per place
    kPropTextColor = 0x002,      // every place of the field
    kPropFillColor = 0x004,      // the rectangle of the field's places and their regions
    kPropEditable = 0x008,       // the remaining ones: the field's first place
    kPropStrikeOut = 0x010,
    kPropUnderline = 0x020,
    kPropTag = 0x040,
    kPropTriangle = 0x080,
    kPropDigitGrouping = 0x100,
    kPropBisection = 0x200,
    kPropAll = 0x3FF,
};

// What the host hands to the combined setter; only the masked values count.
struct CCellProps {
    int bisection = 0;      // 0..3
    int digitGrouping = 0;  // flags: 0 off, any other value on
    int triangle = 0;
    int32_t tag = 0;
    int underline = 0;
    int strikeOut = 0;
    int editable = 0;
    int fillColor = 5;      // palette indexes 0..39
    int textColor = 0;
    std::string text;       // code page 1251
};
