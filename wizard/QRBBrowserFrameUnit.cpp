/*
 * Shows a folder tree beside a list of the documents in the chosen folder, with details of the
 * focused document below. A change in the tree runs OnFolderChange, which brings that folder's
 * cached entry list up to date with the disk and loads it into the list. Focus and selection
 * changes then refresh the details, the OK button and the counter. The pane that last had the
 * focus decides what counts as the choice: the tree's folder or the list's rows. AddSelection
 * turns that choice into entries owned by the caller's selection.
 */
#include "wizard/QRBBrowserFrameUnit.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyle>
#include <QVBoxLayout>

#include "Velt.Sys.Rtl/StrArray.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/text/Format.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/UiText.h"
#include "platform/win/Files.h"
#include "wizard/QRBDocument.h"
#include "wizard/tree/QRBDocumentListFrameUnit.h"

using namespace platform::text::literals;
using platform::text::EscapeControls;
using platform::ui::ToQ;
namespace win = platform::win;

namespace {

// What each tree node carries besides its caption: its path as raw bytes, whether it is a package,
// and whether its children have been read.
enum Role : int { kPathRole = Qt::UserRole + 1, kPackageRole, kReadRole };

// Gives an empty string for a null node and also for the placeholder child, which has no path
// data. SetPath relies on the latter to skip placeholders.
std::string PathOf(const QStandardItem* node) {
    if (!node) return {};
    const QByteArray bytes = node->data(kPathRole).toByteArray();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Without a final "/" (the root "/" stays as it is).
std::string Trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // "/a/b//" becomes "/a/b", "//" becomes "/", and an empty path stays empty.
    return path;
}

// "/a/b.zip" gives "b.zip", but "/a/b/" gives an empty name, so folder paths are trimmed before
// they come here.
std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The root needs its own case: joining "/" and "x" the usual way would give "//x" instead of "/x".
// Other folders must come without a final slash.
std::string Child(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The hourglass for the life of the object.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Each override must be matched by exactly one restore. A copy would restore a second time and
    // remove a cursor set by someone else.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Keys are file-system paths, which differ by letter case here: "X" and "x"
// are two folders, "Pkg.zip" and "pkg.zip" two packages.
std::unique_ptr<CStrArray> NewEntryList() {
    auto list = std::make_unique<CStrArray>();
    list->SetCompareMode(1);
    list->SetSortMode(CStrArray::smString);
    list->OwnershipMode = CStrArray::owObject;
    return list;
}

void AddEntry(CQRBAppConfig* config, CStrArray* entries, const std::string& path, bool folder) {
    auto entry = std::make_unique<CQRBDocument>(config);
    entry->SetFileName(path);
    entry->SetIsFolder(folder);
    // The key is taken in its own statement because C++ does not fix the order in which arguments
    // are evaluated, and release() leaves the pointer empty. ListFolder looks entries up by the
    // path it passed in, so FullPath() has to agree with that path.
    const std::string key = entry->FullPath();
    entries->AddObject(key, static_cast<TObject*>(entry.release()));
}

}  // namespace

// ---- folder tree

TShellTreeView::TShellTreeView(QWidget* owner) : QTreeView(owner), model_(new QStandardItemModel(this)) {
    setModel(model_);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The column is as wide as the names shown need, so a deep folder's name
    // is not cut: a narrow pane scrolls sideways instead.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    model_->appendRow(NewNode("/", "/", false));
    const std::string home = Trimmed(platform::ui::FromQ(QDir::homePath()));
    // The home folder is a second root, captioned with its full path. It is left out when it is
    // "/" itself, which would only repeat the first root.
    if (!home.empty() && home != "/") model_->appendRow(NewNode(home, platform::ui::FromQ(QDir::homePath()), false));
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (QStandardItem* node = model_->itemFromIndex(index)) Populate(node, false);
    });
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex&, const QModelIndex&) {
        if (OnChange) OnChange(Path());
    });
}

// The node belongs to nobody until the caller appends it to the model or to another node. A folder
// gets one empty child so that it can be expanded before its contents are known; a package stays a
// leaf.
QStandardItem* TShellTreeView::NewNode(const std::string& path, const std::string& caption, bool package) {
    // A folder's name from the disk: on its one row, markup shown as its characters.
    auto* node = new QStandardItem(platform::ui::ToQValue(caption));
    node->setData(QByteArray(path.data(), static_cast<qsizetype>(path.size())), kPathRole);
    node->setData(package, kPackageRole);
    node->setData(false, kReadRole);
    node->setToolTip(platform::ui::PlainHint(platform::ui::ToQValue(path)));
    node->setIcon(style()->standardIcon(package ? QStyle::SP_FileIcon : QStyle::SP_DirIcon));
    // A folder shows an expander until it is read.
    if (!package) node->appendRow(new QStandardItem());
    return node;
}

// Reads a folder's children the first time they are needed. Packages are ignored, and a folder
// already read is left alone unless again is true.
void TShellTreeView::Populate(QStandardItem* node, bool again) {
    if (!node || node->data(kPackageRole).toBool()) return;
    if (node->data(kReadRole).toBool() && !again) return;
    node->setData(true, kReadRole);
    // Removes the placeholder on the first read and the old children on a refresh. A refresh also
    // drops everything below those children, so deeper levels are read anew when next needed.
    node->removeRows(0, node->rowCount());
    const std::string path = PathOf(node);
    CStrArray folders;
    CStrArray::ListFolders(path, &folders, false);
    for (int32_t i = 0; i < folders.Count(); ++i) {
        const std::string& sub = folders.GetString(i);
        node->appendRow(NewNode(Trimmed(sub), NameOf(Trimmed(sub)), false));
    }
    CStrArray packages;
    CStrArray::ListFiles(path, "*.zip", &packages);
    for (int32_t i = 0; i < packages.Count(); ++i)
        node->appendRow(NewNode(packages.GetString(i), NameOf(packages.GetString(i)), true));
}

QStandardItem* TShellTreeView::SelectedNode() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? model_->itemFromIndex(current) : nullptr;
}

std::string TShellTreeView::Path() const { return PathOf(SelectedNode()); }

// Tells whether the selected node lies below a root of the tree, not whether its path has a parent
// directory. The home node "/home/u" gives false, while "/home/u/docs" beneath it gives true.
bool TShellTreeView::SelectedHasParent() const {
    const QStandardItem* node = SelectedNode();
    return node && node->parent() != nullptr;
}

// Works on the text of the path alone: "/a/b" gives "/a", "/a" gives "/", and "/" gives itself.
// Without a selection the result is empty.
std::string TShellTreeView::ParentPath() const {
    const std::string path = Trimmed(Path());
    const size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos) return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Walks down from the best root, reading and expanding one level at a time. For "/home/u/docs/x"
// under the home root "/home/u" it selects "docs" and then "x". On failure it returns false and
// leaves the current node as it was, though levels already opened stay open.
bool TShellTreeView::SetPath(const std::string& wanted) {
    const std::string path = Trimmed(wanted);
    if (path.empty() || path[0] != '/') return false;
    // The deepest root that holds the path: the home folder before "/".
    QStandardItem* node = nullptr;
    for (int i = 0; i < model_->rowCount(); ++i) {
        QStandardItem* root = model_->item(i);
        const std::string rootPath = PathOf(root);
        // The added slash keeps the match on whole names: root "/home/a" holds "/home/a/x" but not
        // "/home/ab".
        const bool holds = rootPath == "/" || path == rootPath || path.rfind(rootPath + "/", 0) == 0;
        if (holds && (!node || rootPath.size() > PathOf(node).size())) node = root;
    }
    if (!node) return false;
    while (PathOf(node) != path) {
        Populate(node, false);
        QStandardItem* next = nullptr;
        for (int i = 0; i < node->rowCount() && !next; ++i) {
            QStandardItem* child = node->child(i);
            const std::string childPath = PathOf(child);
            if (childPath.empty()) continue;
            if (path == childPath || path.rfind(childPath + "/", 0) == 0) next = child;
        }
        if (!next) return false;
        expand(node->index());
        node = next;
    }
    // Changing the current node fires currentChanged, and through OnChange the frame lists the new
    // folder before this call returns.
    setCurrentIndex(node->index());
    ShowWhole(node->index());
    return true;
}

void TShellTreeView::ShowWhole(const QModelIndex& index) {
    // The rows just expanded and the column's width from its names come first,
    // so that the rectangles and the scroll range are current.
    executeDelayedItemsLayout();
    header()->resizeSections(QHeaderView::ResizeToContents);
    updateGeometries();
    scrollTo(index);
}

void TShellTreeView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QTreeView::scrollTo(index, hint);
    if (!index.isValid()) return;
    // The view scrolls to the left edge of a column wider than the pane; a deep
    // folder's name lies further right: its end, then its start, into view.
    QScrollBar* bar = horizontalScrollBar();
    // visualRect is relative to the visible part, so the scroll offset is added to get a position
    // within the whole column.
    const int left = visualRect(index).left() + bar->value();
    const int right = left + sizeHintForIndex(index).width();
    int value = bar->value();
    // Example with left 300, width 120, pane 209 and indentation 20: the end at 420 asks for
    // offset 211, and the start at 280 is already in view. With width 400 the end asks for 491,
    // which would hide the start, so the next line goes back to 280. The start wins when both do
    // not fit.
    if (right > value + viewport()->width()) value = right - viewport()->width();
    if (left - indentation() < value) value = left - indentation();
    bar->setValue(value);
}

void TShellTreeView::RefreshSelected() {
    if (QStandardItem* node = SelectedNode()) Populate(node, true);
}

// ---- frame

TQRBBrowserFrame::TQRBBrowserFrame(QWidget* owner, CQRBAppConfig* config, QPushButton* ok, QLabel* status)
    : QFrame(owner), config_(config), btnOk_(ok), labStatus_(status), cache_(NewEntryList()) {
    setObjectName("QRBBrowserFrame");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* splHorizontal = new QSplitter(Qt::Horizontal, this);
    splHorizontal->setObjectName("splHorizontal");
    splHorizontal->setHandleWidth(6);
    splHorizontal->setChildrenCollapsible(false);
    layout->addWidget(splHorizontal);

    auto* panShell = new QFrame(splHorizontal);
    panShell->setObjectName("panShell");
    panShell->setToolTip(ToQ("Выбор папки"_cp));
    panShell->setMinimumWidth(80);
    auto* shellLayout = new QVBoxLayout(panShell);
    shellLayout->setContentsMargins(0, 0, 0, 0);
    tree_ = new TShellTreeView(panShell);
    tree_->setObjectName("ShellTreeView");
    shellLayout->addWidget(tree_);

    auto* panList = new QFrame(splHorizontal);
    panList->setObjectName("panList");
    auto* listLayout = new QVBoxLayout(panList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    auto* splVertical = new QSplitter(Qt::Vertical, panList);
    splVertical->setObjectName("splVertical");
    splVertical->setHandleWidth(6);
    splVertical->setChildrenCollapsible(false);
    listLayout->addWidget(splVertical);
    list_ = new TQRBDocumentListFrame(splVertical, false);
    list_->setObjectName("ListFrame");
    list_->setMinimumHeight(80);
    list_->SetMultiSelect(true);
    memInfo_ = new QPlainTextEdit(splVertical);
    memInfo_->setObjectName("memInfo");
    memInfo_->setReadOnly(true);
    memInfo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memInfo_->setToolTip(ToQ("Подробная информация о выбранном пакете"_cp));
    splVertical->addWidget(list_);
    splVertical->addWidget(memInfo_);
    splVertical->setSizes({280, 113});
    splHorizontal->addWidget(panShell);
    splHorizontal->addWidget(panList);
    splHorizontal->setSizes({209, 472});
    // A growing dialog widens the list; the folder pane keeps its width.
    splHorizontal->setStretchFactor(0, 0);
    splHorizontal->setStretchFactor(1, 1);

    tree_->OnChange = [this](const std::string& path) { OnFolderChange(path); };
    list_->OnFocusChanged = [this](QObject*) {
        ShowInfo();
        UpdateButtons();
    };
    // Rows added to or taken from the selection without moving the focus
    // (Ctrl+A, Shift+arrows) change the count and what OK may add too.
    connect(list_->Tree()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection&, const QItemSelection&) { UpdateButtons(); });
    // Focus and key events go to the inner tree views, not to this frame, so the filter is
    // installed on the views themselves.
    tree_->installEventFilter(this);
    list_->Tree()->installEventFilter(this);
    UpdateButtons();
}

TQRBBrowserFrame::~TQRBBrowserFrame() {
    // The child widgets are destroyed by the base class, after this frame's own members are gone.
    // Callbacks that capture the frame are therefore removed before anything else.
    tree_->OnChange = nullptr;
    list_->OnFocusChanged = nullptr;
    list_->OnDoubleClick = nullptr;
    // The rows go before the entries they show.
    list_->Clear();
}

// Tracks which pane has the focus and handles Backspace and Enter in the list. Focus events are
// passed on, while the two keys are consumed here, Backspace even when there is no parent to go
// to.
bool TQRBBrowserFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && (watched == tree_ || watched == list_->Tree())) {
        // Only these two views change the flag. Moving the focus to the OK button keeps the last
        // pane, so the choice does not change when the button is clicked.
        SetFolderTreeFocused(watched == tree_);
    } else if (event->type() == QEvent::KeyPress && watched == list_->Tree()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Backspace) {
            const std::string parent = tree_->ParentPath();
            if (!parent.empty()) tree_->SetPath(parent);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OkPressed();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TQRBBrowserFrame::SetFolderTreeFocused(bool focused) {
    treeFocused_ = focused;
    UpdateButtons();
}

// Returns the one entry list kept for this folder, creating an empty one on the first visit.
// Reusing it means that documents loaded earlier need not be created again. The cache keeps
// ownership, and callers get a plain pointer.
CStrArray* TQRBBrowserFrame::GetFolderEntries(const std::string& folder) {
    int32_t index = -1;
    if (cache_->Find(folder, index)) return static_cast<CStrArray*>(static_cast<TObject*>(cache_->GetObject(index)));
    std::unique_ptr<CStrArray> entries = NewEntryList();
    CStrArray* raw = entries.get();
    cache_->AddObject(folder, static_cast<TObject*>(entries.release()));
    return raw;
}

void TQRBBrowserFrame::OnFolderChange(const std::string& path) {
    WaitCursor wait;
    // The rows point at cached entries, and ListFolder may delete some of those, so the rows must
    // go first.
    list_->Clear();
    current_ = nullptr;
    if (!path.empty()) {
        current_ = GetFolderEntries(path);
        ListFolder(path, current_);
        list_->LoadObjects(*current_);
    }
    ShowInfo();
    UpdateButtons();
}

// Brings an existing entry list into line with the disk instead of rebuilding it, so entries for
// unchanged paths keep their objects and what they have loaded.
void TQRBBrowserFrame::ListFolder(const std::string& path, CStrArray* entries) {
    if (win::FileExists(path)) {
        // A ".zip" package chosen in the tree stands for itself.
        if (entries->Count() == 0) AddEntry(config_, entries, path, false);
        return;
    }
    if (!win::DirectoryExists(path)) return;

    CStrArray old;
    old.SetCompareMode(1);
    old.SetSortMode(CStrArray::smString);
    // Old starts as the list of all known paths, and each one found again is struck off. With
    // a.zip and b.zip known and b.zip and c.zip on disk, c.zip is added, b.zip is struck off, and
    // a.zip is left to be removed at the end.
    for (int32_t i = 0; i < entries->Count(); ++i) old.Add(entries->GetString(i));

    CStrArray candidates;
    CStrArray::ListFolders(path, &candidates, false);
    int32_t index = -1;
    for (int32_t i = 0; i < candidates.Count(); ++i) {
        // Entry keys have no final slash, so the folder is trimmed before it is compared or added.
        const std::string sub = Trimmed(candidates.GetString(i));
        candidates.SetString(i, sub);
        if (!entries->Find(sub, index)) AddEntry(config_, entries, sub, true);
    }
    CStrArray::ListFiles(path, "*.zip", &candidates);
    if (config_->ProcessUnzipped) {
        CStrArray names;
        CStrArray::ListFileNames(path, "*.xml",
                                 win::kAttrNormal | win::kAttrReadOnly | win::kAttrHidden | win::kAttrSystem |
                                     win::kAttrArchive,
                                 &names);
        for (int32_t i = 0; i < names.Count(); ++i) candidates.Add(Child(Trimmed(path), names.GetString(i)));
    }
    for (int32_t i = 0; i < candidates.Count(); ++i) {
        const std::string& candidate = candidates.GetString(i);
        // Receipts go with their documents.
        if (config_->ProcessUnzipped && win::MatchesMask(NameOf(candidate), "*.KV.XML")) continue;
        if (entries->Find(candidate, index)) {
            // Find writes the position within the list it searched. This second search replaces
            // the position in entries with the one in old, which is what Delete needs.
            if (old.Find(candidate, index)) old.Delete(index);
        } else {
            AddEntry(config_, entries, candidate, false);
        }
    }
    // What vanished from the disk leaves the list.
    for (int32_t i = 0; i < old.Count(); ++i)
        if (entries->Find(old.GetString(i), index)) entries->Delete(index);
}

void TQRBBrowserFrame::ShowInfo() {
    CQRBDocument* entry = DocumentOf(list_->GetFocusedNodeObject());
    if (!entry) entry = DocumentOf(list_->GetFocusedObject());
    QPalette palette = memInfo_->palette();
    // Nothing focused and a folder both give an empty details pane; only packages and files have
    // details to load.
    if (!entry || entry->IsFolder()) {
        memInfo_->clear();
        return;
    }
    entry->EnsureLoaded();
    if (entry->Loaded()) {
        // The same widget may still be red from a failed document, so the normal text colour is
        // put back from WindowText.
        palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
        memInfo_->setPalette(palette);
        memInfo_->setPlainText(ToQ(platform::text::Format(
            "Имя файла: %s\r\nПуть: %s\r\nНалогоплательщик: %s\r\nИНН: %s\r\nКПП: %s\r\nНаименование документа: "
            "%s\r\nГод: %s\r\nПериод: %s"_cp,
            {EscapeControls(entry->FileName()), EscapeControls(entry->Folder()), EscapeControls(entry->Taxpayer()),
             EscapeControls(entry->INN()), EscapeControls(entry->KPP()), EscapeControls(entry->GetFormName()),
             EscapeControls(entry->Year()), EscapeControls(entry->GetPeriodName())})));
    } else {
        palette.setColor(QPalette::Text, Qt::red);
        memInfo_->setPalette(palette);
        memInfo_->setPlainText(ToQ(platform::text::Format("Ошибка:\r\n%s"_cp, {entry->LoadError()})));
    }
}

// With the tree focused, OK needs an existing directory there. With the list focused, one usable
// row is enough: of three chosen rows with two that failed to load, OK is enabled and the label
// still counts three.
void TQRBBrowserFrame::UpdateButtons() {
    bool ok = false;
    const std::string path = tree_->Path();
    if (treeFocused_ && !path.empty() && win::DirectoryExists(path)) ok = true;
    CStrArray chosen;
    list_->GetSelectedObjects(chosen);
    for (int32_t i = 0; i < chosen.Count(); ++i) {
        CQRBDocument* entry = DocumentOf(chosen.GetObject(i));
        if (!entry) continue;
        // Loaded() says something useful only after a load was tried, so choosing a row may read
        // its document here.
        entry->EnsureLoaded();
        if (!treeFocused_ && (entry->Loaded() || entry->IsFolder())) ok = true;
    }
    if (btnOk_) btnOk_->setEnabled(ok);
    if (labStatus_)
        labStatus_->setText(ToQ(platform::text::Format(
            "Выбрано %d из %d"_cp, {chosen.Count(), current_ ? current_->Count() : 0})));
}

// Handles Enter and double-click in the list. A single folder is opened, a single document accepts
// the dialog, several rows accept it only while OK is enabled, and no rows do nothing.
void TQRBBrowserFrame::OkPressed() {
    CStrArray chosen;
    list_->GetSelectedObjects(chosen);
    if (chosen.Count() == 0) return;
    if (chosen.Count() > 1) {
        if (btnOk_ && btnOk_->isEnabled() && OnAccept) OnAccept();
        return;
    }
    CQRBDocument* entry = DocumentOf(chosen.GetObject(0));
    if (!entry) return;
    if (!entry->IsFolder()) {
        if (OnAccept) OnAccept();
        return;
    }
    // The literal stands for the prefix \\tsclient\, under which Remote Desktop exposes the
    // client's drives. Folders there are not opened from the list.
    if (entry->FullPath().rfind("\\\\tsclient\\", 0) == 0) return;
    // SetPath leads to OnFolderChange, which replaces the rows, so the path is held in a local
    // string and the entry is not used afterwards.
    const std::string target = entry->FullPath();
    // SetPath does not reread a folder that has been read before. The refresh lets it find a
    // folder created since then.
    tree_->RefreshSelected();
    tree_->SetPath(target);
}

// Adds the tree's folder if the tree was focused last, otherwise the usable rows of the list.
// Paths already in the selection are skipped, so repeated choices create no duplicates and no
// second log line.
void TQRBBrowserFrame::AddSelection(CStrArray& selection) {
    int32_t index = -1;
    if (treeFocused_) {
        const std::string path = tree_->Path();
        if (path.empty()) return;
        auto entry = std::make_unique<CQRBDocument>(config_);
        entry->SetFileName(path);
        entry->SetIsFolder(true);
        const std::string key = entry->FullPath();
        if (selection.Find(key, index)) return;
        selection.AddObject(key, static_cast<TObject*>(entry.release()));
        config_->GetLog().Write(platform::text::Format("Добавлена папка для проверки [%s]"_cp, {key}));
        return;
    }
    CStrArray chosen;
    list_->GetSelectedObjects(chosen);
    for (int32_t i = 0; i < chosen.Count(); ++i) {
        CQRBDocument* entry = DocumentOf(chosen.GetObject(i));
        if (!entry) continue;
        entry->EnsureLoaded();
        // A package that failed to load cannot be chosen.
        if (!entry->Loaded() && !entry->IsFolder()) continue;
        if (selection.Find(entry->FullPath(), index)) continue;
        // The cache owns the listed entries and goes away with the dialog, while the selection
        // belongs to the caller, so it gets its own copy.
        std::unique_ptr<CQRBDocument> copy = entry->Clone();
        // Key and folder flag are read before release(), because copy is null after it and the log
        // line still needs both.
        const std::string key = copy->FullPath();
        const bool folder = copy->IsFolder();
        selection.AddObject(key, static_cast<TObject*>(copy.release()));
        config_->GetLog().Write(platform::text::Format(
            folder ? "Добавлена папка для проверки [%s]"_cp : "Добавлен файл для проверки [%s]"_cp, {key}));
    }
}
