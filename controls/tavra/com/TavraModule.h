// The control library's module: its class factories (the control and its
// property page), registration of the type library and both classes, and the
// library's exports.
#pragma once

#include <string>

#include "controls/tavra/com/TavraIdentity.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Registration.h"

class CTavraModule {
public:
    static CTavraModule& Instance();

    // The full path of this library, as registered for InprocServer32.
    const std::string& LibraryPath() const { return path_; }
    platform::com::HResult RegisterServer();
    platform::com::HResult UnregisterServer();
    platform::com::HResult GetClassObject(const platform::com::Guid& clsid, const platform::com::Guid& iid,
                                          platform::com::Object** out);
    bool CanUnloadNow() const;

private:
    CTavraModule();
    std::string path_;
    platform::com::Ref<platform::com::ClassFactory> controlFactory_;
    platform::com::Ref<platform::com::ClassFactory> pageFactory_;
};

// The property page as an object: its caption and its one static text (the
// window glue shows it from the control's properties verb).
class CTavraPropPage : public platform::com::Object {
public:
    std::string Caption() const { return TavraIdentityRecord().pageCaption; }
    std::string Text() const { return TavraIdentityRecord().pageText; }
};
