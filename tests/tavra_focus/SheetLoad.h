// Loads the first sheet of a template file, as the document does, and makes
// templates from text for the cases that a fixture file would only obscure.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "TempFolder.h"
#include "TestData.h"
#include "controls/tavra/model/DocFontList.h"
#include "controls/tavra/model/Sheet.h"
#include "controls/tavra/template/TemplateReader.h"

struct SheetHolder {
    CDocFontList fonts;
    CSheet sheet;
};

inline std::string FocusData(const std::string& file) {
    return TestDataDir() + "/tavra/" + file;
}

// The first sheet of the file, with its sub-sheets built and laid out at a
// factor of 1 (100 percent at 72 dpi), so that pixels equal points.
inline std::unique_ptr<SheetHolder> LoadSheet(const std::string& path) {
    auto h = std::make_unique<SheetHolder>();
    CTemplateReader reader;
    if (!reader.Open(path)) {
        ADD_FAILURE() << "cannot open " << path;
        return nullptr;
    }
    std::string name;
    reader.ReadLine(name);
    while (name == "fonts") h->fonts.ReadRecord(name, reader);
    if (name == "end" || reader.ReadLine(name) != CTemplateReader::kDataLine) {
        ADD_FAILURE() << "no sheet in " << path;
        return nullptr;
    }
    if (!h->sheet.Load(name, reader, &h->fonts, nullptr)) {
        ADD_FAILURE() << "sheet of " << path << " not loaded";
        return nullptr;
    }
    h->sheet.BuildSubSheets();
    h->sheet.ApplyScale(100, 72, 72);
    return h;
}

// A template written to a fresh folder below the build tree and loaded.
class TempTemplate {
public:
    std::unique_ptr<SheetHolder> Load(const std::string& text) {
        const std::string path = tmp_ / "sheet.txt";
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << text;
            if (!out) {
                ADD_FAILURE() << "cannot write " << path;
                return nullptr;
            }
        }
        return LoadSheet(path);
    }

private:
    TempFolder tmp_{"tavra_sheet"};
};
