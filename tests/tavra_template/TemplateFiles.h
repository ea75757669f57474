// A fresh folder per test (below the build tree) for template files written
// from the test itself.
#pragma once

#include <string>

#include "TempFolder.h"

class TemplateFilesTest : public TempFolderTest {
protected:
    // Writes the bytes to a file of the folder (name as on disk, UTF-8) and
    // returns its path.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = Dir() + "/" + name;
        TempFolder::WriteFile(path, bytes);
        return path;
    }
};
