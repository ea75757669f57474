// A picture of the print dialog the sheet-form control shows for PrintBegin(0),
// over a host's window, on a print server of its own with two PDF queues (the
// default one chosen), its options open.
// Usage: velt_screens_print_dialog <output folder>
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPixmap>
#include <QPrintDialog>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CupsServer.h"
#include "controls/tavra/ctl/SystemPrintDialog.h"
#include "platform/ui/Application.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: velt_screens_print_dialog <output folder>\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    CupsServer server;  // before the application: the print system is asked first then
    if (!server.Ready() || !server.AddQueue("office", true) || !server.AddQueue("pdf", false)) {
        std::fprintf(stderr, "no print server: %s\n", server.Log().c_str());
        return 1;
    }
    platform::ui::Application app(argc, argv);
    const std::string path = std::string(argv[1]) + "/print_dialog.png";
    QWidget host;
    host.setWindowTitle("Tavra");
    host.resize(560, 300);
    host.show();
    bool saved = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // With its options open (the button box's reset button, whatever its
        // language): the copies, all pages, nothing else to choose.
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
            for (QAbstractButton* button : buttons->buttons())
                if (buttons->buttonRole(button) == QDialogButtonBox::ResetRole) button->click();
        QApplication::processEvents();
        saved = dialog->grab().save(QString::fromStdString(path), "PNG");
        dialog->reject();
    });
    CSystemPrintDialog port([&] { return static_cast<void*>(&host); });
    CPrintDialog request;
    request.flags = CPrintDialog::kAllPages | CPrintDialog::kUseDevModeCopies | CPrintDialog::kNoPageNums |
                    CPrintDialog::kHidePrintToFile | CPrintDialog::kNoSelection | CPrintDialog::kReturnDc;
    uint32_t error = 0;
    port.Run(request, error);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", path.c_str());
    return saved ? 0 : 1;
}
