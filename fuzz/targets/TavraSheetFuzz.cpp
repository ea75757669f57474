// A sheet-form template as the control loads it: the template reader, the
// loading of every sheet, each sheet activated and every sub-sheet of it laid
// out, then the export of the loaded document as the host drives it.
#include <QFont>
#include <QFontMetrics>
#include <string>

#include "controls/tavra/document/SheetDocument.h"
#include "controls/tavra/draw/BorderStyleTable.h"
#include "controls/tavra/draw/DcPainter.h"
#include "fuzz/FuzzUtil.h"
#include "platform/gdi/Gdi.h"

namespace {

constexpr int kMaxSubSheets = 32;
const platform::gdi::Rect client{0, 0, 640, 480};

// The screen painter the control draws and measures with, made once as the
// control makes it once.
struct Screen {
    std::unique_ptr<platform::gdi::Dc> dc{platform::gdi::Dc::CreateImage(client.right, client.bottom, 96, 96)};
    CDcPainter painter;
    CBorderStyleTable grid{&painter};
    Screen() { painter.Attach(dc.get()); }
};
Screen* screen = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    screen = new Screen;
    // The system's font list is read once here (the control's first text
    // measure does it), not in the first run.
    for (const char* family : {"Arial", "Times New Roman", "Courier New"})
        QFontMetrics(QFont(QString::fromLatin1(family), 10)).horizontalAdvance(QLatin1Char('W'));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = fuzz::ScratchFolder("tavra");
    const std::string path = folder + "/template.txt";
    fuzz::WriteFile(path, fuzz::AsView(data, size));
    {
        CSheetDocument doc;
        doc.SetGridPainter(&screen->grid);
        if (doc.Load(path, 100)) {
            const int sheets = doc.Sheets().Count();
            for (int i = 0; i < sheets; ++i) {
                doc.ActivateSheet(client, true, doc.Sheets().At(i)->Identifier(), -1, -1, -1, -1, -1, nullptr, nullptr);
                int subSheets = 0;
                if (!doc.GetSubSheetCount(i, subSheets)) continue;
                for (int k = 0; k < subSheets && k < kMaxSubSheets; ++k)
                    doc.SetActiveSubSheet(i, k, 100, client, nullptr, nullptr);
            }
            if (doc.BeginExport(folder + "/export.xls", "Tavra", "Fuzz", 0, 1)) {
                bool ok = true;
                for (int i = 0; ok && i < sheets; ++i) ok = doc.ExportSheet(i, doc.Sheets().At(i)->Identifier());
                for (int i = 0; ok && i < CSheetDocument::kSaveStepCount; ++i) ok = doc.SaveExportStep();
                doc.EndExport();
            }
        }
    }
    return 0;
}
