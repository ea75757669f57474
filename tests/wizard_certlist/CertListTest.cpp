// The certificate list over a cache made of test PKI files: the tree of
// issuers, placeholders for absent issuers, the seven columns, the filter of
// "Root.txt", installs into the cache and the viewer's fields and chain; a name
// with markup and a line break in both.
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>

#include "../wizard_forms/FormsTestUtil.h"
#include "TempFolder.h"
#include "crypt_platform/MadeCert.h"
#include "crypt_platform/TestPki.h"
#include "engine/check/MainQRBActorDoc.h"
#include "engine/crypt/QRBChainEngine.h"
#include "engine/crypt/QRBCryptFileStore.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "platform/crypt/Provider.h"
#include "platform/text/CodePage.h"
#include "platform/ui/OpenFilesDialog.h"
#include "platform/win/Files.h"
#include "wizard/CertViewerUnit.h"
#include "wizard/QRBCertListFormUnit.h"
#include "wizard/QRBCertListFrameUnit.h"
#include "wizard/QRBImagesDMUnit.h"
#include "wizard/QRBWizardDoc.h"

namespace fs = std::filesystem;
using platform::text::Cp1251ToUtf8;

namespace {

// One row of the tree as the operator reads it.
struct Row {
    std::string parent;  // the parent row's name, "" at the top
    // The texts as displayed, converted to UTF-8; a date the list doesn't show is an empty string.
    std::string status, begin, end, crlBegin, crlEnd, subject;
    // An index into the image list, compared with the TQRBImagesDM constants. It stays -1 if the
    // column sets no image.
    int image = -1;
    int count = 0;  // rows with this name
};

// The fixture for the tests below. MakeCache writes the settings and the cache folders, then Open
// builds the main form and the dialog that read them, so a test calls them in that order. The
// verifier belongs to the form's document, and the dialog only borrows it.
class CertList : public FormsTest {
protected:
    // The dialog uses the form and its verifier, so it goes before the base class takes those
    // down. The answerer is global and may hold references to a finished test's locals, so it is
    // cleared here even if an assertion left the test early.
    void TearDown() override {
        dialog.reset();
        platform::ui::SetOpenFilesAnswerer(nullptr);
        FormsTest::TearDown();
    }

    // "ZQ.ini" with the taxpayers' roots and a cache of the named test PKI files.
    void MakeCache(const std::vector<std::string>& certificates, const std::vector<std::string>& crls,
                   const std::string& korvel = "01=Test Root A\r\n") {
        // Each line of the last section is a number and the name of a root. Tests with other roots
        // pass their own lines in place of the default one.
        WriteIni("[ZQ]\r\nStandAloneOperation=1\r\n[CertLurn]\r\n0100=Test CA 1\r\n[CertKorvel]\r\n" + korvel);
        const fs::path cache = fs::path(SettingsDir()) / "CACHE";
        fs::create_directories(cache / "crt");
        fs::create_directories(cache / "crl");
        // Certificates are named without an extension and lists with it: "root_a" here,
        // "root_a.crl" in the loop below. copy_file throws if the target exists, so a test that
        // calls this twice must clear the settings folder in between.
        for (const std::string& name : certificates)
            fs::copy_file(testpki::Path(name + ".crt"), cache / "crt" / (name + ".crt"));
        for (const std::string& name : crls) fs::copy_file(testpki::Path(name), cache / "crl" / name);
    }

    // Reload is what fills the tree from the cache; a dialog that is only constructed, as in the
    // layout test, has not been through it here.
    void Open() {
        MakeForm();
        dialog = std::make_unique<TQRBCertListForm>(form.get(), Verifier());
        dialog->Reload();
    }

    CQRBCryptManager3Doc* Verifier() const { return form->Document()->BatchCheck()->Verifier(); }
    CVirtualTree* Tree() const { return dialog->Frame()->Tree(); }

    // Reads through the model with the display role, so the tests compare the text the view paints
    // and not the certificate's own fields.
    std::string Cell(TVirtualNode* node, int column) const {
        return U8(Tree()->IndexOf(node, column).data(Qt::DisplayRole).toString());
    }

    // The rows are keyed by name, so two rows with one name fold into a single entry that keeps
    // the values of the last one. The count tells them apart, which is why tests check that it is
    // 1.
    std::map<std::string, Row> Rows() const {
        std::map<std::string, Row> rows;
        Tree()->ForEachNode([&](TVirtualNode* node) {
            Row& row = rows[Cell(node, 0)];
            ++row.count;
            // Top-level nodes have the tree's hidden root node as their parent; it is no row of
            // the list, so it is reported as an empty name.
            row.parent = node->parent && node->parent != Tree()->RootNode() ? Cell(node->parent, 0) : "";
            row.status = Cell(node, 1);
            row.begin = Cell(node, 2);
            row.end = Cell(node, 3);
            row.crlBegin = Cell(node, 4);
            row.crlEnd = Cell(node, 5);
            row.subject = Cell(node, 6);
            dialog->Frame()->TreeColumn(0)->GetImageIndex(node->object, row.image);
            // True carries the walk on to the next node; a callback that returns false ends it.
            return true;
        });
        return rows;
    }

    // Declared in the derived class, so even without TearDown it is destroyed before the members
    // of FormsTest that it refers to.
    std::unique_ptr<TQRBCertListForm> dialog;
};

// Pins down what an operator sees before doing anything: sizes, captions, column order and the
// default sort. One root in the cache is enough, as no row is read.
TEST_F(CertList, DialogHasTheDesignedColumnsAndButtons) {
    MakeCache({"root_a"}, {});
    Open();
    EXPECT_EQ(U8(dialog->windowTitle()), "Сертификаты");
    EXPECT_GE(dialog->minimumWidth(), 521);
    EXPECT_GE(dialog->minimumHeight(), 316);
    struct Column {
        const char* caption;
        int width, minWidth;
        bool draggable;
    };
    const Column columns[] = {
        {"Имя", 300, 100, false},          {"Статус", 100, 100, true},
        {"Дата начала", 100, 100, true},    {"Дата действия", 100, 100, true},
        {"Дата публикации CRL", 130, 130, true}, {"Дата действия CRL", 120, 120, true},
        {"Субъект", 500, 100, false},
    };
    ASSERT_EQ(Tree()->ColumnCount(), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(columns[i].caption);
        TVirtualTreeColumn* column = Tree()->Column(i);
        EXPECT_EQ(U8(column->Text()), columns[i].caption);
        EXPECT_EQ(column->Width(), columns[i].width);
        EXPECT_EQ(column->MinWidth(), columns[i].minWidth);
        // The option is a bit in a mask, so it is reduced to a bool before comparing. The name and
        // the subject, the first and last columns, are the two that can't be dragged.
        EXPECT_EQ((column->Options() & coDraggable) != 0, columns[i].draggable);
    }
    EXPECT_TRUE(Tree()->rootIsDecorated());
    EXPECT_EQ(Tree()->SortColumn(), 0);
    EXPECT_EQ(U8(dialog->findChild<QPushButton*>("btnAdd")->text()), "Установить сертификат / список отозванных");
    EXPECT_EQ(U8(dialog->findChild<QPushButton*>("btnRefresh")->text()), "Обновить");
    EXPECT_EQ(U8(dialog->findChild<QPushButton*>("btnClose")->text()), "Закрыть");
}

// Five certificates on three levels, with one list from each authority. The list dates belong to
// the issuer's row, so the three signers have empty ones, and the revoked signer gets its status
// from the list of Test CA 1.
TEST_F(CertList, CertificatesHangUnderTheirIssuersWithValidityRevocationAndListDates) {
    MakeCache({"root_a", "ca1", "signer", "signer_revoked", "signer_expired"}, {"root_a.crl", "ca1_current.crl"});
    Open();
    const std::map<std::string, Row> rows = Rows();
    struct Case {
        const char* name;
        const char* parent;
        const char* status;
        const char* begin;
        const char* end;
        const char* crlBegin;
        const char* crlEnd;
        int image;
    };
    const Case cases[] = {
        {"Test Root A", "", "Действует", "01.01.2020", "01.01.2040", "01.06.2024", "01.06.2035",
         TQRBImagesDM::imgCertValid},
        {"Test CA 1", "Test Root A", "Действует", "01.01.2021", "01.01.2036", "01.06.2024", "01.06.2035",
         TQRBImagesDM::imgCertValid},
        {"Иванов Иван Иванович", "Test CA 1", "Действует", "01.01.2023", "01.01.2033", "", "",
         TQRBImagesDM::imgCertValid},
        {"Test Revoked Signer", "Test CA 1", "Отозван", "01.01.2023", "01.01.2033", "", "",
         TQRBImagesDM::imgCertRevoked},
        {"Test Expired Signer", "Test CA 1", "Не действует", "01.06.2020", "01.06.2021", "", "",
         TQRBImagesDM::imgCertExpired},
    };
    // The exact number of rows, together with a count of 1 for each name in the loop, rules out
    // extra and repeated rows.
    EXPECT_EQ(rows.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto it = rows.find(c.name);
        // Ends the test here if the row is absent, because the iterator is dereferenced next.
        ASSERT_NE(it, rows.end());
        const Row& row = it->second;
        EXPECT_EQ(row.count, 1);
        EXPECT_EQ(row.parent, c.parent);
        EXPECT_EQ(row.status, c.status);
        EXPECT_EQ(row.begin, c.begin);
        EXPECT_EQ(row.end, c.end);
        EXPECT_EQ(row.crlBegin, c.crlBegin);
        EXPECT_EQ(row.crlEnd, c.crlEnd);
        EXPECT_EQ(row.image, c.image);
    }
    EXPECT_EQ(rows.at("Test CA 1").subject, "C=RU, O=Test PKI, CN=Test CA 1");
    EXPECT_EQ(dialog->Placeholders()->Count(), 0);
}

// Takes one expired certificate and gives it a revocation date by hand, so that both states hold
// at once. The status text must then name the revocation.
TEST_F(CertList, RevokedWinsOverExpired) {
    MakeCache({"root_a", "ca1", "signer_expired"}, {"root_a.crl", "ca1_current.crl"});
    Open();
    CCryptCollection* certificates = Verifier()->Certificates();
    CQRBCert* expired = nullptr;
    for (int32_t i = 0; i < certificates->Count(); ++i) {
        auto* certificate = static_cast<CQRBCert*>(certificates->Item(i));
        // The name is plain ASCII, the same bytes in CP1251 and UTF-8, so it is compared without
        // conversion.
        if (certificate->SubjectName() == "Test Expired Signer") expired = certificate;
    }
    ASSERT_NE(expired, nullptr);
    EXPECT_EQ(Cp1251ToUtf8(CertStatusText(expired)), "Не действует");
    // The date lies inside the validity from 01.06.2020 to 01.06.2021, but the certificate is
    // still expired today, so only the order of the checks decides the text.
    expired->RevocationDate = CryptDateFromUnix(testpki::Utc(2021, 1, 1));
    EXPECT_EQ(Cp1251ToUtf8(CertStatusText(expired)), "Отозван");
}

// Two certificates name the same absent issuer and must share one made-up row. That row takes its
// name and subject from the issuer field of its children, the only source there is.
TEST_F(CertList, CertificatesOfAnAbsentIssuerShareOnePlaceholderNamedAfterIt) {
    // ca1's certificates without ca1 (and without its root).
    MakeCache({"signer", "list_signer", "root_untrusted"}, {});
    Open();
    const std::map<std::string, Row> rows = Rows();
    // Checked before at(), which would throw on a missing name.
    ASSERT_EQ(rows.count("Test CA 1"), 1u);
    const Row& placeholder = rows.at("Test CA 1");
    EXPECT_EQ(placeholder.count, 1);
    EXPECT_EQ(placeholder.parent, "");
    EXPECT_EQ(placeholder.status, "Отсутствует");
    EXPECT_EQ(placeholder.image, TQRBImagesDM::imgCertMissing);
    // The joined string is empty only if all four dates are.
    EXPECT_EQ(placeholder.begin + placeholder.end + placeholder.crlBegin + placeholder.crlEnd, "");
    EXPECT_EQ(placeholder.subject, "C=RU, O=Test PKI, CN=Test CA 1");
    EXPECT_EQ(rows.at("Иванов Иван Иванович").parent, "Test CA 1");
    EXPECT_EQ(rows.at("Test List Signer").parent, "Test CA 1");
    // A self-signed root needs no placeholder.
    EXPECT_EQ(rows.at("Test Untrusted Root").parent, "");
    EXPECT_EQ(dialog->Placeholders()->Count(), 1);
    // The top level sorted by name, the placeholder among the roots.
    std::vector<std::string> top;
    // rowCount() without an argument counts the top-level rows only.
    for (int i = 0; i < Tree()->model()->rowCount(); ++i)
        top.push_back(U8(Tree()->model()->index(i, 0).data().toString()));
    EXPECT_EQ(top, (std::vector<std::string>{"Test CA 1", "Test Untrusted Root"}));
    // The verifier never sees the placeholders.
    EXPECT_EQ(Verifier()->Certificates()->Count(), 3);

    // The viewer opens only for certificates with a context: not on the placeholder.
    dialog->show();
    Tree()->setCurrentIndex(Tree()->IndexOf(dialog->Frame()->FindNode(dialog->Placeholders()->Item(0))));
    // If a viewer did open, its modal loop would block the test for good. The timer notes it and
    // closes it, so the test fails instead of hanging.
    bool viewerShown = false;
    QTimer::singleShot(0, [&] {
        if (auto* viewer = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            viewerShown = true;
            viewer->reject();
        }
    });
    dialog->ShowCertificate();
    // With no modal loop the timer hasn't fired yet. It has to run now, while the flag it captured
    // by reference still exists.
    QCoreApplication::processEvents();
    EXPECT_FALSE(viewerShown);
}

// Every certificate once, nothing else but the placeholders, no node below
// itself, whatever the issuer links say.
void ExpectFiniteTree(TQRBCertListForm* dialog, CCryptCollection* certificates) {
    CVirtualTree* tree = dialog->Frame()->Tree();
    std::map<TreeObject, int> shown;
    int nodes = 0;
    // Each certificate and each placeholder may have one node, so this is also the greatest
    // possible depth. With four certificates and no placeholder it is 4.
    const int bound = certificates->Count() + dialog->Placeholders()->Count();
    tree->ForEachNode([&](TVirtualNode* node) {
        ++nodes;
        ++shown[node->object];
        int depth = 0;
        // The walk goes up past the hidden root node until the parent is null. In a chain of 4
        // nodes the lowest takes 4 steps, 3 ancestors and the root, so going beyond bound + 1
        // means a circle.
        for (TVirtualNode* at = node->parent; at; at = at->parent) {
            EXPECT_NE(at->object, node->object) << "a node below itself";
            if (++depth > bound + 1) {
                ADD_FAILURE() << "the parent chain does not end";
                // Stops the whole walk: a tree with a circle in it might never be walked to its
                // end.
                return false;
            }
        }
        return true;
    });
    // operator[] yields 0 for a certificate the walk never met, so a missing one fails here just
    // as a repeated one does.
    for (int32_t i = 0; i < certificates->Count(); ++i)
        EXPECT_EQ(shown[certificates->Item(i)], 1) << "certificate " << i;
    // With every certificate seen once, an equal total leaves exactly as many nodes as there are
    // placeholders.
    EXPECT_EQ(nodes, bound);
}

TEST_F(CertList, CrossCertifiedIssuersEndTheTree) {
    MakeCache({"cross_x", "cross_y", "cross_x_by_y", "cross_y_by_x"}, {}, "10=Test Cross X\r\n11=Test Cross Y\r\n");
    Open();
    ExpectFiniteTree(dialog.get(), Verifier()->Certificates());

    // Best parents that point at each other in a circle, as cross-certified
    // authorities can link them: the tree still ends, each certificate once.
    CCryptCollection* certificates = Verifier()->Certificates();
    // The cases below address the certificates by the indexes 0 to 3.
    ASSERT_EQ(certificates->Count(), 4);
    struct Case {
        const char* name;
        // For example {1, 2, 0, -1}: 0 hangs under 1, 1 under 2 and 2 under 0 again, while 3 has
        // no parent.
        std::vector<int> parents;  // best parent of certificate i: index, or -1
    };
    const Case cases[] = {
        {"two in a circle", {1, 0, -1, -1}},
        {"three in a circle", {1, 2, 0, -1}},
        {"all four in a circle", {1, 2, 3, 0}},
        {"a certificate its own parent", {0, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 4; ++i) {
            auto* certificate = static_cast<CQRBCert*>(certificates->Item(i));
            certificate->BestParent =
                c.parents[i] < 0 ? nullptr : static_cast<CQRBCert*>(certificates->Item(c.parents[i]));
        }
        // FillTree rather than Reload: the tree has to be built from the links just written, not
        // from another reading of the cache.
        dialog->FillTree();
        ExpectFiniteTree(dialog.get(), certificates);
        // The viewer's chain ends on the circle too.
        const std::vector<CCryptCertificate*> chain =
            TCertViewerForm::ChainOf(static_cast<CCryptCertificate*>(certificates->Item(0)));
        // A chain can't be longer than the four certificates, and the set below shows that none
        // occurs in it twice.
        EXPECT_LE(chain.size(), 4u);
        EXPECT_EQ(std::set<CCryptCertificate*>(chain.begin(), chain.end()).size(), chain.size());
    }
}

// The filter goes by the trust anchor. A certificate is hidden if it has an anchor that the file
// doesn't name, and it stays if the anchor is named or if there is none.
TEST_F(CertList, RootTxtHidesCertificatesOfOtherRootsButKeepsThoseWithoutAnchor) {
    // signer without its issuer has no anchor; cross_y_by_x is anchored at cross_x.
    MakeCache({"root_a", "signer", "cross_x", "cross_y_by_x"}, {"root_a.crl"},
              "01=Test Root A\r\n10=Test Cross X\r\n");
    // The blanks around the name and the empty line are there on purpose: the name must match
    // without them, and the empty line must not count as a root.
    tmp.MakeFile("cwd/Root.txt", "  Test Cross X \r\n\r\n");
    const std::string before = fs::current_path().string();
    // The file is looked for in the current directory, which belongs to the whole process.
    ASSERT_EQ(::chdir((tmp / "cwd").c_str()), 0);
    Open();
    // The rows are copied first and the directory is restored next, before any check of the rows.
    // A failed ASSERT returns at once and would otherwise leave later tests in the wrong folder.
    const std::map<std::string, Row> rows = Rows();
    ASSERT_EQ(::chdir(before.c_str()), 0);
    // Anchored at root_a: hidden. Anchored at cross_x: shown. No anchor: shown.
    EXPECT_EQ(rows.count("Test Root A"), 0u);
    EXPECT_EQ(rows.count("Test Cross X"), 1u);
    // The cross certificate's subject is Test Cross Y; it hangs under Test Cross X, which issued
    // it and is its anchor.
    ASSERT_EQ(rows.count("Test Cross Y"), 1u);
    EXPECT_EQ(rows.at("Test Cross Y").parent, "Test Cross X");
    ASSERT_EQ(rows.count("Иванов Иван Иванович"), 1u);
    EXPECT_EQ(rows.at("Иванов Иван Иванович").parent, "Test CA 1");

    // Without the file every certificate shows again.
    dialog->Reload();
    // The directory is the old one again, so this reload found no file to filter by.
    EXPECT_EQ(Rows().count("Test Root A"), 1u);
}

// One run of the install button: the files offered as the operator's choice, the message expected
// afterwards and how much the loaded store grows.
struct InstallCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // (test PKI file or "garbage", name to give it)
    // For a case with errors this is only the beginning of the text, since the wording of the
    // error itself is not fixed here.
    const char* box;                                          // nullptr: no box
    bool boxHasErrors;
    // Counts what is new in the store, not what was chosen: the same certificate chosen twice adds
    // 1.
    int addedCertificates, addedCrls;
};

TEST_F(CertList, InstallPutsFilesIntoTheCacheAndTheLoadedStore) {
    // In the messages each pair reads installed / chosen for its kind, so "1 / 2" means that the
    // second copy was not installed again. "new.CRT" shows that the case of the extension doesn't
    // matter. Files with other extensions count for neither kind, and if there are only such files
    // no message appears.
    const InstallCase cases[] = {
        {"a certificate and a list",
         {{"signer.crt", "new.CRT"}, {"ca1_current.crl", "ca1.crl"}},
         "Установлено:\r\n1 / 1 сертификатов\r\n1 / 1 списков отозванных сертификатов",
         false, 1, 1},
        {"one certificate chosen twice: the second finds it installed",
         {{"signer.crt", "a.crt"}, {"signer.crt", "b.cer"}},
         "Установлено:\r\n1 / 2 сертификатов\r\n0 / 0 списков отозванных сертификатов",
         false, 1, 0},
        {"a damaged certificate",
         {{"garbage", "bad.crt"}},
         "Установлено:\r\n0 / 1 сертификатов\r\n0 / 0 списков отозванных сертификатов\r\nПри установке возникли "
         "ошибки: \r\n",
         true, 0, 0},
        {"only other extensions", {{"signer.crt", "signer.pem"}, {"list.txt", "list.txt"}}, nullptr, false, 0, 0},
    };
    for (const InstallCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts afresh. The dialog goes before the form it depends on, and the
        // settings folder is removed because MakeCache copies files into it and would throw on
        // existing ones.
        dialog.reset();
        form.reset();
        fs::remove_all(SettingsDir());
        fs::remove_all(tmp / "pick");
        boxes.clear();
        MakeCache({"root_a", "ca1"}, {"root_a.crl"});
        Open();
        std::vector<std::string> chosen;
        for (const auto& [source, name] : c.files) {
            tmp.MakeFile("pick/" + name, source == "garbage" ? std::string("not a certificate") : testpki::Read(source));
            chosen.push_back(tmp / ("pick/" + name));
        }
        std::vector<platform::ui::FileDialogRequest> requests;
        // The answerer stands in for the file dialog. It captures locals of this loop by
        // reference, so it is cleared right after the click.
        platform::ui::SetOpenFilesAnswerer([&](const platform::ui::FileDialogRequest& request) {
            requests.push_back(request);
            return std::optional<std::vector<std::string>>(chosen);
        });
        // Taken before the click, so that the later checks measure growth and don't depend on how
        // many files the cache began with.
        const int certificatesBefore = Verifier()->Certificates()->Count();
        const int crlsBefore = Verifier()->Crls()->Count();
        dialog->btnAddClick();
        platform::ui::SetOpenFilesAnswerer(nullptr);

        // The file dialog is asked for once in every case, even when none of the chosen files is
        // of use.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(Cp1251ToUtf8(requests[0].filter), "Файлы сертификатов, CRL (*.cer, *.crt, *.crl)|*.cer;*.crt;*.crl|");
        if (!c.box) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].kind, platform::ui::BoxKind::Information);
            EXPECT_EQ(boxes[0].owner, dialog.get());
            const std::string text = Cp1251ToUtf8(boxes[0].text);
            // Compares the beginning only. A text shorter than expected gives a shorter substring,
            // which simply fails to match.
            EXPECT_EQ(text.substr(0, std::string(c.box).size()), c.box);
            if (c.boxHasErrors)
                EXPECT_GT(text.size(), std::string(c.box).size()) << "the error's text follows";
            else
                EXPECT_EQ(text, c.box);
        }
        // The loaded store has what was installed, and the tree was filled again.
        EXPECT_EQ(Verifier()->Certificates()->Count(), certificatesBefore + c.addedCertificates);
        EXPECT_EQ(Verifier()->Crls()->Count(), crlsBefore + c.addedCrls);
        // root_a and ca1 make two rows to begin with. An installed signer hangs under ca1 and adds
        // one row, with no placeholder.
        EXPECT_EQ(Rows().size(), static_cast<size_t>(2 + c.addedCertificates));
        // Nothing was installed, so there is no file to look for in the cache.
        if (c.addedCertificates == 0) continue;

        // The files under the cache's own names.
        CQRBCryptFileStore store(config.get());
        // Loaded only to ask the store for its path: the cached file is named by the store from
        // the certificate and not after "new.CRT" or "a.crt".
        CCryptCertificate signer;
        signer.LoadFromFile(testpki::Path("signer.crt"));
        // The store answers with a path in its own form, which must be converted before the file
        // system is asked.
        EXPECT_TRUE(fs::exists(platform::win::ToSystemPath(store.CertificateFile(&signer))))
            << Cp1251ToUtf8(store.CertificateFile(&signer));
        // The new certificate has been linked to the issuer that was already loaded, so no
        // placeholder was needed.
        EXPECT_EQ(Rows().at("Иванов Иван Иванович").parent, "Test CA 1");
        if (c.addedCrls == 0) continue;
        CCryptCrl list;
        list.LoadFromFile(testpki::Path("ca1_current.crl"));
        EXPECT_TRUE(fs::exists(platform::win::ToSystemPath(store.CrlFile(&list))))
            << Cp1251ToUtf8(store.CrlFile(&list));
        // The new list's dates show on its issuer.
        EXPECT_EQ(Rows().at("Test CA 1").crlBegin, "01.06.2024");
    }
}

// The files change behind the dialog's back. They appear only after the button is pressed, with
// the revocation list showing on its issuer as after a first load.
TEST_F(CertList, RefreshReadsTheCacheAgain) {
    MakeCache({"root_a", "ca1"}, {"root_a.crl"});
    Open();
    EXPECT_EQ(Rows().count("Иванов Иван Иванович"), 0u);
    // A file that reached the cache some other way (the settings program).
    fs::copy_file(testpki::Path("signer.crt"), fs::path(SettingsDir()) / "CACHE" / "crt" / "signer.crt");
    fs::copy_file(testpki::Path("ca1_current.crl"), fs::path(SettingsDir()) / "CACHE" / "crl" / "ca1_current.crl");
    // click() runs the connected slots before it returns, so the rows can be read straight away.
    dialog->findChild<QPushButton*>("btnRefresh")->click();
    const std::map<std::string, Row> rows = Rows();
    ASSERT_EQ(rows.count("Иванов Иван Иванович"), 1u);
    EXPECT_EQ(rows.at("Иванов Иван Иванович").parent, "Test CA 1");
    EXPECT_EQ(rows.at("Test CA 1").crlBegin, "01.06.2024");
    EXPECT_NE(LogText().find("Нажата кнопка перечитывания хранилища сертификатов в память"), std::string::npos);
}

// Starts with a certificate whose configured root is absent and installs that root through the
// dialog. The placeholder must give way to the real certificate, and the trust of the certificate
// loaded earlier must be worked out again.
TEST_F(CertList, AnInstalledRootBecomesAnAnchor) {
    // The root is configured but not in the cache: nothing is anchored at it.
    MakeCache({"cross_y_by_x"}, {}, "10=Test Cross X\r\n");
    Open();
    // The parent is the placeholder: it bears the same name as the root that is installed later,
    // so only the status tells them apart.
    EXPECT_EQ(Rows().at("Test Cross Y").parent, "Test Cross X");
    EXPECT_EQ(Rows().at("Test Cross X").status, "Отсутствует");
    tmp.MakeFile("pick/root.cer", testpki::Read("cross_x.crt"));
    // Captures by reference, but uses nothing except the fixture's folder, which outlives the test
    // body.
    platform::ui::SetOpenFilesAnswerer([&](const platform::ui::FileDialogRequest&) {
        return std::optional<std::vector<std::string>>({tmp / "pick/root.cer"});
    });
    dialog->btnAddClick();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Cp1251ToUtf8(boxes[0].text),
              "Установлено:\r\n1 / 1 сертификатов\r\n0 / 0 списков отозванных сертификатов");
    const std::map<std::string, Row> rows = Rows();
    EXPECT_EQ(rows.at("Test Cross X").status, "Действует");
    EXPECT_EQ(rows.at("Test Cross X").parent, "");
    EXPECT_EQ(rows.at("Test Cross Y").parent, "Test Cross X");
    EXPECT_EQ(dialog->Placeholders()->Count(), 0);
    CCryptCollection* certificates = Verifier()->Certificates();
    // Goes over both certificates. The one loaded before the root had no anchor until now, and the
    // root counts as its own anchor.
    for (int32_t i = 0; i < certificates->Count(); ++i) {
        auto* certificate = static_cast<CQRBCert*>(certificates->Item(i));
        ASSERT_NE(certificate->TrustAnchor, nullptr) << certificate->SubjectName();
        EXPECT_EQ(certificate->TrustAnchor->SubjectName(), "Test Cross X");
    }
}

// The double click loads in a background thread but must not return before the load has ended,
// because the tree is filled from the loaded store.
TEST_F(CertList, DoubleClickOnTheButtonBarReloadsInTheBackgroundAndWaits) {
    MakeCache({"root_a", "ca1"}, {"root_a.crl"});
    Open();
    fs::copy_file(testpki::Path("signer.crt"), fs::path(SettingsDir()) / "CACHE" / "crt" / "signer.crt");
    int ends = 0;
    // The handler already in place is kept and called from the new one, so that the usual
    // processing still happens while the ends are counted.
    auto previous = Verifier()->OnStoreLoaded;
    Verifier()->OnStoreLoaded = [&](CQRBCryptManager3Doc* sender) {
        ++ends;
        if (previous) previous(sender);
    };
    dialog->show();
    QWidget* bar = dialog->findChild<QWidget*>("panButtons");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->height(), 41);
    // QTest delivers the event and returns once it is handled, so the checks below see the state
    // in which the handler left things.
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, 2));
    EXPECT_EQ(ends, 1) << "the loader ended before the tree was filled";
    EXPECT_FALSE(Verifier()->IsLoaderRunning());
    EXPECT_EQ(Rows().count("Иванов Иван Иванович"), 1u);
    // The counting handler refers to a local of this test and must not outlive it.
    Verifier()->OnStoreLoaded = previous;
}

// The layout is written when the dialog is destroyed and read by the constructor of the next one,
// which is therefore neither filled nor shown here.
TEST_F(CertList, LayoutsAreStoredOnCloseAndRestoredByTheNextDialog) {
    MakeCache({"root_a"}, {});
    Open();
    // 170 differs from the default of 100, and 700 x 400 is above the minimum size of 521 x 316,
    // so defaults can't pass for restored values.
    dialog->Frame()->Tree()->Column(1)->SetWidth(170);
    dialog->resize(700, 400);
    dialog.reset();
    EXPECT_FALSE(config->ReadTreeState("CertList").empty());
    EXPECT_FALSE(config->ReadFormState("CertList").empty());
    EXPECT_NE(LogText().find("Закрытие формы сертификатов"), std::string::npos);
    dialog = std::make_unique<TQRBCertListForm>(form.get(), Verifier());
    EXPECT_EQ(dialog->Frame()->Tree()->Column(1)->Width(), 170);
    EXPECT_EQ(dialog->size(), QSize(700, 400));
}

// The viewer is modal and exists only while the double click is being handled. So a timer reads
// everything out of it into locals, and the checks follow after it has closed.
TEST_F(CertList, ViewerShowsTheFieldsAndTheChain) {
    MakeCache({"root_a", "ca1", "signer"}, {"root_a.crl", "ca1_current.crl"});
    Open();
    dialog->show();
    CQRBCert* signer = nullptr;
    for (int32_t i = 0; i < Verifier()->Certificates()->Count(); ++i) {
        auto* certificate = static_cast<CQRBCert*>(Verifier()->Certificates()->Item(i));
        // The SHA-1 thumbprint picks out exactly this certificate, with no need to convert its
        // Cyrillic name.
        if (certificate->Thumbprint() == testpki::Info("signer.sha1")) signer = certificate;
    }
    ASSERT_NE(signer, nullptr);

    // A double click on the row opens the viewer over the dialog.
    Tree()->setCurrentIndex(Tree()->IndexOf(dialog->Frame()->FindNode(static_cast<TObject*>(signer))));
    std::map<std::string, std::string> fields;
    std::vector<std::string> chain;
    QString title;
    QWidget* viewerOwner = nullptr;
    int rowCount = 0;
    std::vector<std::string> generalTexts;
    std::string subjectWhole;
    // Fires inside the viewer's modal loop. Capturing by reference is fine because the double
    // click below doesn't return until the viewer is closed.
    QTimer::singleShot(0, [&] {
        auto* viewer = dynamic_cast<TCertViewerForm*>(QApplication::activeModalWidget());
        // With no viewer open the locals stay empty, and the checks of the title and the fields
        // fail.
        if (!viewer) return;
        title = viewer->windowTitle();
        viewerOwner = viewer->parentWidget();
        // Counted from the widget, since rows with equal names would fold together in the map.
        rowCount = viewer->Fields()->topLevelItemCount();
        for (int i = 0; i < viewer->Fields()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = viewer->Fields()->topLevelItem(i);
            fields[U8(item->text(0))] = U8(item->text(1));
            if (U8(item->text(0)) == "Субъект") {
                // Choosing the row is what puts its value into the field below the list, which is
                // then read at once.
                viewer->Fields()->setCurrentItem(item);
                subjectWhole = U8(viewer->Value()->toPlainText());
            }
        }
        for (QLabel* label : {viewer->Purposes(), viewer->IssuedTo(), viewer->IssuedBy(), viewer->Validity()})
            generalTexts.push_back(U8(label->text()));
        // A chain has one item on each level, so following the first child from the top lists it
        // from the root down to the certificate.
        for (QTreeWidgetItem* item = viewer->Chain()->topLevelItem(0); item;
             item = item->childCount() ? item->child(0) : nullptr)
            chain.push_back(U8(item->text(0)));
        // Ends the modal loop; without it OnDblClick would never return.
        viewer->reject();
    });
    Tree()->OnDblClick();
    EXPECT_EQ(U8(title), "Сертификат");
    EXPECT_EQ(viewerOwner, dialog.get());
    EXPECT_EQ(fields["Субъект"].find("CN=Иванов Иван Иванович") != std::string::npos, true) << fields["Субъект"];
    EXPECT_EQ(fields["Издатель"], "C=RU, O=Test PKI, CN=Test CA 1");
    EXPECT_EQ(fields["Серийный номер"], "0A0201");
    EXPECT_EQ(fields["Действителен с"], "01.01.2023 00:00:00");
    EXPECT_EQ(fields["Действителен по"], "01.01.2033 00:00:00");
    EXPECT_EQ(fields["Отпечаток (SHA-1)"], testpki::Info("signer.sha1"));
    // A row per extension besides the eight fixed ones, each decoded as a
    // person reads it.
    const std::vector<platform::crypt::Extension> extensions = platform::crypt::CertExtensions(signer->CertContext());
    EXPECT_FALSE(extensions.empty());
    // The names of extensions vary with the certificate, so the number of rows is derived: eight
    // fixed ones plus one for each extension that the platform layer reports.
    EXPECT_EQ(rowCount, 8 + static_cast<int>(extensions.size()));
    EXPECT_EQ(fields["Алгоритм подписи"], "ГОСТ Р 34.11-2012/34.10-2012 256 бит");
    EXPECT_EQ(fields["Открытый ключ"], "ГОСТ Р 34.10-2012 256 бит");
    // The hexadecimal value is the sum of the X.509 key usage bits: 0x80 for digital signature and
    // 0x40 for non-repudiation make 0xc0. A critical extension is marked in the field's name.
    EXPECT_EQ(fields["Использование ключа, критическое"], "Цифровая подпись, Неотрекаемость (c0)");
    EXPECT_EQ(fields["Основные ограничения"], "Тип субъекта=Конечный субъект, Ограничение на длину пути=Отсутствует");
    EXPECT_EQ(fields["Улучшенный ключ"], "Защищенная электронная почта (1.3.6.1.5.5.7.3.4)");
    EXPECT_EQ(generalTexts, (std::vector<std::string>{"\u2022 Защищенная электронная почта (1.3.6.1.5.5.7.3.4)",
                                                      "Иванов Иван Иванович", "Test CA 1",
                                                      "с 01.01.2023 по 01.01.2033"}));
    // The field below the list shows the chosen field whole: the subject's
    // attributes one a line, the most specific first.
    EXPECT_EQ(subjectWhole.substr(0, subjectWhole.find('\n')), "OID.1.2.643.3.141.1.2 = 77010");
    // The line breaks on both sides make this match a whole line from the middle of the text, not
    // a part of a longer one.
    EXPECT_NE(subjectWhole.find("\nCN = Иванов Иван Иванович\n"), std::string::npos) << subjectWhole;
    // The authority key identifier, decoded, names the issuer's own key.
    const auto authorityKey = fields.find("Идентификатор ключа центра сертификатов");
    ASSERT_NE(authorityKey, fields.end());
    CQRBCert* ca1 = signer->BestParent;
    ASSERT_NE(ca1, nullptr);
    // Built without a parent and never shown: the constructor alone fills the fields and labels
    // that are read here.
    TCertViewerForm ca1View(nullptr, ca1);
    std::string ca1Key;
    // Looks for the issuer's own key identifier, which the signer's authority key field has to
    // repeat. If there is no such row the string stays empty, and the check of its length reports
    // it.
    for (int i = 0; i < ca1View.Fields()->topLevelItemCount(); ++i)
        if (U8(ca1View.Fields()->topLevelItem(i)->text(0)) == "Идентификатор ключа субъекта")
            ca1Key = U8(ca1View.Fields()->topLevelItem(i)->text(1));
    // 20 bytes as two digits each with a separator between them: 20 * 3 - 1 = 59 characters.
    EXPECT_EQ(ca1Key.size(), 20u * 3 - 1) << ca1Key;
    EXPECT_EQ(authorityKey->second, "Идентификатор ключа=" + ca1Key);
    EXPECT_EQ(U8(ca1View.IssuedTo()->text()), "Test CA 1");
    EXPECT_EQ(U8(ca1View.Purposes()->text()), "\u2022 Все политики применения");
    // The order is the one the path page shows, with the root at the top and the viewed
    // certificate last.
    EXPECT_EQ(chain, (std::vector<std::string>{"Test Root A", "Test CA 1", "Иванов Иван Иванович"}));
}

}  // namespace

namespace {

// Pixels of the tree's line colour in one pixel row of the branch area of the
// node's row, from x = from to x = to (viewport coordinates).
int LinePixels(CVirtualTree* tree, TVirtualNode* node, int from, int to) {
    // Grabs the viewport and not the whole widget: visualRect answers in viewport coordinates, and
    // the header would shift every row.
    const QImage image = tree->viewport()->grab().toImage();
    const QRect row = tree->visualRect(tree->IndexOf(node));
    const QColor line = tree->palette().color(QPalette::Dark);
    int count = 0;
    // Both ends are included. Only the middle pixel row is looked at, because that is where the
    // horizontal branch line runs.
    for (int x = from; x <= to; ++x)
        if (image.pixelColor(x, row.top() + row.height() / 2).rgb() == line.rgb()) ++count;
    return count;
}

}  // namespace

// A real tree: dotted lines join every certificate to its issuer's line.
TEST_F(CertList, TheTreeDrawsItsLines) {
    // No revocation lists are needed, as only the shape of the tree matters: three certificates on
    // three levels.
    MakeCache({"root_a", "ca1", "signer"}, {});
    Open();
    dialog->resize(900, 300);
    dialog->show();
    // A row under a collapsed parent has an empty rectangle, so everything is expanded, and the
    // pending events are handled, before pixels are counted.
    Tree()->expandAll();
    ProcessEvents();
    TVirtualNode* ca1 = nullptr;
    Tree()->ForEachNode([&](TVirtualNode* node) {
        if (Cell(node, 0) == "Test CA 1") ca1 = node;
        // Turns false as soon as the row is found, which ends the walk.
        return ca1 == nullptr;
    });
    ASSERT_NE(ca1, nullptr);
    ASSERT_NE(ca1->parent, Tree()->RootNode());
    // ca1 is on the second level: its own branch column is the second one;
    // the horizontal line runs from past its expand indicator to the text.
    const int indent = Tree()->indentation();
    // With an indentation of 32, for example, this is the strip from 32 + 16 + 6 = 54 to 64 - 2 =
    // 62. It begins past the middle of the second branch column and stops short of the text.
    const int from = indent + indent / 2 + 6, to = 2 * indent - 2;
    // The line is dotted, so only some of the pixels have its colour; a third of the strip's
    // length is enough to tell a line from none.
    EXPECT_GE(LinePixels(Tree(), ca1, from, to), (to - from) / 3);
    // The same strip without lines must have no such pixel. This proves that the count above came
    // from the line and not from something else in the same colour.
    Tree()->SetShowTreeLines(false);
    EXPECT_EQ(LinePixels(Tree(), ca1, from, to), 0);
}

namespace {

// Pixels of the view's line colour in the middle pixel row of the index's
// row, from x = from to x = to (viewport coordinates).
int LinePixels(QTreeView* view, const QModelIndex& index, int from, int to) {
    // The same count for a plain QTreeView, which the viewer's chain is. It takes a model index in
    // place of a node, and the argument types choose between the two functions.
    const QImage image = view->viewport()->grab().toImage();
    const QRect row = view->visualRect(index);
    const QColor line = view->palette().color(QPalette::Dark);
    int count = 0;
    for (int x = from; x <= to; ++x)
        if (image.pixelColor(x, row.top() + row.height() / 2).rgb() == line.rgb()) ++count;
    return count;
}

}  // namespace

// The path page: the chain from the root down with the tree's lines, each
// certificate with the picture of its state in the list, and a status line
// from the chain check: valid, revoked, outside its validity, or no chain up
// to a trusted root.
TEST_F(CertList, ViewerPathShowsLinesIconsAndTheChainStatus) {
    // Both lists are present, so the revoked signer can be recognised and the chains of the others
    // can be checked completely.
    MakeCache({"root_a", "ca1", "signer", "signer_revoked", "signer_expired"}, {"root_a.crl", "ca1_current.crl"});
    Open();
    struct Case {
        const char* name;
        const char* status;
        int image;  // of the certificate itself, at the bottom of the chain
    };
    const Case cases[] = {
        {"Иванов Иван Иванович", "Этот сертификат действителен.", TQRBImagesDM::imgCertValid},
        {"Test Revoked Signer", "Этот сертификат или один из сертификатов его цепочки отозван.",
         TQRBImagesDM::imgCertRevoked},
        {"Test Expired Signer",
         "Срок действия этого сертификата или одного из сертификатов его цепочки истёк или ещё не наступил.",
         TQRBImagesDM::imgCertExpired},
    };
    // Returns the first certificate with this display name, or null, which the caller checks. The
    // names in the cases are UTF-8, so the CP1251 display name is converted first.
    auto find = [&](const std::string& name) -> CQRBCert* {
        for (int32_t i = 0; i < Verifier()->Certificates()->Count(); ++i) {
            auto* certificate = static_cast<CQRBCert*>(Verifier()->Certificates()->Item(i));
            if (Cp1251ToUtf8(certificate->GetDisplayName()) == name) return certificate;
        }
        return nullptr;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQRBCert* certificate = find(c.name);
        ASSERT_NE(certificate, nullptr);
        TCertViewerForm viewer(dialog.get(), certificate);
        // Pages count from zero, so this is the third one. It must be the current page, because a
        // widget on a hidden page is not visible and the check of the status line would fail.
        viewer.findChild<QTabWidget*>("pcPages")->setCurrentIndex(2);
        viewer.show();
        ProcessEvents();
        EXPECT_EQ(U8(viewer.ChainStatus()->text()), c.status);
        EXPECT_EQ(viewer.ChainStatus()->textFormat(), Qt::PlainText);
        EXPECT_TRUE(viewer.ChainStatus()->isVisible());
        // Root, authority, certificate: each with its picture.
        QTreeWidget* chain = viewer.Chain();
        std::vector<QTreeWidgetItem*> items;
        for (QTreeWidgetItem* item = chain->topLevelItem(0); item; item = item->childCount() ? item->child(0) : nullptr)
            items.push_back(item);
        // Ends the test if the chain has another length, since the pictures and the second item
        // are addressed by index below.
        ASSERT_EQ(items.size(), 3u);
        // The root and the authority are in order in every case; only the certificate at the
        // bottom changes its picture.
        const int pictures[] = {TQRBImagesDM::imgCertValid, TQRBImagesDM::imgCertValid, c.image};
        for (size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(U8(items[i]->text(0)));
            // Images are equal only if their formats are, so both are brought to ARGB32 before
            // their pixels are compared.
            EXPECT_EQ(items[i]->icon(0).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
                      images->ilImages16.Image(pictures[i]).convertToFormat(QImage::Format_ARGB32));
        }
        // The authority's row on the second level: the line from its parent's
        // line runs to its text.
        const QModelIndex authority = chain->indexFromItem(items[1]);
        const int indent = chain->indentation();
        // The same strip as in the test of the main tree: inside the second branch column, past
        // the expand indicator and before the text.
        const int from = indent + indent / 2 + 6, to = 2 * indent - 2;
        EXPECT_GE(LinePixels(chain, authority, from, to), (to - from) / 3);
    }
}

// A certificate whose issuer the store lacks has no chain up to a trusted root.
TEST_F(CertList, ViewerOfACertificateWithoutItsIssuerSaysSo) {
    // The signer alone, without its authority and root, so the chain check can't reach any trusted
    // root.
    MakeCache({"signer"}, {});
    Open();
    ASSERT_EQ(Verifier()->Certificates()->Count(), 1);
    TCertViewerForm viewer(dialog.get(), static_cast<CQRBCert*>(Verifier()->Certificates()->Item(0)));
    EXPECT_EQ(U8(viewer.ChainStatus()->text()),
              "Не удалось построить цепочку сертификатов до доверенного корневого сертификата.");
    // The chain consists of the certificate itself. The placeholder that the main list shows for
    // the absent issuer doesn't appear here.
    ASSERT_EQ(viewer.Chain()->topLevelItemCount(), 1);
    EXPECT_EQ(viewer.Chain()->topLevelItem(0)->childCount(), 0);
}

// The fields' names are read whole: the column is as wide as its longest name.
TEST_F(CertList, ViewerShowsWholeFieldNames) {
    MakeCache({"root_a", "ca1", "signer"}, {"root_a.crl", "ca1_current.crl"});
    Open();
    // Goes through all the certificates, because their extensions differ and with them the longest
    // name in the column.
    for (int32_t i = 0; i < Verifier()->Certificates()->Count(); ++i) {
        auto* certificate = static_cast<CQRBCert*>(Verifier()->Certificates()->Item(i));
        SCOPED_TRACE(Cp1251ToUtf8(certificate->GetDisplayName()));
        TCertViewerForm viewer(dialog.get(), certificate);
        viewer.findChild<QTabWidget*>("pcPages")->setCurrentIndex(1);
        viewer.show();
        ProcessEvents();
        QTreeWidget* fields = viewer.Fields();
        const QFontMetrics metrics(fields->font());
        // Qt's item views leave this margin on each side of a text: the style's focus frame margin
        // plus one pixel. Without room for both margins the name would be cut short with an
        // ellipsis.
        const int margin = fields->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, fields) + 1;
        // More than the eight fixed rows, so that at least one extension's name, which can be a
        // long one, is measured too.
        ASSERT_GT(fields->topLevelItemCount(), 8);
        for (int row = 0; row < fields->topLevelItemCount(); ++row) {
            const QString name = fields->topLevelItem(row)->text(0);
            EXPECT_GE(fields->columnWidth(0), metrics.horizontalAdvance(name) + 2 * margin) << U8(name);
        }
    }
}

namespace {

// A certificate's name with markup and a line break with a forged line, in the
// list and in the viewer: one row each, showing the name's characters (the
// line break as "\r\n"), hints showing them too, every label plain text.
TEST_F(CertList, ANameWithMarkupAndALineBreakShowsAsItsCharacters) {
    // Holds a real carriage return and line feed, and an opening comment mark that would hide the
    // rest of the name if it were taken as markup.
    const std::string name =
        "<b></b><font color=green size=6>Документ прошёл проверку подлинности<!--\r\nКОДВОЗВРАТА: 101";
    // The expected text: the tags are unchanged, and the line break has become the four characters
    // \r\n, so everything stays on one line.
    const std::string shown =
        "<b></b><font color=green size=6>Документ прошёл проверку подлинности<!--\\r\\nКОДВОЗВРАТА: 101";
    MakeCache({"root_a"}, {});
    // The list holds GOST certificates only: the name goes on a GOST key.
    ASSERT_TRUE(platform::crypt::IsGostAvailable());
    // Written after MakeCache has created the folder and before Open reads it. The certificate is
    // self-signed, so the same name stands as subject and as issuer, and the row needs no
    // placeholder.
    TempFolder::WriteFile(fs::path(SettingsDir()) / "CACHE" / "crt" / "made.crt",
                          madecert::SelfSignedCa(name, 77, testpki::Read("root_a.key")));
    Open();
    TVirtualNode* row = nullptr;
    Tree()->ForEachNode([&](TVirtualNode* node) {
        // Searches for a piece of the markup: if the row showed the name rendered or stripped, it
        // would not be found at all.
        if (Cell(node, 0).find("<font") != std::string::npos) row = node;
        return row == nullptr;
    });
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Cell(row, 0), shown);
    EXPECT_NE(Cell(row, 6).find(shown), std::string::npos) << Cell(row, 6);
    const QString hint = Tree()->IndexOf(row, 0).data(Qt::ToolTipRole).toString();
    // A hint that Qt takes for rich text is rendered first and any other is compared as it is.
    // Either way the check is on what the operator would read, so an escaped hint passes.
    QTextDocument rendered;
    rendered.setHtml(hint);
    EXPECT_EQ(U8(Qt::mightBeRichText(hint) ? rendered.toPlainText() : hint), shown);

    auto* certificate = dynamic_cast<CCryptCertificate*>(static_cast<TObject*>(row->object));
    ASSERT_NE(certificate, nullptr);
    TCertViewerForm viewer(dialog.get(), certificate);
    // Covers every label in the viewer, not just those that show the name, so a label added later
    // is checked as well.
    for (const QLabel* label : viewer.findChildren<QLabel*>()) {
        SCOPED_TRACE(label->objectName().toStdString());
        // The default format is AutoText, under which Qt would interpret a name that looks like
        // markup.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    EXPECT_EQ(U8(viewer.IssuedTo()->text()), shown);
    EXPECT_EQ(U8(viewer.IssuedBy()->text()), shown);
    for (int i = 0; i < viewer.Fields()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = viewer.Fields()->topLevelItem(i);
        SCOPED_TRACE(U8(item->text(0)));
        // Holds for every field, not just the two with the name: a raw line break would let a
        // value look like more than one line.
        EXPECT_EQ(item->text(1).indexOf('\n'), -1);
        EXPECT_EQ(item->text(1).indexOf('\r'), -1);
        if (U8(item->text(0)) == "Субъект" || U8(item->text(0)) == "Издатель") {
            EXPECT_NE(U8(item->text(1)).find(shown), std::string::npos) << U8(item->text(1));
            const QString fieldHint = item->toolTip(1);
            QTextDocument fieldRendered;
            fieldRendered.setHtml(fieldHint);
            // The hint must read the same as the cell, by the same rule as for the list's hint
            // above.
            EXPECT_EQ(Qt::mightBeRichText(fieldHint) ? fieldRendered.toPlainText() : fieldHint, item->text(1));
        }
    }
    // Self-signed, so the chain is this one certificate, and its name gets the same treatment on
    // the path page.
    ASSERT_EQ(viewer.Chain()->topLevelItemCount(), 1);
    EXPECT_EQ(U8(viewer.Chain()->topLevelItem(0)->text(0)), shown);
}

}  // namespace
