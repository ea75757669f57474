// The Control Panel's protocol between a host and an applet library: the
// messages, the structures the applet fills (laid out as the platform defines
// them, sized for this one) and the entry every applet library exports.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cpl {

enum : uint32_t {
    CPL_INIT = 1,        // the library was loaded; nonzero to go on
    CPL_GETCOUNT = 2,    // how many items the library offers
    CPL_INQUIRE = 3,     // item parameter 1: fill the CPLINFO at parameter 2
    CPL_SELECT = 4,      // the user selected item parameter 1
    CPL_DBLCLK = 5,      // the user opened item parameter 1
    CPL_STOP = 6,        // item parameter 1 is about to go
    CPL_EXIT = 7,        // the library is about to be unloaded
    CPL_NEWINQUIRE = 8,  // item parameter 1: fill the NEWCPLINFO at parameter 2
};

// An icon handle: the picture as PNG bytes that the applet library owns; valid
// while the library is loaded.
struct RCplIcon {
    int32_t Width;
    int32_t Height;
    const unsigned char* Png;
    uint32_t PngSize;
};
using HICON = const RCplIcon*;

// Resource identifiers and the applet's own value.
struct CPLINFO {
    int32_t idIcon;
    int32_t idName;
    int32_t idInfo;
    intptr_t lData;
};

// Texts in code page 1251, each ending with a zero inside its field.
struct NEWCPLINFO {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwHelpContext;
    intptr_t lData;
    HICON hIcon;
    char szName[32];
    char szInfo[64];
    char szHelpFile[128];
};

// The one export of an applet library.
using APPLET_PROC = int32_t (*)(void* window, uint32_t message, intptr_t parameter1, intptr_t parameter2);
inline constexpr const char* kAppletEntryName = "CPlApplet";

}  // namespace cpl
