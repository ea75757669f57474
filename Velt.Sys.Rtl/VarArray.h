// A CStrArray whose objects are heap-held variants.
#pragma once

#include <string>

#include "Velt.Sys.Rtl/StrArray.h"
#include "Velt.Sys.Rtl/Variant.h"

class CVarArray : public CStrArray {
public:
    // Owns its variants; objects compare by variant equality.
    CVarArray();

    // Adds the name with a copy of the value; -1 when the list refuses it (the
    // copy is released then).
    int32_t AddValue(const std::string& name, const Variant& value);
    // A copy of the item's value; an item without one first gets an empty value.
    Variant GetValue(int32_t index);
};
