// Result codes of a checked document and their texts: two generations of codes,
// each a main result with its result codes, held in four constant tables.
#pragma once

#include <cstdint>
#include <string>

class CStrArray;

// Main result of the first generation.
struct RResultBaseInfo {
    uint8_t code;
    const char* longText;   // UTF-8 in the table; handed out as 1251
    const char* shortText;
    int32_t status;
};

// Result code of the first generation.
struct RResultExtInfo {
    uint8_t code;
    uint8_t baseCode;
    const char* text;
};

// Main result of the second generation.
using RResultBaseInfo2 = RResultBaseInfo;

// Result code of the second generation; the text is a template with "%n:s" placeholders.
struct RResultExtInfo2 {
    int16_t code;
    uint8_t baseCode;
    const char* text;
    uint8_t inputControlState;  // 1 stopped at the input control, 3 past it
};

// Short text and status code of a main result, as the result views show them.
struct RResultStatus {
    std::string shortText;  // 1251
    int32_t status;
};

// Lookups over the first generation. Every unknown code raises "Неизвестный тип результата".
class CCheckResultEnumTool {
public:
    CCheckResultEnumTool() = delete;

    static uint8_t GetBaseCode(uint8_t code);           // main result of a result code
    static std::string GetBaseText(uint8_t baseCode);   // long text of a main result
    static RResultStatus GetBaseStatus(uint8_t baseCode);
    static std::string GetExtText(uint8_t code);        // text of a result code
    static int32_t GetExitCode(uint8_t code);           // the code itself
};

// Lookups over the second generation.
class CCheckResultEnumTool2 {
public:
    CCheckResultEnumTool2() = delete;

    static uint8_t GetBaseCode(int16_t code);
    static uint8_t GetInputControlState(int16_t code);
    static std::string GetBaseText(uint8_t baseCode);
    static RResultStatus GetBaseStatus(uint8_t baseCode);
    // The template of the code with its placeholders filled from the arguments
    // (items {value, argument number}); null arguments leave the template as it is.
    static std::string GetExtText(int16_t code, const CStrArray* args);
    static int32_t GetExitCode(int16_t code);
};
