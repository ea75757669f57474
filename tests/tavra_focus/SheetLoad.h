// Loads the first sheet of a template file, as the document does, and makes
// templates from text for the cases that a fixture file would only obscure.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "controls/tavra/DocFontList.h"
#include "controls/tavra/Sheet.h"
#include "controls/tavra/TemplateReader.h"

struct SheetHolder {
    CDocFontList fonts;
    CSheet sheet;
};

inline std::string FocusData(const std::string& file) {
    const char* root = std::getenv("VELT_TEST_DATA");
    return std::string(root ? root : "tests/data") + "/tavra/" + file;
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

// A template written to a private temporary folder and loaded.
class TempTemplate {
public:
    TempTemplate() {
        char dir[] = "/tmp/tavra_sheet_XXXXXX";
        if (mkdtemp(dir)) dir_ = dir;
    }
    ~TempTemplate() {
        if (dir_.empty()) return;
        std::remove(path_.c_str());
        rmdir(dir_.c_str());
    }
    std::unique_ptr<SheetHolder> Load(const std::string& text) {
        if (dir_.empty()) {
            ADD_FAILURE() << "no temporary folder";
            return nullptr;
        }
        path_ = dir_ + "/sheet.txt";
        {
            std::ofstream out(path_, std::ios::binary);
            out << text;
            if (!out) {
                ADD_FAILURE() << "cannot write " << path_;
                return nullptr;
            }
        }
        return LoadSheet(path_);
    }

private:
    std::string dir_;
    std::string path_;
};
