/*
 * Supplies the one constant record of the control's names, identifiers and version strings. The
 * module hands it to the shared control glue when that is built, so an edit here changes what the
 * glue receives.
 */
#include "controls/tavra/com/TavraIdentity.h"

using platform::com::Guid;

const TavraIdentity& TavraIdentityRecord() {
    // Built on the first call: the module is created while namespace-scope objects are
    // initialised, when such an object in this file might not exist yet. The initialisers must
    // keep the order in which ControlIdentity declares its fields.
    static const TavraIdentity id{
        .controlProgId = "TAVRA.TavraCtrl.1",
        .controlClsid = Guid::From("{5DA1FD6D-105F-495E-8F99-5B881F962A85}"),
        .libid = Guid::From("{0CB77749-88B8-4439-85CB-C24FF391B614}"),
        .libMajor = 1,
        .libMinor = 0,
        .libLocale = 0x409,
        .libName = "TAVRALib",
        .dispatchName = "_DTavra",
        .dispatchIid = Guid::From("{B1BA197E-7B39-44F0-8C85-2A3493256C98}"),
        .eventsName = "_DTavraEvents",
        .eventsIid = Guid::From("{D39BB69E-D5B5-437C-AEDE-55A5761B1751}"),
        .coclassName = "Tavra",
        .typeName = "Tavra 1.19",
        .pageName = "Tavra Property Page",
        .pageCaption = "General",
        .pageText = "TODO: Place controls to manipulate properties of Tavra Control on this dialog.",
        .pageProgId = "TAVRA.TavraPropPage.1",
        .pageClsid = Guid::From("{EEAD8303-EAA5-4AE8-9E2B-61A241A6EFEC}"),
        .toolboxBitmap = 1,
        .miscStatus = 0x20191,
        .versionStrings = {{"FileDescription", "Tavra 1.19"},
                           {"FileVersion", "1, 19, 0, 0"},
                           {"InternalName", "tavra"},
                           {"OriginalFilename", "tavra.OCX"},
                           {"ProductName", "Tavra 1.19"},
                           {"ProductVersion", "1, 19, 0, 0"},
                           {"OLESelfRegister", ""}},
        .fileVersion = {1, 19, 0, 0},
    };
    return id;
}
