// The universal list of {string, object} items with sort, compare, duplicate and
// ownership modes and name/value items.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Velt.Sys.Rtl/Object.h"

namespace platform::win {
class File;
}

class CStrArray : public TObject {
public:
    enum SortMode : uint8_t { smNone = 0, smString = 1, smObject = 2 };
    enum Duplicates : uint8_t { dupAccept = 0, dupIgnore = 1, dupError = 2 };
    // What releasing an item's object does.
    enum Ownership : uint8_t { owNone = 0, owObject = 1, owMemory = 2, owInterface = 3 };

    // Objects are opaque pointers; Ownership decides how they are released:
    // owObject deletes it as a TObject (store TObject* only in that mode) unless
    // ObjectDeleter is set, owMemory frees it with std::free unless MemoryDeleter
    // is set, owInterface calls InterfaceRelease (nothing when unset).
    using Object = void*;
    using ObjectCompare = std::function<int32_t(CStrArray* sender, Object a, Object b)>;
    using OnDeleteProc = std::function<void(CStrArray* sender, Object obj, int32_t index)>;
    using ReleaseProc = std::function<void(Object obj)>;
    using FailureCallback = std::function<void(bool isFolder, const std::string& path, void* userData)>;

    static constexpr int32_t kMaxItems = 0x7FFFFFF;

    CStrArray();
    virtual ~CStrArray();
    CStrArray(const CStrArray&) = delete;
    CStrArray& operator=(const CStrArray&) = delete;

    int32_t Add(const std::string& s);
    int32_t AddObject(const std::string& s, Object obj);
    bool Find(const std::string& s, int32_t& index);
    // Object search (bisection in sort mode 2, else linear); -1 when absent.
    int32_t IndexOfObject(Object obj);
    void Delete(int32_t index);
    void Clear();

    const std::string& GetString(int32_t index) const;
    void SetString(int32_t index, const std::string& s);
    Object GetObject(int32_t index) const;
    virtual void PutObject(int32_t index, Object obj);

    int32_t Count() const { return count_; }
    void SetCount(int32_t count);
    int32_t Capacity() const { return capacity_; }
    void SetCapacity(int32_t capacity);
    int32_t LastPosition() const { return lastPosition_; }

    SortMode GetSortMode() const { return sortMode_; }
    void SetSortMode(SortMode mode);
    uint8_t GetCompareMode() const { return compareMode_; }
    void SetCompareMode(uint8_t mode);
    int32_t CompareStrings(const std::string& a, const std::string& b) const;

    // Name/value items.
    int32_t IndexOfName(const std::string& name) const;
    std::string ValueOfIndex(int32_t index) const;
    std::string ValueOfName(const std::string& name) const;
    std::string NameOfIndex(int32_t index) const;

    std::string GetText() const;
    std::string Join(const std::string& separator) const;
    // Creates or overwrites the file with GetText.
    virtual void SaveToFile(const std::string& fileName);
    // Writes GetText at the stream's position; with shrink, a stream longer than
    // the text is first cut to the text's length (the position stays).
    virtual void SaveToStream(platform::win::File& stream, bool shrink);

    static void SplitStr(const std::string& text, const std::string& separator, CStrArray* list);
    static void SplitChar(const std::string& text, char separator, CStrArray* list);

    // File listing and version blocks (run-time utilities).
    static void ListFiles(const std::string& folder, const std::string& mask, CStrArray* list);
    static void ListFileNames(const std::string& folder, const std::string& mask, uint32_t attributes,
                              CStrArray* list);
    static void ListFolders(const std::string& folder, CStrArray* list, bool recursive);
    static void DeleteFiles(const std::string& folder, const std::string& mask);
    static void ReadVersionInfo(const std::string& file, CStrArray* list);

    // Fields the owner sets after construction.
    char NameValueSeparator = '=';
    Duplicates DuplicateRule = dupAccept;
    Ownership OwnershipMode = owNone;
    ObjectCompare ObjectComparison;  // default: A minus B as pointers
    OnDeleteProc OnDelete;
    ReleaseProc ObjectDeleter;
    ReleaseProc MemoryDeleter;
    ReleaseProc InterfaceRelease;

protected:
    virtual void Grow();

private:
    struct Item {
        std::string str;
        Object obj = nullptr;
    };
    // Internal helpers.
    void ReleaseObject(int32_t index);
    // Releases the item's old object, then stores the new one (no sort-mode check).
    void ReplaceObject(int32_t index, Object obj);
    void Insert(int32_t index, const std::string& s);
    template <class Compare>
    int32_t Bisect(Compare compare);
    int32_t BisectString(const std::string& key);
    int32_t BisectObject(Object key);
    int32_t CompareObjects(Object a, Object b);
    void CheckIndex(int32_t index) const;
    void QuickSort(int32_t l, int32_t r);

    std::vector<Item> items_;  // size() == capacity_
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int32_t lastPosition_ = 0;
    SortMode sortMode_ = smNone;
    uint8_t compareMode_ = 0;
};
