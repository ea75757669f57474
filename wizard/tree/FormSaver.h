// Window placement and splitter-adjusted pane sizes of a form as a byte string
// (kept Base64-encoded in the INI section "FormState"), and back.
//
// Qt has no control alignment, so a form states it: a widget's property "align"
// (TAlign as an int) plays the alignment, and a widget whose property "splitter"
// is true plays a splitter bar. A QSplitter acts as the splitter of its own panes:
// every pane but the last counts as left-aligned (horizontal) or top-aligned
// (vertical). The components a widget owns are its named direct child widgets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

enum class TAlign : int { alNone = 0, alTop = 1, alBottom = 2, alLeft = 3, alRight = 4, alClient = 5 };

void SetAlign(QWidget* widget, TAlign align);
// The stated alignment; for a pane of a QSplitter, its place in the splitter.
TAlign GetAlign(const QWidget* widget);
void SetSplitter(QWidget* widget, TAlign align);

class CFormSaver {
public:
    static constexpr int32_t kVersion = 2;

    explicit CFormSaver(QWidget* form);

    // Never fail visibly: an unreadable form gives "", a bad blob changes nothing.
    static std::string SaveForm(QWidget* form);
    static void RestoreForm(QWidget* form, const std::string& blob);

    std::string SaveToString();
    // Applies a blob only when the whole of it reads well; sizes and the
    // window's place are clamped to the screen. The window's place is applied
    // at once; pane sizes of a form not shown yet wait for its first showing,
    // when its panes have their real extent.
    void LoadFromString(const std::string& blob);
    // Version of the last blob read (0 before any).
    int32_t Version() const { return version_; }

private:
    struct Placement {
        int32_t left = 0, top = 0, width = 0, height = 0, state = 0;
    };
    struct Entry {
        std::string name;
        int32_t size = 0;
        bool hasChildren = false;
        std::vector<Entry> children;
    };
    class Reader;
    class PendingSizes;

    void WriteChildren(const QWidget* component, std::string& out) const;
    void WriteChild(const QWidget* component, std::string& out, bool alignedLikeSplitter) const;
    void WritePlacement(std::string& out) const;
    static Placement ReadPlacement(Reader& in);
    static std::vector<Entry> ReadChildren(Reader& in, int depth);
    void ApplyPlacement(const Placement& placement);
    void ApplyChildren(QWidget* component, const std::vector<Entry>& entries);
    void ApplySize(QWidget* control, int32_t size);

    QWidget* form_;
    int32_t version_ = 0;
};
