/*
 * Draws fills, dotted runs, cell text and small cell marks on a device context. Attach has to come
 * first and SelectFont before any text; without them the text methods return without drawing.
 * DrawCellText insets the cell, has WrapText break the text, then places each line by the ink
 * width from TextWidth. Lines, dots and marks all end in FillRect. The context holds a font owned
 * here until Detach puts the former one back, so Detach belongs before the context goes away.
 */
#include "controls/tavra/draw/DcPainter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "controls/tavra/draw/TextHelpers.h"
#include "platform/text/CodePage.h"

using platform::gdi::Rect;

namespace {

bool IsBreakChar(char c) { return c == ' ' || c == '-' || c == ',' || c == ';' || c == '\t' || c == '\r'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

CDcPainter::CDcPainter(bool printMode) : m_printMode(printMode ? 1 : 0), m_scratch(std::make_unique<CByteBuffer>(128)) {}

CDcPainter::~CDcPainter() = default;

// Forgets the font to put back, so a context attached earlier must be detached first. A null
// context leaves the present state as it is.
void CDcPainter::Attach(platform::gdi::Dc* dc) {
    if (!dc) return;
    m_dc = dc;
    m_fontSelected = 0;
    m_metricsValid = 0;
    m_attached = 1;
    m_previousFont = nullptr;
    m_logPixelsX = dc->GetDeviceCaps(platform::gdi::kLogPixelsX);
    m_logPixelsY = dc->GetDeviceCaps(platform::gdi::kLogPixelsY);
}

void CDcPainter::Detach() {
    if (m_fontSelected && m_dc) {
        // The former font goes back into the context before m_font is freed, because a GDI font
        // must not be deleted while it is selected.
        m_dc->SelectFont(m_previousFont);
        m_font.reset();
    }
    m_fontSelected = 0;
    m_attached = 0;
    m_metricsValid = 0;
}

void CDcPainter::FillRect(const Rect* rect, ColorRef color) {
    if (!rect || !m_attached) return;
    if (m_printMode) {
        m_dc->FillSolidRect(*rect, color);
    } else {
        // FillOpaque takes no colour of its own and paints with the background colour, which is
        // not put back afterwards.
        m_dc->SetBkColor(color);
        m_dc->FillOpaque(*rect);
    }
}

void CDcPainter::FillSegment(const Rect* rect, ColorRef color) { FillRect(rect, color); }

// Square dots of side t start 6 * t apart, with the spacing adjusted so that dots fall on the
// crossings and on both ends. For t = 1 and a run 0..20 without positions the dots stand at 0, 6,
// 12 and 19; for 0..23 they stand at 0, 6, 12, 17 and 22.
void CDcPainter::DrawDottedRun(const Rect& run, ColorRef color, bool horizontal, int count, const int* positions) {
    // Worked along x; a vertical run swaps the axes when the dots are filled.
    const int x0 = horizontal ? run.left : run.top;
    const int x1 = horizontal ? run.right : run.bottom;
    const int t = horizontal ? run.Height() : run.Width();
    if (t <= 0 || x1 <= x0) return;
    auto dot = [&](int x) {
        Rect r = horizontal ? Rect{x, run.top, x + t, run.bottom} : Rect{run.left, x, run.right, x + t};
        FillRect(&r, color);
    };
    // A run shorter than one dot is filled whole; past this point x1 - t is not below x0, which
    // the clamp of the anchors needs.
    if (x1 - x0 < t) {
        FillRect(&run, color);
        return;
    }
    // Anchors: each alignment position, then the run's end; kept inside the run and in order.
    std::vector<int> anchors;
    for (int i = 0; positions && i < count; ++i) {
        int p = positions[i];
        int e = (p == x1 - x0 - 1) ? x1 - t : x0 + p - (t - 1) / 2;
        e = std::clamp(e, x0, x1 - t);
        if (!anchors.empty() && e < anchors.back()) e = anchors.back();
        anchors.push_back(e);
    }
    anchors.push_back(x1 - t);

    const int step = 6 * t;
    dot(x0);
    int previous = x0;
    int x = x0 + step;
    for (size_t ai = 0; ai < anchors.size();) {
        const int e = anchors[ai];
        const bool last = ai + 1 == anchors.size();
        if (x <= e - step) {
            dot(x);
            previous = x;
            x += step;
        } else if (x <= e - 3 * t) {
            // Too little room for a full step before the anchor, yet enough for one more dot: it
            // goes halfway between the last dot and the anchor.
            int mid = previous + (e - previous) / 2;
            dot(mid);
            previous = mid;
            x = e;
        } else if (x < e) {
            x = e;
        } else {
            // The anchor's own dot; one that would overlap the dot before it is left out.
            if (last || e >= previous + t) {
                dot(e);
                previous = e;
            }
            // Spacing restarts from the anchor even when its dot was left out.
            x = e + step;
            ++ai;
        }
    }
}

// Read from the context once per font; Attach, Detach and SelectFont drop the stored values.
const platform::gdi::TextMetric& CDcPainter::Metrics() {
    if (!m_metricsValid && m_attached) {
        m_dc->GetTextMetrics(m_tm);
        m_metricsValid = 1;
    }
    return m_tm;
}

int CDcPainter::HalfAverageCharWidth() {
    if (!m_attached || !m_fontSelected) return 0;
    return Metrics().aveCharWidth / 2;
}

// Measures the ink: the space before the first character and after the last is taken off, so a
// single character gives its b width in both branches. out->cy carries the first character's
// leading space, not a height, and DrawCellText uses it to shift the line. Without a font out
// stays untouched.
int CDcPainter::TextWidth(const char* text, int length, Size* out) {
    if (!m_attached || !m_fontSelected) return 0;
    if (!text || length <= 0) {
        if (out) *out = Size{};
        return 0;
    }
    // The cast keeps character codes above 127 from turning negative.
    const auto first = static_cast<unsigned char>(text[0]);
    const auto lastCh = static_cast<unsigned char>(text[length - 1]);
    platform::gdi::AbcWidth firstAbc, lastAbc;
    m_dc->GetCharAbcWidths(first, firstAbc);
    m_dc->GetCharAbcWidths(lastCh, lastAbc);
    int cx = 0;
    if (!IsTurned()) {
        cx = m_dc->GetTextExtent(text, length).cx - firstAbc.a - lastAbc.c;
    } else {
        cx = firstAbc.b + firstAbc.c;
        for (int i = 1; i < length; ++i) {
            platform::gdi::AbcWidth abc;
            m_dc->GetCharAbcWidths(static_cast<unsigned char>(text[i]), abc);
            cx += abc.a + abc.b + abc.c;
        }
        cx -= lastAbc.c;
    }
    if (out) {
        out->cx = cx;
        out->cy = firstAbc.a;
    }
    return cx;
}

// Lines in the result are parted by '\r'. When "ab, cd" has room for "ab," but not for all of it,
// the result is "ab,\rcd": blanks at a break disappear, while other break characters are kept.
// Blanks that open the text stay unless skipFirstBlanks is set.
std::string CDcPainter::WrapText(const char* text, int length, int width, bool skipFirstBlanks) {
    std::string result;
    std::string line;
    bool firstLine = true;
    auto endLine = [&]() {
        while (!line.empty() && IsBlank(line.back())) line.pop_back();
        result += line;
        line.clear();
    };
    int i = 0;
    while (i < length) {
        // One piece: a single break character, or the run of characters up to the next one.
        int j = i + 1;
        if (!IsBreakChar(text[i]))
            while (j < length && !IsBreakChar(text[j])) ++j;
        std::string piece(text + i, static_cast<size_t>(j - i));
        i = j;
        if (piece[0] == '\r') {
            endLine();
            result += '\r';
            firstLine = false;
            continue;
        }
        if (line.empty() && IsBlank(piece[0]) && (!firstLine || skipFirstBlanks)) continue;
        std::string candidate = line + piece;
        // The whole candidate is measured anew, because ink widths of pieces do not add up to the
        // width of the joined text.
        if (!line.empty() && TextWidth(candidate.data(), static_cast<int>(candidate.size()), nullptr) > width) {
            endLine();
            result += '\r';
            firstLine = false;
            if (IsBlank(piece[0])) continue;
            line = piece;  // a piece wider than the whole width stays whole on its own line
        } else {
            line = std::move(candidate);
        }
    }
    endLine();
    return result;
}

void CDcPainter::DrawCellText(const char* text, const Rect* box, const Rect* span, const Rect* clip, ColorRef color,
                              int hAlign, int vAlign, bool wrap, bool group, int lineWidth) {
    if (!m_attached || !m_fontSelected || !text || !box || !m_scratch) return;
    if (m_fontTable.IsReplace() && m_fontTable.IsBarcode()) {
        text = m_fontTable.ReplaceText();
        // Selecting the default font also clears the barcode flag, and that font stays selected
        // after the call.
        SelectFont(m_fontTable.DefaultFont(*m_dc));
        hAlign = 1;
        vAlign = 1;
        wrap = true;
        group = false;
    }
    int length = static_cast<int>(std::strlen(text));
    if (length == 0) return;

    const int w = lineWidth;
    // The insets match the pixels of the grid lines. With w = 3 and a box 10..50 the lines cover
    // 9..11 and 49..51, so the inside runs from 12 up to, but not including, 49.
    const int inNear = w / 2 + 1;
    const int inFar = (w - 1) / 2;
    Rect b = *box;
    NormalizeRect(b);
    b.left += inNear;
    b.top += inNear;
    b.right -= inFar;
    b.bottom -= inFar;
    Rect s{};
    if (span) {
        s = *span;
        NormalizeRect(s);
        s.left += inNear;
        s.top += inNear;
        s.right -= inFar;
        s.bottom -= inFar;
    }
    const bool turned = IsTurned();
    const char* work = text;
    if (group) {
        // Room for the text, one separator per three digits and the closing zero: 7 digits need 7
        // + 2 + 1 = 10 bytes. Grouping switches wrapping off, so the two never compete for the
        // scratch buffer.
        char* buffer = m_scratch->Get(length + (length - 1) / 3 + 1);
        std::memcpy(buffer, text, static_cast<size_t>(length) + 1);
        GroupDigits(buffer);
        work = buffer;
        length = static_cast<int>(std::strlen(buffer));
        wrap = false;
    } else if ((turned ? vAlign : hAlign) == 3) {
        // Alignment 3 along the reading direction always wraps; when placed it is treated like 0.
        wrap = true;
    }
    // The text never leaves the inside of the grid lines.
    const Rect clipBox = b;

    const int o = HalfAverageCharWidth();
    if (hAlign == 0 || hAlign == 3)
        b.left += o;
    else if (hAlign == 2)
        b.right -= o;
    if (vAlign == 0 || vAlign == 3) b.top += o;
    if (turned && vAlign == 2) b.bottom -= o;
    if (b.IsEmpty()) return;

    if (wrap) {
        // Leading blanks are kept just where the text is aligned to its reading start: left when
        // level, top when reading downwards (-900), bottom when reading upwards.
        bool skipFirst = false;
        if (m_escapement == 0)
            skipFirst = hAlign == 1 || hAlign == 2;
        else if (m_escapement == -900)
            skipFirst = vAlign == 1 || vAlign == 2;
        else
            skipFirst = vAlign != 2;
        const std::string wrapped = WrapText(text, length, turned ? b.Height() : b.Width(), skipFirst);
        length = static_cast<int>(wrapped.size());
        char* buffer = m_scratch->Get(length + 1);
        std::memcpy(buffer, wrapped.c_str(), wrapped.size() + 1);
        work = buffer;
    }

    const platform::gdi::TextMetric& tm = Metrics();
    int breaks = 0;
    for (int i = 0; i < length; ++i)
        if (work[i] == '\r') ++breaks;
    const int step = tm.height + tm.externalLeading;
    const int blockHeight = tm.height + breaks * step;
    const int across = turned ? b.Width() : b.Height();
    // In a box with hardly more room than one line, centring uses the first line's height, so that
    // line stays in view instead of the middle of the block.
    const int centredHeight =
        across > tm.height + tm.internalLeading + tm.externalLeading ? blockHeight : tm.height;
    // Takes back part of the padding, since the font already has blank space above its letters. As
    // m is at most o, the text does not start outside the grid lines.
    const int m = std::min(tm.internalLeading, o);
    // The span serves only for centring along the reading direction; wrapping, clipping and edge
    // alignment stay with the box.
    const Rect& along = span ? s : b;

    // x and y are the anchor of the first line. Across the reading direction they account for the
    // block height; along it each line adds its own shift below.
    int x = 0, y = 0;
    if (m_escapement == 0) {
        y = (vAlign == 1) ? (b.top + b.bottom) / 2 - centredHeight / 2 : (vAlign == 2) ? b.bottom - blockHeight : b.top - m;
        x = (hAlign == 1) ? (along.left + along.right) / 2 : (hAlign == 2) ? b.right - 1 : b.left;
    } else if (m_escapement == -900) {
        x = (hAlign == 1) ? (b.left + b.right) / 2 + centredHeight / 2 : (hAlign == 2) ? b.right + m - 1 : b.left + blockHeight;
        y = (vAlign == 1) ? (along.top + along.bottom) / 2 : (vAlign == 2) ? b.bottom - 1 : b.top;
    } else {
        x = (hAlign == 1) ? (b.left + b.right) / 2 - centredHeight / 2 : (hAlign == 2) ? b.right - blockHeight : b.left - m;
        y = (vAlign == 1) ? (along.top + along.bottom) / 2 : (vAlign == 2) ? b.bottom - 1 : b.top;
    }

    std::optional<Rect> oldClip = m_dc->GetClip();
    Rect newClip = clip ? platform::gdi::Intersect(clipBox, *clip) : clipBox;
    // Leaves before the clip or the text colour is changed, so there is nothing to restore.
    if (newClip.IsEmpty()) return;
    m_dc->SetClip(newClip);
    ColorRef oldColor = m_dc->SetTextColor(color);

    int start = 0;
    // The bound includes length, so text after the last '\r' gets its turn; empty lines merely
    // advance the position.
    while (start <= length) {
        int end = start;
        while (end < length && work[end] != '\r') ++end;
        const int n = end - start;
        if (n > 0) {
            Size size;
            TextWidth(work + start, n, &size);
            const int cx = size.cx, a = size.cy;
            if (m_escapement == 0) {
                // Removes the leading space and aligns the ink. Right aligned with b.right = 100,
                // cx = 30 and a = 2, x is 99 and the shift -31: output starts at 68 and the ink
                // fills 70..99.
                int shift = (hAlign == 1) ? -a - cx / 2 : (hAlign == 2) ? 1 - cx - a : -a;
                m_dc->TextOut(x + shift, y, work + start, n);
            } else if (m_escapement == -900) {
                int shift = (vAlign == 1) ? -a - cx / 2 : (vAlign == 2) ? 1 - cx - a : -a;
                m_dc->TextOut(x, y + shift, work + start, n);
            } else {
                // Upward text grows towards smaller y, so the shift is positive. With b.top = 10,
                // cx = 30 and a = 2 the output starts at 42 and the ink ends at the top edge.
                int shift = (vAlign == 2) ? a + 1 : (vAlign == 1) ? a + (cx + 1) / 2 : a + cx;
                m_dc->TextOut(x, y + shift, work + start, n);
            }
        }
        if (m_escapement == 0)
            y += step;
        else if (m_escapement == -900)
            x -= step;
        else
            x += step;
        start = end + 1;
    }

    m_dc->SetTextColor(oldColor);
    m_dc->SetClip(oldClip);
}

void CDcPainter::SelectFont(const LogFont& font) {
    if (!m_attached) return;
    std::unique_ptr<platform::gdi::Font> created = platform::gdi::Font::Create(font);
    // When no font can be created the earlier one stays selected, with the barcode flag cleared.
    if (!created) {
        m_fontTable.SetBarcode(false);
        return;
    }
    platform::gdi::Font* previous = m_dc->SelectFont(created.get());
    // Remembers only the font found at the first selection after Attach; later ones return fonts
    // owned here, which Detach must not put back.
    if (!m_fontSelected) m_previousFont = previous;
    m_font = std::move(created);  // frees the font selected before
    m_fontSelected = 1;
    m_selectedFont = font;
    m_escapement = font.escapement;
    m_fontTable.SetBarcode(platform::text::AnsiLowerCase(font.faceName) == CDcFontTable::kBarcodeFace);
    m_metricsValid = 0;
}

// Fills up to five rows, each one pixel shorter than the last: 5, 4, 3, 2, 1 in a large enough
// box. Low boxes get fewer rows and narrow ones cut them at the right edge.
void CDcPainter::DrawCornerTriangle(const Rect& box, ColorRef color) {
    Rect b = box;
    NormalizeRect(b);
    if (b.Width() == 0) return;
    const int n = std::min(5, b.Height() - 1);
    for (int k = 0; k < n; ++k) {
        Rect row{b.left + 1, b.top + 1 + k, std::min(b.left + 6 - k, b.right), b.top + 2 + k};
        if (!row.IsEmpty()) FillRect(&row, color);
    }
}

void CDcPainter::DrawBisection(const Rect& box, ColorRef color, int direction, int lineWidth) {
    Rect b = box;
    NormalizeRect(b);
    const int w = lineWidth;
    const int nearEdge = direction == 0 ? b.left : b.top;
    const int farEdge = direction == 0 ? b.right : b.bottom;
    const int start = nearEdge + w / 2 + 1;
    const int end = farEdge - (w - 1) / 2;
    // The bar starts one pixel past the middle of the inside: edges 0 and 20 with w = 1 give an
    // inside of 1..20 and a bar at 11. Direction 0 makes it upright, other values level.
    const int from = start + (end - start) / 2 + 1;
    Rect band = direction == 0 ? Rect{from, b.top, from + w, b.bottom} : Rect{b.left, from, b.right, from + w};
    band = platform::gdi::Intersect(band, b);
    if (!band.IsEmpty()) FillRect(&band, color);
}
