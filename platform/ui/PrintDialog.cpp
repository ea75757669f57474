#include "platform/ui/PrintDialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTabWidget>
#include <QWidget>

#include "platform/text/CodePage.h"

namespace platform::ui {

namespace {

// Qt's dialog over CUPS offers more than this print path carries to the queue:
// even with page ranges switched off it shows "Pages from/to", "Pages" and
// "Page Set" (leaving them to the print server), and it offers reverse order,
// colour, duplex and the printer's own properties. Only the queue and the
// copies reach the print server, so the dialog shows nothing else: the hidden
// widgets are found by the names Qt gives them once the dialog has laid itself
// out for its options.
class QueueAndCopiesDialog : public QPrintDialog {
public:
    using QPrintDialog::QPrintDialog;

    void setVisible(bool visible) override {
        QPrintDialog::setVisible(visible);
        if (visible) HideWhatIsNotHonoured();
    }

private:
    void Drop(QWidget* widget) {
        widget->setEnabled(false);
        widget->hide();
    }

    void HideWhatIsNotHonoured() {
        for (const char* name : {"printRange", "from", "to", "pagesRadioButton", "pagesLineEdit", "pageSetLabel",
                                 "pageSetCombo", "printCurrentPage", "printSelection", "reverse", "collate",
                                 "properties"})
            for (QWidget* widget : findChildren<QWidget*>(QLatin1String(name))) Drop(widget);
        // The range's own labels ("to") go with their fields; "All" stays, checked.
        if (auto* range = findChild<QGroupBox*>(QStringLiteral("gbPrintRange")))
            for (QLabel* label : range->findChildren<QLabel*>()) Drop(label);
        // The options page holds only colour and duplex.
        auto* tabs = findChild<QTabWidget*>(QStringLiteral("tabs"));
        auto* options = findChild<QWidget*>(QStringLiteral("optionsTab"));
        if (tabs && options && tabs->indexOf(options) >= 0) tabs->setTabVisible(tabs->indexOf(options), false);
    }
};

}  // namespace

PrinterChoice ChoosePrinter(void* parent, ChosenPrinter& chosen) {
    if (QPrinterInfo::availablePrinterNames().isEmpty()) return PrinterChoice::kNoPrinter;
    QPrinter printer(QPrinter::HighResolution);
    const QString defaultQueue = QPrinterInfo::defaultPrinterName();
    if (!defaultQueue.isEmpty()) printer.setPrinterName(defaultQueue);
    QueueAndCopiesDialog dialog(&printer, static_cast<QWidget*>(parent));
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    if (dialog.exec() != QDialog::Accepted) return PrinterChoice::kCancelled;
    chosen.queue = platform::text::Utf8ToCp1251(printer.printerName().toStdString());
    chosen.copies = printer.copyCount() > 0 ? printer.copyCount() : 1;
    return PrinterChoice::kChosen;
}

}  // namespace platform::ui
