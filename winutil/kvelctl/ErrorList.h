// The error list kvelctl draws into a host's window: numbered error and
// warning entries whose texts wrap to the window's width and may hold links.
// The list serves the window through an event filter and paints itself.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gdi/Gdi.h"
#include "winutil/common/DynChar.h"
#include "winutil/common/StayList.h"

class QWidget;
class QScrollBar;

namespace winutil {

struct ErrorListItemRef {
    int32_t start = 0;
    int32_t end = 0;  // exclusive
    DynChar address{64};
};

struct ErrorListItem {
    int16_t type = 0;  // 0 error, 1 warning, others: no icon
    int32_t number = 0;
    int32_t height = 0;
    int32_t code = 0;
    DynChar text{128};
    DynChar extraText{128};
    StayList<ErrorListItemRef> links{4};
};

struct ErrorListRef {
    platform::gdi::Rect rect;
    ErrorListItemRef* ref = nullptr;
};

using ErrorListItems = StayList<ErrorListItem>;
using ErrorListRefs = StayList<ErrorListRef>;

class ErrorListDC;

class ErrorList : public QObject {
public:
    using Item = ErrorListItems::Node;

    explicit ErrorList(QWidget* window);
    ~ErrorList() override;

    QWidget* Window() const { return window_; }

    void AddItem(int16_t type, int32_t code, const char* text, const char* extraText);
    void RemoveAllItems();
    bool DrawEnabled() const { return drawEnabled_; }
    void SetDrawEnabled(bool enabled);
    // The address of the link drawn at a client point by the last paint; none when no link is there.
    const ErrorListItemRef* RefAt(int x, int y) const;
    void MouseWheel(int delta);
    void ScrollCommand(int command, int trackPosition = 0);
    bool ExportText(const std::string& path, bool overwrite) const;

    // Paints the client area into a device context (used by the paint event and screenshots).
    void Paint(platform::gdi::Dc& dc, const platform::gdi::Rect& invalid);
    void Layout();

    // State a host or a test can read.
    const ErrorListItems& Items() const { return items_; }
    const ErrorListRefs& Refs() const { return refs_; }
    int NumberColumnWidth() const { return numberWidth_; }
    int TotalHeight() const { return totalHeight_; }
    int ScrollPosition() const { return scrollPos_; }
    int ScrollMaximum() const { return scrollMax_; }
    const Item* TopItem() const { return top_; }
    int TopOffset() const { return topOffset_; }
    int ClientWidth() const;
    int ClientHeight() const;
    int LineHeight();
    // Detaches without touching the window again (it is being destroyed).
    void ForgetWindow();

    // Scroll-bar commands.
    enum : int { kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4, kThumbTrack = 5,
                 kTop = 6, kBottom = 7, kEndScroll = 8 };

    // Text layout of one entry: returns the text height; draws and/or collects link rectangles.
    int LayoutText(ErrorListDC& dc, ErrorListItem& item, int left, int top, int right, bool draw, bool collect);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int MeasureItem(ErrorListDC& dc, ErrorListItem& item, int textWidth);
    int TextColumnWidth() const;
    void SetScrollRange(int maximum, int page, bool setPage);
    void ReAnchor(int position);
    void ScrollTo(int position);
    void PaintItem(ErrorListDC& dc, ErrorListItem& item, int y, bool collect);
    void UpdateCursor();

    QPointer<QWidget> window_;
    QPointer<QScrollBar> bar_;
    bool drawEnabled_ = true;
    ErrorListRefs refs_{64};
    ErrorListItems items_{32};
    Item* top_ = nullptr;
    int32_t totalHeight_ = 0;
    int32_t topOffset_ = 0;
    Item* lastError_ = nullptr;
    int32_t numberWidth_ = 0;
    platform::gdi::Rect layout_{};
    bool inLayout_ = false;
    int scrollMax_ = -1;
    int scrollPage_ = 0;
    int scrollPos_ = 0;
    std::unique_ptr<platform::gdi::Dc> measureDc_;
};

}  // namespace winutil
