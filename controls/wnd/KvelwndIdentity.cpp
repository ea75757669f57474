/*
 * Supplies the one constant description of the kvelwnd control library that the rest of the
 * program reads by reference. KvelwndModule.cpp passes it to the ControlModule constructor while
 * the library is loading, so the record has to be available before ordinary code runs. Nothing
 * here changes after construction.
 */
#include "controls/wnd/KvelwndIdentity.h"

using platform::com::Guid;

const platform::com::ControlIdentity& KvelwndIdentityRecord() {
    // A function-local static is built on the first call, which makes it ready even for a caller
    // in another source file's static initialisation; a namespace-scope object would depend on
    // initialisation order. Later calls return the same object.
    static const platform::com::ControlIdentity id{
        .controlProgId = "KVELWND.KvelwndCtrl.1",
        .controlClsid = Guid::From("{95567F03-E7EB-4CF1-AE75-38BFA4A3EB3C}"),
        .libid = Guid::From("{130AF3EF-0DD6-4BE3-B6D2-C2F0BF61924E}"),
        .libMajor = 1,
        .libMinor = 0,
        .libLocale = 0x409,
        .libName = "KVELWNDLib",
        .dispatchName = "_DKvelwnd",
        .dispatchIid = Guid::From("{1859C488-79C5-45C1-9320-AAFB6DEA69D3}"),
        .eventsName = "_DKvelwndEvents",
        .eventsIid = Guid::From("{B477BF31-086A-4423-B975-5A10B53CFBE5}"),
        .coclassName = "Kvelwnd",
        .typeName = "Kvelwnd",
        .pageName = "Kvelwnd Property Page",
        .pageCaption = "General",
        .pageText = "TODO: Place controls to manipulate properties of Kvelwnd on this dialog.",
        .pageProgId = "KVELWND.KvelwndPropPage.1",
        .pageClsid = Guid::From("{9E9A1F73-051E-4D86-8B66-AF0221B18414}"),
        .toolboxBitmap = 1,
        .miscStatus = 0x20191,
        .versionStrings = {{"FileDescription", "kvelwnd ActiveX Control Module"},
                           {"FileVersion", "1, 0, 0, 1"},
                           {"InternalName", "kvelwnd"},
                           {"OriginalFilename", "kvelwnd.OCX"},
                           {"ProductName", "kvelwnd ActiveX Control Module"},
                           {"ProductVersion", "1, 0, 0, 1"},
                           {"OLESelfRegister", ""}},
        .fileVersion = {1, 0, 0, 1},
    };
    return id;
}
