// A registry of its own per test: VELT_REGISTRY_DIR points into a temporary folder.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "TempFolder.h"

class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("VELT_REGISTRY_DIR");
        saved_ = old ? old : "";
        hadOld_ = old != nullptr;
        ::setenv("VELT_REGISTRY_DIR", folder_.Path().c_str(), 1);
    }
    void TearDown() override {
        if (hadOld_) ::setenv("VELT_REGISTRY_DIR", saved_.c_str(), 1);
        else ::unsetenv("VELT_REGISTRY_DIR");
    }
    // The machine hive's file as text ("" when absent).
    std::string Hive() const {
        std::ifstream in(folder_.Path() + "/HKLM.reg", std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    TempFolder folder_{"com_registry"};

private:
    std::string saved_;
    bool hadOld_ = false;
};
