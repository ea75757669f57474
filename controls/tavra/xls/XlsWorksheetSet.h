// The sheets of an export: each finished worksheet goes into a temporary file;
// the sheet directory goes into the globals; after the globals the temporary
// file is copied into the "Workbook" stream in sixteen portions.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "controls/tavra/xls/XlsObject.h"
#include "controls/tavra/xls/XlsRecordStream.h"
#include "controls/tavra/xls/XlsWorksheet.h"
#include "platform/win/Files.h"

// The temporary file ("wss" in the user's temporary folder), deleted with the object.
class CTempStream : public CXlsByteSink {
public:
    CTempStream();
    ~CTempStream() override;
    CTempStream(const CTempStream&) = delete;
    CTempStream& operator=(const CTempStream&) = delete;

    bool Write(const void* data, uint32_t length) override;
    uint32_t Size() const override { return m_total; }
    const std::string& Path() const { return m_path; }
    bool Flush();
    bool ReadAt(uint64_t position, void* data, uint32_t length, uint32_t& done);
    bool WriteAt(uint64_t position, const void* data, uint32_t length);
    // The next sixteenth of the file into the target; 0x20000004 after sixteen.
    uint32_t CopyPortion(CXlsByteSink& target);
    uint8_t PortionsDone() const { return m_portions; }
    void Remove();

private:
    platform::win::File m_file;
    std::string m_path;
    uint32_t m_total = 0;
    uint8_t m_portions = 0;
    std::string m_buffer;
};

class CXlsWorksheetSet : public CXlsObject {
public:
    CXlsWorksheetSet();

    // Index of the new sheet, or -1 (0x20000008 after the first copy step,
    // 0x20000015 for a name already present, without regard to case).
    int32_t AddSheet(const std::string& name);
    uint32_t SheetCount() const { return uint32_t(m_sheets.size()); }
    const std::string& SheetName(uint32_t i) const { return m_sheets[i].name; }
    CXlsWorksheet& Worksheet() { return m_worksheet; }

    uint32_t WriteTabId(CXlsRecordStream& stream) const;
    uint32_t BoundSheetSize() const;
    uint32_t WriteBoundSheets(CXlsRecordStream& stream, uint32_t base) const;
    // One save step after the globals (0x20000007 after sixteen).
    uint32_t CopyStep(CXlsByteSink& target);
    uint32_t CopyStepsDone() const { return m_copySteps; }
    // With commit, fewer than sixteen copy steps give 0x20000006; the temporary file goes.
    uint32_t Finish(bool commit);
    const std::string& TempPath() const { return m_temp.Path(); }

private:
    uint32_t FixIndexRecords(uint32_t base);

    struct Sheet {
        std::string name;
        uint32_t offset;
    };
    std::vector<Sheet> m_sheets;
    std::unordered_set<std::string> m_keys;  // upper-case names
    CXlsWorksheet m_worksheet;
    CTempStream m_temp;
    CXlsRecordStream m_stream;
    uint32_t m_copySteps = 0;
};
