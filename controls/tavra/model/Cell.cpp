/*
 * Copies, resets and edits the packed state of one cell. The neighbour links are left alone
 * throughout, so a cell can be refilled without leaving its row's chain.
 */
#include "controls/tavra/model/Cell.h"

void CCell::CopyContent(const CCell& other) {
    if (&other == this) return;
    fontNumber = other.fontNumber;
    fontSize = other.fontSize;
    fontHeight = other.fontHeight;
    text = other.text;
    format = other.format;
    marks = other.marks;
    dotted = other.dotted;
    for (int s = 0; s < 4; ++s) side[s] = other.side[s];
    textColor = other.textColor;
    fillColor = other.fillColor;
    templateTextColor = other.templateTextColor;
    templateFillColor = other.templateFillColor;
    identifier = other.identifier;
    tag = other.tag;
}

void CCell::Clear() {
    fontNumber = 0;
    fontSize = kDefaultFontSize;
    fontHeight = kDefaultFontHeight;
    text.clear();
    format = 0;
    marks = 0;
    dotted = 0;
    for (int s = 0; s < 4; ++s) side[s] = 0;
    textColor = 0;
    fillColor = kDefaultFillColor;
    templateTextColor = 0;
    templateFillColor = kDefaultFillColor;
    identifier.clear();
    tag = 0;
}

// Bits 6 and 7 hold unrelated flags such as bold and have to survive. Example: byte 0xC1 with
// style 2 and colour 3 becomes 0xC0 | 0x10 | 0x03 = 0xD3.
void CCell::SetLine(int s, int style, int color) {
    side[s] = uint8_t((side[s] & ~kSideLineMask) | ((style & 7) << 3) | (color & 7));
}

int CCell::StyleWeight(int style) {
    switch (style) {
        case 1: case 6: return 1;
        case 2: return 2;
        case 3: case 4: case 7: return 3;
        default: return 0;  // 0 and 5
    }
}
