/*
 * Finds the printer for a print job and opens a device on it, from the default queue or from the
 * operator's choice in the dialog.
 */
#include "controls/tavra/ctl/SystemPrintDialog.h"

#include "platform/gdi/Printers.h"
#include "platform/ui/PrintDialog.h"

CSystemPrintDialog::CSystemPrintDialog(std::function<void*()> parent, int dpi)
    : parent_(std::move(parent)), dpi_(dpi) {}

// The error is cleared before either path, so a false result with 0 can only mean that the
// operator cancelled.
bool CSystemPrintDialog::Run(CPrintDialog& dialog, uint32_t& extendedError) {
    extendedError = 0;
    std::string queue;
    // The default queue path never changes this, so it prints one copy.
    int copies = 1;
    if (dialog.flags & CPrintDialog::kReturnDefault) {
        queue = platform::gdi::DefaultPrintQueue();
        if (queue.empty()) {
            extendedError = kPdErrNoDefaultPrn;
            return false;
        }
    } else {
        platform::ui::ChosenPrinter chosen;
        // The parent is asked for at each run, so the dialog gets the widget that exists at that
        // moment.
        switch (platform::ui::ChoosePrinter(parent_ ? parent_() : nullptr, chosen)) {
            case platform::ui::PrinterChoice::kNoPrinter: extendedError = kPdErrNoDevices; return false;
            case platform::ui::PrinterChoice::kCancelled: return false;
            case platform::ui::PrinterChoice::kChosen: break;
        }
        queue = chosen.queue;
        copies = chosen.copies;
    }
    // A queue that cannot be opened leaves no context: the job reports that.
    dialog.device = OpenPrinterDevice(queue, std::string(), dpi_, copies);
    return true;
}
