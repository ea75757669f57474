// The wizard's document: the operator's selection, the results of the last run
// and the batch check that runs over the selection and writes the reports.
#pragma once

#include <cstdint>
#include <string>

#include "Velt.Sys.Rtl/StrArray.h"
#include "Velt.Sys/Document.h"
#include "engine/check/MainQRBActorDoc.h"
#include "wizard/QRBDocument.h"

class CQRBAppConfig;

class CQRBWizardDoc : public CDocument {
public:
    // Report kinds of MakeReport.
    enum ReportKind : int32_t { rkShort = 1, rkStandard = 2, rkFull = 3, rkInputControl = 4 };

    // The two lists (keyed by full path, sorted, owning their entries), the batch
    // check (owned) with the same configuration (not owned), an empty error text.
    explicit CQRBWizardDoc(CQRBAppConfig* config);

    // The inherited open, then the batch check's open with the same mode; the
    // batch check's answer.
    bool OpenDocument(int32_t mode) override;
    bool IsDocumentOpened() override;

    // The whole check of the selection: clears the error text and the results,
    // processes the selection, collects the results. A failure is handed to the
    // exception handler with the context "Ошибка при обработке".
    void Run();
    // Feeds the selection to the batch check and runs it.
    void ProcessSelection();
    // Rebuilds the result list from the batch check's records that passed the input control.
    void CollectResults();
    // Writes the HTML report of the kind (1 short, 2 standard, 3 full, 4 input
    // control) from the XML protocol of the last run.
    void MakeReport(int32_t kind, const std::string& fileName);

    CQRBAppConfig* Config() const;
    // Full path -> CQRBDocument (owned). Whoever adds looks the path up first.
    CStrArray& Selection() { return selection_; }
    const CStrArray& Selection() const { return selection_; }
    // Full path -> CQRBDocument with its check result (owned; the records are the batch check's).
    CStrArray& Results() { return results_; }
    const CStrArray& Results() const { return results_; }
    // The entry at an index of either list.
    static CQRBDocument* Entry(const CStrArray& list, int32_t index);
    CMainQRBActorDoc* BatchCheck() const { return batch_.get(); }
    // The XML protocol the reports of the last run are made from; empty before a run.
    const std::string& XmlProtocol() const { return xmlProtocol_; }

    // Text shown on the error pages.
    std::string ErrorText;

protected:
    ~CQRBWizardDoc() override;

private:
    CStrArray selection_;
    CStrArray results_;
    DocPtr<CMainQRBActorDoc> batch_;
    std::string xmlProtocol_;
};
