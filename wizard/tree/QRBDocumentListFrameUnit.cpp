/*
 * Fills a list of package entries: column classes turn a CQRBDocument into a cell's text, icon or
 * sort order, and the frame adds these columns to the tree. A cell request goes from the node's
 * object through DocumentOf, or through Loaded when the package must be read first, and texts pass
 * through Wide. CreateColumns also settles the column numbers that the default sort and
 * FitStatusColumn depend on, so the order of its calls matters.
 */
#include "wizard/tree/QRBDocumentListFrameUnit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <algorithm>

#include "engine/check/CheckResult.h"
#include "engine/check/CheckResultEnum.h"
#include "platform/text/CodePage.h"
#include "wizard/QRBDocument.h"
#include "wizard/QRBImagesDMUnit.h"

namespace {

QString Wide(const std::string& cp1251) { return QString::fromStdString(platform::text::Cp1251ToUtf8(cp1251)); }

// Columns that need the package's data read it first.
CQRBDocument* Loaded(TreeObject object) {
    CQRBDocument* doc = DocumentOf(object);
    if (doc) doc->EnsureLoaded();
    return doc;
}

// Short text and status code of the main result of an entry's check; none
// for a main result the tables do not know.
bool BaseStatus(const CQRBDocument* doc, RResultStatus& status) {
    if (!doc || !doc->CheckResult()) return false;
    try {
        // A code without a status makes GetBaseStatus throw. Caught here, it leaves the cell as it
        // was instead of passing through Qt's painting code, which does not support exceptions.
        status = CCheckResultEnumTool2::GetBaseStatus(doc->CheckResult()->GetMainResult2());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void Shape(CCustomTreeColumn& column, const char* caption, int width, int minWidth, bool draggable) {
    column.SetText(QString::fromUtf8(caption));
    // SetWidth clamps to the minimum in force, so the new minimum has to go in first.
    column.SetMinWidth(minWidth);
    column.SetWidth(width);
    if (draggable) column.SetOptions(column.Options() | coDraggable);
}

}  // namespace

CQRBDocument* DocumentOf(TreeObject object) {
    // The object must have been converted to TObject before it was stored, or this cast would
    // yield a wrong address. Null and other TObject classes give null, which the callers here take
    // as no data.
    return object ? dynamic_cast<CQRBDocument*>(static_cast<TObject*>(object)) : nullptr;
}

// ---- columns

void CQRBStatusIconColumn::Setup() {
    CCustomTreeColumn::Setup();
    Shape(*this, "", 24, 24, false);
    SetMaxWidth(24);
    SetOptions((Options() & ~coResizable) | coFixed);
}

void CQRBStatusIconColumn::GetImageIndex(TreeObject object, int& imageIndex) {
    CQRBDocument* doc = Loaded(object);
    if (!doc) return;
    switch (doc->GetStatusKind()) {
        case CQRBDocument::skFolder:
            imageIndex = TQRBImagesDM::imgFolder;
            break;
        case CQRBDocument::skLoaded:
            imageIndex = TQRBImagesDM::imgPackageLoaded;
            break;
        case CQRBDocument::skNotLoaded:
            imageIndex = TQRBImagesDM::imgPackageFailed;
            break;
        case CQRBDocument::skChecked: {
            RResultStatus status;
            // The status code serves directly as the image number, so the codes and the order of
            // the image list must stay in step.
            if (BaseStatus(doc, status)) imageIndex = status.status;
            break;
        }
    }
}

int CQRBStatusIconColumn::Compare(TreeObject a, TreeObject b) {
    CQRBDocument* da = Loaded(a);
    CQRBDocument* db = Loaded(b);
    if (!da || !db) return 0;
    // Groups rows by the numeric order of the status kinds; two checked entries compare equal even
    // when their results differ. Both packages are read first, so a sort by this column loads
    // them.
    return static_cast<int>(da->GetStatusKind()) - static_cast<int>(db->GetStatusKind());
}

void CQRBDocumentNameColumn::Setup() {
    CCustomTreeColumn::Setup();
    Shape(*this, "Имя файла", 150, 100, true);
}

void CQRBDocumentNameColumn::GetCellText(TreeObject object, QString& text) {
    if (CQRBDocument* doc = DocumentOf(object)) text = Wide(doc->FileName());
}

int CQRBDocumentNameColumn::Compare(TreeObject a, TreeObject b) {
    const CQRBDocument* da = DocumentOf(a);
    const CQRBDocument* db = DocumentOf(b);
    // A folder against a non-folder gives -1 or 1 whatever the names, so folders lead in ascending
    // order. DocumentOf is enough for this test, so it does not start a read of the package.
    if (da && db && da->IsFolder() != db->IsFolder()) return da->IsFolder() ? -1 : 1;
    return CCustomTreeColumn::Compare(a, b);
}

void CQRBStatusColumn::Setup() {
    CCustomTreeColumn::Setup();
    Shape(*this, "Статус", 150, 100, false);
}

void CQRBStatusColumn::GetCellText(TreeObject object, QString& text) {
    CQRBDocument* doc = Loaded(object);
    RResultStatus status;
    if (doc && doc->GetStatusKind() == CQRBDocument::skChecked && BaseStatus(doc, status))
        text = Wide(status.shortText);
}

void CQRBEnterpriseNameColumn::Setup() {
    CCustomTreeColumn::Setup();
    Shape(*this, "Налогоплательщик", 200, 100, true);
}

void CQRBEnterpriseNameColumn::GetCellText(TreeObject object, QString& text) {
    if (CQRBDocument* doc = Loaded(object)) text = Wide(doc->Taxpayer());
}

void CQRBInnColumn::Setup() {
    CCustomTreeColumn::Setup();
    Shape(*this, "ИНН", 90, 90, true);
}

void CQRBInnColumn::GetCellText(TreeObject object, QString& text) {
    if (CQRBDocument* doc = Loaded(object)) text = Wide(doc->INN());
}

void CQRBKppColumn::Setup() {
    CCustomTreeColumn::Setup();
    Shape(*this, "КПП", 80, 80, true);
}

void CQRBKppColumn::GetCellText(TreeObject object, QString& text) {
    if (CQRBDocument* doc = Loaded(object)) text = Wide(doc->KPP());
}

void CQRBOtchNameColumn::Setup() {
    CCustomTreeColumn::Setup();
    Shape(*this, "Наименование документа", 200, 100, true);
}

void CQRBOtchNameColumn::GetCellText(TreeObject object, QString& text) {
    if (CQRBDocument* doc = Loaded(object)) text = Wide(doc->GetFormName());
}

void CQRBOtchYearColumn::Setup() {
    CCustomTreeColumn::Setup();
    Shape(*this, "Год", 50, 50, true);
}

void CQRBOtchYearColumn::GetCellText(TreeObject object, QString& text) {
    if (CQRBDocument* doc = Loaded(object)) text = Wide(doc->Year());
}

void CQRBOtchPeriodColumn::Setup() {
    CCustomTreeColumn::Setup();
    Shape(*this, "Период", 150, 150, true);
}

void CQRBOtchPeriodColumn::GetCellText(TreeObject object, QString& text) {
    if (CQRBDocument* doc = Loaded(object)) text = Wide(doc->GetPeriodName());
}

void CQRBPathColumn::Setup() {
    CCustomTreeColumn::Setup();
    Shape(*this, "Путь", 100, 50, true);
}

void CQRBPathColumn::GetCellText(TreeObject object, QString& text) {
    if (CQRBDocument* doc = DocumentOf(object)) text = Wide(doc->Folder());
}

// ---- frame

TQRBDocumentListFrame::TQRBDocumentListFrame(QWidget* owner, bool withStatusColumn)
    : TCustomTreeFrame(owner), withStatusColumn_(withStatusColumn ? 1 : 0) {
    setObjectName("QRBDocumentListFrame");
    // A virtual call in a constructor runs this class's version, even when a derived frame is
    // being built. CreateColumns reads withStatusColumn_, which is already set by then.
    SetupTree();
}

void TQRBDocumentListFrame::SetupTree() {
    CVirtualTree* tree = Tree();
    tree->SetImages(QRBImagesDM ? &QRBImagesDM->ilImages16 : nullptr);
    // Columns are reordered by dragging their headers, inside the header only.
    tree->header()->setSectionsMovable(true);
    tree->header()->setFirstSectionMovable(false);
    CreateColumns();
    SetHeaderVisible(true);
    tree->setAnimated(false);
    // A flat list: no branch space before the status icon.
    tree->setRootIsDecorated(false);
    // Names that differ only at their end stay apart when cut; the hint holds
    // the whole text.
    tree->setTextElideMode(Qt::ElideMiddle);
}

void TQRBDocumentListFrame::CreateColumns() {
    CVirtualTree* tree = Tree();
    tree->ClearColumns();
    // Each added column is the last one for a moment and, with stretching on, would be sized to
    // fill the header instead of keeping its own width.
    tree->header()->setStretchLastSection(false);
    AddColumn<CQRBStatusIconColumn>();
    AddColumn<CQRBDocumentNameColumn>();
    // When present, this column takes number 2 and shifts the later ones: the taxpayer is number 2
    // without it and 3 with it. Numbers 0 and 1 do not change.
    if (withStatusColumn_) AddColumn<CQRBStatusColumn>();
    AddColumn<CQRBEnterpriseNameColumn>();
    AddColumn<CQRBInnColumn>();
    AddColumn<CQRBKppColumn>();
    AddColumn<CQRBOtchNameColumn>();
    AddColumn<CQRBOtchYearColumn>();
    AddColumn<CQRBOtchPeriodColumn>();
    AddColumn<CQRBPathColumn>();
    tree->header()->setStretchLastSection(true);
    // Column 1 is the file name. The columns must exist by now, since SetSortColumn turns an
    // unknown number into -1. It records the choice and moves the arrow but does not reorder rows.
    tree->SetSortColumn(1);
    tree->SetSortDirection(Qt::AscendingOrder);
    FitStatusColumn();
}

void TQRBDocumentListFrame::FitStatusColumn() {
    if (!withStatusColumn_) return;
    CVirtualTree* tree = Tree();
    TVirtualTreeColumn* column = tree->Column(2);
    if (!column) return;
    const QFontMetrics metrics(tree->font());
    int widest = 0;
    // Every code from mrAuthentic through mrInputControl, both included, needs a status in the
    // tables.
    for (uint8_t main = mrAuthentic; main <= mrInputControl; ++main)
        widest = std::max(widest, metrics.horizontalAdvance(Wide(CCheckResultEnumTool2::GetBaseStatus(main).shortText)));
    // The cell's text keeps the style's margin on either side.
    const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
    // Widens but never narrows, so a greater width chosen by the user stays. With a widest text of
    // 160 pixels and a margin of 3, the column needs 168, so 150 grows to 168 unless its maximum
    // is lower.
    if (column->Width() < widest + 2 * margin + 2) column->SetWidth(widest + 2 * margin + 2);
}

void TQRBDocumentListFrame::changeEvent(QEvent* event) {
    TCustomTreeFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange) FitStatusColumn();
}

void TQRBDocumentListFrame::PaintTextHook(TreeObject object, TTreeCanvas& canvas) {
    CQRBDocument* doc = Loaded(object);
    // Loaded(object) has just tried the read, so a false doc->Loaded() now means that it failed.
    // An entry with a check result keeps its normal colour even then.
    if (doc && !doc->IsFolder() && !doc->Loaded() && !doc->CheckResult()) canvas.color = Qt::red;
}
