// The wizard's document: selection, run, results and reports.
#include "wizard/QRBWizardDoc.h"

#include <exception>
#include <memory>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/ValueCheckTool.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "engine/check/CheckResult.h"
#include "engine/check/ProtocolFiles.h"
#include "platform/text/CodePage.h"
#include "platform/win/System.h"

namespace {

using platform::text::Utf8ToCp1251;

struct Texts {
    std::string processing = Utf8ToCp1251("Ошибка при обработке");
    std::string listError = Utf8ToCp1251("Ошибка при формировании списка обрабатываемых пакетов: %s");
};

const Texts& T() {
    static const Texts texts;
    return texts;
}

// Keys are file-system paths, which differ by letter case here.
void SetUpList(CStrArray& list) {
    list.SetCompareMode(1);
    list.SetSortMode(CStrArray::smString);
    list.DuplicateRule = CStrArray::dupAccept;
    list.OwnershipMode = CStrArray::owObject;
}

}  // namespace

CQRBWizardDoc::CQRBWizardDoc(CQRBAppConfig* config)
    : CDocument(config), batch_(new CMainQRBActorDoc(config)) {
    SetUpList(selection_);
    SetUpList(results_);
}

CQRBWizardDoc::~CQRBWizardDoc() {
    // The result entries point at the batch check's records: they go first.
    results_.Clear();
    selection_.Clear();
    batch_.reset();
}

CQRBAppConfig* CQRBWizardDoc::Config() const { return static_cast<CQRBAppConfig*>(AppConfig()); }

CQRBDocument* CQRBWizardDoc::Entry(const CStrArray& list, int32_t index) {
    return static_cast<CQRBDocument*>(static_cast<TObject*>(list.GetObject(index)));
}

bool CQRBWizardDoc::OpenDocument(int32_t mode) {
    CDocument::OpenDocument(mode);
    return batch_->OpenDocument(mode);
}

bool CQRBWizardDoc::IsDocumentOpened() { return batch_->IsDocumentOpened(); }

void CQRBWizardDoc::Run() {
    try {
        ErrorText.clear();
        results_.Clear();
        ProcessSelection();
        CollectResults();
    } catch (const std::exception& e) {
        HandleException(e, T().processing);
    }
}

void CQRBWizardDoc::ProcessSelection() {
    // The batch check keeps what it was given: without this a second run would
    // check every document of the first one again. Its records go with it, so
    // no result entry may point at them any more.
    results_.Clear();
    xmlProtocol_.clear();
    batch_->Clear();
    try {
        for (int32_t i = 0; i < selection_.Count(); ++i) {
            const CQRBDocument* entry = Entry(selection_, i);
            if (entry->IsFolder())
                batch_->AddFolder(entry->FullPath());
            else
                batch_->AddFile(entry->FullPath());
        }
    } catch (const std::exception& e) {
        RaiseErrorFmt(T().listError, {ExceptionMessage(e)});
    }

    const std::string previous = batch_->XmlProtocolText();
    batch_->Run();
    if (batch_->XmlProtocolText() != previous) {
        xmlProtocol_ = batch_->XmlProtocolText();
        return;
    }
    // No protocol folder (or the file could not be written): the batch check
    // kept the text of an earlier run, so this run's protocol is made here.
    CStrArray records;
    for (int32_t i = 0; i < batch_->ResultCount(); ++i)
        records.AddObject(batch_->GetResult(i)->GetSourcePath(), static_cast<TObject*>(batch_->GetResult(i)));
    xmlProtocol_ = BuildXmlProtocol(records, platform::win::Now());
}

void CQRBWizardDoc::CollectResults() {
    results_.Clear();
    for (int32_t i = 0; i < batch_->ResultCount(); ++i) {
        CCheckResult* record = batch_->GetResult(i);
        if (record->GetInputControlState() == 1) continue;
        std::unique_ptr<CQRBDocument> entry;
        int32_t index = -1;
        if (selection_.Find(record->GetSourcePath(), index)) {
            entry = Entry(selection_, index)->Clone();
        } else {
            entry = std::make_unique<CQRBDocument>(Config());
            entry->SetFileName(record->GetSourcePath());
        }
        entry->SetCheckResult(record);
        const std::string key = entry->FullPath();
        results_.AddObject(key, static_cast<TObject*>(entry.get()));
        entry.release();
    }
}

void CQRBWizardDoc::MakeReport(int32_t kind, const std::string& fileName) {
    // An unknown kind would write nothing and still look done.
    CValueCheckTool::CheckInRange(kind, rkShort, rkInputControl, "ReportKind");
    batch_->SaveReport(kind, fileName, xmlProtocol_);
}
