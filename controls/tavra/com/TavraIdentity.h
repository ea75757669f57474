// The identity of the control library: names, class and interface identifiers,
// type library, registration values and version block.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/Com.h"

struct TavraIdentity {
    const char* controlProgId;
    platform::com::Guid controlClsid;
    platform::com::Guid libid;
    uint16_t libMajor, libMinor;
    uint32_t libLocale;
    const char* libName;
    const char* dispatchName;
    platform::com::Guid dispatchIid;
    const char* eventsName;
    platform::com::Guid eventsIid;
    const char* coclassName;
    const char* typeName;          // string 1
    const char* pageName;          // string 2
    const char* pageCaption;       // string 200
    const char* pageText;          // the page's one static text
    const char* pageProgId;
    platform::com::Guid pageClsid;
    int toolboxBitmap;
    uint32_t miscStatus;
    // (key, value) pairs of the version block's string table.
    std::vector<std::pair<std::string, std::string>> versionStrings;
    uint16_t fileVersion[4];
};

const TavraIdentity& TavraIdentityRecord();
