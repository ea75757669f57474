// The user's temporary folder.
#pragma once

#include <string>

namespace platform::win {

// TMP, else TMPDIR, else "/tmp"; always ends with "/". A relative value is not used.
std::string GetTempPath();

}  // namespace platform::win
