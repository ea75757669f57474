/*
 * Registers the control library and hands out the factory for its one control class. The two
 * registrar scripts are templates: RegisterServer and UnregisterServer run them with the values
 * from ModuleReplacements and ControlReplacements, and TypeLibrary supplies the same description
 * to both directions. GetClassObject leads to the factory held by the module, which makes a new
 * control for each CreateInstance.
 */
#include "controls/wnd/KvelWndModule.h"

#include "controls/wnd/KvelWndControl.h"
#include "platform/win/System.h"

using namespace platform::com;

// The class and type library identifiers are also written out as text in kControlScript; a change
// here has to be made there too. The application identifier reaches the scripts through %APPID%.
const Guid CKvelWndModule::kControlClsid = Guid::From("{7146136D-9DF9-4FA3-A839-2A1B6BDD7ADE}");
const Guid CKvelWndModule::kAppId = Guid::From("{75A9109D-36B6-497E-8679-B3AF01713A99}");
const Guid CKvelWndModule::kLibid = Guid::From("{4FC6819D-E5C1-4E73-A11C-6F5DEA811553}");
const Guid CKvelWndModule::kControlIid = Guid::From("{B7CEEAC9-0CB7-4824-BBF8-18C8550CB461}");
const Guid CKvelWndModule::kEventsIid = Guid::From("{0788DF85-5DB4-4F06-8281-C27321F118E8}");

// NoRemove keeps the shared AppID key itself when the script is run to unregister; only the
// entries below it go.
const char* const CKvelWndModule::kAppIdScript = R"(HKCR
{
	NoRemove AppID
	{
		'%APPID%' = s 'KvelWnd'
		'KvelWnd.DLL'
		{
			val AppID = s '%APPID%'
		}
	}
}
)";

// ForceRemove clears an existing key of this class before writing it anew, while NoRemove protects
// the CLSID key that all classes share. %OLEMISC% is filled by ControlReplacements alone, so this
// script cannot run with ModuleReplacements.
const char* const CKvelWndModule::kControlScript = R"(HKCR
{
	KvelWnd.KvelWndControl.1 = s 'KvelWnd'
	{
		CLSID = s '{7146136D-9DF9-4FA3-A839-2A1B6BDD7ADE}'
	}
	KvelWnd.KvelWndControl = s 'KvelWnd'
	{
		CLSID = s '{7146136D-9DF9-4FA3-A839-2A1B6BDD7ADE}'
		CurVer = s 'KvelWnd.KvelWndControl.1'
	}
	NoRemove CLSID
	{
		ForceRemove {7146136D-9DF9-4FA3-A839-2A1B6BDD7ADE} = s 'KvelWnd'
		{
			ProgID = s 'KvelWnd.KvelWndControl.1'
			VersionIndependentProgID = s 'KvelWnd.KvelWndControl'
			'Programmable'
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Apartment'
			}
			val AppID = s '%APPID%'
			'Control'
			'ToolboxBitmap32' = s '%MODULE%, 102'
			'MiscStatus' = s '0'
			{
			    '1' = s '%OLEMISC%'
			}
			'TypeLib' = s '{4FC6819D-E5C1-4E73-A11C-6F5DEA811553}'
			'Version' = s '1.0'
		}
	}
}
)";

namespace {

// The factory of the one control class; like the module it does not keep the
// library loaded by itself.
class ControlFactory : public ClassFactory {
public:
    HResult CreateInstance(const Guid& iid, Object** out) override {
        if (out == nullptr) return kPointer;
        *out = nullptr;
        // The temporary reference ends with this statement. The control lives on only through the
        // reference QueryInterface gives out; for an unsupported interface it is destroyed at once
        // and *out stays null.
        return MakeRef<CKvelWndControl>()->QueryInterface(iid, out);
    }
};

}  // namespace

CKvelWndModule::CKvelWndModule(const void* anchor)
    : path_(platform::win::GetModuleFileNameOf(anchor)), factory_(MakeRef<ControlFactory>()) {
    // Takes the module's own factory out of the count; it lives as long as the module and would
    // otherwise keep CanUnloadNow from ever giving kOk.
    --ModuleCounter::Count();
}

Replacements CKvelWndModule::ModuleReplacements() const { return {{"MODULE", path_}, {"APPID", kAppId.ToString()}}; }

Replacements CKvelWndModule::ControlReplacements() const {
    Replacements r = ModuleReplacements();
    r["OLEMISC"] = std::to_string(kMiscStatus);
    return r;
}

TypeLibRegistration CKvelWndModule::TypeLibrary() const {
    // Version 1.0, the same as the 'Version' entry in kControlScript.
    return {kLibid, 1, 0, 0, kLibName, path_,
            {{kControlIid, "IKvelWndControl"}, {kEventsIid, "_IKvelWndControlEvents"}}};
}

HResult CKvelWndModule::RegisterServer() {
    // Each step runs only if the one before succeeded; entries already written stay when a later
    // step fails.
    HResult hr = RunRegistrarScript(kAppIdScript, ModuleReplacements(), true);
    if (Succeeded(hr)) hr = RunRegistrarScript(kControlScript, ControlReplacements(), true);
    if (Succeeded(hr)) hr = RegisterTypeLibrary(TypeLibrary());
    return hr;
}

HResult CKvelWndModule::UnregisterServer() {
    const TypeLibRegistration lib = TypeLibrary();
    // A braced list is evaluated from left to right, so all three removals run, in this order,
    // before any result is looked at.
    const HResult results[] = {
        UnregisterTypeLibrary(lib.libid, lib.major, lib.minor, lib.interfaces),
        RunRegistrarScript(kControlScript, ControlReplacements(), false),
        RunRegistrarScript(kAppIdScript, ModuleReplacements(), false),
    };
    for (HResult hr : results)
        if (Failed(hr)) return hr;
    return kOk;
}

HResult CKvelWndModule::GetClassObject(const Guid& clsid, const Guid& iid, Object** out) {
    if (out == nullptr) return kPointer;
    *out = nullptr;
    // *out is already null here, so a caller asking for another class gets no stale pointer.
    if (clsid != kControlClsid) return kClassNotAvailable;
    return factory_->QueryInterface(iid, out);
}

HResult CKvelWndModule::CanUnloadNow() const { return ModuleCounter::CanUnload() ? kOk : kFalse; }
