// Root of the non-visual classes: an error hook and the context-prefixing handler.
#pragma once

#include <functional>
#include <string>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/Object.h"

class CBaseClass : public TObject {
public:
    // The error hook: (exception, sender). The default re-raises a copy.
    using ErrorHook = std::function<void(const Exception& e, CBaseClass* sender)>;

    CBaseClass();
    virtual ~CBaseClass() = default;
    CBaseClass(const CBaseClass&) = delete;
    CBaseClass& operator=(const CBaseClass&) = delete;

    // Copies the exception (general or operating-system class), prefixes its
    // message "%s: [%s]" with the context, and passes it to OnError; with no hook
    // the message is shown. Always false (when the hook returns).
    virtual bool HandleException(const std::exception& e, const std::string& context);

    static void DefaultOnError(const Exception& e, CBaseClass* sender);

    ErrorHook OnError;
};
