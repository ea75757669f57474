// Device contexts, fonts and drawing for the controls: what their painters use
// of a Windows-style GDI. A context draws either on an in-memory back buffer
// (the screen) or on a PDF printer page. Text is code page 1251; coordinates
// are device pixels; rectangles include left/top and exclude right/bottom.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QImage;

namespace platform::gdi {

// A colour as 0x00BBGGRR (red in the low byte).
using ColorRef = uint32_t;
constexpr ColorRef Rgb(unsigned r, unsigned g, unsigned b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }
constexpr unsigned GetRValue(ColorRef c) { return c & 0xFF; }
constexpr unsigned GetGValue(ColorRef c) { return (c >> 8) & 0xFF; }
constexpr unsigned GetBValue(ColorRef c) { return (c >> 16) & 0xFF; }

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const Rect&) const = default;
};
// Common part of two rectangles; an empty rectangle when they do not meet.
Rect Intersect(const Rect& a, const Rect& b);

struct Size {
    int cx = 0, cy = 0;
};

// Font description; heights < 0 give the character (em) height, > 0 the cell height.
struct LogFont {
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;   // tenths of a degree, counter-clockwise
    int32_t orientation = 0;
    int32_t weight = 0;       // 400 normal, 700 bold
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    std::string faceName;     // 1251
    bool operator==(const LogFont&) const = default;
};

struct TextMetric {
    int height = 0;           // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;  // height less the em height
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int overhang = 0;
};

// Widths of one character: a (left bearing), b (ink), c (right bearing); a + b + c = advance.
struct AbcWidth {
    int a = 0;
    int b = 0;
    int c = 0;
};

// The face really used for a template face name (compared without case):
// metric-compatible substitutes for the common Windows faces.
std::string MapFaceName(const std::string& face1251);

class Dc;

// A created font (CreateFontIndirect). Owned by whoever created it; a context
// only refers to the font selected into it.
class Font {
public:
    ~Font();
    static std::unique_ptr<Font> Create(const LogFont& lf);
    const LogFont& Description() const { return lf_; }

private:
    explicit Font(const LogFont& lf) : lf_(lf) {}
    LogFont lf_;
    friend class Dc;
};

// GetDeviceCaps indexes.
enum DeviceCap : int {
    kHorzRes = 8,
    kVertRes = 10,
    kLogPixelsX = 88,
    kLogPixelsY = 90,
    kPhysicalWidth = 110,
    kPhysicalHeight = 111,
    kPhysicalOffsetX = 112,
    kPhysicalOffsetY = 113,
};

class Dc {
public:
    ~Dc();
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;

    // A white back buffer of the given size and resolution.
    static std::unique_ptr<Dc> CreateImage(int width, int height, int dpiX = 96, int dpiY = 96);
    // A PDF printer at the given resolution, A4, the first page open. The path is 1251.
    // Null when the file cannot be started.
    static std::unique_ptr<Dc> CreatePdf(const std::string& path, bool landscape, int dpi = 300);
    // A printer for a print job: the system print queue of that name, or a PDF file
    // at pdfPath (1251) when queue is empty. A4 portrait; no page is open until
    // StartPage. A queue's document is drawn as PDF into a file in TMP and
    // handed to the queue (`copies` copies, titled by SetDocumentName) by
    // EndDoc; AbortDoc, or destroying the context first, drops it unprinted.
    // Null when the queue does not exist or no path is given.
    static std::unique_ptr<Dc> CreatePrinter(const std::string& queue, const std::string& pdfPath, int dpi = 300,
                                             int copies = 1);

    bool IsPrinter() const;
    int GetDeviceCaps(int index) const;

    // Selects a font (none: the context's stock font) and returns the one selected before
    // (null when that was the stock font).
    Font* SelectFont(Font* font);
    Font* SelectedFont() const;
    bool GetTextMetrics(TextMetric& tm) const;
    Size GetTextExtent(const char* text, int length) const;
    bool GetCharAbcWidths(unsigned char ch, AbcWidth& abc) const;
    int GetCharWidth(unsigned char ch) const;

    ColorRef SetTextColor(ColorRef color);
    ColorRef SetBkColor(ColorRef color);
    // Text at (x, y), the top-left of its first character cell, turned by the
    // selected font's escapement; drawn without background.
    void TextOut(int x, int y, const char* text, int length);
    // Fills with the background colour (ExtTextOut with ETO_OPAQUE and no text).
    void FillOpaque(const Rect& rect);
    // Fills with a solid brush.
    void FillSolidRect(const Rect& rect, ColorRef color);
    // Inverts every pixel of the rectangle (the image's colours become their complements).
    void InvertRect(const Rect& rect);

    // Moves the pixels inside rect by (dx, dy) (ScrollDC): what leaves rect is
    // dropped, the uncovered strip keeps its old pixels for the caller to redraw.
    void ScrollRect(const Rect& rect, int dx, int dy);

    // Clip region: one rectangle or none (the whole device).
    std::optional<Rect> GetClip() const;
    void SetClip(const std::optional<Rect>& clip);

    // Printer pages: the first page is open after CreatePdf.
    bool NewPage();
    // Printers of CreatePrinter: the orientation of the pages that follow, and
    // opening the next page (the first one starts the output).
    bool SetPageOrientation(bool landscape);
    // The name of the print document (1251): the print job's title and the
    // PDF's title. Takes effect when it is set before the first page.
    void SetDocumentName(const std::string& name);
    bool StartPage();
    // Ends the printer document (writes the file); false when writing failed.
    bool EndDoc();
    // Abandons the printer document; nothing more is drawn on it.
    bool AbortDoc();

    // Back buffer access (image contexts only).
    ColorRef GetPixel(int x, int y) const;
    int Width() const;
    int Height() const;
    // Writes the back buffer as PNG; the path is 1251.
    bool SavePng(const std::string& path) const;

    struct Impl;

private:
    friend const QImage* BackBufferImage(const Dc& dc);
    explicit Dc(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The back buffer of an image context (null for a printer), for the window
// layer to show on the screen.
const QImage* BackBufferImage(const Dc& dc);

}  // namespace platform::gdi
