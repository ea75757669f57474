// Drawing context of one error list: the two fonts made for each drawing,
// colours, metrics and the two entry icons.
#pragma once

#include <memory>

#include "platform/gdi/Gdi.h"

namespace winutil {

class ErrorListDC {
public:
    // Begins drawing on a context: makes the fonts for its resolution.
    explicit ErrorListDC(platform::gdi::Dc& dc);
    // Ends drawing: the old font and text colour come back, the fonts go.
    ~ErrorListDC();
    ErrorListDC(const ErrorListDC&) = delete;
    ErrorListDC& operator=(const ErrorListDC&) = delete;

    platform::gdi::Dc& Dc() { return dc_; }
    platform::gdi::Font* NormalFont() { return normal_.get(); }
    platform::gdi::Font* LinkFont() { return link_.get(); }
    const platform::gdi::TextMetric& NormalMetrics() const { return normalTm_; }
    const platform::gdi::TextMetric& LinkMetrics() const { return linkTm_; }
    platform::gdi::ColorRef NormalColor() const { return normalColor_; }
    static constexpr platform::gdi::ColorRef kLinkColor = 0xFF0000;
    static constexpr platform::gdi::ColorRef kBackground = 0xFFFFFF;
    platform::gdi::ColorRef LineColor() const;

    // The icons: error 13 x 13 at its top-left, warning 14 x 14.
    void DrawErrorIcon(int x, int y);
    void DrawWarningIcon(int x, int y);

private:
    platform::gdi::Dc& dc_;
    std::unique_ptr<platform::gdi::Font> normal_;
    std::unique_ptr<platform::gdi::Font> link_;
    platform::gdi::Font* oldFont_ = nullptr;
    platform::gdi::ColorRef normalColor_ = 0;
    platform::gdi::TextMetric normalTm_{};
    platform::gdi::TextMetric linkTm_{};
};

}  // namespace winutil
