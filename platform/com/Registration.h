// Registration of component classes and their type libraries in the registry
// files (HKEY_LOCAL_MACHINE, below "Software\Classes"), and creation of a
// registered object by ProgID or CLSID: registry, dlopen of the registered
// library, its DllGetClassObject, the factory. The classes that installed
// packages ship as package data (platform/win/Registry.h) are created like the
// registered ones; registering and unregistering change the machine hive alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/Com.h"

namespace platform::com {

// Every key is below this one of the machine hive.
extern const char* const kClassesRoot;
// The name of a key's default value in the registry files.
extern const char* const kDefaultValue;

struct ClassRegistration {
    Guid clsid;
    std::string progId;
    std::string typeName;     // 1251
    std::string libraryPath;  // 1251
    std::string threading = "Apartment";
    bool control = false;     // writes Control, ToolboxBitmap32, MiscStatus, TypeLib, Version
    int toolboxBitmap = 1;
    uint32_t miscStatus = 0;
    Guid libid;
    std::string version = "1.0";
    bool insertable = false;
};

struct InterfaceRegistration {
    Guid iid;
    std::string name;
};

struct TypeLibRegistration {
    Guid libid;
    uint16_t major = 1, minor = 0;
    uint32_t locale = 0;
    std::string name;
    std::string libraryPath;
    std::vector<InterfaceRegistration> interfaces;
};

// Key paths below the classes root.
std::string ClassKey(const Guid& clsid);
std::string TypeLibKey(const Guid& libid, uint16_t major, uint16_t minor);

// kOk, or kFail when the registry file cannot be written.
HResult RegisterClassObject(const ClassRegistration& reg);
// Removes the CLSID and ProgID keys; kFail when neither is registered.
HResult UnregisterClassObject(const Guid& clsid, const std::string& progId);
HResult RegisterTypeLibrary(const TypeLibRegistration& reg);
// kLibNotRegistered when that version is not registered in the machine hive.
HResult UnregisterTypeLibrary(const Guid& libid, uint16_t major, uint16_t minor,
                              const std::vector<InterfaceRegistration>& interfaces);

// The CLSID a ProgID names (or the braced CLSID text itself); a ProgID without
// a CLSID of its own is followed through its CurVer.
HResult ClsidFromProgId(const std::string& progIdOrClsid, Guid& clsid);
// The registered library of a class: kClassNotRegistered when none.
HResult InprocServerPath(const Guid& clsid, std::string& path);
// Loads the class's library (kept loaded for the process) and asks its
// factory for a new object offering iid.
HResult CreateInstance(const Guid& clsid, const Guid& iid, Object** out);
HResult CreateInstance(const std::string& progIdOrClsid, const Guid& iid, Object** out);
// The factory of a registered class.
HResult GetClassObject(const Guid& clsid, Ref<ClassFactory>& factory);

}  // namespace platform::com
