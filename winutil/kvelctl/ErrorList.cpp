/*
 * Shows a scrollable list of numbered messages with wrapped text and clickable-looking links
 * inside a host window, which it serves through an event filter. AddItem parses and measures an
 * entry, Layout wraps the entries anew when the column changes, and Paint draws from the entry at
 * the top of the view. The view is kept twice, as scrollPos_ in pixels and as top_ with
 * topOffset_, and ReAnchor derives the second from the first. LayoutText does the measuring, the
 * drawing and the collecting of link rectangles, so the three agree on line breaks. ExportText
 * writes the same entries to a file.
 */
#include "winutil/kvelctl/ErrorList.h"

#include <QCursor>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/text/CodePage.h"
#include "platform/win/Files.h"
#include "winutil/common/SysColors.h"
#include "winutil/kvelctl/ErrorListDC.h"

namespace winutil {

using platform::gdi::Rect;

namespace {

// Keeps the text column at a positive width when the window is narrower than the number column.
constexpr int kMinTextWidth = 18;

// Characters a line may break at. LayoutText treats each as a token of its own, so a hyphen or
// comma can stay at the end of its line.
bool IsBreak(char c) { return c == ' ' || c == '-' || c == ',' || c == ';' || c == '\t' || c == '\r'; }

// The display text and the links of a text with "<a href="address">text</a>" tags.
void ParseLinks(const char* given, std::string& display, std::vector<std::pair<std::pair<int, int>, std::string>>& links) {
    static const char kOpen[] = "<a href=\"";
    static const char kClose[] = "</a>";
    // For example, See <a href="x">here</a>! gives the display text "See here!" and one link over
    // offsets 4 to 8 with the address x. Null is taken as empty text.
    const std::string text = given ? given : "";
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find(kOpen, pos);
        if (open == std::string::npos) break;
        display.append(text, pos, open - pos);
        // sizeof counts the terminating zero of the tag, hence the - 1 here and after the closing
        // tag.
        const size_t addressStart = open + sizeof kOpen - 1;
        const size_t quote = text.find("\">", addressStart);
        const size_t close = text.find(kClose, addressStart);
        if (quote == std::string::npos || close == std::string::npos || close < quote) {
            // A broken tag and everything after it stay plain text.
            pos = open;
            break;
        }
        // The checks above ensure a closing tag behind the quote, so this search succeeds and the
        // lengths below cannot underflow.
        const size_t linkEnd = text.find(kClose, quote + 2);
        const int start = int(display.size());
        display.append(text, quote + 2, linkEnd - (quote + 2));
        links.push_back({{start, int(display.size())}, text.substr(addressStart, quote - addressStart)});
        pos = linkEnd + sizeof kClose - 1;
    }
    if (pos < text.size()) display.append(text, pos, std::string::npos);
}

// A stretch of the display text split at link boundaries.
struct Run {
    // Offsets into the display text; end is exclusive.
    int start, end;
    // Null for plain text, else a pointer into the item's own link list, valid while that list is
    // unchanged.
    const ErrorListItemRef* link;
};

// Relies on the links being in ascending order without overlap, as ParseLinks produces them. A
// link over 4 to 8 in the range 0 to 9 gives plain 0 to 4, link 4 to 8 and plain 8 to 9.
std::vector<Run> Runs(const ErrorListItem& item, int start, int end) {
    std::vector<Run> runs;
    int pos = start;
    for (auto* n = item.links.Head(); n && pos < end; n = n->next) {
        const ErrorListItemRef& r = n->value;
        if (r.end <= pos) continue;
        if (r.start >= end) break;
        if (r.start > pos) runs.push_back({pos, r.start, nullptr});
        const int linkStart = std::max(pos, r.start), linkEnd = std::min(end, r.end);
        runs.push_back({linkStart, linkEnd, &r});
        pos = linkEnd;
    }
    if (pos < end) runs.push_back({pos, end, nullptr});
    return runs;
}

}  // namespace

ErrorList::ErrorList(QWidget* window) : window_(window) {
    // One pixel is enough: this surface serves for font metrics and text extents, not for drawing.
    measureDc_ = platform::gdi::Dc::CreateImage(1, 1);
    bar_ = new QScrollBar(Qt::Vertical, window);
    bar_->setObjectName("ErrorListScrollBar");
    bar_->hide();
    QObject::connect(bar_, &QScrollBar::actionTriggered, this, [this](int action) {
        switch (action) {
            case QAbstractSlider::SliderSingleStepAdd: ScrollCommand(kLineDown); break;
            case QAbstractSlider::SliderSingleStepSub: ScrollCommand(kLineUp); break;
            case QAbstractSlider::SliderPageStepAdd: ScrollCommand(kPageDown); break;
            case QAbstractSlider::SliderPageStepSub: ScrollCommand(kPageUp); break;
            case QAbstractSlider::SliderToMinimum: ScrollCommand(kTop); break;
            case QAbstractSlider::SliderToMaximum: ScrollCommand(kBottom); break;
            // While the thumb is dragged, Qt has moved sliderPosition() but not yet value() when
            // this signal arrives.
            case QAbstractSlider::SliderMove: ScrollCommand(kThumbTrack, bar_->sliderPosition()); break;
            default: break;
        }
    });
    // Without tracking, move events would arrive only with a button pressed and the cursor would
    // not change over links.
    window->setMouseTracking(true);
    window->installEventFilter(this);
    // A maximum of -1 stands for an empty list: the maximum is the total height less one.
    SetScrollRange(-1, window->height(), true);
}

ErrorList::~ErrorList() {
    if (window_) {
        window_->removeEventFilter(this);
        window_->unsetCursor();
    }
    // After ForgetWindow this is null and the delete does nothing.
    delete bar_.data();
}

// Lets go of the window and its child scroll bar without touching either. From then on the client
// size is 0 and the destructor leaves both alone.
void ErrorList::ForgetWindow() {
    window_ = nullptr;
    bar_ = nullptr;
}

int ErrorList::ClientWidth() const {
    if (!window_) return 0;
    // isHidden() is asked rather than isVisible(), because a bar already switched on inside a
    // window not yet shown is not visible, yet takes its width.
    return window_->width() - (bar_ && !bar_->isHidden() ? bar_->sizeHint().width() : 0);
}

int ErrorList::ClientHeight() const { return window_ ? window_->height() : 0; }

// The + 1 is the pixel column shared with the number column's right line: with a client width of
// 400 and a number column of 44, the text column is 357 wide and starts at 43.
int ErrorList::TextColumnWidth() const { return std::max(kMinTextWidth, ClientWidth() - numberWidth_ + 1); }

int ErrorList::LineHeight() {
    ErrorListDC dc(*measureDc_);
    return dc.NormalMetrics().height;
}

// The system's scroll bar: shown while the range exceeds the page, position kept in range.
void ErrorList::SetScrollRange(int maximum, int page, bool setPage) {
    scrollMax_ = maximum;
    if (setPage) scrollPage_ = page;
    // The highest position still fills the page: 500 pixels of entries have the maximum 499, and
    // with a page of 200 the top is 499 - 200 + 1 = 300. A page of 0 counts as 1.
    const int top = std::max(0, scrollMax_ - std::max(scrollPage_, 1) + 1);
    scrollPos_ = std::clamp(scrollPos_, 0, top);
    if (!bar_) return;
    const bool show = scrollMax_ >= 0 && scrollPage_ > 0 && scrollMax_ + 1 > scrollPage_;
    bar_->blockSignals(true);
    bar_->setRange(0, top);
    bar_->setPageStep(std::max(scrollPage_, 1));
    bar_->setValue(scrollPos_);
    bar_->blockSignals(false);
    const bool changed = show != !bar_->isHidden();
    if (changed) bar_->setVisible(show);
    if (window_) {
        const int w = bar_->sizeHint().width();
        bar_->setGeometry(window_->width() - w, 0, w, window_->height());
    }
    // The bar took or gave back client width: the entries wrap anew.
    if (changed && !inLayout_) Layout();
}

int ErrorList::MeasureItem(ErrorListDC& dc, ErrorListItem& item, int textWidth) {
    // The bounds match those PaintItem passes, 4 from the left and 1 from the right; if they
    // differed, the drawn text would wrap unlike the measured one. The 6 covers 2 pixels above the
    // text, 3 below it and the separator line.
    item.height = LayoutText(dc, item, 4, 2, textWidth - 1, false, false) + 6;
    return item.height;
}

// Appends an entry, or for type 0 puts it behind the last error so that errors stay ahead of the
// rest. Then it renumbers, measures, and either lays out the whole list or repaints the part that
// changed.
void ErrorList::AddItem(int16_t type, int32_t code, const char* text, const char* extraText) {
    ErrorListDC dc(*measureDc_);
    // A list scrolled away from its first entry keeps its view; the entry is still added.
    const bool atFirst = top_ == nullptr || top_ == items_.Head();
    auto [node, allocated] = items_.Append();
    (void)allocated;
    // Without memory the entry is dropped and the list stays as it was.
    if (!node) return;
    ErrorListItem& item = node->value;
    if (type == 0) {
        // With no error so far lastError_ is null, and MoveAfter then links the node at the front.
        items_.MoveAfter(node, lastError_);
        lastError_ = node;
    }
    std::string display;
    std::vector<std::pair<std::pair<int, int>, std::string>> links;
    ParseLinks(text, display, links);
    item.text.Assign(display.c_str(), display.size());
    // A node from the pool still carries the links of its former entry.
    item.links.Clear();
    for (const auto& [range, address] : links) {
        auto [ref, refAllocated] = item.links.Append();
        (void)refAllocated;
        if (!ref) break;
        ref->value.start = range.first;
        ref->value.end = range.second;
        ref->value.address.Assign(address.c_str(), address.size());
    }
    item.type = type;
    item.code = code;
    item.extraText.Assign(extraText ? extraText : "");
    int number = node->prev ? node->prev->value.number : 0;
    // Entries behind an inserted error shift by one: with errors 1 and 2 and a warning 3, a new
    // error becomes 3 and the warning 4.
    for (auto* n = node; n; n = n->next) n->value.number = ++number;
    if (atFirst) {
        top_ = items_.Head();
        topOffset_ = 0;
    }
    // The number column fits "00" and the last number.
    platform::gdi::Dc& d = dc.Dc();
    const std::string last = std::to_string(items_.Tail()->value.number);
    // PaintItem draws the number at x 25, so the 30 leaves 5 pixels behind the widest one.
    const int newWidth = std::max(d.GetTextExtent("00", 2).cx, d.GetTextExtent(last.c_str(), int(last.size())).cx) + 30;
    const bool widthChanged = newWidth != numberWidth_;
    numberWidth_ = newWidth;
    totalHeight_ += MeasureItem(dc, item, TextColumnWidth());
    if (!atFirst) {
        // The view stays on the entries it showed; an error put in above them moves its position down.
        int y = 0;
        for (auto* n = items_.Head(); n && n != top_; n = n->next) y += n->value.height;
        scrollPos_ = y + topOffset_;
    }
    // A wider or narrower number column changes the text column as well, so Layout takes over the
    // measuring, the range and the repaint.
    if (widthChanged) {
        Layout();
        return;
    }
    SetScrollRange(totalHeight_ - 1, 0, false);
    if (!drawEnabled_ || !window_) return;
    int y = -topOffset_;
    for (auto* n = top_; n && n != node && y < ClientHeight(); n = n->next) y += n->value.height;
    bool visible = false;
    // An error inserted above the top entry is not found from top_ on, yet it changes the numbers
    // on display, so the whole window is repainted. An entry found inside the view needs a repaint
    // from its own row down.
    for (auto* n = top_; n; n = n->next) visible |= n == node;
    if (visible && y < ClientHeight()) window_->update(0, y, window_->width(), ClientHeight() - y);
    else if (!visible) window_->update();
}

void ErrorList::RemoveAllItems() {
    // Both point at nodes that Clear is about to pool or destroy, so they are reset with it.
    top_ = lastError_ = nullptr;
    topOffset_ = totalHeight_ = 0;
    items_.Clear();
    scrollPos_ = 0;
    SetScrollRange(-1, scrollPage_, false);
    if (window_) window_->update();
}

// While off, entries are still added and measured but not painted; switching on repaints the
// window once for all of them.
void ErrorList::SetDrawEnabled(bool enabled) {
    drawEnabled_ = enabled;
    if (enabled && window_) window_->update();
}

void ErrorList::Layout() {
    if (inLayout_ || !window_) return;
    inLayout_ = true;
    int w = TextColumnWidth();
    // layout_ remembers the column and height of the last pass; if none of them changed, the
    // entries' line breaks still hold.
    if (layout_.left == numberWidth_ - 1 && layout_.Width() == w && layout_.bottom == ClientHeight()) {
        inLayout_ = false;
        return;
    }
    const int oldClientWidth = ClientWidth();
    const int oldTotal = totalHeight_;
    const int oldPos = scrollPos_;
    const bool columnMoved = layout_.left != numberWidth_ - 1;
    auto remeasure = [&](int width) {
        ErrorListDC dc(*measureDc_);
        totalHeight_ = 0;
        for (auto* n = items_.Head(); n; n = n->next) totalHeight_ += MeasureItem(dc, n->value, width);
    };
    if (w != layout_.Width()) remeasure(w);
    SetScrollRange(totalHeight_ - 1, ClientHeight(), true);
    // The new range may have shown or hidden the scroll bar, and with it changed the width just
    // measured for. Wrap again at the width that is left.
    if (ClientWidth() != oldClientWidth) {
        w = TextColumnWidth();
        remeasure(w);
        SetScrollRange(totalHeight_ - 1, ClientHeight(), true);
    }
    if (!columnMoved && totalHeight_ == oldTotal) {
        // Entries and column are as before, so the top entry needs moving only if a new window
        // height forced the position back: with 500 pixels of entries at position 300, growing the
        // page from 200 to 300 allows 200 at most.
        if (layout_.bottom != ClientHeight() && scrollPos_ != oldPos) {
            const int target = scrollPos_;
            scrollPos_ = oldPos;
            ScrollTo(target);
        }
    } else {
        ReAnchor(scrollPos_);
        window_->update();
    }
    // Stored last, since the comparisons above need the former values. The right edge also bounds
    // the link rectangles in LayoutText.
    layout_ = {numberWidth_ - 1, 0, numberWidth_ - 1 + w, ClientHeight()};
    inLayout_ = false;
}

// Finds the entry that contains a pixel position. With heights 20, 30 and 40, position 35 gives
// the second entry and an offset of 15; a position past the end stays with the last entry.
void ErrorList::ReAnchor(int position) {
    top_ = items_.Head();
    topOffset_ = 0;
    int y = 0;
    for (auto* n = items_.Head(); n; n = n->next) {
        top_ = n;
        if (position < y + n->value.height || !n->next) break;
        y += n->value.height;
    }
    topOffset_ = top_ ? std::max(0, position - y) : 0;
}

void ErrorList::ScrollTo(int position) {
    const int top = std::max(0, scrollMax_ - std::max(scrollPage_, 1) + 1);
    scrollPos_ = std::clamp(position, 0, top);
    if (bar_) {
        bar_->blockSignals(true);
        bar_->setValue(scrollPos_);
        bar_->blockSignals(false);
    }
    ReAnchor(scrollPos_);
    if (window_) window_->update();
}

void ErrorList::ScrollCommand(int command, int trackPosition) {
    const int line = LineHeight();
    switch (command) {
        case kLineUp: ScrollTo(scrollPos_ - line); break;
        case kLineDown: ScrollTo(scrollPos_ + line); break;
        case kPageUp: ScrollTo(scrollPos_ - ClientHeight()); break;
        case kPageDown: ScrollTo(scrollPos_ + ClientHeight()); break;
        case kThumbTrack: ScrollTo(trackPosition); break;
        case kTop: ScrollTo(0); break;
        // Any value beyond the range will do, as ScrollTo clamps it.
        case kBottom: ScrollTo(2000000000); break;
        default: break;
    }
}

void ErrorList::MouseWheel(int delta) {
    int amount = GetWheelScrollLines() * LineHeight();
    // One step moves at most a page, so no line is skipped: 3 lines of 16 pixels in a window 40
    // high scroll by 40, not 48.
    if (amount > ClientHeight()) amount = ClientHeight();
    ScrollTo(delta > 0 ? scrollPos_ - amount : scrollPos_ + amount);
}

// Searches the rectangles gathered by the last Paint, in window coordinates with right and bottom
// exclusive. Null means no link at that point.
const ErrorListItemRef* ErrorList::RefAt(int x, int y) const {
    for (auto* n = refs_.Head(); n; n = n->next) {
        const Rect& r = n->value.rect;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return n->value.ref;
    }
    return nullptr;
}

// Breaks the item's text into lines between left and right and returns their height without
// padding. With draw it also paints them, with collect it adds link rectangles to refs_; with
// neither it just measures. Drawing needs item.height from an earlier MeasureItem for its clip.
int ErrorList::LayoutText(ErrorListDC& edc, ErrorListItem& item, int left, int top, int right, bool draw, bool collect) {
    platform::gdi::Dc& dc = edc.Dc();
    // With no room at all the height is still worked out, for a width of one pixel, but nothing is
    // drawn or collected.
    if (right - left < 1) {
        right = left + 1;
        draw = collect = false;
    }
    const int width = right - left;
    std::optional<Rect> oldClip = dc.GetClip();
    if (draw) {
        Rect clip{left, top, right, top + item.height};
        if (oldClip) clip = platform::gdi::Intersect(clip, *oldClip);
        dc.SetClip(clip);
    }
    const auto& nt = edc.NormalMetrics();
    const auto& lt = edc.LinkMetrics();
    // Normal and link text share one baseline, so a line takes the larger ascent and descent of
    // the two fonts. Lines after the first add the external leading.
    const int ascent = std::max(nt.ascent, lt.ascent);
    const int firstHeight = ascent + std::max(nt.descent, lt.descent);
    const int laterHeight = firstHeight + std::max(nt.externalLeading, lt.externalLeading);
    const char* t = item.text.Get();
    const int n = int(std::strlen(t));

    auto font = [&](const Run& r) { return r.link ? edc.LinkFont() : edc.NormalFont(); };
    auto measure = [&](int s, int e) {
        int total = 0;
        const std::vector<Run> runs = Runs(item, s, e);
        for (size_t i = 0; i < runs.size(); ++i) {
            dc.SelectFont(font(runs[i]));
            total += dc.GetTextExtent(t + runs[i].start, runs[i].end - runs[i].start).cx;
            platform::gdi::AbcWidth abc;
            // The blank space before the first character and after the last does not count towards
            // the width, so a line fits by its visible ink.
            if (i == 0 && dc.GetCharAbcWidths((unsigned char)t[runs[i].start], abc)) total -= abc.a;
            if (i + 1 == runs.size() && dc.GetCharAbcWidths((unsigned char)t[runs[i].end - 1], abc)) total -= abc.c;
        }
        dc.SelectFont(edc.NormalFont());
        return total;
    };
    auto emitLine = [&](int s, int e, int baseline) {
        int x = left;
        const std::vector<Run> runs = Runs(item, s, e);
        for (size_t i = 0; i < runs.size(); ++i) {
            const Run& r = runs[i];
            dc.SelectFont(font(r));
            const int len = r.end - r.start;
            const int extent = dc.GetTextExtent(t + r.start, len).cx;
            platform::gdi::AbcWidth abc;
            // Shifts the start by the same leading space measure() leaves out, so the ink begins
            // at the left edge.
            if (i == 0 && dc.GetCharAbcWidths((unsigned char)t[r.start], abc)) x -= abc.a;
            const int begin = x;
            if (draw) {
                dc.SetTextColor(r.link ? ErrorListDC::kLinkColor : edc.NormalColor());
                dc.TextOut(x, baseline - (r.link ? lt.ascent : nt.ascent), t + r.start, len);
            }
            x += extent;
            if (r.link && collect) {
                auto [node, allocated] = refs_.Append();
                (void)allocated;
                if (node) {
                    // A link wrapped over two lines yields two rectangles with the same ref.
                    node->value.rect = {begin, baseline - lt.ascent, std::min(x, layout_.right), baseline + lt.descent};
                    node->value.ref = const_cast<ErrorListItemRef*>(r.link);
                }
            }
        }
        dc.SelectFont(edc.NormalFont());
        dc.SetTextColor(edc.NormalColor());
    };

    int pos = 0;
    int height = 0;
    bool first = true;
    bool brokenAtBreak = false;
    for (;;) {
        while (pos < n && (t[pos] == ' ' || t[pos] == '\t')) ++pos;
        // The line was already broken just before this carriage return; taking it as a second
        // break would add an empty line.
        if (brokenAtBreak && pos < n && t[pos] == '\r') ++pos;
        brokenAtBreak = false;
        const int lineStart = pos;
        int lastFit = lineStart;
        int lineEnd = lineStart, next = lineStart;
        bool done = false;
        int e = lineStart;
        // Adds tokens until one no longer fits. If "aaa bbb" has room for "aaa " only, lastFit is
        // 4: the line ends there, is trimmed to "aaa", and the next one starts at "bbb".
        for (;;) {
            // Empty text ends here at once and still counts as one line high.
            if (e >= n) {
                lineEnd = n;
                done = true;
                break;
            }
            if (t[e] == '\r') {
                lineEnd = e;
                next = e + 1;
                break;
            }
            int tokenEnd = e + 1;
            if (!IsBreak(t[e]))
                while (tokenEnd < n && !IsBreak(t[tokenEnd])) ++tokenEnd;
            const bool fits = measure(lineStart, tokenEnd) <= width;
            const char c = tokenEnd < n ? t[tokenEnd] : 0;
            if (fits) {
                if (tokenEnd >= n) {
                    lineEnd = n;
                    done = true;
                    break;
                }
                if (c == '\r') {
                    lineEnd = tokenEnd;
                    next = tokenEnd + 1;
                    break;
                }
                lastFit = tokenEnd;
                e = tokenEnd;
                continue;
            }
            // Even the first token is too wide. It gets the line to itself and runs past the edge,
            // where the clip cuts it; taking it whole also makes the outer loop advance.
            if (lastFit == lineStart) {
                lineEnd = tokenEnd;
                next = tokenEnd + (c == '\r' ? 1 : 0);
                done = tokenEnd >= n;
                break;
            }
            lineEnd = next = lastFit;
            brokenAtBreak = true;
            break;
        }
        int trimmed = lineEnd;
        while (trimmed > lineStart && (t[trimmed - 1] == ' ' || t[trimmed - 1] == '\t' || t[trimmed - 1] == '\r')) --trimmed;
        const int baseline = top + height + ascent;
        if (trimmed > lineStart && (draw || collect)) emitLine(lineStart, trimmed, baseline);
        height += first ? firstHeight : laterHeight;
        first = false;
        if (done) break;
        pos = next;
        // A carriage return at the very end of the text adds no empty line.
        if (pos >= n && !brokenAtBreak) break;
    }
    if (draw) dc.SetClip(oldClip);
    return height;
}

// Draws one entry with its top at y, which is negative for an entry partly scrolled out. With
// drawing off, it still runs LayoutText so that links can be collected.
void ErrorList::PaintItem(ErrorListDC& edc, ErrorListItem& item, int y, bool collect) {
    platform::gdi::Dc& dc = edc.Dc();
    const int N = numberWidth_, W = TextColumnWidth(), H = item.height;
    if (drawEnabled_) dc.FillSolidRect({0, y, N + W, y + H}, ErrorListDC::kBackground);
    const int T = LayoutText(edc, item, N + 4, y + 2, N + W - 1, drawEnabled_, collect);
    if (!drawEnabled_) return;
    // The last pixel row of the entry, as MeasureItem makes it T + 6 high.
    const int separator = y + T + 5;
    if (item.type == 0) edc.DrawErrorIcon(4, y + 3);
    else if (item.type == 1) edc.DrawWarningIcon(3, y + 2);
    const std::string number = std::to_string(item.number);
    const int ascent = std::max(edc.NormalMetrics().ascent, edc.LinkMetrics().ascent);
    dc.SetTextColor(edc.NormalColor());
    // Puts the number on the baseline of the first text line, which is set by the larger of the
    // two fonts' ascents.
    dc.TextOut(25, y + 2 + ascent - edc.NormalMetrics().ascent, number.c_str(), int(number.size()));
    const auto line = edc.LineColor();
    dc.FillSolidRect({20, y, 21, separator}, line);
    dc.FillSolidRect({N - 1, y, N, separator}, line);
    dc.FillSolidRect({0, separator, N + W - 1, separator + 1}, line);
}

// Draws the entries that meet r, but gathers the links of all entries in view: refs_ is emptied
// first, and links outside r would otherwise stop responding after a partial repaint.
void ErrorList::Paint(platform::gdi::Dc& dc, const Rect& r) {
    if (r.IsEmpty()) return;
    ErrorListDC edc(dc);
    refs_.Clear();
    int y = -topOffset_;
    const int bottom = ClientHeight();
    for (auto* n = top_; n && y < bottom; n = n->next) {
        ErrorListItem& item = n->value;
        const int N = numberWidth_, W = TextColumnWidth();
        if (y < r.top) {
            LayoutText(edc, item, N + 4, y + 2, N + W - 1, false, true);
            // The links were gathered by the call above, so this one passes false to avoid listing
            // them twice.
            if (y + item.height > r.top && drawEnabled_) PaintItem(edc, item, y, false);
        } else if (y >= r.bottom) {
            LayoutText(edc, item, N + 4, y + 2, N + W - 1, false, true);
        } else {
            PaintItem(edc, item, y, true);
        }
        y += item.height;
    }
    // Fills the part of r below the last entry, or all of it when the list is empty.
    if (y < r.bottom) dc.FillSolidRect({r.left, std::max(y, r.top), r.right, r.bottom}, ErrorListDC::kBackground);
}

void ErrorList::UpdateCursor() {
    if (!window_) return;
    const QPoint p = window_->mapFromGlobal(QCursor::pos());
    window_->setCursor(RefAt(p.x(), p.y()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Returns true for painting alone, which keeps the window's own paint handler from running; other
// events pass on to the window.
bool ErrorList::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    switch (event->type()) {
        case QEvent::Resize:
            Layout();
            return false;
        case QEvent::Paint: {
            const QRect qr = static_cast<QPaintEvent*>(event)->rect();
            const int w = std::max(1, ClientWidth()), h = std::max(1, ClientHeight());
            auto dc = platform::gdi::Dc::CreateImage(w, h);
            // QRect's right() and bottom() are inclusive while Rect's are exclusive, hence the +
            // 1.
            Paint(*dc, {qr.left(), qr.top(), qr.right() + 1, qr.bottom() + 1});
            QImage image(w, h, QImage::Format_RGB32);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // The surface keeps red in the low byte, the reverse of Qt's order, so the
                    // channels are taken apart and put together again.
                    const auto c = dc->GetPixel(x, y);
                    image.setPixel(x, y, qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
                }
            QPainter painter(window_);
            painter.setClipRect(qr);
            painter.drawImage(0, 0, image);
            painter.end();
            // New or scrolled entries may have put a link under a mouse that did not move.
            UpdateCursor();
            return true;
        }
        case QEvent::MouseMove:
        case QEvent::Enter:
            UpdateCursor();
            return false;
        default:
            return false;
    }
}

// Writes the list as 1251 text, one "number. [code] text" line per entry with its extra text on
// the next line, and no line break at the very end. False when opening, seeking or writing fails.
bool ErrorList::ExportText(const std::string& path, bool overwrite) const {
    platform::win::File file;
    if (!file.Open(path, platform::win::File::kWrite, platform::win::File::kShareNone,
                   overwrite ? platform::win::File::kCreateAlways : platform::win::File::kOpenAlways))
        return false;
    uint64_t size = 0;
    // Without overwrite the file is opened as it is and the text goes behind its present content.
    if (!overwrite && (!file.GetSize(size) || !file.Seek(int64_t(size)))) return false;
    std::string out;
    const char* nl = "\r\n";
    const auto* head = items_.Head();
    if (head) {
        if (head->value.type == 0) out += platform::text::Utf8ToCp1251("Ошибки:") + nl;
        bool warned = false;
        for (auto* n = head; n; n = n->next) {
            const ErrorListItem& item = n->value;
            const bool last = n->next == nullptr;
            // One heading is enough because AddItem keeps errors ahead of warnings. The blank line
            // before it is left out when the warning is the first entry.
            if (item.type == 1 && !warned) {
                warned = true;
                if (item.number > 1) out += nl;
                out += platform::text::Utf8ToCp1251("Предупреждения:") + nl;
            }
            out += std::to_string(item.number) + ". [" + std::to_string(item.code) + "] " + item.text.Get();
            if (!last) out += nl;
            if (*item.extraText.Get()) {
                if (!last) out += std::string(item.extraText.Get()) + nl;
                else out += std::string(nl) + item.extraText.Get();
            }
        }
    }
    // An empty list counts as success without a write; the file has been opened or created by
    // then.
    const bool written = out.empty() || file.Write(out.data(), out.size());
    file.Close();
    return written;
}

}  // namespace winutil
