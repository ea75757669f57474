// The document's sheets in template order, the grid painter they draw with and
// the active sheet.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/tavra/document/SheetView.h"

class CSheetList {
public:
    static constexpr size_t kReserved = 32;

    CSheetList();
    ~CSheetList();
    CSheetList(const CSheetList&) = delete;
    CSheetList& operator=(const CSheetList&) = delete;

    // Appends a view that reads its record; the first one becomes active. Null
    // (nothing added) with error set when the record cannot be read.
    CSheetView* AddSheet(const std::string& identifier, CTemplateReader& reader, CDocFontList* fonts,
                         CColorPalette* palette, std::string& nextTag, std::string& error);
    void Clear();
    void SetGridPainter(CBorderStyleTable* painter);
    CBorderStyleTable* GridPainter() const { return gridPainter_; }
    // Exact comparison; null when none.
    CSheetView* Find(const std::string& identifier) const;
    void ClearPageFlags();
    void SetScale(int percent);

    int Count() const { return int(views_.size()); }
    CSheetView* At(int index) const;
    CSheetView* Active() const { return active_; }
    void SetActive(CSheetView* view) { active_ = view; }

private:
    std::vector<std::unique_ptr<CSheetView>> views_;
    CBorderStyleTable* gridPainter_ = nullptr;
    CSheetView* active_ = nullptr;
};
