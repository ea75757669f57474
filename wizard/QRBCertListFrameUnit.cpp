/*
 * Turns the certificate behind each tree row into cell texts, an icon and a sort order. The
 * columns reach it through CertOf; the icon and the status text test the same conditions in the
 * same order, so they agree. The date columns supply only their setup and DateOf, while their base
 * class does the text and the comparison. The frame's constructor runs SetupTree, which needs the
 * columns in place before it picks the sort column.
 */
#include "wizard/QRBCertListFrameUnit.h"

#include <QHeaderView>
#include <ctime>

#include "Velt.Sys.Rtl/Utils.h"
#include "engine/crypt/QRBChainEngine.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/ui/UiText.h"
#include "wizard/QRBImagesDMUnit.h"

using namespace platform::text::literals;
using platform::ui::ToQ;

namespace {

// Called after the base Setup, whose options are kept: coDraggable is added to them, and a false
// flag clears nothing.
void Shape(CCustomTreeColumn& column, const std::string& caption1251, int width, int minWidth, bool draggable) {
    column.SetText(ToQ(caption1251));
    column.SetMinWidth(minWidth);
    column.SetWidth(width);
    if (draggable) column.SetOptions(column.Options() | coDraggable);
}

TDateTime CurrentTime() { return CryptDateFromUnix(static_cast<int64_t>(std::time(nullptr))); }

// A date of 0 means not revoked.
bool IsRevoked(CQRBCert* certificate) { return certificate->GetRevocationDate() > 0; }

// The last moment itself already counts as expired: with NotAfter equal to now the test is true.
bool IsExpired(CQRBCert* certificate) { return CurrentTime() >= certificate->NotAfter(); }

}  // namespace

// Gives null for a null object and for one of another class, so callers test only the result.
// Objects enter the tree as TObject pointers, hence the way back through the same type before the
// checked cast.
CQRBCert* CertOf(TreeObject object) {
    return object ? dynamic_cast<CQRBCert*>(static_cast<TObject*>(object)) : nullptr;
}

// Null is not a placeholder, so callers that may hold null test for it separately.
bool IsPlaceholder(CQRBCert* certificate) { return certificate && !certificate->HasContext(); }

int CertImageIndex(CQRBCert* certificate) {
    // Placeholders are sorted out first, as they have no context to read dates from. A certificate
    // both revoked and expired gets the revoked image.
    if (!certificate || IsPlaceholder(certificate)) return TQRBImagesDM::imgCertMissing;
    if (IsRevoked(certificate)) return TQRBImagesDM::imgCertRevoked;
    if (IsExpired(certificate)) return TQRBImagesDM::imgCertExpired;
    return TQRBImagesDM::imgCertValid;
}

std::string CertStatusText(CQRBCert* certificate) {
    if (!certificate) return {};
    if (IsPlaceholder(certificate)) return "Отсутствует"_cp;
    if (IsRevoked(certificate)) return "Отозван"_cp;
    if (IsExpired(certificate)) return "Не действует"_cp;
    return "Действует"_cp;
}

// ---- columns

void CQRBCertNameColumn::Setup() {
    CCustomTreeColumn::Setup();
    Shape(*this, "Имя"_cp, 300, 100, false);
}

// The text stays as it came in when the row carries no certificate.
void CQRBCertNameColumn::GetCellText(TreeObject object, QString& text) {
    if (CQRBCert* certificate = CertOf(object)) text = ToQ(certificate->GetDisplayName());
}

void CQRBCertNameColumn::GetImageIndex(TreeObject object, int& imageIndex) {
    if (CQRBCert* certificate = CertOf(object)) imageIndex = CertImageIndex(certificate);
}

void CQRBCertStatusColumn::Setup() {
    CCustomTreeColumn::Setup();
    Shape(*this, "Статус"_cp, 100, 100, true);
}

void CQRBCertStatusColumn::GetCellText(TreeObject object, QString& text) { text = ToQ(CertStatusText(CertOf(object))); }

// A date of 0 leaves the cell's text untouched; 1 March 2024 is shown as "01.03.2024".
void CQRBCertDateColumn::GetCellText(TreeObject object, QString& text) {
    CQRBCert* certificate = CertOf(object);
    const TDateTime date = certificate ? DateOf(certificate) : 0;
    if (date > 0) text = ToQ(FormatDateTime("dd.mm.yyyy", CryptDateToFields(date), RussianFormat));
}

// Compares the dates as numbers, because as text "02.01.2025" would come before "31.12.2024". Rows
// without a date count as 0 and so rank lowest.
int CQRBCertDateColumn::Compare(TreeObject a, TreeObject b) {
    CQRBCert* ca = CertOf(a);
    CQRBCert* cb = CertOf(b);
    const TDateTime da = ca ? DateOf(ca) : 0;
    const TDateTime db = cb ? DateOf(cb) : 0;
    return da < db ? -1 : (da > db ? 1 : 0);
}

void CQRBCertBegDateColumn::Setup() {
    CCustomTreeColumn::Setup();
    Shape(*this, "Дата начала"_cp, 100, 100, true);
}

TDateTime CQRBCertBegDateColumn::DateOf(CQRBCert* certificate) {
    return IsPlaceholder(certificate) ? 0 : certificate->NotBefore();
}

void CQRBCertEndDateColumn::Setup() {
    CCustomTreeColumn::Setup();
    Shape(*this, "Дата действия"_cp, 100, 100, true);
}

TDateTime CQRBCertEndDateColumn::DateOf(CQRBCert* certificate) {
    return IsPlaceholder(certificate) ? 0 : certificate->NotAfter();
}

void CQRBCrlBegDateColumn::Setup() {
    CCustomTreeColumn::Setup();
    Shape(*this, "Дата публикации CRL"_cp, 130, 130, true);
}

// The list is the one this certificate issued, not one that names it; without such a list the cell
// stays empty.
TDateTime CQRBCrlBegDateColumn::DateOf(CQRBCert* certificate) {
    return certificate->IssuedCrl ? certificate->IssuedCrl->ThisUpdate() : 0;
}

void CQRBCrlEndDateColumn::Setup() {
    CCustomTreeColumn::Setup();
    Shape(*this, "Дата действия CRL"_cp, 120, 120, true);
}

TDateTime CQRBCrlEndDateColumn::DateOf(CQRBCert* certificate) {
    return certificate->IssuedCrl ? certificate->IssuedCrl->NextUpdate() : 0;
}

void CQRBCertSujectColumn::Setup() {
    CCustomTreeColumn::Setup();
    Shape(*this, "Субъект"_cp, 500, 100, false);
}

void CQRBCertSujectColumn::GetCellText(TreeObject object, QString& text) {
    if (CQRBCert* certificate = CertOf(object)) text = ToQ(certificate->GetSubjectDN());
}

// ---- frame

TQRBCertListFrame::TQRBCertListFrame(QWidget* owner) : TCustomTreeFrame(owner) {
    setObjectName("QRBCertListFrame");
    // A virtual call in a constructor reaches this class's version, so an override in a derived
    // class would not run here.
    SetupTree();
}

void TQRBCertListFrame::SetupTree() {
    CVirtualTree* tree = Tree();
    // The image module's pointer may be null; the tree then gets no image list.
    if (QRBImagesDM) tree->SetImages(&QRBImagesDM->ilImages16);
    // A real tree: buttons, lines and the root's branches.
    tree->setRootIsDecorated(true);
    tree->SetShowTreeLines(true);
    tree->setItemsExpandable(true);
    tree->setAnimated(false);
    tree->header()->setSectionsMovable(true);
    // The name column carries the branches and buttons, so it keeps the first place while others
    // can be moved.
    tree->header()->setFirstSectionMovable(false);
    CreateColumns();
    SetHeaderVisible(true);
    tree->SetSortColumn(0);
}

// The order of the calls gives the columns their numbers: SetupTree sorts by 0, which is the name,
// and a column added in front would take that place.
void TQRBCertListFrame::CreateColumns() {
    AddColumn<CQRBCertNameColumn>();
    AddColumn<CQRBCertStatusColumn>();
    AddColumn<CQRBCertBegDateColumn>();
    AddColumn<CQRBCertEndDateColumn>();
    AddColumn<CQRBCrlBegDateColumn>();
    AddColumn<CQRBCrlEndDateColumn>();
    AddColumn<CQRBCertSujectColumn>();
}
