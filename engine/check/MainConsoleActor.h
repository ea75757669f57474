// The command-line driver: turns the switches of the configuration into one run
// of the batch check and talks to the user only through console lines and the
// process exit code.
//
//   /s:1   silent          /f:<path>  document, folder or ".zip" package
//   /m:0..3 mode           /o:<file>  report file (modes 2 and 3)
//   /p:0..3 summary level  /d:1..3    report detail    /po:<file> joined protocols
//
// Mode 0 checks and prints the first document's result when the driver is freed;
// mode 1 prints the newest publication date of the authority roots' revocation
// lists; modes 2 and 3 write the input-control or the summary report. Modes 1 to
// 3 end the process from inside Run with exit code 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Velt.Sys.Rtl/BaseClass.h"
#include "Velt.Sys/CustomDoc.h"

class CQRBAppConfig;
class CMainQRBActorDoc;
class CCheckResult;

// The process exit code that the driver and the program block set; the last
// value set before the process ends is the one returned. The status a caller
// sees holds its low 8 bits.
int32_t GetProcessExitCode();
void SetProcessExitCode(int32_t code);

// Writes 1251 text to standard output in the terminal's encoding, line ends as
// this platform's, followed by a line break. A failed write raises the
// operating-system error (as a console write does when its handle is gone).
void WriteConsoleText(const std::string& text);

class CMainConsoleActor : public CBaseClass {
public:
    // Keeps the configuration (not owned), creates the batch check with its
    // error hook and progress callback, and the own result record (result code 2
    // 302 with "-1" and "Неизвестная ошибка").
    explicit CMainConsoleActor(CQRBAppConfig* config);
    // Prints the final result unless Destroy already did (a failure is dropped
    // here: a destructor cannot report), then frees the record and the batch check.
    ~CMainConsoleActor() override;

    // The whole run. Modes 1 to 3 end the process here.
    void Run();
    // Frees the driver: the final result first, whose failure (a console that
    // cannot be written) reaches the caller after the object is freed.
    void Destroy();

    // The three final lines and the exit code (mode 0 and every early return).
    void PrintFinalResult();
    // Mode 1: the newest publication date of the authority roots' lists.
    void PrintRootCrlDate();
    // Error hook of the batch check and its records: exit code 33, "Exception: %s".
    void OnDocError(const std::exception& e);
    // Progress callback: "Обрабатываю файл [%s] %d/%d".
    void OnProgress(int32_t index, int32_t count, const std::string& fileName, CCheckResult* result);
    // Unless silent: the text and a line break on standard output.
    void WriteConsoleLine(const std::string& text);
    // "Режим: %d", the text, then the process ends at once with exit code 0.
    [[noreturn]] void PrintAndExit(const std::string& text);

    // The usage-error text, empty when the switches fit the mode: also when /o:
    // or /po: names one of the run's inputs, which the run would overwrite.
    std::string ValidateSwitches();
    // Whether an existing file is one of what /f: hands the run: the file itself
    // and the companions of its package, or any file of the folder's tree but the
    // run's own per-document protocols.
    bool IsRunInput(const std::string& path) const;
    void SaveInputControlReport();
    void SaveSummaryReport();
    // The usage text with the product name and version.
    static std::string UsageText(const std::string& productName, const std::string& productVersion);

    CMainQRBActorDoc& Doc() { return *doc_; }
    CCheckResult& OwnResult() { return *ownResult_; }

private:
    CQRBAppConfig* const config_;
    DocPtr<CMainQRBActorDoc> doc_;
    std::unique_ptr<CCheckResult> ownResult_;
    bool finalPrinted_ = false;
};
