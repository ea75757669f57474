/*
 * Keeps a growable list of strings, each with an optional object pointer, either unsorted or
 * ordered by string or by object. Adding to a sorted list runs a binary search, which leaves the
 * insertion place in lastPosition_ for the insert that follows. That search relies on the items
 * being in order under the comparison now in force. Deleting, shrinking and destruction pass
 * through one release step, which notifies OnDelete and then frees the object as OwnershipMode
 * says. Splitting a text fills a list through the ordinary adding path.
 */
#include "Velt.Sys.Rtl/StrArray.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "platform/text/CodePage.h"
#include "platform/win/Exception.h"
#include "platform/win/Files.h"

namespace {

constexpr const char* kUnit = "StrArray";
// Exclusive limit: a count or capacity equal to it is already refused.
constexpr int32_t kLimit = 0x8000000;
constexpr const char* kIncorrectAdd = "Incorrect attempt to add in the sorted StrArray";
constexpr const char* kOutOfBounds = "The index parameter raised StrArray's bounds";
constexpr const char* kMaximumRaised = "StrArray raised the maximum number of elements";
constexpr const char* kDuplicate = "StrArray Error: Duplicate identificator [%s]";

// Converted at first use, so a list used by another unit's start-up code still finds the text
// ready.
const std::string& NegativeCountText() {
    static const std::string text =
        platform::text::Utf8ToCp1251("Невозможно установить отрицательное число элементов в массиве (%0:d)!");
    return text;
}

// Blanks and control characters off both ends.
std::string Trim(const std::string& s) {
    // The casts matter for 1251 text: Cyrillic letters lie above 0x7F, and where char is signed
    // they would compare as negative and be trimmed like blanks. For a text of blanks only, b
    // reaches e and the result is empty.
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

}  // namespace

CStrArray::CStrArray() = default;

// Clearing happens in the body, while the hooks and the ownership mode still exist; destroying the
// vector alone would drop the object pointers without releasing them.
CStrArray::~CStrArray() {
    try {
        Clear();
    } catch (...) {
        // A notification that fails while the list dies cannot be reported anywhere.
    }
}

// ---- storage ----

void CStrArray::Grow() {
    // From empty, the capacity goes 4, 8, 16, 32, 48 and then on in steps of 16.
    int32_t delta = capacity_ <= 4 ? 4 : capacity_ <= 8 ? 8 : 16;
    SetCapacity(capacity_ + delta);
}

// The vector's size is kept equal to capacity_, while count_ says how many of its slots are in
// use. Code that touches items_ directly must respect both.
void CStrArray::SetCapacity(int32_t capacity) {
    if (capacity >= kLimit) RaiseError(kMaximumRaised);
    if (capacity < 0) platform::AssertionFailed(platform::text::Format(NegativeCountText(), {capacity}), kUnit);
    if (capacity == capacity_) return;
    // Items beyond a smaller capacity are released properly, not dropped.
    if (capacity < count_) SetCount(capacity);
    // Swapping with an empty vector gives the memory back, which a resize to 0 would not do.
    if (capacity == 0)
        std::vector<Item>().swap(items_);
    else
        items_.resize(size_t(capacity));
    capacity_ = capacity;
}

void CStrArray::SetCount(int32_t count) {
    if (count < 0) platform::AssertionFailed(platform::text::Format(NegativeCountText(), {count}), kUnit);
    if (count >= kLimit) RaiseError(kMaximumRaised);
    // Slots leaving the list are emptied as well as released, so raising the count again later
    // shows empty items and not old strings. The capacity stays as it is.
    if (count < count_) {
        for (int32_t i = count; i < count_; ++i) {
            ReleaseObject(i);
            std::string().swap(items_[size_t(i)].str);
        }
    } else if (count > capacity_) {
        SetCapacity(count);
    }
    count_ = count;
}

// The count goes first so that the objects are released; then the storage itself is freed.
void CStrArray::Clear() {
    SetCount(0);
    SetCapacity(0);
}

// The index must lie in 0..count_, where count_ appends; it is not checked here.
void CStrArray::Insert(int32_t index, const std::string& s) {
    // The argument may refer to a string inside this list, which growing or shifting the items
    // would move away, so it is copied before either happens.
    std::string copy = s;
    if (count_ == capacity_) Grow();
    auto first = items_.begin() + index;
    std::move_backward(first, items_.begin() + count_, items_.begin() + count_ + 1);
    first->str = std::move(copy);
    // Shifting copies the raw pointer and leaves the old value in this slot. Without the reset,
    // the following ReplaceObject would release an object that now belongs to the next item.
    first->obj = nullptr;
    ++count_;
}

void CStrArray::Delete(int32_t index) {
    CheckIndex(index);
    ReleaseObject(index);
    std::move(items_.begin() + index + 1, items_.begin() + count_, items_.begin() + index);
    // After the shift the last slot still holds a copy of the pointer now stored one place lower.
    // Resetting it leaves that object with a single holder.
    items_[size_t(count_ - 1)] = Item{};
    --count_;
}

void CStrArray::CheckIndex(int32_t index) const {
    // Callers index items_ straight after this check, so they depend on a failed assertion not
    // returning.
    if (index < 0 || index >= count_) platform::AssertionFailed(kOutOfBounds, kUnit);
}

// ---- objects ----

void CStrArray::ReleaseObject(int32_t index) {
    Object obj = items_[size_t(index)].obj;
    // The notification comes before the object is freed, so the handler can still use it. It is
    // also sent for an item without an object, with a null pointer.
    if (OnDelete) OnDelete(this, obj, index);
    // Cleared before the deleter runs, so the list no longer points at the object while it is
    // being destroyed.
    items_[size_t(index)].obj = nullptr;
    if (!obj) return;
    switch (OwnershipMode) {
    case owObject:
        if (ObjectDeleter)
            ObjectDeleter(obj);
        else
            delete static_cast<TObject*>(obj);
        break;
    case owMemory:
        if (MemoryDeleter)
            MemoryDeleter(obj);
        else
            std::free(obj);
        break;
    case owInterface:
        // Without the hook the reference is simply forgotten, as there is no default way to
        // release it.
        if (InterfaceRelease) InterfaceRelease(obj);
        break;
    case owNone:
        break;
    }
}

void CStrArray::ReplaceObject(int32_t index, Object obj) {
    // Storing the object an item already holds keeps it: releasing it first would
    // leave the item pointing at freed memory.
    if (obj != nullptr && items_[size_t(index)].obj == obj) return;
    ReleaseObject(index);
    items_[size_t(index)].obj = obj;
}

void CStrArray::PutObject(int32_t index, Object obj) {
    CheckIndex(index);
    // Replacing an object in place could break the order that BisectObject depends on.
    if (sortMode_ == smObject) platform::AssertionFailed(kIncorrectAdd, kUnit);
    ReplaceObject(index, obj);
}

CStrArray::Object CStrArray::GetObject(int32_t index) const {
    CheckIndex(index);
    return items_[size_t(index)].obj;
}

const std::string& CStrArray::GetString(int32_t index) const {
    CheckIndex(index);
    return items_[size_t(index)].str;
}

void CStrArray::SetString(int32_t index, const std::string& s) {
    CheckIndex(index);
    items_[size_t(index)].str = s;
}

// ---- comparison and search ----

int32_t CStrArray::CompareStrings(const std::string& a, const std::string& b) const {
    // SetCompareMode refuses values above 3, so mode 0 is the one that lands in the default
    // branch. Searching, sorting and name lookup all use the mode chosen here.
    switch (compareMode_) {
    case 1:
        return platform::text::CompareStr(a, b);
    case 2:
        return platform::text::AnsiCompareText(a, b);
    case 3:
        return platform::text::AnsiCompareStr(a, b);
    default:
        return platform::text::CompareText(a, b);
    }
}

void CStrArray::SetCompareMode(uint8_t mode) {
    if (mode > 3) platform::AssertionFailed("Assertion failure", kUnit);
    compareMode_ = mode;
}

int32_t CStrArray::CompareObjects(Object a, Object b) {
    if (ObjectComparison) return ObjectComparison(this, a, b);
    // Pointer order; a difference truncated to 32 bits would give wrong signs here.
    std::less<Object> less;
    // std::less gives a total order even for pointers into unrelated objects, which the built-in <
    // does not promise.
    return less(a, b) ? -1 : less(b, a) ? 1 : 0;
}

// Binary search over the sorted items with compare(index) giving the key's order
// against that item; remembers where the key belongs (the first item not below it).
template <class Compare>
int32_t CStrArray::Bisect(Compare compare) {
    // Stays at the end when the key is above all items, so the insert then appends.
    lastPosition_ = count_;
    if (count_ == 0) return -1;
    int32_t lo = 0, hi = count_ - 1, mid = 0, c = 0;
    do {
        mid = lo + (hi - lo) / 2;
        c = compare(mid);
        // With items "a", "c", "e" and key "d", index 1 compares above and lo becomes 2; index 2
        // compares below, so lastPosition_ becomes 2 and the result is -1. The search stops at the
        // first hit, so among several equal items the index returned need not be the lowest.
        if (c <= 0) {
            lastPosition_ = mid;
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    } while (c != 0 && hi >= lo);
    return c == 0 ? mid : -1;
}

int32_t CStrArray::BisectString(const std::string& key) {
    return Bisect([&](int32_t i) { return CompareStrings(key, items_[size_t(i)].str); });
}

int32_t CStrArray::BisectObject(Object key) {
    return Bisect([&](int32_t i) { return CompareObjects(key, items_[size_t(i)].obj); });
}

bool CStrArray::Find(const std::string& s, int32_t& index) {
    if (sortMode_ == smString) {
        index = BisectString(s);
    } else {
        // An unsorted list takes new items at the end, so that is the position remembered whether
        // or not the string is found.
        lastPosition_ = count_;
        index = -1;
        for (int32_t i = 0; i < count_; ++i)
            if (CompareStrings(s, items_[size_t(i)].str) == 0) {
                index = i;
                break;
            }
    }
    return index >= 0;
}

int32_t CStrArray::IndexOfObject(Object obj) {
    if (sortMode_ == smObject) return BisectObject(obj);
    lastPosition_ = count_;
    for (int32_t i = 0; i < count_; ++i)
        if (CompareObjects(obj, items_[size_t(i)].obj) == 0) return i;
    return -1;
}

// ---- adding ----

int32_t CStrArray::Add(const std::string& s) {
    // A string alone gives no object to order by, so a list sorted by object accepts AddObject
    // only.
    if (sortMode_ == smObject) platform::AssertionFailed(kIncorrectAdd, kUnit);
    int32_t pos = count_;
    if (sortMode_ == smString) {
        int32_t found = BisectString(s);
        if (found >= 0) {
            // The duplicate rule is consulted only in a sorted list; an unsorted one accepts
            // repeats without searching. An ignored duplicate yields the index of the existing
            // item here, whereas AddObject yields -1.
            if (DuplicateRule == dupIgnore) return found;
            if (DuplicateRule == dupError) RaiseErrorFmt(kDuplicate, {s});
        }
        // A duplicate that is accepted goes before the one found.
        pos = lastPosition_;
    }
    Insert(pos, s);
    return pos;
}

int32_t CStrArray::AddObject(const std::string& s, Object obj) {
    int32_t pos = count_;
    if (sortMode_ == smString) {
        int32_t found = BisectString(s);
        if (found >= 0) {
            // On -1 the object was not stored, so the list will not free it and it remains the
            // caller's.
            if (DuplicateRule == dupIgnore) return -1;
            if (DuplicateRule == dupError) RaiseErrorFmt(kDuplicate, {s});
        }
        pos = lastPosition_;
    } else if (sortMode_ == smObject) {
        int32_t found = BisectObject(obj);
        if (found >= 0) {
            if (DuplicateRule == dupIgnore) return -1;
            // Objects have no text to name them by, so the message carries the index of the equal
            // item instead.
            if (DuplicateRule == dupError) RaiseErrorFmt(kDuplicate, {std::to_string(found)});
        }
        pos = lastPosition_;
    }
    // The slot must exist before the object can be placed in it. If growing the list raises, the
    // object has not been taken over yet.
    Insert(pos, s);
    ReplaceObject(pos, obj);
    return pos;
}

// ---- sorting ----

void CStrArray::SetSortMode(SortMode mode) {
    if (mode == sortMode_) return;
    // Set before sorting because QuickSort reads the mode to choose its key. Leaving a sorted mode
    // keeps the items in their present order.
    sortMode_ = mode;
    if ((mode == smString || mode == smObject) && count_ >= 2) QuickSort(0, count_ - 1);
}

void CStrArray::QuickSort(int32_t l, int32_t r) {
    // The smaller part recurses, the larger one loops: the same order as recursing
    // into both, with a stack depth that stays logarithmic.
    while (l < r) {
        int32_t i = l, j = r;
        const Item& middle = items_[size_t(l + (r - l) / 2)];
        const bool byObject = sortMode_ == smObject;
        // The pivot is copied because the swaps below may move the item it came from. Sorting by
        // object skips the string copy.
        const std::string pivotStr = byObject ? std::string() : middle.str;
        const Object pivotObj = middle.obj;
        auto compare = [&](const Item& item) {
            return byObject ? CompareObjects(item.obj, pivotObj) : CompareStrings(item.str, pivotStr);
        };
        do {
            // The bounds guard only matters for an inconsistent comparison.
            while (i < r && compare(items_[size_t(i)]) < 0) ++i;
            while (j > l && compare(items_[size_t(j)]) > 0) --j;
            // Items equal to the pivot are swapped too, so equal items may change their relative
            // order. For "c", "a", "b" the pivot is "a": the first pass swaps indexes 0 and 1,
            // giving "a", "c", "b" with i = 1 and j = 0, and the loop goes on with indexes 1 to 2.
            if (i <= j) {
                if (i != j) std::swap(items_[size_t(i)], items_[size_t(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - l < r - i) {
            if (l < j) QuickSort(l, j);
            l = i;
        } else {
            if (i < r) QuickSort(i, r);
            r = j;
        }
    }
}

// ---- name/value items ----

int32_t CStrArray::IndexOfName(const std::string& name) const {
    for (int32_t i = 0; i < count_; ++i) {
        const std::string& s = items_[size_t(i)].str;
        size_t sep = s.find(NameValueSeparator);
        // Items without a separator have no name and are skipped. The name is compared untrimmed
        // under the current compare mode, and the first match wins.
        if (sep != std::string::npos && CompareStrings(s.substr(0, sep), name) == 0) return i;
    }
    return -1;
}

std::string CStrArray::ValueOfIndex(int32_t index) const {
    const std::string& s = GetString(index);
    size_t sep = s.find(NameValueSeparator);
    // The first separator splits the item: with '=' as separator, "a=b=c" has the name "a" and the
    // value "b=c".
    return sep == std::string::npos ? std::string() : s.substr(sep + 1);
}

std::string CStrArray::ValueOfName(const std::string& name) const {
    int32_t index = IndexOfName(name);
    // An empty result can mean a missing name as well as an empty value; IndexOfName tells the two
    // apart.
    return index < 0 ? std::string() : ValueOfIndex(index);
}

std::string CStrArray::NameOfIndex(int32_t index) const {
    const std::string& s = GetString(index);
    size_t sep = s.find(NameValueSeparator);
    return sep == std::string::npos ? std::string() : s.substr(0, sep);
}

// ---- text ----

std::string CStrArray::GetText() const {
    size_t size = 0;
    // The 2 is the CR LF that follows each item, the last one included: "a" and "b" give 6 bytes.
    for (int32_t i = 0; i < count_; ++i) size += items_[size_t(i)].str.size() + 2;
    std::string text;
    text.reserve(size);
    for (int32_t i = 0; i < count_; ++i) {
        text += items_[size_t(i)].str;
        text += "\r\n";
    }
    return text;
}

std::string CStrArray::Join(const std::string& separator) const {
    std::string text;
    for (int32_t i = 0; i < count_; ++i) {
        if (i > 0) text += separator;
        text += items_[size_t(i)].str;
    }
    return text;
}

void CStrArray::SaveToFile(const std::string& fileName) {
    platform::win::File file;
    if (!file.Open(fileName, platform::win::File::kWrite, platform::win::File::kShareNone,
                   platform::win::File::kCreateAlways))
        platform::RaiseLastOSError();
    // The file was just created or emptied, so there is no old tail to cut off.
    SaveToStream(file, false);
}

void CStrArray::SaveToStream(platform::win::File& stream, bool shrink) {
    const std::string text = GetText();
    // Without shrink, old bytes beyond the written text stay in the stream. With it, a 100-byte
    // stream at position 0 that receives 40 bytes is first cut to 40.
    if (shrink) {
        uint64_t size = 0;
        int64_t position = 0;
        if (!stream.GetSize(size) || !stream.GetPosition(position)) platform::RaiseLastOSError();
        // Cutting the stream must not move where the text goes.
        if (size > text.size() && (!stream.SetEnd(int64_t(text.size())) || !stream.Seek(position)))
            platform::RaiseLastOSError();
    }
    if (!text.empty() && !stream.Write(text.data(), text.size())) platform::RaiseLastOSError();
}

// ---- splitting ----

void CStrArray::SplitStr(const std::string& text, const std::string& separator, CStrArray* list) {
    if (!list) platform::AssertionFailed("Assertion failure", kUnit);
    // A one-character separator is matched exactly, while longer ones are matched without regard
    // to case.
    if (separator.size() == 1) {
        SplitChar(text, separator[0], list);
        return;
    }
    list->Clear();
    if (separator.empty()) {
        // With no separator to look for, the whole trimmed text becomes the single item.
        list->Add(Trim(text));
        return;
    }
    const std::string upperSeparator = platform::text::AnsiUpperCase(separator);
    const size_t n = separator.size();
    size_t start = 0, i = 0;
    // Written as a sum because text.size() - n would wrap round for a text shorter than the
    // separator.
    while (i + n <= text.size()) {
        // Comparing one character first avoids building an upper-case copy of n characters at each
        // position.
        if (platform::text::AnsiUpperChar(text[i]) == upperSeparator[0] &&
            platform::text::AnsiUpperCase(std::string_view(text).substr(i, n)) == upperSeparator) {
            list->Add(Trim(text.substr(start, i - start)));
            i += n;
            start = i;
        } else {
            ++i;
        }
    }
    // The rest is added even when empty, so an empty text gives one empty item. Since Add is used,
    // a sorted list orders the pieces and applies its duplicate rule to them.
    list->Add(Trim(text.substr(start)));
}

void CStrArray::SplitChar(const std::string& text, char separator, CStrArray* list) {
    if (!list) platform::AssertionFailed("Assertion failure", kUnit);
    list->Clear();
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == separator) {
            list->Add(Trim(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    // A closing separator therefore yields an empty last item: "a;b;" split at ';' gives "a", "b"
    // and "".
    list->Add(Trim(text.substr(start)));
}
