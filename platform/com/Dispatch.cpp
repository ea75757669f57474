/*
 * Runs late-bound calls against a member table and delivers events to attached sinks. A name is
 * first resolved to a number; Invoke then finds the member, checks the kind of access and the
 * argument count, converts the arguments and passes them to the class's own Call. Events take the
 * same path, since ConnectionPoint::Fire calls Invoke on each sink.
 */
#include "platform/com/Dispatch.h"

namespace platform::com {

TypeInfo::TypeInfo(Guid iid, std::string name, std::vector<MemberInfo> members)
    : iid_(iid), name_(std::move(name)), members_(std::move(members)) {}

// The pointer refers into the table and is valid as long as the TypeInfo lives. If a number occurs
// twice, the first entry wins.
const MemberInfo* TypeInfo::FindId(int32_t dispid) const {
    for (const MemberInfo& m : members_)
        if (m.dispid == dispid) return &m;
    return nullptr;
}

namespace {
// Folds A to Z only, so the result does not depend on the locale and other letters must match
// exactly.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }
}  // namespace

const MemberInfo* TypeInfo::FindName(std::u16string_view name) const {
    for (const MemberInfo& m : members_) {
        std::string_view n = m.name;
        if (n.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < n.size() && same; ++i) same = Lower(char16_t(n[i])) == Lower(name[i]);
        if (same) return &m;
    }
    return nullptr;
}

HResult Dispatch::GetIDsOfNames(std::u16string_view name, int32_t& dispid) const {
    const MemberInfo* m = GetTypeInfo().FindName(name);
    if (m == nullptr) {
        dispid = -1;
        return kUnknownName;
    }
    dispid = m->dispid;
    return kOk;
}

HResult Dispatch::Invoke(int32_t dispid, uint16_t flags, const std::vector<Variant>& args, Variant* result,
                         InvokeError* error) {
    const MemberInfo* m = GetTypeInfo().FindId(dispid);
    if (m == nullptr) {
        // The result is cleared first because CallUnlisted has no way to return a value.
        if (result) *result = Variant{};
        return CallUnlisted(dispid, flags, args);
    }
    // Put takes precedence over the other flags. Without it, kMethod and kPropertyGet may be
    // combined: flags 3 reach a method as well as a property, while flags 2 on a method give
    // kMemberNotFound.
    bool put = (flags & kPropertyPut) != 0;
    if (put && !m->isProperty) return kMemberNotFound;
    if (put && m->readOnly) return kSetNotSupported;
    if (!put && m->isProperty && (flags & kPropertyGet) == 0) return kMemberNotFound;
    if (!put && !m->isProperty && (flags & kMethod) == 0) return kMemberNotFound;

    // A put of an indexed property takes its index arguments, then the value.
    std::vector<VarType> kinds;
    for (const ParamInfo& p : m->params) kinds.push_back(p.type);
    if (put) kinds.push_back(m->type);
    // The count must match exactly, as there are no optional arguments. A property with one index
    // takes one argument for a get and two for a put.
    if (args.size() != kinds.size()) return kBadParamCount;

    Variant out = Neutral(put ? VarType::Void : m->type);
    std::vector<Variant> converted(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        // Conversion fills a separate vector and Call runs only after every argument has
        // succeeded, so a bad argument causes no partial call.
        HResult hr = ChangeType(args[i], kinds[i], converted[i]);
        if (Failed(hr)) {
            if (error) error->badArgument = int(i);
            OnBadArgument(*m, int(i));
            if (result) *result = out;
            return hr;
        }
    }
    HResult hr = Call(*m, put, converted, out);
    if (result) *result = put ? Variant{} : out;
    return hr;
}

HResult Dispatch::InvokeName(std::u16string_view name, uint16_t flags, const std::vector<Variant>& args,
                             Variant* result) {
    int32_t id = 0;
    HResult hr = GetIDsOfNames(name, id);
    if (Failed(hr)) return hr;
    return Invoke(id, flags, args, result);
}

HResult ConnectionPoint::Advise(const Ref<Dispatch>& sink, uint32_t& cookie) {
    cookie = 0;
    if (!sink) return kPointer;
    // Cookies start at 1, leaving 0 to mean no connection. A sink attached twice gets two cookies
    // and is called twice per event.
    cookie = next_++;
    sinks_.emplace(cookie, sink);
    return kOk;
}

HResult ConnectionPoint::Unadvise(uint32_t cookie) {
    return sinks_.erase(cookie) ? kOk : kConnectNoConnection;
}

void ConnectionPoint::Fire(int32_t dispid, const std::vector<Variant>& args) {
    // Calling from a copy lets sinks attach or detach without disturbing the loop, and its
    // references keep a detached sink alive. A sink detached by an earlier one still receives this
    // event.
    std::vector<Ref<Dispatch>> sinks;
    for (auto& [cookie, sink] : sinks_) sinks.push_back(sink);
    for (Ref<Dispatch>& sink : sinks) sink->Invoke(dispid, kMethod, args, nullptr);
}

}  // namespace platform::com
