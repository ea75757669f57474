// The tab-strip control library's module: the shared control glue with the
// library's identity record and the control object its factory makes.
#pragma once

#include "controls/tabs/TavraTabsIdentity.h"

class CTavraTabsModule {
public:
    static platform::com::ControlModule& Instance();
};

// The property page: caption "General" and its one static text.
using CTavraTabsPropPage = platform::com::PropertyPageObject;
