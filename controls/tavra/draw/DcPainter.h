// The drawing surface on a device context: the screen (fills as opaque
// backgrounds) or the printer (print mode: fills with a solid brush).
#pragma once

#include <memory>
#include <string>

#include "controls/tavra/draw/DcFontTable.h"
#include "controls/tavra/draw/Painter.h"
#include "controls/tavra/template/ByteBuffer.h"

class CDcPainter : public CPainter {
public:
    explicit CDcPainter(bool printMode = false);
    ~CDcPainter() override;
    CDcPainter(const CDcPainter&) = delete;
    CDcPainter& operator=(const CDcPainter&) = delete;

    void FillRect(const Rect* rect, ColorRef color) override;
    void FillSegment(const Rect* rect, ColorRef color) override;
    void DrawDottedRun(const Rect& run, ColorRef color, bool horizontal, int count, const int* positions) override;
    int HalfAverageCharWidth() override;
    int TextWidth(const char* text, int length, Size* out) override;
    void DrawCellText(const char* text, const Rect* box, const Rect* span, const Rect* clip, ColorRef color, int hAlign,
                      int vAlign, bool wrap, bool group, int lineWidth) override;
    void SelectFont(const LogFont& font) override;
    void DrawCornerTriangle(const Rect& box, ColorRef color) override;
    void DrawBisection(const Rect& box, ColorRef color, int direction, int lineWidth) override;
    CDcPainter* AsDcPainter() override { return this; }

    // The painter draws on this context until Detach; Detach selects the
    // context's own font back.
    void Attach(platform::gdi::Dc* dc);
    void Detach();

    bool IsPrintMode() const { return m_printMode != 0; }
    void SetPrintMode(bool print) { m_printMode = print ? 1 : 0; }
    bool IsAttached() const { return m_attached != 0; }
    platform::gdi::Dc* GetDc() const { return m_dc; }
    int LogPixelsX() const { return m_logPixelsX; }
    int LogPixelsY() const { return m_logPixelsY; }
    bool IsFontSelected() const { return m_fontSelected != 0; }
    // The description of the font this painter selected last (valid while a font is selected).
    const LogFont& SelectedFont() const { return m_selectedFont; }
    CDcFontTable& FontTable() { return m_fontTable; }

private:
    const platform::gdi::TextMetric& Metrics();
    bool IsTurned() const { return m_escapement == 900 || m_escapement == -900; }
    // Cuts text into lines no wider than width at blanks, '-', ',', ';', tabs and
    // CRs; the lines are joined by CR.
    std::string WrapText(const char* text, int length, int width, bool skipFirstBlanks);

    int m_logPixelsX = -1;
    int m_logPixelsY = -1;
    int m_printMode = 0;
    int m_fontSelected = 0;
    int m_attached = 0;
    platform::gdi::Dc* m_dc = nullptr;
    CDcFontTable m_fontTable;
    platform::gdi::Font* m_previousFont = nullptr;
    std::unique_ptr<platform::gdi::Font> m_font;
    LogFont m_selectedFont;
    int m_metricsValid = 0;
    platform::gdi::TextMetric m_tm;
    int m_escapement = 0;
    std::unique_ptr<CByteBuffer> m_scratch;
};
