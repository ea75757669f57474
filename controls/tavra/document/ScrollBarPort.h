// One scroll bar of the control window, as the scroll-bar holder drives it. The
// window glue implements it over a widget; tests use a recording stand-in.
#pragma once

class ScrollBarPort {
public:
    virtual ~ScrollBarPort() = default;

    virtual void ShowBar(bool show) = 0;
    // Range minimum..maximum; redraw repaints the bar at once.
    virtual void SetRange(int minimum, int maximum, bool redraw) = 0;
    virtual void SetPos(int position, bool redraw) = 0;
};
