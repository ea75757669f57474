/*
 * Holds the base of the object model: GUID text conversion, text conversion for the dispatch
 * boundary, the live-object count and the interface query. The interface constants are built from
 * braced text through Guid::From, which relies on Parse, and QueryInterface compares the requested
 * GUID with them directly or through a class's Supports.
 */
#include "platform/com/Com.h"

#include <cstdio>

#include "platform/com/Control.h"
#include "platform/text/CodePage.h"
#include "platform/text/Utf16.h"
#include "platform/win/Files.h"

namespace platform::com {

const Guid kIidUnknown = Guid::From("{00000000-0000-0000-C000-000000000046}");
const Guid kIidDispatch = Guid::From("{00020400-0000-0000-C000-000000000046}");
const Guid kIidClassFactory = Guid::From("{00000001-0000-0000-C000-000000000046}");
const Guid kIidConnectionPointContainer = Guid::From("{B196B284-BAB4-101A-B69C-00AA00341D07}");
const Guid kIidOleObject = Guid::From("{00000112-0000-0000-C000-000000000046}");

std::string Guid::ToString() const {
    // The text takes 38 characters plus the terminating zero, so 40 bytes are enough.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2, data3,
                  data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
    return buf;
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool Guid::Parse(std::string_view text, Guid& out) {
    // {8-4-4-4-12}
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    std::string_view body = text.substr(1, 36);
    uint8_t bytes[16];
    size_t n = 0;
    for (size_t i = 0; i < body.size();) {
        // These are the hyphen positions inside the braces. Each run of digits between them has an
        // even length, so reading i + 1 below stays within the 36 characters.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (body[i] != '-') return false;
            ++i;
            continue;
        }
        int hi = HexDigit(body[i]), lo = HexDigit(body[i + 1]);
        if (hi < 0 || lo < 0 || n >= 16) return false;
        bytes[n++] = uint8_t(hi * 16 + lo);
        i += 2;
    }
    if (n != 16) return false;
    Guid g;
    // The text lists the high byte first, so "00020400" gives bytes 00 02 04 00 and data1
    // 0x00020400 on any byte order.
    g.data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    g.data2 = uint16_t(bytes[4] << 8 | bytes[5]);
    g.data3 = uint16_t(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) g.data4[i] = bytes[8 + i];
    // Written only after the whole text has passed, so From returns the null GUID on malformed
    // input.
    out = g;
    return true;
}

Guid Guid::From(std::string_view text) {
    Guid g;
    Parse(text, g);
    return g;
}

Bstr ToBstr(std::string_view cp1251) { return platform::text::Cp1251ToUtf16(cp1251); }
std::string FromBstr(std::u16string_view text) { return platform::text::Utf16ToCp1251(text); }

std::string FromBstrPath(std::u16string_view text) {
    // UTF-8 keeps the characters that code page 1251 lacks, so the full path is still at hand for
    // the call below, before the conversion to 1251.
    const std::string system = platform::text::Utf16ToUtf8(text);
    // Kept as a path of the command line is: its original bytes, also in its absolute form.
    platform::win::KeepCommandLinePath(system);
    return platform::win::FromSystemPath(system);
}

std::atomic<long>& ModuleCounter::Count() {
    // A function-local static is constructed on first use, so objects created during static
    // initialization already find the counter ready.
    static std::atomic<long> count{0};
    return count;
}

HResult Object::QueryInterface(const Guid& iid, Object** out) {
    if (out == nullptr) return kPointer;
    *out = nullptr;
    // IUnknown is answered here, so overrides of Supports need not list it.
    if (iid != kIidUnknown && !Supports(iid)) return kNoInterface;
    // This reference belongs to the caller, who must release it or take it over with Ref::Adopt.
    AddRef();
    *out = this;
    return kOk;
}

}  // namespace platform::com
