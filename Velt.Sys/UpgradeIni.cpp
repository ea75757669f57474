// Bringing an older "ZQ.ini" to settings version 11: each step writes its trusted
// roots (and the default download addresses) and, as its last write, its version,
// so an interrupted upgrade resumes at the first step not finished.
#include <string>
#include <vector>

#include "Velt.Sys/IniFile.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "platform/text/CodePage.h"

namespace {

// Has to match the target of the last step. With a smaller value an upgraded file would stop short
// of the later steps, and with a larger one every start would open the file for an upgrade that
// has no step to run.
constexpr int kCurrentVersion = 11;

// Bit values, so one entry can go to several sections: kLurn | kLurnSpec is 3 and writes the same
// key and name twice.
enum Sections : unsigned { kLurn = 1, kLurnSpec = 2, kKorvel = 4 };

struct RootEntry {
    unsigned sections;  // written into each of these
    const char* key;    // serial number, or "@" and a SHA-1 thumbprint
    const char* name;   // display name (UTF-8 here)
};

// One version step; target is the version number stored once the step's roots and addresses are
// written.
struct Step {
    int target;
    bool writesUrls;
    std::vector<RootEntry> roots;
};

// The steps stand in ascending order of target, and a new one belongs at the end. UpgradeIni walks
// them in this order and stores each target, so a step out of order would set the stored version
// back.
const std::vector<Step>& Steps() {
    static const std::vector<Step> steps = {
        {1, false,
         {{kLurn, "EA5F5967DDD4702E16D96F58BB9B1F36", "LURN Russia"},
          {kKorvel, "D03F5E2C0B097FCE2947C49880A1C147", "KORVEL LURN RUS"},
          {kKorvel, "062987DDF230DF1BB2C3337ACB4FB1A2", "KORVEL LURN RUS"}}},
        {2, true,
         {{kLurn, "7D97BA02DDA51E9AF9EB8A98C20D9E13", "LURN Russia"},
          {kLurn, "B4A632C5005E45181DE70B9DD1636AB2", "LURN Russia"},
          {kKorvel, "E5613A7672B09229C46D53C805287C6F", "УЦ ФГУП КОРВЕЛ ЛУРН России"}}},
        {3, false, {{kKorvel, "DA4695C3CFE1C036CA50A16289EA09D9", "Головной удостоверяющий центр"}}},
        {4, true, {{kLurn, "731D3C65E332549171D8F86175900BC8", "LURN Russia"}}},
        {5, true, {{kLurn, "C4A1415488315048843CA0E3BBAB3EB569", "ЛУРН России"}}},
        {6, true,
         {{kKorvel, "B99447091A43B3DBD12034", "УЦ 1 ИС ГУЦ"},
          {kKorvel, "@61A7E9B625084E3785286A3D749EDEBFAEAD9381", "УЦ 1 ИС ГУЦ"},
          {kKorvel, "@B322BD5064C5FBF3E87913FFA3DAA652150F5407", "Головной удостоверяющий центр"},
          {kLurn, "@E2A3468784F9F15DA344F7B89185F9B179FDA683", "LURN Russia"},
          {kLurn, "@5F1782A3D777F448B8D7ED9BC909C463530DA5AA", "LURN Russia"},
          {kLurn, "@06ACAEEE362C5F2CE1FB3EE6D93D3D558396EE57", "LURN Russia"}}},
        {7, true, {{kLurn, "864301E6B31D3CF8116DC8", "Ведомство ЛУРН"}}},
        {8, true, {{kKorvel, "34ad361cd57f51ec130bf766ef9d973f", "Минкомсвязь России"}}},
        {9, true,
         {{kKorvel, "7707b1bd20d4fcf97a4106f9f0b70bc92b", "Минцифры России"},
          {kKorvel, "47c095b0b3a992c59abfb6c904870dc608", "Минкомсвязь России"},
          {kLurn | kLurnSpec, "D7B87E5BFC3E311EE9FA18", "Казначейство России"}}},
        {10, true,
         {{kLurn | kLurnSpec, "DC7F71F77EC9D4492E34", "Федеральное казначейство"},
          {kLurn | kLurnSpec, "27C15211B57009E69E9F06", "Федеральное казначейство"},
          {kLurn | kLurnSpec, "D9DF542729C12899716F", "Федеральное казначейство"},
          {kLurn | kLurnSpec, "D2150F94CE6E55D31B37C6", "Федеральное казначейство"}}},
        {11, true, {{kLurn | kLurnSpec, "47700D212269695ED1D0B9", "Казначейство России"}}},
    };
    return steps;
}

// The names are UTF-8 in the source and code page 1251 in the INI file, hence the conversion
// before the writes.
void WriteRoot(CIniFile& ini, const RootEntry& root) {
    const std::string name = platform::text::Utf8ToCp1251(root.name);
    if (root.sections & kLurn) ini.WriteString("CertLurn", root.key, name);
    if (root.sections & kLurnSpec) ini.WriteString("CertLurnSpec", root.key, name);
    if (root.sections & kKorvel) ini.WriteString("CertKorvel", root.key, name);
}

}  // namespace

void CQRBAppConfig::UpgradeIni(const std::string& iniFile) {
    CIniFile ini(iniFile);
    // A file without the key counts as version 0 and goes through all the steps.
    const int32_t version = ini.ReadInteger("ZQ", "Version", 0);
    // A negative version, or one at or above the current, leaves the file untouched, so settings
    // from a newer program are not taken back.
    if (version < 0 || version >= kCurrentVersion) return;
    for (const Step& step : Steps()) {
        // Skips what the file already has: at version 9, steps 1 to 9 are passed over and 10 and
        // 11 run.
        if (step.target <= version) continue;
        // Reached only from version 0. These single-value keys of section "ZQ" are dropped there,
        // and the roots go into sections of their own.
        if (step.target == 1) {
            for (const char* key : {"CertLurnCommonName", "CertLurnSerialNumber", "CertKorvelCommonName"}) {
                ini.DeleteKey("ZQ", key);
            }
        }
        for (const RootEntry& root : step.roots) WriteRoot(ini, root);
        // These writes replace the addresses the file holds, so an address set by hand in an older
        // file is lost on upgrade. CrossP7BUrl is not touched.
        if (step.writesUrls) {
            ini.WriteString("ZQ", "CertLurnUrl", DefaultCertLurnUrl());
            ini.WriteString("ZQ", "CertLurnCrlUrl", DefaultCertLurnCrlUrl());
        }
        // Stored after the step's other writes. Written earlier, it would make an interrupted step
        // count as done, and its missing roots would not be added later.
        ini.WriteInteger("ZQ", "Version", step.target);
    }
}
