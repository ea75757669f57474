// The system's print queues, as the print dialogs offer them. Names are 1251.
#pragma once

#include <string>
#include <vector>

namespace platform::gdi {

// The default print queue; empty when the system has none.
std::string DefaultPrintQueue();
std::vector<std::string> PrintQueues();

}  // namespace platform::gdi
