/*
 * Fills a modal dialog with the verifier's certificates, arranged under their issuers, and
 * installs certificate and revocation-list files picked by the operator. Reload is the common last
 * step of the add, refresh and panel double-click handlers: it waits for the loader, then rebuilds
 * the name filter and the tree. The rows hold plain pointers to certificates in the verifier's
 * collection and to the placeholders kept here, so the frame must be cleared before either of them
 * is emptied or loaded again. An installed file goes to the cache first and to the loaded store
 * second.
 */
#include "wizard/QRBCertListFormUnit.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <vector>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/StrArray.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "engine/crypt/QRBChainEngine.h"
#include "engine/crypt/QRBCryptFileStore.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/text/Format.h"
#include "platform/ui/OpenFilesDialog.h"
#include "platform/ui/UiText.h"
#include "wizard/CertViewerUnit.h"
#include "wizard/QRBCertListFrameUnit.h"
#include "wizard/tree/FormSaver.h"

using namespace platform::text::literals;
using platform::ui::ToQ;

namespace {

// Holds the wait cursor for its scope and restores it also when an exception leaves the scope. Qt
// stacks override cursors, so each set needs exactly one restore; a copy would restore one too
// many.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Gives the extension with its dot, lower-casing A to Z only, so the locale has no say:
// "/a.b/ROOT.CER" gives ".cer".
std::string LowerExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder's name: in "/a.b/root" the dot is at 2 and
    // the slash at 4, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// A text of nothing but spaces, tabs and line ends gives an empty string, which lets LoadFilter
// drop blank lines with a single test.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The node lies below (or is) the other node.
bool IsAtOrBelow(const TVirtualNode* node, const TVirtualNode* other) {
    // The walk starts at the node itself, so a certificate linked as its own parent is caught too.
    // A null node gives false.
    for (const TVirtualNode* at = node; at; at = at->parent)
        if (at == other) return true;
    return false;
}

}  // namespace

// The list is filled before exec, so an exception from Reload leaves before the dialog is shown.
// The form has a Qt parent, yet the unique_ptr deletes it here, and the destructor then stores the
// layouts.
void TQRBCertListForm::Execute(QWidget* owner, CQRBCryptManager3Doc* verifier) {
    auto form = std::make_unique<TQRBCertListForm>(owner, verifier);
    form->Reload();
    form->exec();
}

// Builds the controls only; the rows come with Reload. The verifier and its config are borrowed
// and must outlive the form, since the destructor still writes through the config.
TQRBCertListForm::TQRBCertListForm(QWidget* owner, CQRBCryptManager3Doc* verifier)
    : QDialog(owner),
      config_(verifier->Config()),
      verifier_(verifier),
      placeholders_(std::make_unique<CCryptCollection>(&CQRBCert::ClassInfo)),
      filter_(std::make_unique<CStrArray>()) {
    setObjectName("QRBCertListForm");
    setWindowTitle(ToQ("Сертификаты"_cp));
    setFont(platform::ui::DesignFont("Tahoma", -11));
    setMinimumSize(521, 316);
    // The designed client area is smaller than the minimum; the minimum wins.
    resize(521, 316);
    // The mode is set while the list is still empty; FillTree later looks the anchors' names up in
    // it with Find.
    filter_->SetSortMode(CStrArray::smString);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    frame_ = new TQRBCertListFrame(this);
    layout->addWidget(frame_, 1);
    frame_->OnDoubleClick = [this](TCustomTreeFrame*) { ShowCertificate(); };

    panButtons_ = new QWidget(this);
    panButtons_->setObjectName("panButtons");
    panButtons_->setFixedHeight(41);
    // A plain QWidget has no double-click signal, so the panel's event is caught in eventFilter.
    panButtons_->installEventFilter(this);
    auto* row = new QHBoxLayout(panButtons_);
    row->setContentsMargins(6, 8, 6, 8);
    auto* btnAdd = new QPushButton(ToQ("Установить сертификат / список отозванных"_cp), panButtons_);
    btnAdd->setObjectName("btnAdd");
    btnAdd->setToolTip(ToQ("Установить корневой промежуточный сертификат / список отозванных"_cp));
    auto* btnRefresh = new QPushButton(ToQ("Обновить"_cp), panButtons_);
    btnRefresh->setObjectName("btnRefresh");
    auto* btnClose = new QPushButton(ToQ("Закрыть"_cp), panButtons_);
    btnClose->setObjectName("btnClose");
    btnClose->setToolTip(ToQ("Прекратить работу режима просмотра и установки корневых промежуточных сертификатов и "
                             "списков отзванных сертификатов"_cp));
    for (QPushButton* button : {btnAdd, btnRefresh, btnClose}) {
        // Push buttons in a QDialog are auto-default, and Enter would otherwise press one of them.
        button->setAutoDefault(false);
        button->setFixedHeight(25);
    }
    row->addWidget(btnAdd);
    row->addWidget(btnRefresh);
    row->addStretch(1);
    row->addWidget(btnClose);
    layout->addWidget(panButtons_);
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // The frame made its columns in its own constructor, so a stored layout has something to apply
    // to. This comes last so that the stored state is laid over the sizes set above. The
    // destructor writes under the same "CertList" names.
    frame_->RestoreLayout(config_->ReadTreeState("CertList"));
    CFormSaver::RestoreForm(this, config_->ReadFormState("CertList"));
}

TQRBCertListForm::~TQRBCertListForm() {
    // An exception that leaves a destructor ends the program. A failed write is therefore caught
    // and logged, and a failure of that logging is caught as well.
    try {
        config_->GetLog().Write("Закрытие формы сертификатов"_cp);
        config_->WriteTreeState("CertList", frame_->SaveLayout());
        config_->WriteFormState("CertList", CFormSaver::SaveForm(this));
    } catch (const std::exception& e) {
        try {
            config_->GetLog().Write(platform::text::Format("Ошибка при закрытии формы: [%s]"_cp, {ExceptionMessage(e)}));
        } catch (const std::exception&) {
        }
    }
    // The frame is a child widget, deleted by the base class only after this body and after the
    // members have gone. The callback captures this form, so it is taken away by hand while the
    // form is still whole.
    frame_->OnDoubleClick = nullptr;
    // The rows go before the placeholders they show.
    frame_->Clear();
}

bool TQRBCertListForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panButtons_ && event->type() == QEvent::MouseButtonDblClick) {
        panButtonsDblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The loader must have finished before FillTree takes pointers out of the verifier's collection.
// panButtonsDblClick starts a background load and relies on this wait.
void TQRBCertListForm::Reload() {
    WaitCursor wait;
    if (!verifier_->IsLoaded()) verifier_->WaitForLoader();
    LoadFilter();
    FillTree();
}

// An empty text, or one of blank lines only, leaves the filter empty, and FillTree then shows the
// whole store. Lines "A", "" and " B " give the two names "A" and "B".
void TQRBCertListForm::LoadFilter() {
    filter_->Clear();
    const std::string text = config_->ReadRootTxt();
    if (text.empty()) return;
    CStrArray lines;
    CStrArray::SplitStr(text, "\r\n", &lines);
    for (int32_t i = 0; i < lines.Count(); ++i) {
        const std::string line = Trim(lines.GetString(i));
        if (!line.empty()) filter_->Add(line);
    }
}

// The display name alone is the key; the distinguished name is used only when a new placeholder is
// made.
CQRBCert* TQRBCertListForm::PlaceholderFor(const std::string& displayName, const std::string& distinguishedName) {
    for (int32_t i = 0; i < placeholders_->Count(); ++i) {
        auto* placeholder = static_cast<CQRBCert*>(placeholders_->Item(i));
        if (placeholder->GetDisplayName() == displayName) return placeholder;
    }
    auto placeholder = std::make_unique<CQRBCert>();
    placeholder->SetNames(displayName, distinguishedName);
    CQRBCert* raw = placeholder.get();
    // The collection takes the object over before the tree gets its pointer. The row has to exist
    // at once, because FillTree looks the returned placeholder up with FindNode.
    placeholders_->AddObject(std::string(), static_cast<TObject*>(placeholder.release()));
    frame_->AddObject(static_cast<TObject*>(raw));
    return raw;
}

// Works in two passes: first the rows are loaded flat, then each is moved under its parent, so a
// parent may stand after its child in the collection. Clearing the rows comes before clearing the
// placeholders they point to.
void TQRBCertListForm::FillTree() {
    frame_->Clear();
    placeholders_->Clear();
    CCryptCollection* certificates = verifier_->Certificates();
    int32_t index = -1;
    if (filter_->Count() == 0) {
        frame_->LoadObjects(*certificates);
    } else {
        CStrArray shown;
        for (int32_t i = 0; i < certificates->Count(); ++i) {
            auto* certificate = static_cast<CQRBCert*>(certificates->Item(i));
            CQRBCert* anchor = certificate->TrustAnchor;
            // A certificate is left out only when its anchor has a context and a name the filter
            // lacks. With the filter "Root A", one anchored at "Root B" is dropped, while one with
            // no anchor stays in view.
            if (!anchor || !anchor->HasContext() || filter_->Find(anchor->GetDisplayName(), index))
                shown.AddObject(std::string(), static_cast<TObject*>(certificate));
        }
        frame_->LoadObjects(shown);
    }
    for (int32_t i = 0; i < certificates->Count(); ++i) {
        auto* certificate = static_cast<CQRBCert*>(certificates->Item(i));
        CQRBCert* parent = certificate->BestParent;
        // A self-signed certificate needs no issuer above it and gets no placeholder; without a
        // linked parent it stays at the top level.
        if (!certificate->SelfSigned && !parent)
            parent = PlaceholderFor(certificate->IssuerName(), certificate->IssuerDN());
        TVirtualNode* node = frame_->FindNode(static_cast<TObject*>(certificate));
        // The filter may have kept this certificate out of the tree.
        if (!node) continue;
        // Cross-certified issuers link in a circle: a node never goes below itself,
        // so the tree ends where the circle closes.
        TVirtualNode* parentNode = parent ? frame_->FindNode(static_cast<TObject*>(parent)) : nullptr;
        // Say A and B name each other as parent. A is moved below B first; for B the walk up from
        // A then meets B itself, so B stays where it is.
        if (parentNode && IsAtOrBelow(parentNode, node)) continue;
        // A parent without a row, such as one the filter left out, puts the certificate at the top
        // level.
        frame_->MoveObject(static_cast<TObject*>(certificate), parentNode ? static_cast<TObject*>(parent) : nullptr);
    }
    frame_->Resort();
}

// Also the frame's double-click handler. It takes the focused row; CertOf gives null when there is
// none, and a placeholder has no context to show.
void TQRBCertListForm::ShowCertificate() {
    CQRBCert* certificate = CertOf(frame_->GetFocusedObject());
    if (certificate && certificate->HasContext()) CCryptUITool::ShowCertificate(this, certificate);
}

// Each file is handled on its own: an exception becomes an error line and the loop goes on. The
// tried counters rise before the install, so two ".cer" files of which one fails are reported as 1
// / 2. Files with other extensions are passed over without being counted.
void TQRBCertListForm::btnAddClick() {
    config_->GetLog().Write("Нажата кнопка добавления сертификатов/списков отозванных"_cp);
    platform::ui::FileDialogRequest request;
    request.kind = platform::ui::FileDialogKind::Open;
    request.owner = this;
    request.filter = "Файлы сертификатов, CRL (*.cer, *.crt, *.crl)|*.cer;*.crt;*.crl|"_cp;
    const std::optional<std::vector<std::string>> files = platform::ui::ExecuteOpenFilesDialog(request);
    if (!files) return;

    int certsTried = 0, certsInstalled = 0, crlsTried = 0, crlsInstalled = 0;
    std::vector<std::string> errors;
    for (const std::string& path : *files) {
        const std::string ext = LowerExtension(path);
        try {
            if (ext == ".crl") {
                ++crlsTried;
                config_->GetLog().Write(platform::text::Format("Установка списка отзывов сертификатов [%s]"_cp, {path}));
                CQRBCryptFileStore store(config_);
                if (store.InstallCrlFile(path)) {
                    // Counted before the import, because the install has already succeeded. If the
                    // import then throws, the file gives an error line but still counts, and the
                    // store is read again below.
                    ++crlsInstalled;
                    verifier_->ImportCrlFile(path);
                }
            } else if (ext == ".cer" || ext == ".crt") {
                ++certsTried;
                config_->GetLog().Write(platform::text::Format("Установка сертификата [%s]"_cp, {path}));
                CQRBCryptFileStore store(config_);
                // The operator's install is how a root becomes an anchor.
                if (store.InstallCertificateFile(path, true)) {
                    ++certsInstalled;
                    verifier_->ImportCertificateFile(path);
                }
            }
        } catch (const std::exception& e) {
            // One error a line, whatever the file's name holds.
            errors.push_back(platform::text::EscapeControls(ExceptionMessage(e)));
        }
    }
    // An import links the new item itself but not what was loaded before it:
    // certificates of a newly installed issuer would stay under a placeholder.
    // The store is read again from the cache, which now holds the new files.
    if (certsInstalled + crlsInstalled > 0) {
        // The rows point at certificates that LoadStore is about to replace.
        frame_->Clear();
        verifier_->LoadStore();
    }
    // Errors arise only after a tried counter has gone up, so this test cannot hide one.
    if (certsTried + crlsTried > 0) {
        std::string text = platform::text::Format(
            "Установлено:\r\n%d / %d сертификатов\r\n%d / %d списков отозванных сертификатов"_cp,
            {certsInstalled, certsTried, crlsInstalled, crlsTried});
        if (!errors.empty()) {
            std::string joined;
            for (size_t i = 0; i < errors.size(); ++i) joined += (i ? "\r\n" : "") + errors[i];
            text += "\r\n" + platform::text::Format("При установке возникли ошибки: \r\n%s"_cp, {joined});
        }
        ShowInfoBoxOwned(this, text);
    }
    // Reached also when nothing was installed; Reload fills the rows again if they were cleared
    // above.
    config_->LoadSettings();
    Reload();
}

// Reads the settings first, then the store, then the filter and the tree that depend on both.
void TQRBCertListForm::btnRefreshClick() {
    config_->GetLog().Write("Нажата кнопка перечитывания хранилища сертификатов в память"_cp);
    config_->LoadSettings();
    // The rows show the store's certificates: none may outlive them.
    frame_->Clear();
    verifier_->LoadStore();
    Reload();
}

// Loads the store in the background, unlike btnRefreshClick, and does not read the settings again.
// The rows go first, as the load replaces what they point to, and Reload waits for the loader if
// the store is not ready yet.
void TQRBCertListForm::panButtonsDblClick() {
    frame_->Clear();
    verifier_->LoadStoreAsync();
    Reload();
}
