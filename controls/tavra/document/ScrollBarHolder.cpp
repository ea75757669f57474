#include "controls/tavra/document/ScrollBarHolder.h"

#include <cstdint>

#include "controls/tavra/document/ScrollBarPort.h"

void CScrollBarHolder::Init(ScrollBarPort* window, int bar) {
    window_ = window;
    bar_ = bar;
    shown_ = 0;
    maximum_ = 0;
    position_ = 0;
}

void CScrollBarHolder::SetRange(int maximum) {
    maximum_ = maximum;
    SetPos(position_);
}

void CScrollBarHolder::SetPos(int position) {
    // A bar position is 16 bits wide; a negative one, seen unsigned, lies past
    // any maximum and so lands on it.
    int p = int16_t(position);
    if (uint32_t(p) > uint32_t(maximum_)) p = maximum_;
    position_ = p;
    if (shown_ && window_) window_->SetPos(position_, true);
}

void CScrollBarHolder::ScrollBy(int delta) {
    if (delta == 0) return;
    SetPos(position_ + delta);
}

void CScrollBarHolder::Show(bool show) {
    if (!show) {
        shown_ = 0;
        if (window_) window_->ShowBar(false);
        return;
    }
    shown_ = 1;
    if (window_) {
        // A bar with nothing to scroll stays out of sight.
        window_->ShowBar(maximum_ != 0);
        if (maximum_ != 0) window_->SetRange(0, maximum_, true);
    }
    SetPos(position_);
}
