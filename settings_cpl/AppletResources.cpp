/*
 * Looks up the applet's texts and icon by number among constants compiled in.
 */
#include "settings_cpl/AppletResources.h"

#include "platform/text/Cp1251Literal.h"
#include "settings_cpl/AppletIconData.h"

using namespace platform::text::literals;

namespace applet {

std::string ResourceString(int32_t id) {
    switch (id) {
        case kStringName: return "АРМ ЛОМАКС"_cp.Str();
        case kStringInfo: return "Настройки модулей АРМ ЛОМАКС"_cp.Str();
        default: return std::string();
    }
}

cpl::HICON ResourceIcon(int32_t id) {
    // Static because the handle returned is its address, used after the call.
    static const cpl::RCplIcon item{kAppletIconWidth, kAppletIconHeight, kAppletIconPng,
                                    uint32_t(sizeof kAppletIconPng)};
    // Icons are numbered apart from strings: 2 is the icon here, kStringInfo above.
    return id == kIconItem ? &item : nullptr;
}

}  // namespace applet
