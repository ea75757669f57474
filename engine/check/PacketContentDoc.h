// A document package: the main XML document and the companion files named after
// it (taxpayer's signature, authority's signature, receipt, receipt's signature).
#pragma once

#include <cstdint>
#include <string>

#include "Velt.Sys/CustomDoc.h"

class CPacketContentDoc : public CCustomDoc {
public:
    // An empty folder means the names are used as they are.
    CPacketContentDoc(const std::string& folder, const std::string& mainFile);

    // Derives the companion names and tells whether the package is complete.
    bool OpenDocument(int32_t parameter) override;
    bool CloseDocument() override;
    bool IsDocumentOpened() override;

    // The authority's answer or notice ("IU_" name): main file and authority's signature only.
    bool IsAnswer() const { return answer_; }

    std::string MainFile() const;
    std::string TaxpayerSignatureFile() const;
    std::string AuthoritySignatureFile() const;
    std::string ReceiptFile() const;
    std::string ReceiptSignatureFile() const;

protected:
    // Freed through Destroy() or DocPtr, as every document.
    ~CPacketContentDoc() override = default;

private:
    void DeriveNames(const std::string& base);
    std::string FullPath(const std::string& name) const;
    int CountPresent() const;
    bool Assemble();

    bool complete_ = false;
    bool answer_ = false;
    std::string folder_;
    std::string mainName_;
    std::string taxpayerSignatureName_;
    std::string authoritySignatureName_;
    std::string receiptName_;
    std::string receiptSignatureName_;
};
