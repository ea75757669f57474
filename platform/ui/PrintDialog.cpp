#include "platform/ui/PrintDialog.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

#include "platform/text/CodePage.h"

namespace platform::ui {

PrinterChoice ChoosePrinter(void* parent, ChosenPrinter& chosen) {
    if (QPrinterInfo::availablePrinterNames().isEmpty()) return PrinterChoice::kNoPrinter;
    QPrinter printer(QPrinter::HighResolution);
    const QString defaultQueue = QPrinterInfo::defaultPrinterName();
    if (!defaultQueue.isEmpty()) printer.setPrinterName(defaultQueue);
    QPrintDialog dialog(&printer, static_cast<QWidget*>(parent));
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    if (dialog.exec() != QDialog::Accepted) return PrinterChoice::kCancelled;
    chosen.queue = platform::text::Utf8ToCp1251(printer.printerName().toStdString());
    chosen.copies = printer.copyCount() > 0 ? printer.copyCount() : 1;
    return PrinterChoice::kChosen;
}

}  // namespace platform::ui
