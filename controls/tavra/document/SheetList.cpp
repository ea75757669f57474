#include "controls/tavra/document/SheetList.h"

CSheetList::CSheetList() { views_.reserve(kReserved); }

CSheetList::~CSheetList() = default;

CSheetView* CSheetList::AddSheet(const std::string& identifier, CTemplateReader& reader, CDocFontList* fonts,
                                 CColorPalette* palette, std::string& nextTag, std::string& error) {
    auto view = std::make_unique<CSheetView>(this, Count(), gridPainter_);
    if (!view->Load(identifier, reader, fonts, palette, nextTag)) {
        error = view->LoadError();
        return nullptr;
    }
    views_.push_back(std::move(view));
    if (!active_) active_ = views_.back().get();
    return views_.back().get();
}

void CSheetList::Clear() {
    active_ = nullptr;
    views_.clear();
}

void CSheetList::SetGridPainter(CBorderStyleTable* painter) {
    gridPainter_ = painter;
    for (auto& v : views_) v->SetGridPainter(painter);
}

CSheetView* CSheetList::Find(const std::string& identifier) const {
    for (auto& v : views_)
        if (v->Identifier() == identifier) return v.get();
    return nullptr;
}

void CSheetList::ClearPageFlags() {
    for (auto& v : views_) v->ClearPageFlag();
}

void CSheetList::SetScale(int percent) {
    // Right after loading: the regions of every sheet are laid out anew.
    for (auto& v : views_) v->Sheet().SetScale(percent, nullptr, true);
}

CSheetView* CSheetList::At(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return views_[size_t(index)].get();
}

// The view knows its list by name only (SheetView.cpp does not include this
// unit), so its activation, which is the list's business, is defined here.
void CSheetView::Activate() {
    if (list_) list_->SetActive(this);
}
