// One entry of the wizard's lists: a file or folder the operator chose, or a
// document the batch check processed. It reads the package composition and the
// identifying data of the tax document from the file on demand (once), and after
// a check it carries the document's result record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Velt.Sys.Rtl/Object.h"
#include "engine/check/MainQRBActorDoc.h"

class CQRBAppConfig;
class CCheckResult;

class CQRBDocument : public TObject {
public:
    // What the lists show for an entry.
    enum StatusKind : int32_t {
        skFolder = 1,     // a folder
        skLoaded = 2,     // package data read
        skNotLoaded = 3,  // not read yet, or reading failed
        skChecked = 4,    // a check result is attached
    };

    // An empty entry; the configuration is not owned.
    explicit CQRBDocument(CQRBAppConfig* config);
    ~CQRBDocument() override;
    CQRBDocument(const CQRBDocument&) = delete;
    CQRBDocument& operator=(const CQRBDocument&) = delete;

    // Full path := path; file name and folder (with its trailing "/") from it.
    void SetFileName(const std::string& path);
    // A new entry with the same configuration and a copy of every field, the
    // check result reference included.
    std::unique_ptr<CQRBDocument> Clone() const;
    // Name of the document form by its code; "" for code 0, "КНД: <code>" for an unlisted one.
    std::string GetFormName() const;
    // Name of the reporting period by its code; "" for code 0, "Период: <code>" for an unlisted one.
    std::string GetPeriodName() const;
    StatusKind GetStatusKind() const;
    // Reads the package data once; a failure is kept as the load error, never raised.
    void EnsureLoaded();

    // The most bytes a plain ".xml" document or the main file of a ".zip"
    // package may have when it is read into memory: the bound the batch check
    // puts on a whole package.
    static constexpr uint64_t kMaxMainFileSize = CMainQRBActorDoc::kMaxUnpackedBytes;

    static std::string FormName(int32_t formCode);
    static std::string PeriodName(int32_t periodCode);

    const std::string& FileName() const { return fileName_; }
    const std::string& FullPath() const { return fullPath_; }
    const std::string& Folder() const { return folder_; }
    bool IsFolder() const { return isFolder_; }
    void SetIsFolder(bool folder) { isFolder_ = folder; }
    bool LoadAttempted() const { return loadAttempted_; }
    bool Loaded() const { return loaded_; }
    const std::string& LoadError() const { return loadError_; }
    const std::string& Taxpayer() const { return taxpayer_; }
    const std::string& INN() const { return inn_; }
    const std::string& KPP() const { return kpp_; }
    int32_t FormCode() const { return formCode_; }
    const std::string& Year() const { return year_; }
    int32_t PeriodCode() const { return periodCode_; }
    CQRBAppConfig* Config() const { return config_; }
    // The record belongs to the batch check, not to the entry.
    CCheckResult* CheckResult() const { return checkResult_; }
    void SetCheckResult(CCheckResult* record) { checkResult_ = record; }

private:
    // A plain XML file with its parts beside it on disk.
    void LoadFromXml();
    // A ".zip" package (any name not ending in ".xml").
    void LoadFromZip();
    void ReadDeclaration(const std::string& fileName, const std::string& text);
    void ReadAnswer(const std::string& fileName, const std::string& text);
    [[noreturn]] static void RaiseMissingParts(const std::vector<std::string>& missing);

    std::string fileName_;
    std::string fullPath_;
    std::string folder_;
    bool isFolder_ = false;
    bool loadAttempted_ = false;
    bool loaded_ = false;
    std::string loadError_;
    std::string taxpayer_;
    std::string inn_;
    std::string kpp_;
    int32_t formCode_ = 0;
    std::string year_;
    int32_t periodCode_ = 0;
    CQRBAppConfig* config_;
    CCheckResult* checkResult_ = nullptr;
};
