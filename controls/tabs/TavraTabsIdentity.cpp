/*
 * Holds the names, identifiers and version values that describe the control library, in one record
 * made on first use. The module is built from it, and the control's properties verb opens the
 * property page with it. The two interface identifiers and names also stand in the type tables of
 * TavraTabsDispatch.cpp and must stay equal to them, because the control matches event connections
 * by the table's identifier.
 */
#include "controls/tabs/TavraTabsIdentity.h"

using platform::com::Guid;

const platform::com::ControlIdentity& TavraTabsIdentityRecord() {
    static const platform::com::ControlIdentity id{
        .controlProgId = "TAVRATABS.TavraTabsCtrl.1",
        .controlClsid = Guid::From("{25B68EE2-FD5E-4D6D-8EB4-9BE0839E6815}"),
        .libid = Guid::From("{4BC4D4F9-9DD9-4938-8C43-766C969E99AB}"),
        .libMajor = 1,
        .libMinor = 0,
        .libLocale = 0x409,
        .libName = "TAVRATABSLib",
        .dispatchName = "_DTavraTabs",
        .dispatchIid = Guid::From("{D5C1D771-4BF6-4049-B383-925BE7F2C075}"),
        .eventsName = "_DTavraTabsEvents",
        .eventsIid = Guid::From("{E36280E5-F21F-4C26-A6BF-1EC68BC4C230}"),
        .coclassName = "TavraTabs",
        .typeName = "TavraTabs 1.03",
        .pageName = "TavraTabs Property Page",
        .pageCaption = "General",
        .pageText = "TODO: Place controls to manipulate properties of TavraTabs Control on this dialog.",
        .pageProgId = "TAVRATABS.TavraTabsPropPage.1",
        .pageClsid = Guid::From("{4A1196CC-2C0C-4283-9A09-1258A7B17D5A}"),
        .toolboxBitmap = 1,
        .miscStatus = 0x20191,
        .versionStrings = {{"FileDescription", "TavraTabs 1.03"},
                           {"FileVersion", "1, 3, 0, 0"},
                           {"InternalName", "TavraTabs"},
                           {"OriginalFilename", "TavraTabs.OCX"},
                           {"ProductName", "TavraTabs 1.03"},
                           {"ProductVersion", "1, 3, 0, 0"},
                           {"OLESelfRegister", ""}},
        .fileVersion = {1, 3, 0, 0},
    };
    return id;
}
