// Pictures of the sheet-form control in a host's window on the sample template:
// the focus on a field, and the in-place editor open over an editable field;
// and the property frame its properties verb opens.
// Usage: velt_screens_tavra_ctl <output folder>
#include <QApplication>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "controls/tavra/com/TavraIdentity.h"
#include "controls/tavra/ctl/TavraCtrl.h"
#include "controls/tavra/ctl/TavraCtrlObject.h"
#include "platform/com/PropertyFrame.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Application.h"
#include "platform/wnd/WindowQt.h"

namespace {

using Rect = platform::gdi::Rect;

// Handles the pending events first, so that posted layout and paint requests are done before the
// grab. A failed save is printed and returned rather than ending the program, so the next picture
// is still tried.
bool Save(QWidget& host, const std::string& path) {
    QApplication::processEvents();
    const bool ok = host.grab().save(QString::fromStdString(path), "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "could not write", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: velt_screens_tavra_ctl <output folder>\n");
        return 2;
    }
    // The last argument 0 keeps a platform the caller has already chosen. This has to come before
    // the application object, because Qt reads the variable while building it.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::ui::Application app(argc, argv);
    const std::string out = argv[1];
    const char* data = std::getenv("VELT_TEST_DATA");
    const std::string sample = std::string(data ? data : VELT_SOURCE_DIR "/tests/data") + "/tavra/sample.txt";

    QWidget host;
    host.setWindowTitle("Tavra");
    host.resize(560, 300);
    host.show();
    platform::com::Ref<TavraCtrlObject> object = platform::com::MakeRef<TavraCtrlObject>();
    CTavraCtrl& ctl = object->Control();
    if (!ctl.Create(platform::wnd::FromWidget(&host), Rect{0, 0, 560, 300})) return 1;
    CSheetDocument& doc = ctl.Document();
    // Gives 1 so that "return fail(...)" both prints the document's last error and sets the exit
    // code. The document's text is in code page 1251 and is converted for the terminal.
    auto fail = [&](const char* what) {
        std::fprintf(stderr, "%s: %s\n", what, platform::text::Cp1251ToUtf8(doc.GetErr()).c_str());
        return 1;
    };
    if (!ctl.Call([&](const Rect&) { return doc.Load(sample, 100); })) return fail("load");
    if (!ctl.Call([&](const Rect& r) { return doc.SetState(r, 1, "", &ctl.VerticalBar(), &ctl.HorizontalBar()); }))
        return fail("state");
    auto focus = [&](const char* id) {
        return ctl.Call([&](const Rect&) { return doc.SetCellId(CSheetDocument::kSelectFocus, id); });
    };
    // The order matters: the text goes to whichever cell has the focus, so the focus must be on
    // FIO first. If that fails, the || skips the write.
    if (!ctl.Call([&](const Rect&) { return doc.SetCellId(CSheetDocument::kSelectFocus, "FIO"); }) ||
        !ctl.Call([&](const Rect&) { return doc.SetCellText(CSheetDocument::kSelectFocus, platform::text::Utf8ToCp1251("Петров П.П.")); }))
        return fail("text");
    if (!focus("SUM")) return fail("focus");
    platform::wnd::InvalidateRect(ctl.Window(), nullptr, false);
    // Collects failures from here on: each later save is OR-ed in, so 1 from one picture stays 1
    // even when the next succeeds.
    int status = Save(host, out + "/tavra_control_focus.png") ? 0 : 1;
    // The editor opens as the host opens it: FocusEdit by name.
    platform::com::Variant edited;
    object->InvokeName(u"FocusEdit", platform::com::kMethod,
                       {platform::com::Variant::Text(platform::text::Utf8ToCp1251("1250,50")),
                        platform::com::Variant::I4(CCellEditor::kMaskAny), platform::com::Variant::Text("")},
                       &edited);
    // InvokeName's own result is not looked at; a zero in the returned variant is what tells that
    // the editor did not open.
    if (edited.num == 0) return fail("edit");
    status |= Save(host, out + "/tavra_control_editor.png") ? 0 : 1;

    platform::com::Ref<platform::com::PropertyPageObject> page =
        platform::com::MakeRef<platform::com::PropertyPageObject>(TavraIdentityRecord());
    // The frame is given the page as a bare pointer, so the page reference above stays in scope
    // until after the frame is closed.
    auto* frame = static_cast<QWidget*>(
        platform::com::OpenPropertyFrame(nullptr, TavraIdentityRecord().typeName, {page.get()}));
    status |= Save(*frame, out + "/tavra_property_page.png") ? 0 : 1;
    frame->close();
    return status;
}
