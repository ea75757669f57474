/*
 * Builds a numbered list of normalised font faces and answers lookups by copying an entry into the
 * caller's object.
 */
#include "controls/tavra/model/DocFontList.h"

#include "controls/tavra/template/TemplateReader.h"
#include "platform/text/CodePage.h"

void CFontEntry::SetFace(const std::string& name) {
    if (name.empty() || name.size() > kMaxFace)
        face = "arial";
    else
        face = platform::text::AnsiLowerCase(name);
    // Compares the lower-cased face, so this must follow the assignment above.
    charset = face == "eankorvel" ? kDefaultCharset : kCyrillicCharset;
}

void CDocFontList::Add(const std::string& name) {
    auto entry = std::make_unique<CFontEntry>();
    entry->SetFace(name);
    // A rejected name still takes a number, as "arial", so later fonts keep theirs.
    fonts_.push_back(std::move(entry));
}

void CDocFontList::ReadRecord(std::string& buffer, CTemplateReader& reader) {
    while (reader.ReadLine(buffer) == CTemplateReader::kDataLine) Add(buffer);
}

void CDocFontList::GetFont(int index, CFontEntry& out) const {
    if (index < 0 || index >= Count()) {
        out.face = "arial";
        out.charset = CFontEntry::kCyrillicCharset;
        return;
    }
    out.Assign(*fonts_[size_t(index)]);
}
