// PNGs of the wizard's image list and of the document list over the test PKI's
// signed packages (page 1 look, page 3 look with check results, and sorted by
// a header click).
// Usage: velt_screens_wizard_tree <output folder>
#include <stdlib.h>

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Velt.Sys.Rtl/StrArray.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "engine/check/CheckResult.h"
#include "platform/ui/Application.h"
#include "platform/win/System.h"
#include "wizard/QRBDocument.h"
#include "wizard/QRBImagesDMUnit.h"
#include "wizard/tree/QRBDocumentListFrameUnit.h"

namespace fs = std::filesystem;

namespace {

bool Save(QWidget& widget, const std::string& file) {
    const bool ok = widget.grab().save(QString::fromStdString(file));
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.c_str());
    return ok;
}

// The image list at four times its size, enabled on top and greyed below.
bool SaveImageList(const TQRBImagesDM& dm, const std::string& file) {
    // A cell is 16 * 4 + 8 = 72 pixels wide, which leaves 4 pixels around the enlarged picture.
    // Two rows of cells and a 20 pixel strip for the numbers make the sheet 164 high.
    const int zoom = 4, cell = 16 * zoom + 8;
    const int count = dm.ilImages16.Count();
    QImage sheet(cell * count, cell * 2 + 20, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(236, 236, 236));
    QPainter p(&sheet);
    for (int i = 0; i < count; ++i) {
        p.drawImage(QRect(i * cell + 4, 4, 16 * zoom, 16 * zoom), dm.ilImages16.Image(i));
        p.drawImage(QRect(i * cell + 4, cell + 4, 16 * zoom, 16 * zoom), dm.ilImages16.Greyed(i));
        p.drawText(QRect(i * cell, cell * 2, cell, 20), Qt::AlignCenter, QString::number(i));
    }
    p.end();
    const bool ok = sheet.save(QString::fromStdString(file));
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    fs::create_directories(out);
    // A sandbox for the configuration's folders.
    std::string sandbox = (fs::temp_directory_path() / "velt_screens_XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so from here on sandbox holds the real
    // folder name.
    if (!mkdtemp(sandbox.data())) return 1;
    for (const char* sub : {"data", "temp", "reg", "run"}) fs::create_directories(sandbox + "/" + sub);
    // The XDG rules require the runtime folder to be open to its owner alone.
    fs::permissions(sandbox + "/run", fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_DATA_HOME", (sandbox + "/data").c_str(), 1);
    setenv("TMP", (sandbox + "/temp").c_str(), 1);
    setenv("VELT_REGISTRY_DIR", (sandbox + "/reg").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (sandbox + "/run").c_str(), 1);
    // Set before the application object is built, since Qt picks its platform plugin there. A
    // value from the caller wins, so the pictures can also be drawn on a real display.
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform::win::SetParams({"VeltZQSignCheckWizard"});

    int status = 0;
    {
        // First in the block and therefore destroyed last: the widgets and pixmaps below need a
        // living application. The block also ends before the sandbox is removed, so the
        // configuration is gone by then.
        platform::ui::Application app(argc, argv);
        auto config = std::make_unique<CQRBAppConfig>();
        TQRBImagesDM images;
        if (!SaveImageList(images, out + "/wizard_tree_images.png")) status = 1;

        // One entry per package: the main document of each folder package,
        // every ".zip" package and the folder of the ".zip" packages itself.
        const fs::path packages = fs::path(VELT_TEST_PKI_DIR) / "packages";
        // Owns the documents. The string list holds bare pointers to them and the frame is loaded
        // from it, so this is declared ahead of both.
        std::vector<std::unique_ptr<CQRBDocument>> entries;
        auto add = [&](const fs::path& path, bool folder) {
            entries.push_back(std::make_unique<CQRBDocument>(config.get()));
            entries.back()->SetFileName(path.string());
            entries.back()->SetIsFolder(folder);
        };
        // The order of a directory walk is unspecified, so unsorted rows may come out differently
        // from one machine to another.
        for (const auto& dir : fs::directory_iterator(packages)) {
            if (!dir.is_directory() || dir.path().filename() == "zip") continue;
            for (const auto& file : fs::directory_iterator(dir.path())) {
                const std::string name = file.path().filename().string();
                // Takes a.xml but not a.KV.xml; the length check drops a file named just .xml.
                if (name.size() > 4 && name.ends_with(".xml") && !name.ends_with(".KV.xml")) add(file.path(), false);
            }
        }
        for (const auto& file : fs::directory_iterator(packages / "zip")) add(file.path(), false);
        add(packages / "zip", true);
        CStrArray list;
        for (auto& e : entries) list.AddObject(e->FullPath(), static_cast<TObject*>(e.get()));

        {
            TQRBDocumentListFrame frame(nullptr, false);
            frame.resize(1400, 320);
            frame.LoadObjects(list);
            frame.show();
            if (!Save(frame, out + "/wizard_tree_doclist.png")) status = 1;
            QHeaderView* header = frame.Tree()->header();
            // Clicks 10 pixels inside the left edge of column 3, at half height. The frame has to
            // be shown by now so that the header is laid out and the click lands on the section.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(3) + 10, header->height() / 2));
            if (!Save(frame, out + "/wizard_tree_doclist_by_inn.png")) status = 1;
        }

        // Page 3's look: the same packages with a check result of each main result.
        const int16_t codes[] = {100, 204, 303, 401};
        // Declared before the documents that point to them, so the records are destroyed after
        // those.
        std::vector<std::unique_ptr<CCheckResult>> records;
        CStrArray results;
        std::vector<std::unique_ptr<CQRBDocument>> checked;
        size_t next = 0;
        for (auto& e : entries) {
            if (e->IsFolder()) continue;
            // A copy takes the result, so the document in entries stays without one.
            checked.push_back(e->Clone());
            records.push_back(std::make_unique<CCheckResult>(e->FullPath(), 3, ""));
            // Cycles through the four codes: the first document gets 100, the fourth 401, the
            // fifth 100 again.
            records.back()->SetResultCode2(codes[next++ % std::size(codes)]);
            checked.back()->SetCheckResult(records.back().get());
            results.AddObject(e->FullPath(), static_cast<TObject*>(checked.back().get()));
        }
        {
            TQRBDocumentListFrame frame(nullptr, true);
            frame.resize(1500, 300);
            frame.LoadObjects(results);
            frame.show();
            if (!Save(frame, out + "/wizard_tree_doclist_status.png")) status = 1;
        }
    }
    // The overload with an error code does not throw for a failed removal, so a failed cleanup
    // leaves the exit status as it is.
    std::error_code ignored;
    fs::remove_all(sandbox, ignored);
    return status;
}
