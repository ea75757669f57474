// A print dialog without a window for the print job's tests: the system's
// default print queue, or a PDF file at pdfPath when there is none. It shows no
// dialog, so it answers both kinds of request with the default printer.
#pragma once

#include <string>
#include <utility>

#include "controls/tavra/draw/PrintJob.h"
#include "controls/tavra/draw/PrinterDevice.h"
#include "platform/gdi/Printers.h"

class CDefaultPrintDialog : public PrintDialogPort {
public:
    explicit CDefaultPrintDialog(std::string pdfPath, int dpi = 300) : pdfPath_(std::move(pdfPath)), dpi_(dpi) {}

    bool Run(CPrintDialog& dialog, uint32_t& extendedError) override {
        extendedError = 0;
        const std::string queue = platform::gdi::DefaultPrintQueue();
        if (queue.empty() && pdfPath_.empty()) {
            extendedError = kPdErrNoDefaultPrn;
            return false;
        }
        // A printer that cannot be opened leaves no context: the job reports that.
        dialog.device = OpenPrinterDevice(queue, queue.empty() ? pdfPath_ : std::string(), dpi_);
        return true;
    }

private:
    std::string pdfPath_;
    int dpi_;
};
