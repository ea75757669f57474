// The tab-strip engine: the list of tabs in display order with their unique
// keys, the current tab, the first visible tab, and the geometry over them:
// painting, repainting one tab, hit tests, bringing a tab into view, selecting
// at a point and scrolling. Every operation gets the device context and the
// client rectangle (origin 0, 0) from its caller; painting is immediate.
// Indexes are 1-based. Errors go to the control's error holder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "controls/tabs/ControlError.h"
#include "controls/tabs/TabItem.h"
#include "controls/tabs/TabPaintContext.h"
#include "platform/gdi/Gdi.h"

class CTabStrip {
public:
    using Dc = platform::gdi::Dc;
    using Rect = platform::gdi::Rect;

    // The values a call gives (absent ones are left alone); texts are 1251.
    struct Values {
        std::optional<std::string> key, caption, tag, tip;
        std::optional<bool> highlight;
    };
    // The bits of TabsAdd's mask saying which values are given.
    enum Mask : int16_t { kMaskHighlight = 0x01, kMaskTip = 0x02, kMaskTag = 0x04, kMaskCaption = 0x08, kMaskKey = 0x10 };
    static Values FromMask(int16_t mask, const std::string& key, const std::string& caption, const std::string& tag,
                           const std::string& tip, bool highlight);

    explicit CTabStrip(CControlError& error) : error_(error) {}
    virtual ~CTabStrip();
    CTabStrip(const CTabStrip&) = delete;
    CTabStrip& operator=(const CTabStrip&) = delete;

    int32_t Count() const { return count_; }
    CTabItem* First() const { return first_; }
    CTabItem* Last() const { return last_; }
    CTabItem* FirstVisible() const { return firstVisible_; }
    CTabItem* Current() const { return current_; }
    CTabPaintContext& PaintContext() { return paint_; }

    // ---- the list

    // Inserts a tab before the one at index (count + 1: at the end); index on
    // success, 0 on error.
    int32_t Add(Dc& dc, const Rect& client, int32_t index, const Values& values);
    // Removes the tab at index; false when there is none.
    bool Remove(Dc& dc, const Rect& client, int32_t index);
    // Removes every tab and paints the empty strip.
    void RemoveAll(Dc& dc, const Rect& client);
    // The tab at index (1..count), or null with the error.
    const CTabItem* GetAt(int32_t index);
    // The current tab, or null with the error when there are no tabs.
    const CTabItem* GetCurrent();
    // The index of the current tab, counted when not known; 0 with the error
    // when there are no tabs.
    int32_t GetCurrentIndex();
    // Sets the given values of the tab at index / of the current tab.
    bool SetAt(Dc& dc, const Rect& client, int32_t index, const Values& values);
    bool SetCurrent(Dc& dc, const Rect& client, const Values& values);
    // Makes the tab at index current and brings it into view.
    bool SetCurrentIndex(Dc& dc, const Rect& client, int32_t index);

    // ---- geometry and painting

    // Repaints from tab to the right edge (from the first visible tab: the
    // whole strip; with no tabs: the background).
    void PaintFrom(Dc& dc, const Rect& client, const CTabItem* tab);
    // Repaints tab and the slopes of its neighbours; with scrolling set, the
    // strips a scroll uncovered around it are filled first.
    void RepaintTab(Dc& dc, const CTabItem* tab, const Rect& client, bool scrolling);
    // The tab in front at the point, or null.
    CTabItem* TabAtPoint(int px, int py, const Rect& client) const;
    // Moves the first visible tab so that tab shows; true when it moved.
    bool MakeVisible(const CTabItem* tab, const Rect& client);
    // Makes the tab under the point current (nothing when there is none).
    void SelectAtPoint(Dc& dc, const Rect& client, int px, int py);
    // -2 the first tab into view, -1 one tab towards the first, 1 one tab
    // towards the last, anything else the last tab into view. Never changes
    // the current tab.
    void Scroll(Dc& dc, const Rect& client, int16_t direction);

    // Where tab is placed now: from the tab before the first visible one to the
    // last that starts before the right edge; false for any other tab.
    bool TabX(const CTabItem* tab, const Rect& client, int& x) const;
    // The 1-based index of a tab of the strip (0 for none).
    int32_t IndexOf(const CTabItem* tab) const;

private:
    // The tab at index 1..count + 1 (null for count + 1), through the cache.
    CTabItem* Find(int32_t index);
    bool KeyUsed(const std::string& key) const;
    void Measure(Dc& dc, const Rect& client, CTabItem& tab);
    // Sets the values; true for a new caption (width measured) and highlight.
    void Apply(Dc& dc, const Rect& client, CTabItem& tab, const Values& values);
    void RepaintChanged(Dc& dc, const Rect& client, CTabItem* tab, const Values& values);
    // The first placed tab (the one before the first visible when there is
    // one) and its x.
    const CTabItem* Origin(const Rect& client, int& x) const;
    // Makes tab current and shows the change.
    void ChangeCurrent(Dc& dc, const Rect& client, CTabItem* tab);

    CControlError& error_;
    int32_t currentIndex_ = 0;  // 0: not counted
    int32_t count_ = 0;
    CTabItem* first_ = nullptr;
    CTabItem* last_ = nullptr;
    CTabItem* firstVisible_ = nullptr;
    CTabItem* current_ = nullptr;
    CTabItem* cacheItem_ = nullptr;
    int32_t cacheIndex_ = 0;  // 0: no cache
    CTabPaintContext paint_;
};
