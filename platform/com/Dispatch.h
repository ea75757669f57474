// Late-bound calls by name or number, driven by a member table that is also the
// type information a host reads; connection points that call event sinks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/com/Com.h"
#include "platform/com/Variant.h"

namespace platform::com {

enum InvokeFlags : uint16_t { kMethod = 1, kPropertyGet = 2, kPropertyPut = 4 };

struct ParamInfo {
    const char* name;
    VarType type;
};

struct MemberInfo {
    int32_t dispid;
    const char* name;
    bool isProperty;
    VarType type;  // a property's type or a method's result (Void: none)
    std::vector<ParamInfo> params;
    bool readOnly = false;
};

// One dispatch interface: its IID, name and members.
class TypeInfo {
public:
    TypeInfo(Guid iid, std::string name, std::vector<MemberInfo> members);
    const Guid& Iid() const { return iid_; }
    const std::string& Name() const { return name_; }
    const std::vector<MemberInfo>& Members() const { return members_; }
    const MemberInfo* FindId(int32_t dispid) const;
    // Names compare without regard to ASCII case.
    const MemberInfo* FindName(std::u16string_view name) const;

private:
    Guid iid_;
    std::string name_;
    std::vector<MemberInfo> members_;
};

// Where a failed argument conversion points (0-based, in call order).
struct InvokeError {
    int badArgument = -1;
};

class Dispatch : public Object {
public:
    virtual const TypeInfo& GetTypeInfo() const = 0;
    HResult GetIDsOfNames(std::u16string_view name, int32_t& dispid) const;
    // args in the member's parameter order. A put takes the value after the
    // property's parameters (an indexed property's index; none for a plain
    // one). On success result holds the member's type (Empty for Void).
    HResult Invoke(int32_t dispid, uint16_t flags, const std::vector<Variant>& args, Variant* result,
                   InvokeError* error = nullptr);
    // Invoke by name.
    HResult InvokeName(std::u16string_view name, uint16_t flags, const std::vector<Variant>& args, Variant* result);

protected:
    bool Supports(const Guid& iid) const override { return iid == kIidDispatch || iid == GetTypeInfo().Iid(); }
    // Arguments already converted to the table's kinds; result preset to the
    // neutral value of the member's kind. put: the new value is args.back().
    virtual HResult Call(const MemberInfo& member, bool put, const std::vector<Variant>& args, Variant& result) = 0;
    // An argument could not be converted (the result stays neutral).
    virtual void OnBadArgument(const MemberInfo& member, int index) { (void)member; (void)index; }
    // A number the table does not list, with its arguments as given:
    // kMemberNotFound. A sink that takes the calls of an interface it has no
    // table of (a host printing any control's events) answers them here.
    virtual HResult CallUnlisted(int32_t dispid, uint16_t flags, const std::vector<Variant>& args) {
        (void)dispid; (void)flags; (void)args;
        return kMemberNotFound;
    }
};

// One outgoing interface: the sinks a host attached and the calls made on them.
class ConnectionPoint {
public:
    explicit ConnectionPoint(Guid iid) : iid_(iid) {}
    const Guid& Iid() const { return iid_; }
    // A cookie (from 1) for Unadvise; 0 with kPointer for a null sink.
    HResult Advise(const Ref<Dispatch>& sink, uint32_t& cookie);
    // kConnectNoConnection for an unknown cookie.
    HResult Unadvise(uint32_t cookie);
    size_t SinkCount() const { return sinks_.size(); }
    // Calls the method on every sink attached when the call starts; a sink that
    // detaches itself or another during the call does not stop the others.
    void Fire(int32_t dispid, const std::vector<Variant>& args);

private:
    Guid iid_;
    uint32_t next_ = 1;
    std::map<uint32_t, Ref<Dispatch>> sinks_;
};

// A dispatch object with outgoing interfaces. A host asks for
// kIidConnectionPointContainer and treats the answer as this class.
class ConnectableDispatch : public Dispatch {
public:
    // Null when the object has no such outgoing interface.
    virtual ConnectionPoint* FindConnectionPoint(const Guid& iid) = 0;
    // The type information (IID, names, parameters) of the outgoing interface
    // a host attaches to by default; null when the object does not publish it.
    virtual const TypeInfo* DefaultSourceTypeInfo() const { return nullptr; }

protected:
    bool Supports(const Guid& iid) const override {
        return iid == kIidConnectionPointContainer || Dispatch::Supports(iid);
    }
};

}  // namespace platform::com
