// The print dialog over the system's print queues (CUPS): the operator chooses
// the printer and the number of copies, or cancels.
#pragma once

#include <string>

namespace platform::ui {

enum class PrinterChoice { kChosen, kCancelled, kNoPrinter };

struct ChosenPrinter {
    std::string queue;  // 1251
    int copies = 1;
};

// Shows the dialog for all pages with a copy count (no page range, no
// selection, no print to file) over `parent` (a QWidget*, or null), the default
// queue chosen at first. kNoPrinter without showing anything when the system
// has no print queue at all.
PrinterChoice ChoosePrinter(void* parent, ChosenPrinter& chosen);

}  // namespace platform::ui
