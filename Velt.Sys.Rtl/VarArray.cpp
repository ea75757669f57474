/*
 * Sets up the base list's ownership, deletion and comparison hooks so that its untyped objects are
 * handled as heap-held Variants, created here and handed over to the list.
 */
#include "Velt.Sys.Rtl/VarArray.h"

#include <memory>

CVarArray::CVarArray() {
    OwnershipMode = owMemory;
    MemoryDeleter = [](Object obj) { delete static_cast<Variant*>(obj); };
    OnDelete = [](CStrArray*, Object obj, int32_t) {
        if (obj) static_cast<Variant*>(obj)->Clear();
    };
    // 0 when equal, -1 otherwise; an item without a value equals only an empty key.
    ObjectComparison = [](CStrArray*, Object key, Object item) -> int32_t {
        const Variant* k = static_cast<const Variant*>(key);
        const Variant* v = static_cast<const Variant*>(item);
        bool keyEmpty = !k || k->IsEmpty();
        // An item with no object and one holding an empty Variant must compare alike, because
        // GetValue turns the first into the second.
        if (!v) return keyEmpty ? 0 : -1;
        if (!k) return v->IsEmpty() ? 0 : -1;
        return *k == *v ? 0 : -1;
    };
}

int32_t CVarArray::AddValue(const std::string& name, const Variant& value) {
    auto copy = std::make_unique<Variant>(value);
    int32_t index = AddObject(name, copy.get());
    // Ownership passes only on acceptance; after a negative index the unique_ptr still frees the
    // copy.
    if (index >= 0) copy.release();
    return index;
}

Variant CVarArray::GetValue(int32_t index) {
    auto* value = static_cast<Variant*>(GetObject(index));
    if (!value) {
        auto fresh = std::make_unique<Variant>();
        PutObject(index, fresh.get());
        value = fresh.release();
    }
    return *value;
}
