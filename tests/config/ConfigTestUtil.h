// A configuration in a sandbox: settings, temporary, registry and runtime folders
// in a fresh folder, a fixed clock, switches of the test's choice.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "TempFolder.h"

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Constructs with the given switches (the program name is added).
    std::unique_ptr<CQRBAppConfig> Make(std::vector<std::string> switches = {});

    std::string SettingsDir() const { return tmp.Path() + "/data/ZQ/"; }
    std::string IniPath() const { return SettingsDir() + "ZQ.ini"; }
    std::string SharedTempDir() const { return tmp.Path() + "/temp/ZQ/"; }
    void WriteIni(const std::string& bytes) const { tmp.MakeFile("data/ZQ/ZQ.ini", bytes); }
    std::string ReadIni() const { return tmp.Read("data/ZQ/ZQ.ini"); }
    // HKEY_LOCAL_MACHINE of the sandbox.
    void WriteRegistry(const std::string& bytes) const { tmp.MakeFile("reg/HKLM.reg", bytes); }

    TempFolder tmp;
};
