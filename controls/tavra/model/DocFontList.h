// The document's fonts, read from the template's "fonts" records; a font's
// number is its position across all such records in file order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CTemplateReader;

class CFontEntry {
public:
    static constexpr size_t kMaxFace = 31;
    static constexpr uint8_t kDefaultCharset = 1;
    static constexpr uint8_t kCyrillicCharset = 204;

    std::string face = "arial";  // lower case, at most kMaxFace characters
    uint8_t charset = kCyrillicCharset;

    // Lower-cases the name; an empty name or one longer than kMaxFace becomes
    // "arial". The barcode face "eankorvel" takes the default character set,
    // every other face the Cyrillic one.
    void SetFace(const std::string& name);
    void Assign(const CFontEntry& other) { face = other.face; charset = other.charset; }
};

class CDocFontList {
public:
    CDocFontList() = default;
    CDocFontList(const CDocFontList&) = delete;
    CDocFontList& operator=(const CDocFontList&) = delete;

    // Reads data lines up to the next tag line, one font per line; the tag's
    // name is left in buffer.
    void ReadRecord(std::string& buffer, CTemplateReader& reader);
    // The font with that number; "arial" with the Cyrillic set when there is none.
    void GetFont(int index, CFontEntry& out) const;
    void Add(const std::string& name);
    int Count() const { return int(fonts_.size()); }
    void Clear() { fonts_.clear(); }

private:
    std::vector<std::unique_ptr<CFontEntry>> fonts_;
};
