// Holds one scroll bar of the control window: whether it is shown, its maximum
// and its position, and keeps the bar itself in step with them.
#pragma once

class ScrollBarPort;

class CScrollBarHolder {
public:
    enum Bar : int { kHorz = 0, kVert = 1 };

    // Forgets the state: hidden, maximum 0, position 0.
    void Init(ScrollBarPort* window, int bar);
    // Stores the maximum, then re-clamps the position.
    void SetRange(int maximum);
    // The position as a 16-bit value, limited to the maximum (compared unsigned,
    // so a negative position also yields the maximum); the shown bar follows.
    void SetPos(int position);
    // Moves the position by delta (0: nothing).
    void ScrollBy(int delta);
    // Shows the bar when the maximum is non-zero (with its range), else hides it.
    void Show(bool show);

    bool IsShown() const { return shown_ != 0; }
    int Bar() const { return bar_; }
    int Maximum() const { return maximum_; }
    int Position() const { return position_; }
    ScrollBarPort* Window() const { return window_; }

private:
    int shown_ = 0;
    int bar_ = kHorz;
    ScrollBarPort* window_ = nullptr;
    int maximum_ = 0;
    int position_ = 0;
};
