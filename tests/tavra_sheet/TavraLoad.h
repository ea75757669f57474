// Loads a whole template the way the document does: fonts records into one font
// list, every other record into a sheet (page line, then the sheet's own reader).
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TestData.h"
#include "TestUtil.h"
#include "controls/tavra/model/ColorPalette.h"
#include "controls/tavra/model/DocFontList.h"
#include "controls/tavra/model/Sheet.h"
#include "controls/tavra/template/TemplateReader.h"

// Reads a template file into memory for tests, record by record, until the tag "end". LoadTemplate
// fills the caller's LoadedDoc, and the sheets share that document's one font list and palette. On
// failure it returns false with the reason in error, and sheets finished before that point stay in
// the list.
struct LoadedSheet {
    std::string id;
    CPageSetup page;
    CSheet sheet;
};

struct LoadedDoc {
    CDocFontList fonts;
    CColorPalette palette;
    std::vector<std::unique_ptr<LoadedSheet>> sheets;
    std::string error;  // 1251

    LoadedSheet* Find(const std::string& id) {
        for (auto& s : sheets)
            if (s->id == id) return s.get();
        return nullptr;
    }
};

inline bool LoadTemplate(const std::string& path, LoadedDoc& doc) {
    CTemplateReader reader;
    if (!reader.Open(path)) {
        doc.error = reader.ErrorText();
        return false;
    }
    std::string name;
    if (reader.ReadLine(name) != CTemplateReader::kTagLine) {
        doc.error = W("Файл должен начинаться с идентификатора листа");
        return false;
    }
    // name carries the current record's tag, and the loop reads no tag itself. ReadRecord and Load
    // therefore have to leave the next tag in name before control comes back here.
    while (name != "end") {
        if (name == "fonts") {
            doc.fonts.ReadRecord(name, reader);
            continue;
        }
        auto s = std::make_unique<LoadedSheet>();
        s->id = name;
        if (reader.ReadLine(name) != CTemplateReader::kDataLine) {
            doc.error = "no page line";
            return false;
        }
        s->page = ParsePageLine(name);
        if (!s->sheet.Load(name, reader, &doc.fonts, &doc.palette)) {
            doc.error = s->sheet.LoadError();
            return false;
        }
        // Held through unique_ptr, so a pointer from Find stays valid when the vector grows.
        doc.sheets.push_back(std::move(s));
    }
    return true;
}

inline std::string TavraData(const std::string& file) {
    return TestDataDir() + "/tavra/" + file;
}
