/*
 * Builds the default font and keeps the text shown in place of barcodes.
 */
#include "controls/tavra/draw/DcFontTable.h"

#include "controls/tavra/draw/TextHelpers.h"

CDcFontTable::CDcFontTable() : m_buffer(32) {
    m_default.weight = 400;
    m_default.charSet = 1;
    m_default.faceName = "Arial";
}

void CDcFontTable::SetReplaceText(const char* text) {
    if (!text) return;
    m_text = AssignInBlocks(m_buffer, text);
}

const platform::gdi::LogFont& CDcFontTable::DefaultFont(const platform::gdi::Dc& dc) {
    // A negative height asks for character height without internal leading; at 96 dots per inch it
    // is -11.
    m_default.height = -MulDiv(8, dc.GetDeviceCaps(platform::gdi::kLogPixelsY), 72);
    return m_default;
}
