/*
 * Finds the event interface of an object and the connection point to attach to, asking the object
 * first and the registry second. The registry search links the two through the type library: the
 * class names its library, and each registered interface names the library it belongs to.
 */
#include "platform/com/SourceInterface.h"

#include "platform/com/Registration.h"
#include "platform/win/Registry.h"
#include "platform/win/RegistryKeys.h"

namespace platform::com {

namespace {
using platform::win::Hive;

bool Read(const std::string& sub, std::string& value) {
    return platform::win::RegReadString(Hive::LocalMachine, std::string(kClassesRoot) + "\\" + sub, kDefaultValue,
                                        value);
}
}  // namespace

HResult FindSourceInterface(const Guid& clsid, ConnectableDispatch& object, SourceInterface& out) {
    // Reset first, so a failed search leaves no old connection point behind.
    out = SourceInterface{};
    if (const TypeInfo* info = object.DefaultSourceTypeInfo()) {
        // Published type information alone is not enough: without a matching connection point the
        // registry is searched.
        if (ConnectionPoint* point = object.FindConnectionPoint(info->Iid())) {
            out = {info->Iid(), info->Name(), info, point};
            return kOk;
        }
    }
    std::string text;
    Guid libid;
    if (!Read(ClassKey(clsid) + "\\TypeLib", text) || !Guid::Parse(text, libid)) return kConnectNoConnection;
    const std::string root = std::string(kClassesRoot) + "\\Interface";
    for (const std::string& key : platform::win::RegSubKeyNames(Hive::LocalMachine, root)) {
        Guid iid;
        Guid owner;
        // Key names that are no identifiers are skipped.
        if (!Guid::Parse(key, iid) || iid == object.GetTypeInfo().Iid()) continue;
        if (!Read("Interface\\" + key + "\\TypeLib", text) || !Guid::Parse(text, owner) || owner != libid) continue;
        if (ConnectionPoint* point = object.FindConnectionPoint(iid)) {
            std::string name;
            // The name is only informative, so the result of reading it is not checked.
            Read("Interface\\" + key, name);
            out = {iid, name, nullptr, point};
            return kOk;
        }
    }
    return kConnectNoConnection;
}

}  // namespace platform::com
