// The control library's module: the shared control glue with the library's
// identity record and the control object its factory makes.
#pragma once

#include "controls/tavra/com/TavraIdentity.h"

class CTavraModule {
public:
    static platform::com::ControlModule& Instance();
};

// The property page: caption "General" and its one static text.
using CTavraPropPage = platform::com::PropertyPageObject;
