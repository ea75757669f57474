// The two property-set streams of the file: "SummaryInformation" (program,
// author, times) and "DocumentSummaryInformation" (the sheet names).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "controls/tavra/xls/CompoundFile.h"
#include "controls/tavra/xls/XlsObject.h"

// Header of a property-set stream with one section at offset 48, and the
// writers of the section's values.
class CXlsPropertySet : public CXlsObject {
public:
    static constexpr uint32_t kSectionOffset = 48;

    CXlsPropertySet(const std::array<uint8_t, 16>& fmtid, CCompoundStream* stream);
    // Appended when the stream stands at the section start, else rewritten in place.
    bool WritePropertyTable(uint32_t size, uint32_t count, const uint32_t* pairs);
    bool WriteTyped(uint32_t type, uint32_t value);
    bool WriteTypedAt(uint32_t sectionOffset, uint32_t type, uint32_t value);
    // Type 30 unpadded, 0xFFFE as type 30 padded to 4, any other type: a vector element.
    bool WriteString(uint32_t type, const std::string& text);
    bool WriteTime(uint64_t fileTime);
    bool WritePadding(uint32_t bytes);
    uint32_t SectionLength() const;

private:
    bool Put(const void* data, uint32_t length);
    CCompoundStream* m_stream;
};

class CXlsSummaryInfo : public CXlsObject {
public:
    // Writes the whole stream at once.
    CXlsSummaryInfo(CCompoundStream* stream, const std::string& program, const std::string& author);
};

class CXlsDocSummaryInfo : public CXlsObject {
public:
    CXlsDocSummaryInfo(CCompoundStream* stream, uint16_t majorVersion, uint16_t minorVersion);
    bool AddSheetName(const std::string& name);
    // With commit: section size and the two counts.
    bool Finish(bool commit);
    uint32_t NameCount() const { return m_names; }

private:
    CXlsPropertySet m_set;
    uint32_t m_names = 0;
};

// The current UTC time as a FILETIME (100 ns since 1601).
uint64_t XlsFileTimeNow();
