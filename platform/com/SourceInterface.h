// The outgoing interface a host attaches its event sink to.
#pragma once

#include <string>

#include "platform/com/Dispatch.h"

namespace platform::com {

struct SourceInterface {
    Guid iid;
    std::string name;               // the interface's registered or published name
    const TypeInfo* info = nullptr;  // its members when the object publishes them
    ConnectionPoint* point = nullptr;
};

// The interface the object publishes as its default source; else the first
// interface registered with the class's type library, other than the object's
// dispatch interface, that the object has a connection point for.
// kConnectNoConnection when there is none.
HResult FindSourceInterface(const Guid& clsid, ConnectableDispatch& object, SourceInterface& out);

}  // namespace platform::com
