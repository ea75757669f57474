// The printer of the control's print job as the operator's system offers it:
// the print dialog over the system's print queues, or the default queue
// without a window.
#pragma once

#include <functional>

#include "controls/tavra/draw/PrintJob.h"

class CSystemPrintDialog : public PrintDialogPort {
public:
    // `parent` gives the widget the dialog belongs to (a QWidget*, or null).
    explicit CSystemPrintDialog(std::function<void*()> parent, int dpi = 300);
    // kReturnDefault: the default queue (kPdErrNoDefaultPrn when there is none);
    // else the dialog (kPdErrNoDevices without any queue; cancelled: false with 0).
    bool Run(CPrintDialog& dialog, uint32_t& extendedError) override;

private:
    std::function<void*()> parent_;
    int dpi_;
};
