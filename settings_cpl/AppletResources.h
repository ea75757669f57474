// The applet library's resources: its string table and its icon group.
#pragma once

#include <cstdint>
#include <string>

#include "settings_cpl/ControlPanel.h"

namespace applet {

enum : int32_t {
    kStringName = 1,  // the item's name
    kStringInfo = 2,  // the item's description
    kIconItem = 2,    // the item's icon
};

// The string of the table (1251), or empty for an identifier it lacks.
std::string ResourceString(int32_t id);
// The icon of the group, or none for an identifier it lacks.
cpl::HICON ResourceIcon(int32_t id);

}  // namespace applet
