// Result records with known content for the protocol and report tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Velt.Sys.Rtl/StrArray.h"
#include "engine/check/CheckResult.h"

// A results list as the batch check keeps it: the objects are owned CCheckResult*.
class SampleRun {
public:
    SampleRun();
    // A record with the codes set (0: left unset) and fixed check and signing dates.
    CCheckResult& Add(const std::string& source, uint8_t resultCode, int16_t resultCode2, uint8_t level = 3);
    CStrArray results;
};

// The clock of the protocols: 2024.03.05, 10:11:12.
platform::win::LocalTime ProtocolNow();

// Fills the run with the two records of the byte-exact tests: an authentic
// package of "ООО "Рога & Копыта"" and a signature file stopped at the input control.
void AddTwoRecords(SampleRun& run);
// The XML protocol of AddTwoRecords at ProtocolNow, as readable text.
extern const char* const kTwoRecordsXml;
