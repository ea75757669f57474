/*
 * Keeps the tabs as an owned doubly linked list, edits it by 1-based index and repaints the
 * affected part of the strip. An edit checks its arguments, updates the list and the role pointers
 * (first, last, first visible, current), then paints by walking from the first visible tab. Both
 * remembered indexes use 0 for unknown, so an edit that shifts tabs must reset or replace them.
 * Measuring and painting share one paint context whose Begin does not nest, so these methods must
 * not be called inside one another's Begin and End.
 */
#include "controls/tabs/TabStrip.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/text/Cp1251Literal.h"

using namespace platform::text::literals;
using Part = CTabItem::Part;

// A value whose mask bit is clear stays empty, which Apply takes as "leave unchanged". With the
// highlight bit set, false is a real value and turns the highlight off.
CTabStrip::Values CTabStrip::FromMask(int16_t mask, const std::string& key, const std::string& caption,
                                      const std::string& tag, const std::string& tip, bool highlight) {
    Values v;
    if (mask & kMaskKey) v.key = key;
    if (mask & kMaskCaption) v.caption = caption;
    if (mask & kMaskTag) v.tag = tag;
    if (mask & kMaskTip) v.tip = tip;
    if (mask & kMaskHighlight) v.highlight = highlight;
    return v;
}

CTabStrip::~CTabStrip() {
    // exchange reads the next link and moves t on before the old tab is deleted.
    for (CTabItem* t = first_; t;) delete std::exchange(t, t->next);
}

// ---------------------------------------------------------------- the list

CTabItem* CTabStrip::Find(int32_t index) {
    if (index < 1 || index > count_) return nullptr;
    // The remembered tab also serves its two neighbours, so stepping through the indexes with
    // GetAt follows one link per call. With tab 5 remembered, 4, 5 and 6 are found without a walk.
    if (cacheIndex_ != 0 && cacheItem_) {
        if (index == cacheIndex_) return cacheItem_;
        if (index == cacheIndex_ - 1) return cacheItem_->previous;
        if (index == cacheIndex_ + 1) return cacheItem_->next;
    }
    if (index == count_) return last_;
    if (index == 1) return first_;
    if (currentIndex_ != 0 && index == currentIndex_) return current_;
    CTabItem* t = first_;
    for (int32_t i = 1; t && i < index; ++i) t = t->next;
    return t;
}

bool CTabStrip::KeyUsed(const std::string& key) const {
    for (const CTabItem* t = first_; t; t = t->next)
        if (t->key && *t->key == key) return true;
    return false;
}

// Counts from the first tab; 0 means the tab is not in the list, which matches "unknown" in
// currentIndex_.
int32_t CTabStrip::IndexOf(const CTabItem* tab) const {
    int32_t i = 1;
    for (const CTabItem* t = first_; t; t = t->next, ++i)
        if (t == tab) return i;
    return 0;
}

void CTabStrip::Measure(Dc& dc, const Rect& client, CTabItem& tab) {
    // The extent depends on the selected font, so the strip's font must be in the context first. A
    // caption 34 pixels wide with margin 3 gives a width of 40.
    paint_.Begin(dc, client.Height());
    const std::string& text = tab.caption ? *tab.caption : std::string();
    tab.width = dc.GetTextExtent(text.data(), static_cast<int>(text.size())).cx + 2 * paint_.margin;
    paint_.End();
}

void CTabStrip::Apply(Dc& dc, const Rect& client, CTabItem& tab, const Values& values) {
    if (values.key) tab.key = values.key;
    if (values.tag) tab.tag = values.tag;
    if (values.tip) tab.tip = values.tip;
    if (values.highlight) tab.highlight = *values.highlight ? 1 : 0;
    // Of these values the width depends on the caption alone, so it is measured again just here.
    if (values.caption) {
        tab.caption = values.caption;
        Measure(dc, client, tab);
    }
}

void CTabStrip::RepaintChanged(Dc& dc, const Rect& client, CTabItem* tab, const Values& values) {
    // A new caption may change the width and so move the tabs to its right, hence the painting up
    // to the right edge. A highlight leaves the geometry alone, and one tab is enough.
    if (values.caption) PaintFrom(dc, client, tab);
    if (values.highlight) RepaintTab(dc, tab, client, false);
}

// The checks come before any change, so a refused call returns 0 and leaves the list as it was.
int32_t CTabStrip::Add(Dc& dc, const Rect& client, int32_t index, const Values& values) {
    error_.Clear();
    if (!values.key) {
        error_.Set("TabsAdd: не указан ключ"_cp, true);
        return 0;
    }
    if (!values.caption) {
        error_.Set("TabsAdd: не указана надпись"_cp, true);
        return 0;
    }
    if (KeyUsed(*values.key)) {
        error_.Set("TabsAdd: закладка с указанным ключем уже существует"_cp, true);
        return 0;
    }
    if (index < 1 || index > count_ + 1) {
        error_.Set("TabsAdd: неверный индекс"_cp, true);
        return 0;
    }
    CTabItem* at = Find(index);  // null: at the end
    auto owned = std::make_unique<CTabItem>();
    // Filled and measured while still unlinked: if this throws, the unique_ptr frees the tab and
    // the list is untouched.
    Apply(dc, client, *owned, values);
    CTabItem* tab = owned.release();
    tab->next = at;
    tab->previous = at ? at->previous : last_;
    if (tab->previous) tab->previous->next = tab;
    if (at) at->previous = tab;
    else last_ = tab;
    // Inserted before a tab with a role, it takes the role; in an empty strip
    // every role is "none", so the first tab takes them all.
    if (at == first_) first_ = tab;
    if (at == firstVisible_) firstVisible_ = tab;
    if (at == current_) current_ = tab;
    ++count_;
    // The new tab's index is known, while the current tab may have moved one place to the right;
    // its index is counted again on demand.
    cacheItem_ = tab;
    cacheIndex_ = index;
    currentIndex_ = 0;
    PaintFrom(dc, client, tab);
    return index;
}

bool CTabStrip::Remove(Dc& dc, const Rect& client, int32_t index) {
    error_.Clear();
    // Checked before the list is walked, so no index reaches past its end.
    if (index < 1 || index > count_) {
        error_.Set("TabsRemove: неверный индекс"_cp, true);
        return false;
    }
    CTabItem* tab = Find(index);
    // The right neighbour inherits the roles, or the left one when the last tab goes; null when
    // the strip becomes empty.
    CTabItem* replacement = tab->next ? tab->next : tab->previous;
    if (tab->previous) tab->previous->next = tab->next;
    if (tab->next) tab->next->previous = tab->previous;
    for (CTabItem** role : {&first_, &firstVisible_, &current_, &last_})
        if (*role == tab) *role = replacement;
    --count_;
    // The right neighbour slides into the removed index, while the left one sits at the new count:
    // removing 2 of 3 remembers index 2, removing 3 of 3 gives min(3, 2) = 2. Another remembered
    // tab may have shifted, so it is forgotten.
    if (cacheItem_ == tab && replacement) {
        cacheItem_ = replacement;
        cacheIndex_ = std::min(index, count_);
    } else {
        cacheItem_ = nullptr;
        cacheIndex_ = 0;
    }
    currentIndex_ = 0;
    // By now no role, link or remembered item refers to the tab, so the painting below cannot
    // reach it.
    delete tab;
    PaintFrom(dc, client, replacement);
    return true;
}

void CTabStrip::RemoveAll(Dc& dc, const Rect& client) {
    error_.Clear();
    for (CTabItem* t = first_; t;) delete std::exchange(t, t->next);
    first_ = last_ = firstVisible_ = current_ = cacheItem_ = nullptr;
    cacheIndex_ = 0;
    count_ = 0;
    currentIndex_ = 0;
    // With no first visible tab, PaintFrom fills the whole client area with the background.
    PaintFrom(dc, client, nullptr);
}

// The strip keeps ownership; the pointer is good until that tab is removed. Remembering the tab
// makes the next call for a neighbouring index cheap.
const CTabItem* CTabStrip::GetAt(int32_t index) {
    error_.Clear();
    if (index < 1 || index > count_) {
        error_.Set("TabGet: неверный индекс"_cp, true);
        return nullptr;
    }
    CTabItem* tab = Find(index);
    cacheItem_ = tab;
    cacheIndex_ = index;
    return tab;
}

const CTabItem* CTabStrip::GetCurrent() {
    error_.Clear();
    if (!current_) {
        // Stored without a message box, unlike the other errors here; GetCurrentIndex relies on
        // this call and so stays quiet too.
        error_.Set("TabGet: попытка получить параметры текущей закладки при количестве закладок 0"_cp, false);
        return nullptr;
    }
    return current_;
}

int32_t CTabStrip::GetCurrentIndex() {
    if (!GetCurrent()) return 0;
    // Counted once and kept until an edit or a click sets it back to 0.
    if (currentIndex_ == 0) currentIndex_ = IndexOf(current_);
    return currentIndex_;
}

// Key and index are checked before Apply, so a refused call changes no value of the tab.
bool CTabStrip::SetAt(Dc& dc, const Rect& client, int32_t index, const Values& values) {
    error_.Clear();
    if (values.key && KeyUsed(*values.key)) {
        error_.Set("TabSet: закладка с указанным ключем уже существует"_cp, true);
        return false;
    }
    if (index < 1 || index > count_) {
        error_.Set("TabSet: неверный индекс"_cp, true);
        return false;
    }
    CTabItem* tab = Find(index);
    cacheItem_ = tab;
    cacheIndex_ = index;
    Apply(dc, client, *tab, values);
    RepaintChanged(dc, client, tab, values);
    return true;
}

bool CTabStrip::SetCurrent(Dc& dc, const Rect& client, const Values& values) {
    error_.Clear();
    if (values.key && KeyUsed(*values.key)) {
        error_.Set("TabSet: закладка с указанным ключем уже существует"_cp, true);
        return false;
    }
    if (!current_) {
        error_.Set("TabSet: попытка установить параметры текущей закладки при количестве закладок 0"_cp, true);
        return false;
    }
    Apply(dc, client, *current_, values);
    RepaintChanged(dc, client, current_, values);
    return true;
}

bool CTabStrip::SetCurrentIndex(Dc& dc, const Rect& client, int32_t index) {
    error_.Clear();
    if (!current_) {
        error_.Set("TabSet: попытка установить параметры текущей закладки при количестве закладок 0"_cp, true);
        return false;
    }
    if (index < 1 || index > count_) {
        error_.Set("TabSet: неверный индекс"_cp, true);
        return false;
    }
    // The current index must be known for the comparison below; choosing the tab that is already
    // current neither scrolls nor paints.
    if (currentIndex_ == 0) currentIndex_ = IndexOf(current_);
    if (index == currentIndex_) return true;
    CTabItem* tab = Find(index);
    cacheItem_ = tab;
    cacheIndex_ = index;
    ChangeCurrent(dc, client, tab);
    currentIndex_ = index;
    return true;
}

// ---------------------------------------------------------------- geometry

const CTabItem* CTabStrip::Origin(const Rect& client, int& x) const {
    x = client.left;
    if (!firstVisible_) return nullptr;
    // With slope 10 and a previous tab of width 40, x becomes client.left - 50, which puts that
    // tab's right slope in the first pixels of the strip.
    if (const CTabItem* before = firstVisible_->previous) {
        // Left of the edge, so that its right slope shows.
        x -= CTabItem::SlopeWidth(client.Height() - 1) + before->width;
        return before;
    }
    return firstVisible_;
}

// Neighbours overlap by a slope, so a tab starts s + width after the one before it: 50 pixels on
// for slope 10 and width 40. False means the walk did not meet the tab before the right edge, and
// x is then left unset.
bool CTabStrip::TabX(const CTabItem* tab, const Rect& client, int& x) const {
    const int s = CTabItem::SlopeWidth(client.Height() - 1);
    int at = 0;
    for (const CTabItem* t = Origin(client, at); t && at < client.right; at += s + t->width, t = t->next) {
        if (t == tab) {
            x = at;
            return true;
        }
    }
    return false;
}

// Repaints from the given tab to the right edge. Tabs before it just advance x; if the walk does
// not meet it, as with null in a strip that has tabs, nothing is painted.
void CTabStrip::PaintFrom(Dc& dc, const Rect& client, const CTabItem* tab) {
    const int last = client.Height() - 1;
    const int s = CTabItem::SlopeWidth(last);
    paint_.Begin(dc, client.Height());
    if (!firstVisible_) {
        dc.FillSolidRect(client, paint_.backgroundColor);
    } else {
        bool reached = false;
        int x = client.left;
        for (const CTabItem* t = firstVisible_; t && x < client.right; x += s + t->width, t = t->next) {
            const CTabItem* left = t->previous;
            const int leftX = left ? x - s - left->width : 0;
            if (t == tab) {
                reached = true;
                dc.FillSolidRect(Rect{x, client.top, client.right, client.bottom}, paint_.backgroundColor);
                // Clearing from x also wiped the left neighbour's right slope, which reaches into
                // this tab's area. A current left neighbour is left for later, since its slope
                // must go on top of this tab.
                if (left && left != current_) left->Draw(dc, paint_, leftX, last, Part::RightSlope, false);
            }
            if (!reached) continue;
            t->Draw(dc, paint_, x, last, Part::Whole, t == current_);
            // The current tab lies in front of its right neighbour.
            if (left && left == current_) left->Draw(dc, paint_, leftX, last, Part::RightSlope, true);
        }
    }
    paint_.End();
}

// Repaints one tab and the slopes of its neighbours that overlap it, and does nothing when the tab
// is null or off screen. The drawing order gives the stacking: a right neighbour covers its left
// one, and the current tab covers both.
void CTabStrip::RepaintTab(Dc& dc, const CTabItem* tab, const Rect& client, bool scrolling) {
    const int last = client.Height() - 1;
    const int s = CTabItem::SlopeWidth(last);
    paint_.Begin(dc, client.Height());
    int x = 0;
    if (tab && TabX(tab, client, x)) {
        const int w = tab->width;
        const CTabItem* left = tab->previous;
        const CTabItem* right = tab->next;
        const int leftX = left ? x - s - left->width : 0;
        // After a pixel scroll the two slope zones do not hold a finished picture, so they are
        // cleared before the slopes are drawn again.
        if (scrolling) {
            dc.FillSolidRect(Rect{x, client.top, x + s, client.bottom}, paint_.backgroundColor);
            dc.FillSolidRect(Rect{x + w + s, client.top, x + w + 2 * s, client.bottom}, paint_.backgroundColor);
        }
        if (left && left != current_) left->Draw(dc, paint_, leftX, last, Part::RightSlope, false);
        if (tab != current_) tab->Draw(dc, paint_, x, last, Part::Whole, false);
        if (right) right->Draw(dc, paint_, x + s + w, last, Part::LeftSlope, right == current_);
        if (left && left == current_) left->Draw(dc, paint_, leftX, last, Part::RightSlope, true);
        // The current tab comes last, so that its outline covers both neighbours' slopes.
        if (tab == current_) tab->Draw(dc, paint_, x, last, Part::Whole, true);
    }
    paint_.End();
}

CTabItem* CTabStrip::TabAtPoint(int px, int py, const Rect& client) const {
    const int last = client.Height() - 1;
    const int s = CTabItem::SlopeWidth(last);
    int x = 0;
    // Starts with the tab before the first visible one, because its right slope is on screen and
    // can be clicked.
    for (const CTabItem* t = Origin(client, x); t && x < client.right; x += s + t->width, t = t->next) {
        const CTabItem::Hit hit = t->HitTest(x, px, py, last);
        if (hit == CTabItem::Hit::None) continue;
        // Over the right slope the right neighbour lies in front, unless this
        // tab is the current one.
        if (hit == CTabItem::Hit::RightSlope && t != current_ && t->next &&
            t->next->HitTest(x + s + t->width, px, py, last) != CTabItem::Hit::None)
            return t->next;
        return const_cast<CTabItem*>(t);
    }
    return nullptr;
}

// Moves the first visible tab when needed to bring the given tab into view. True means it moved
// and the caller must repaint, as nothing is painted here.
bool CTabStrip::MakeVisible(const CTabItem* tab, const Rect& client) {
    if (!tab || !firstVisible_ || tab == firstVisible_) return false;
    for (const CTabItem* p = firstVisible_->previous; p; p = p->previous) {
        if (p == tab) {
            firstVisible_ = const_cast<CTabItem*>(tab);
            return true;
        }
    }
    // The leftmost tab from which tab still ends before the right edge.
    const int s = CTabItem::SlopeWidth(client.Height() - 1);
    const CTabItem* from = tab;
    // The right end of the tab in row 0 if it stood at the left edge; going left then adds one
    // step per tab. With slope 10, widths of 40 and a strip from 0 to 150, the extents are 61, 111
    // and 161, so one tab fits before it.
    int extent = client.left + 2 * s + tab->width + 1;
    for (const CTabItem* n = tab->previous; n; n = n->previous) {
        extent += n->width + s;
        if (extent >= client.right) break;
        from = n;
    }
    // If the first visible tab already lies in this range, the tab fits as things are and the
    // strip stays put.
    for (const CTabItem* t = from; t && t != tab; t = t->next)
        if (t == firstVisible_) return false;
    firstVisible_ = const_cast<CTabItem*>(from);
    return true;
}

// Does not touch currentIndex_, so the caller must set or reset it afterwards.
void CTabStrip::ChangeCurrent(Dc& dc, const Rect& client, CTabItem* tab) {
    CTabItem* previous = current_;
    // Set before painting, because the painting methods compare with current_ to choose the
    // colours and the order.
    current_ = tab;
    if (MakeVisible(tab, client)) {
        // A moved strip shifts the tabs on screen, so all of it is painted; otherwise the tab that
        // lost the role and the one that gained it are enough.
        PaintFrom(dc, client, firstVisible_);
    } else if (previous != tab) {
        RepaintTab(dc, previous, client, false);
        RepaintTab(dc, tab, client, false);
    }
}

void CTabStrip::SelectAtPoint(Dc& dc, const Rect& client, int px, int py) {
    CTabItem* tab = TabAtPoint(px, py, client);
    if (!tab) return;
    ChangeCurrent(dc, client, tab);
    // The point gave a tab but no index, so the index is counted when next asked for.
    currentIndex_ = 0;
}

// -2 brings the first tab into view, -1 and 1 move by one tab, and other values bring the last tab
// into view.
void CTabStrip::Scroll(Dc& dc, const Rect& client, int16_t direction) {
    error_.Clear();
    const int s = CTabItem::SlopeWidth(client.Height() - 1);
    switch (direction) {
    case -2:
        if (MakeVisible(first_, client)) PaintFrom(dc, client, firstVisible_);
        break;
    case -1:
        if (firstVisible_ && firstVisible_->previous) {
            CTabItem* n = firstVisible_->previous;
            firstVisible_ = n;
            // Shifts the picture right by one tab step, then paints the uncovered tab and its
            // overlaps; the rest of the pixels are reused.
            dc.ScrollRect(client, s + n->width, 0);
            RepaintTab(dc, n, client, true);
        }
        break;
    case 1: {
        if (!firstVisible_) break;
        // The tab at the top right pixel is the one the edge may cut off. If there is none, the
        // tabs end before the edge and the strip does not move.
        CTabItem* r = TabAtPoint(client.right - 1, client.top, client);
        if (!r) break;
        // One tab fills the strip, so there is no picture worth shifting and the next tab is
        // painted afresh.
        if (r == firstVisible_) {
            if (r->next) {
                firstVisible_ = r->next;
                PaintFrom(dc, client, firstVisible_);
            }
            break;
        }
        // The distance uses the old first visible tab, so the shift must come before the pointer
        // moves on. Painting then resumes at r, whose cut-off part and right-hand neighbours have
        // come into view.
        dc.ScrollRect(client, -(firstVisible_->width + s), 0);
        firstVisible_ = firstVisible_->next;
        PaintFrom(dc, client, r);
        break;
    }
    default:
        if (MakeVisible(last_, client)) PaintFrom(dc, client, firstVisible_);
        break;
    }
}
