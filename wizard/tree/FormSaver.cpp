/*
 * Turns a form's placement and the sizes of its resizable parts into a byte string, and back.
 * Saving walks the named child widgets recursively; restoring first parses the whole string into a
 * tree of entries, then looks each entry up by name among the present widgets. The alignment from
 * GetAlign ties the two together: it decides which children have a size worth keeping and whether
 * that is a width or a height. A form restored while hidden gets its placement at once and its
 * inner sizes on its first show.
 */
#include "wizard/tree/FormSaver.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QWidget>
#include <algorithm>
#include <set>
#include <stdexcept>

namespace {

// Both markers are negative because they stand where a name length may stand, and a length is zero
// or more.
constexpr int32_t kStartMarker = -1;
constexpr int32_t kEndMarker = -2;
// Bounds of what a real form writes; a blob beyond them is damaged.
constexpr int32_t kMaxNameLength = 1024;
constexpr int kMaxDepth = 32;

// LoadFromString finds a waiting object by this name in order to replace it.
const char* const kPendingName = "qt_formsaver_pending";
const char* const kAlignProperty = "align";
const char* const kSplitterProperty = "splitter";

// Lowest byte first, the order Reader::Int expects: -1 becomes FF FF FF FF.
void PutInt(std::string& out, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// A child that is a window of its own is left out, as its place does not depend on this form. A
// widget without a name could not be found again on restoring, and names beginning with "qt_" are
// used by Qt for its internal widgets.
bool Eligible(const QObject* object) {
    const auto* widget = qobject_cast<const QWidget*>(object);
    if (!widget || widget->isWindow()) return false;
    const QString name = widget->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// The components a widget owns: its named direct child widgets, in creation order.
std::vector<QWidget*> Owned(const QWidget* component) {
    std::vector<QWidget*> owned;
    for (QObject* child : component->children())
        if (Eligible(child)) owned.push_back(static_cast<QWidget*>(child));
    return owned;
}

bool IsSplitterBar(const QWidget* widget) { return widget->property(kSplitterProperty).toBool(); }

bool OwnsComponents(const QWidget* widget) {
    return std::any_of(widget->children().begin(), widget->children().end(), Eligible);
}

// Alignments of the splitters owned by a component (a QSplitter counts for its panes).
std::set<TAlign> SplitterAlignments(const QWidget* component) {
    std::set<TAlign> aligns;
    if (const auto* splitter = qobject_cast<const QSplitter*>(component))
        aligns.insert(splitter->orientation() == Qt::Horizontal ? TAlign::alLeft : TAlign::alTop);
    for (const QWidget* child : Owned(component))
        if (IsSplitterBar(child)) aligns.insert(GetAlign(child));
    // Neither of these has a size set by a splitter: alClient takes what is left and alNone is not
    // attached to a side. Left in the set, they would make unrelated children count as resizable.
    aligns.erase(TAlign::alNone);
    aligns.erase(TAlign::alClient);
    return aligns;
}

QRect ScreenArea(const QWidget* form) {
    QScreen* screen = form->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

void SetAlign(QWidget* widget, TAlign align) { widget->setProperty(kAlignProperty, static_cast<int>(align)); }

// A stated alignment wins; otherwise the place in a QSplitter decides. Of three panes side by
// side, the first two count as alLeft and the last as alClient, so the last gets no stored size.
TAlign GetAlign(const QWidget* widget) {
    const QVariant stated = widget->property(kAlignProperty);
    if (stated.isValid()) {
        const int value = stated.toInt();
        // The number comes from a property that can hold anything, so it is checked before the
        // cast to the enumeration.
        return value >= 0 && value <= static_cast<int>(TAlign::alClient) ? static_cast<TAlign>(value) : TAlign::alNone;
    }
    if (const auto* splitter = qobject_cast<const QSplitter*>(widget->parentWidget())) {
        const int index = splitter->indexOf(const_cast<QWidget*>(widget));
        if (index < 0) return TAlign::alNone;
        if (index == splitter->count() - 1) return TAlign::alClient;
        return splitter->orientation() == Qt::Horizontal ? TAlign::alLeft : TAlign::alTop;
    }
    return TAlign::alNone;
}

void SetSplitter(QWidget* widget, TAlign align) {
    SetAlign(widget, align);
    widget->setProperty(kSplitterProperty, true);
}

// Bounds-checked reading of a blob; running past its end raises.
class CFormSaver::Reader {
public:
    // Keeps a reference, so the string must outlive the reader.
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    int32_t Int() {
        Need(4);
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return static_cast<int32_t>(u);
    }
    std::string Bytes(size_t count) {
        Need(count);
        std::string s = bytes_.substr(pos_, count);
        pos_ += count;
        return s;
    }

private:
    void Need(size_t count) const {
        // Written as a subtraction because pos_ + count could overflow. pos_ does not pass the
        // end, since each read calls Need before moving on.
        if (count > bytes_.size() - pos_) throw std::runtime_error("layout blob ends early");
    }
    const std::string& bytes_;
    size_t pos_ = 0;
};

// Pane sizes of a form restored before it is shown. A hidden form's layouts
// have not run: its splitters are a hundred pixels wide or so, and a stored
// width applied then is scaled away when the form gets its size. The form's
// show event comes after its children are laid out, so the sizes go on there.
class CFormSaver::PendingSizes : public QObject {
public:
    // The form is the parent, so a form destroyed without being shown takes its waiting sizes with
    // it.
    PendingSizes(QWidget* form, std::vector<Entry> entries) : QObject(form), form_(form), entries_(std::move(entries)) {
        setObjectName(kPendingName);
        form->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == form_ && event->type() == QEvent::Show && !done_) {
            // Set before the work, so another show event arriving before the deferred deletion
            // changes nothing.
            done_ = true;
            form_->removeEventFilter(this);
            try {
                CFormSaver(form_).ApplyChildren(form_, entries_);
            } catch (...) {
                // As on restoring: layout is a convenience.
            }
            // Deletion is deferred because this object's own event handler is still running.
            deleteLater();
        }
        // The event is passed on, as the form must still handle its own showing.
        return false;
    }

private:
    QWidget* form_;
    std::vector<Entry> entries_;
    bool done_ = false;
};

CFormSaver::CFormSaver(QWidget* form) : form_(form) {}

std::string CFormSaver::SaveForm(QWidget* form) { return CFormSaver(form).SaveToString(); }

void CFormSaver::RestoreForm(QWidget* form, const std::string& blob) { CFormSaver(form).LoadFromString(blob); }

// Any failure gives an empty string, which LoadFromString ignores because it is shorter than a
// version number.
std::string CFormSaver::SaveToString() {
    try {
        if (!form_) return {};
        std::string out;
        // The version and five placement numbers take 24 bytes, then the child list follows. A
        // form with nothing to store in it ends after the two markers, at 32 bytes.
        PutInt(out, kVersion);
        WritePlacement(out);
        WriteChildren(form_, out);
        return out;
    } catch (...) {
        return {};
    }
}

void CFormSaver::WritePlacement(std::string& out) const {
    // The normal rectangle, so that a maximised window keeps the size it returns to.
    const Qt::WindowStates states = form_->windowState();
    QRect normal = form_->geometry();
    if ((states & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) &&
        form_->normalGeometry().isValid())
        normal = form_->normalGeometry();
    // 0 is normal, 1 minimised, 2 maximised. A full-screen window is stored as 0 with its normal
    // rectangle, so it comes back as an ordinary window.
    int32_t state = 0;
    if (states & Qt::WindowMinimized)
        state = 1;
    else if (states & Qt::WindowMaximized)
        state = 2;
    PutInt(out, normal.left());
    PutInt(out, normal.top());
    PutInt(out, normal.width());
    PutInt(out, normal.height());
    PutInt(out, state);
}

void CFormSaver::WriteChildren(const QWidget* component, std::string& out) const {
    PutInt(out, kStartMarker);
    const std::set<TAlign> aligns = SplitterAlignments(component);
    for (const QWidget* child : Owned(component)) {
        // The bar needs no entry: its place follows from the size of the part beside it.
        if (IsSplitterBar(child)) continue;
        const bool aligned = aligns.count(GetAlign(child)) != 0;
        // A child without a size of its own is still written when it contains components, or the
        // nested ones could not be reached on restoring.
        if (aligned || OwnsComponents(child)) WriteChild(child, out, aligned);
    }
    PutInt(out, kEndMarker);
}

void CFormSaver::WriteChild(const QWidget* component, std::string& out, bool alignedLikeSplitter) const {
    const QByteArray name = component->objectName().toUtf8();
    // The length counts UTF-8 bytes, not characters, so the reader knows exactly how much to take.
    PutInt(out, static_cast<int32_t>(name.size()));
    out.append(name.constData(), static_cast<size_t>(name.size()));
    // Zero says that no size is stored; ApplySize skips it.
    int32_t size = 0;
    if (alignedLikeSplitter) {
        const TAlign align = GetAlign(component);
        size = align == TAlign::alTop || align == TAlign::alBottom ? component->height() : component->width();
    }
    PutInt(out, size);
    // A nested list follows directly after the size. The reader recognises it by its start marker,
    // so a child without components writes nothing more.
    if (OwnsComponents(component)) WriteChildren(component, out);
}

CFormSaver::Placement CFormSaver::ReadPlacement(Reader& in) {
    Placement p;
    p.left = in.Int();
    p.top = in.Int();
    p.width = in.Int();
    p.height = in.Int();
    p.state = in.Int() & 0xFF;
    // An empty rectangle or an unknown state raises here, before the form has been touched.
    if (p.width <= 0 || p.height <= 0 || p.state > 2) throw std::runtime_error("bad placement");
    return p;
}

// The number in hand decides what comes next: a name length opens an entry and the end marker
// closes the list. For 4, "left", 200, -2 the loop reads one entry named "left" of size 200, then
// meets -2 and ends.
std::vector<CFormSaver::Entry> CFormSaver::ReadChildren(Reader& in, int depth) {
    // Limits the recursion, so a damaged blob cannot use up the stack.
    if (depth > kMaxDepth) throw std::runtime_error("layout blob nested too deep");
    std::vector<Entry> entries;
    int32_t v = in.Int();
    while (v != kEndMarker) {
        if (v < 0 || v > kMaxNameLength) throw std::runtime_error("bad name length");
        Entry entry;
        entry.name = in.Bytes(static_cast<size_t>(v));
        entry.size = in.Int();
        v = in.Int();
        // The number after a size has three possible meanings: a nested list, the next name length
        // or the end of this list. Only the first is consumed here; the other two go back to the
        // loop condition.
        if (v == kStartMarker) {
            entry.hasChildren = true;
            entry.children = ReadChildren(in, depth + 1);
            v = in.Int();
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

void CFormSaver::LoadFromString(const std::string& blob) {
    try {
        if (!form_ || blob.size() < 4) return;
        // Everything is read and checked before anything is applied, so a
        // damaged blob leaves the form as it is.
        Reader in(blob);
        const int32_t version = in.Int();
        if (version < 0 || version > kVersion) return;
        const Placement placement = ReadPlacement(in);
        std::vector<Entry> entries;
        // A lower version is read for its placement alone, and its inner sizes stay as they are; a
        // higher one was refused above.
        if (version == kVersion) {
            if (in.Int() != kStartMarker) return;
            entries = ReadChildren(in, 0);
        }
        version_ = version;
        // A newer blob replaces sizes still waiting for the form to show.
        for (QObject* old : form_->findChildren<QObject*>(kPendingName, Qt::FindDirectChildrenOnly)) delete old;
        // The outer size goes first, as the panes are then sized inside the final window.
        ApplyPlacement(placement);
        if (form_->isVisible())
            ApplyChildren(form_, entries);
        else if (!entries.empty())
            new PendingSizes(form_, std::move(entries));
    } catch (...) {
        // Layout is a convenience: a blob that cannot be applied is dropped.
    }
}

void CFormSaver::ApplyPlacement(const Placement& p) {
    const QRect area = ScreenArea(form_);
    // The size is limited before the position, which keeps the upper bound of each clamp from
    // falling below the lower one. On an area from 0 to 1920, a stored left of 1800 with width 800
    // becomes 1920 - 800 = 1120.
    const int width = std::min(p.width, area.width());
    const int height = std::min(p.height, area.height());
    // Keep the whole window on the screen.
    const int left = std::clamp(p.left, area.left(), area.left() + area.width() - width);
    const int top = std::clamp(p.top, area.top(), area.top() + area.height() - height);
    // Back to normal first, so the rectangle becomes the one a maximised or minimised window later
    // returns to.
    form_->setWindowState(Qt::WindowNoState);
    form_->setGeometry(left, top, width, height);
    if (p.state == 1)
        form_->setWindowState(Qt::WindowMinimized);
    else if (p.state == 2)
        form_->setWindowState(Qt::WindowMaximized);
}

// Names are compared among direct children, and the first match is taken. An entry whose widget no
// longer exists leads to a null control, which skips its size and those of everything nested in
// it.
void CFormSaver::ApplyChildren(QWidget* component, const std::vector<Entry>& entries) {
    for (const Entry& entry : entries) {
        QWidget* control = nullptr;
        if (component) {
            const QString name = QString::fromUtf8(entry.name.data(), static_cast<qsizetype>(entry.name.size()));
            for (QWidget* child : Owned(component))
                if (child->objectName() == name) {
                    control = child;
                    break;
                }
        }
        // The outer part is sized before the parts inside it, which share its room.
        ApplySize(control, entry.size);
        if (entry.hasChildren) ApplyChildren(control, entry.children);
    }
}

void CFormSaver::ApplySize(QWidget* control, int32_t size) {
    if (!control || size <= 0) return;
    const TAlign align = GetAlign(control);
    const bool vertical = align == TAlign::alTop || align == TAlign::alBottom;
    // Without a side to hold on to there is no telling whether the number is a width or a height,
    // so it is not used.
    if (!vertical && align != TAlign::alLeft && align != TAlign::alRight) return;
    const QRect area = ScreenArea(form_);
    const int value = std::min<int>(size, vertical ? area.height() : area.width());
    // A QSplitter lays out its own panes, so the size has to go through its list of sizes instead
    // of a resize of the pane.
    if (auto* splitter = qobject_cast<QSplitter*>(control->parentWidget())) {
        QList<int> sizes = splitter->sizes();
        const int index = splitter->indexOf(control);
        if (index < 0 || index >= sizes.size()) return;
        int total = 0;
        for (int s : sizes) total += s;
        sizes[index] = value;
        // The last pane takes up what is left, as a client-aligned one would.
        if (total > 0 && sizes.size() > 1) {
            // The total is kept: with panes 200 and 600, setting the first to 300 leaves 800 - 300
            // = 500 for the last. If the others already fill the total, the last still gets 1.
            int others = 0;
            for (int i = 0; i < sizes.size() - 1; ++i) others += sizes[i];
            sizes.back() = std::max(1, total - others);
        }
        splitter->setSizes(sizes);
        return;
    }
    if (vertical) {
        // Equal limits mean a fixed height, which a plain resize could not change, so the limits
        // themselves are moved.
        if (control->minimumHeight() == control->maximumHeight())
            control->setFixedHeight(value);
        else
            control->resize(control->width(), value);
    } else {
        // The same choice for a fixed width.
        if (control->minimumWidth() == control->maximumWidth())
            control->setFixedWidth(value);
        else
            control->resize(value, control->height());
    }
}
