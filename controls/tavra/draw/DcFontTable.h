// Per-painter font state: the default font and the barcode replacement (cells
// in the barcode face may be shown as a plain text instead).
#pragma once

#include "controls/tavra/template/ByteBuffer.h"
#include "platform/gdi/Gdi.h"

class CDcFontTable {
public:
    CDcFontTable();

    // 1: barcode cells show the replacement text.
    void SetReplace(bool replace) { m_replace = replace ? 1 : 0; }
    bool IsReplace() const { return m_replace != 0; }
    void SetReplaceText(const char* text);
    const char* ReplaceText() const { return m_text ? m_text : ""; }
    // Set by the painter from the face of the selected font.
    void SetBarcode(bool barcode) { m_barcode = barcode ? 1 : 0; }
    bool IsBarcode() const { return m_barcode != 0; }
    // Arial 8 points at the context's vertical resolution.
    const platform::gdi::LogFont& DefaultFont(const platform::gdi::Dc& dc);

    static constexpr const char* kBarcodeFace = "eankorvel";

private:
    int m_replace = 0;
    CByteBuffer m_buffer;
    int m_barcode = 0;
    const char* m_text = nullptr;
    platform::gdi::LogFont m_default;
};
