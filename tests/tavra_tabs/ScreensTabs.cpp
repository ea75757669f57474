// Pictures of the tab strip in a host's window: several tabs with one
// highlighted and one current, and the strip scrolled so that the first tabs
// lie left of the edge.
// Usage: velt_screens_tabs <output folder>
#include <QApplication>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "controls/tabs/TavraTabsCtrl.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Application.h"

using namespace platform::com;

namespace {

// Pending events run first so that repaints requested by earlier calls are handled before the
// picture is taken. The result is printed either way and returned, so the caller can go on to the
// next picture after a failed write.
bool Save(QWidget& host, const std::string& path) {
    QApplication::processEvents();
    const bool ok = host.grab().save(QString::fromStdString(path), "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "could not write", path.c_str());
    return ok;
}

// A method can succeed as a call and still refuse its work by returning an I4 of 0, so that counts
// as failure here. Property puts are judged by the call status alone.
bool Invoke(CTavraTabsCtrl& ctl, const char16_t* name, uint16_t flags, std::vector<Variant> args) {
    Variant result;
    return Succeeded(ctl.InvokeName(name, flags, args, &result)) && (flags != kMethod || result.num != 0 ||
                                                                      result.type != VarType::I4);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: velt_screens_tabs <output folder>\n");
        return 2;
    }
    // The final 0 keeps a platform already set in the environment. This has to come before the
    // application object, which picks the platform when it is built.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::ui::Application app(argc, argv);
    const std::string out = argv[1];

    QWidget host;
    host.setWindowTitle("TavraTabs");
    host.resize(460, 24);
    host.show();
    Ref<CTavraTabsCtrl> ctl = MakeRef<CTavraTabsCtrl>();
    if (Failed(ctl->InPlaceActivate(&host, SiteRect{0, 0, 460, 24}))) return 1;
    const char* captions[] = {"Титульный лист", "Раздел 1", "Раздел 2", "Приложение А", "Приложение Б",
                              "Пояснения", "Расчёт"};
    int index = 0;
    for (const char* caption : captions) {
        ++index;
        const bool highlight = index == 2;
        // 0x19 includes 0x10 and 0x08, the key and caption bits without which a tab is refused.
        if (!Invoke(*ctl, u"TabsAdd", kMethod,
                    {Variant::I4(index), Variant::Text("key" + std::to_string(index)),
                     Variant::Text(platform::text::Utf8ToCp1251(caption)), Variant::Text(""), Variant::Text(""),
                     Variant::I4(highlight), Variant::I2(0x19)})) {
            std::fprintf(stderr, "could not add %s: %s\n", caption,
                         platform::text::Cp1251ToUtf8(ctl->Error().Text()).c_str());
            return 1;
        }
    }
    if (!Invoke(*ctl, u"SiIndex", kPropertyPut, {Variant::I4(3)})) return 1;
    int status = Save(host, out + "/tabs_strip.png") ? 0 : 1;
    for (int i = 0; i < 3; ++i)
        if (!Invoke(*ctl, u"Scroll", kMethod, {Variant::I2(1)})) return 1;
    // Or-ing keeps an earlier failure, so the exit code is 1 if either picture was not written.
    status |= Save(host, out + "/tabs_scrolled.png") ? 0 : 1;
    return status;
}
