// The KvelWnd library's module: its identity values, the two registrar scripts
// it keeps (101 the application identifier, 103 the control), registration of
// both and of the type library, the control's class factory and the module's
// lock count.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/Com.h"
#include "platform/com/Registrar.h"
#include "platform/com/Registration.h"

class CKvelWndModule {
public:
    static constexpr const char* kProgId = "KvelWnd.KvelWndControl.1";
    static constexpr const char* kVersionIndependentProgId = "KvelWnd.KvelWndControl";
    static const platform::com::Guid kControlClsid;
    static const platform::com::Guid kAppId;
    static const platform::com::Guid kLibid;
    static const platform::com::Guid kControlIid;  // IKvelWndControl
    static const platform::com::Guid kEventsIid;   // _IKvelWndControlEvents
    static constexpr const char* kLibName = "KvelWndLib";
    static constexpr const char* kTypeName = "KvelWnd";  // string 100
    static constexpr int kToolboxBitmap = 102;
    static constexpr uint32_t kMiscStatus = 131473;
    static const char* const kAppIdScript;    // resource 101
    static const char* const kControlScript;  // resource 103

    // anchor: an address inside the library, to find its own path.
    explicit CKvelWndModule(const void* anchor);
    CKvelWndModule(const CKvelWndModule&) = delete;
    CKvelWndModule& operator=(const CKvelWndModule&) = delete;

    const std::string& ModulePath() const { return path_; }
    // MODULE and APPID; with OLEMISC for the control's script.
    platform::com::Replacements ModuleReplacements() const;
    platform::com::Replacements ControlReplacements() const;
    platform::com::TypeLibRegistration TypeLibrary() const;

    // Script 101, script 103, then the type library; the first failure's code.
    platform::com::HResult RegisterServer();
    // The type library, script 103, then script 101, each run even when one
    // before failed; the first failure's code (kLibNotRegistered when the type
    // library was not registered).
    platform::com::HResult UnregisterServer();
    platform::com::HResult GetClassObject(const platform::com::Guid& clsid, const platform::com::Guid& iid,
                                          platform::com::Object** out);
    // kOk when no object and no lock of the module is alive, else kFalse.
    platform::com::HResult CanUnloadNow() const;

private:
    std::string path_;
    platform::com::Ref<platform::com::ClassFactory> factory_;
};
