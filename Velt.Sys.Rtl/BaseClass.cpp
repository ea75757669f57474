#include "Velt.Sys.Rtl/BaseClass.h"

#include <memory>

CBaseClass::CBaseClass() : OnError(&CBaseClass::DefaultOnError) {}

void CBaseClass::DefaultOnError(const Exception& e, CBaseClass* /*sender*/) { ReRaiseException(e); }

bool CBaseClass::HandleException(const std::exception& e, const std::string& context) {
    // Work on a copy of the general or operating-system class, whatever came in.
    std::unique_ptr<Exception> copy;
    try {
        ReRaiseException(e);
    } catch (const Exception& raised) {
        copy = raised.Clone();
    }
    if (!context.empty()) copy->SetMessage(context + ": [" + copy->Message() + "]");
    if (OnError)
        OnError(*copy, this);
    else
        ShowExceptionMessage(*copy);
    return false;
}
