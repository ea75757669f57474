// Appending to existing files, a memory-mapped view of a file's end, and
// whole-file input and output.
#pragma once

#include <cstdint>
#include <string>

#include "Velt.Sys.Rtl/Object.h"
#include "platform/win/Files.h"

class CMapedFile : public TObject {
public:
    explicit CMapedFile(const std::string& fileName);
    // Closes without fixing the end.
    ~CMapedFile() override;
    CMapedFile(const CMapedFile&) = delete;
    CMapedFile& operator=(const CMapedFile&) = delete;

    // Opens the existing file exclusively and maps its size + extraSize bytes
    // (the file is lengthened to that size, its disk space taken first: a disk
    // without room raises the operating-system error and the file keeps its size).
    void Open(uint32_t extraSize);
    // Sets the write position; a position past the end moves the end there.
    void Seek(uint32_t position);
    // Copies count bytes to the write position and advances it; a write that
    // would leave the view raises "Не удалось записать в файл [%s]: [%s]".
    void Write(const void* buffer, uint32_t count);
    // Unmaps and closes; with fixEnd the file ends at the end position.
    void Close(bool fixEnd);

    const std::string& FileName() const { return fileName_; }
    uint32_t Position() const { return position_; }
    int64_t EndPosition() const { return endPosition_; }

private:
    platform::win::MappedView view_;
    uint32_t position_ = 0;
    std::string fileName_;
    int64_t endMark_ = -1;      // where Close sets the end; -1: nowhere
    int64_t endPosition_ = -1;  // the mapped size after Open; -1 before
    platform::win::File file_;
};

// Files are shared with other programs of the family: each procedure below waits
// while another opener holds the file's lock instead of failing, at most the
// platform's bound (LockWaitBound); then it raises the operating-system error
// kErrorLockTimeout with "Файл [<name>] занят другой программой ..." and touches
// nothing of the file.
// The whole file (shared for reading).
std::string ReadFileToString(const std::string& fileName);
// The same, after "Файл не найден: [%s]" for a missing file.
std::string LoadFileToString(const std::string& fileName);
// The same for a file that may have at most maxBytes bytes: a longer one raises
// "Файл слишком велик!" before anything is read.
std::string LoadFileToString(const std::string& fileName, uint64_t maxBytes);
// LoadFileToString for a file just found to be there (a FIFO would block it): the
// file is opened first and looked for only when that fails, with the same errors.
std::string LoadFoundFileToString(const std::string& fileName);
// Creates or overwrites the file with the text ("Передано пустое имя файла" for no name).
// A write that fails (a full disk) removes the file and raises the system's error.
void SaveStringToFile(const std::string& fileName, const std::string& text);
// Creates the file with the text only when no file of that name exists: false when
// one does (it is left alone). A failed write removes the new file and raises.
bool SaveStringToNewFile(const std::string& fileName, const std::string& text);
// Appends count bytes to an existing file (opened exclusively). A write that fails
// (disk full, file-size limit) sets the file back to its old end and raises
// "Не удалось записать в файл [%s]: [%s]" with the system's text of the error.
// Without waitForLock a lock held elsewhere fails at once (kErrorSharingViolation).
void AppendToFile(const std::string& fileName, const void* buffer, uint32_t count, bool waitForLock = true);
