// The titles of the wizard's windows and message boxes, and the texts of the
// boxes, as the operator reads them in the title bar (which the offscreen
// pictures lack): one table, each window made or each box opened the way the
// program does it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <fstream>
#include <functional>
#include <string>

#include "FormsTestUtil.h"
#include "ScreenCapture.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "crypt_platform/TestPki.h"
#include "engine/check/MainQRBActorDoc.h"
#include "engine/crypt/QRBChainEngine.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "platform/text/CodePage.h"
#include "platform/ui/OpenFilesDialog.h"
#include "platform/win/LastError.h"
#include "wizard/CertViewerUnit.h"
#include "wizard/FileExistFormUnit.h"
#include "wizard/Page3FrameUnit.h"
#include "wizard/QRBBrowserFormUnit.h"
#include "wizard/QRBCertListFormUnit.h"
#include "wizard/QRBCopyMoveFormUnit.h"
#include "wizard/QRBDownloadErrorFormUnit.h"
#include "wizard/QRBWizardDoc.h"

using platform::text::Cp1251ToUtf8;

namespace {

// Both fields are converted before they are stored, so they compare directly with the UTF-8
// literals of the table.
struct Shown {
    std::string title;  // UTF-8
    std::string text;   // UTF-8; a window's is empty
};

// Adds to the fixture the ways the table obtains a title: reading a window that is never shown,
// reading a box from the recorder, and reading a dialog while it is open. The helpers that go
// through form need MakeForm to have run.
class Captions : public FormsTest {
protected:
    Shown Window(QWidget* window) { return {U8(window->windowTitle()), {}}; }

    // The one box the call opens, recorded.
    Shown RecordedBox(const std::function<void()>& call) {
        // Forget what was recorded earlier, so that the count below covers this call alone.
        boxes.clear();
        call();
        EXPECT_EQ(boxes.size(), 1u);
        // EXPECT_EQ records a failure but lets the function go on, so boxes[0] has to be guarded
        // here; the empty result then fails the title comparison too.
        if (boxes.empty()) return {};
        return {Cp1251ToUtf8(boxes[0].caption), Cp1251ToUtf8(boxes[0].text)};
    }

    // The one Qt box the call shows itself (not through the recorder).
    Shown ShownBox(const std::function<void()>& call) {
        // Filled by the callback while the dialog is open, because the dialog may be gone once the
        // call returns. If several dialogs opened, the last title would stay, and the count check
        // below would report it.
        Shown shown;
        const int count = screencapture::WhileModal(call, [&](QDialog* dialog) {
            shown.title = U8(dialog->windowTitle());
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) shown.text = U8(box->text());
            // A box whose answers stand in a fixed order shows its text in a label.
            else if (auto* text = dialog->findChild<QLabel*>("labText")) shown.text = U8(text->text());
        });
        EXPECT_EQ(count, 1);
        return shown;
    }

    TPage3Frame* Page3() const { return form->findChild<TPage3Frame*>("Page3Frame"); }

    // The box of a failed file step of page 3.
    using FileErrorHandler = void (TPage3Frame::*)(CCheckResult*, const std::string&, bool&, bool&);
    // Calls one of page 3's error handlers directly, without a real file operation. The two flags
    // only satisfy the signature; what the handler puts in them is not looked at.
    Shown FileError(FileErrorHandler handler) {
        bool skip = false, stop = false;
        // No file step has really failed here, so an error code is planted first. The table
        // compares the message only up to the opening bracket after the file name, so the wording
        // of the error itself is not pinned.
        platform::win::SetLastError(5);
        return ShownBox([&] { (Page3()->*handler)(nullptr, "/a/b.xml", skip, stop); });
    }
    CQRBCryptManager3Doc* Verifier() const { return form->Document()->BatchCheck()->Verifier(); }
};

// One form and one configuration serve all cases, which run in table order. What a case changes,
// such as the instance lock, stays in effect for the cases after it.
TEST_F(Captions, EveryWindowAndBoxCarriesItsOwnTitle) {
    MakeSettings();
    MakeForm();
    const std::string product = Cp1251ToUtf8(config->ProductName);
    const std::string version = Cp1251ToUtf8(config->ProductVersion);
    config->DirDone = tmp.Path() + "/authentic";
    config->WriteSettings();
    // The file exists but holds no certificate, so the installation case has one file to try and
    // none to install, hence "0 / 1" in its expected text.
    const std::string badCertificate = tmp.Path() + "/not_a_certificate.crt";
    std::ofstream(badCertificate) << "no certificate";

    // A box is compared by text or by textStart, never both: a non-empty textStart switches the
    // whole-text comparison off. A window leaves both empty, and its empty Shown::text then
    // matches.
    struct Case {
        const char* what;
        std::function<Shown()> show;
        std::string title;
        std::string text = {};       // a box's whole text; empty for a window
        std::string textStart = {};  // instead of the whole text: how it starts
    };
    // The lambdas capture the locals of the test by reference and run only in the loop below, so
    // those locals must outlive the table. Each dialog is built on the stack inside its lambda and
    // is destroyed once its title has been copied.
    const Case cases[] = {
        {"main form", [&] { return Window(form.get()); }, product + " " + version + " (Мастер проверки ЭЦП)"},
        {"document browser", [&] { TQRBBrowserForm w(form.get(), config.get()); return Window(&w); },
         "Выбор документов"},
        {"certificate list", [&] { TQRBCertListForm w(form.get(), Verifier()); return Window(&w); }, "Сертификаты"},
        {"certificate viewer",
         [&] {
             // The cast is unchecked and the case needs at least one certificate in the verifier's
             // list; MakeSettings puts root_a and ca1 in the cache, and MakeForm waits for the
             // loader.
             TCertViewerForm w(form.get(), static_cast<CCryptCertificate*>(Verifier()->Certificates()->Item(0)));
             return Window(&w);
         },
         "Сертификат"},
        {"download error", [&] { TQRBDownloadErrorForm w(form.get()); return Window(&w); }, "Предупреждение"},
        {"copy or move, authentic",
         [&] { TQRBCopyMoveForm w(form.get(), config.get()); w.SetGroup(1); return Window(&w); },
         "Выделение подлинных документов"},
        {"copy or move, not authentic",
         [&] { TQRBCopyMoveForm w(form.get(), config.get()); w.SetGroup(2); return Window(&w); },
         "Выделение документов, не признанных подлинными"},
        {"copy or move, cannot be established",
         [&] { TQRBCopyMoveForm w(form.get(), config.get()); w.SetGroup(3); return Window(&w); },
         "Выделение документов, подлинность которых не может быть установлена"},
        {"file exists", [&] { TFileExistForm w(form.get()); return Window(&w); }, "Ошибка"},
        {"second instance",
         [&] {
             // The first call takes the instance lock and must succeed; the second, from the same
             // process, is then refused and opens the box. An earlier case that took the lock
             // would make this expectation fail.
             EXPECT_TRUE(CheckSingleInstance());
             return RecordedBox([] { CheckSingleInstance(); });
         },
         "Информация", "Приложение уже запущено. Запуск второго экземпляра невозможен."},
        {"manual missing", [&] { return RecordedBox([&] { form->actHelpOpenExecute(); }); }, "Ошибка",
         "Файл справки отсутствует. Переустановите приложение " + product},
        {"certificates installed",
         [&] {
             TQRBCertListForm list(form.get(), Verifier());
             // The open-files dialog is answered with the bad file instead of being shown. The
             // answerer outlives this lambda unless it is removed, so it is reset below as soon as
             // the box is recorded.
             platform::ui::SetOpenFilesAnswerer([&](const platform::ui::FileDialogRequest&) {
                 return std::optional<std::vector<std::string>>({badCertificate});
             });
             Shown shown = RecordedBox([&] { list.btnAddClick(); });
             platform::ui::SetOpenFilesAnswerer(nullptr);
             return shown;
         },
         "Информация", "",
         "Установлено:\r\n0 / 1 сертификатов\r\n0 / 0 списков отозванных сертификатов\r\nПри установке возникли "
         "ошибки: \r\n"},
        {"documents saved",
         [&] {
             // The copy-or-move dialog is answered with its default folder; the
             // count follows.
             Shown saved;
             // SaveGroupOperation waits in its dialog, so the accept has to come from the
             // callback. The result is read only after the whole call has returned, when the
             // closing box has been recorded.
             screencapture::WhileModal([&] { Page3()->SaveGroupOperation(1); },
                                       [](QDialog* dialog) { dialog->accept(); });
             // The last box is taken and no exact count is asked for. With no box at all, saved
             // stays empty and the title comparison fails. No check has been run on this form,
             // hence 0 documents.
             if (!boxes.empty()) saved = {Cp1251ToUtf8(boxes.back().caption), Cp1251ToUtf8(boxes.back().text)};
             return saved;
         },
         "Информация", "Сохранено документов: 0 шт."},
        {"delete error", [&] { return FileError(&TPage3Frame::OnDeleteError); }, "Ошибка удаления файла", "",
         "Ошибка при удалении файла [/a/b.xml]: ["},
        {"copy error", [&] { return FileError(&TPage3Frame::OnCopyError); }, "Ошибка копирования файла", "",
         "Ошибка при копировании файла [/a/b.xml]: ["},
        {"move error", [&] { return FileError(&TPage3Frame::OnMoveError); }, "Ошибка перемещения файла", "",
         "Ошибка при перемещении файла [/a/b.xml]: ["},
    };
    // Boxes are cleared before each case, so "documents saved" cannot pick up a box of the case
    // before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        const Shown shown = c.show();
        EXPECT_EQ(shown.title, c.title);
        // For "delete error" only the first textStart.size() bytes are compared, so whatever
        // follows "[/a/b.xml]: [" may vary. A shorter text is no problem: substr from 0 returns
        // what there is, the comparison fails, and the whole text is printed.
        if (c.textStart.empty())
            EXPECT_EQ(shown.text, c.text);
        else
            EXPECT_EQ(shown.text.substr(0, c.textStart.size()), c.textStart) << shown.text;
    }
}

}  // namespace
