// Result codes of a checked document and their texts: two generations of codes,
// each a main result with its result codes, held in four constant tables.
#pragma once

#include <cstdint>
#include <string>

class CStrArray;

// Result codes of the first generation (two digits, the first is the main result).
enum ResultCode : uint8_t {
    rcNone = 0,
    rcAccepted = 11,              // the document was accepted (authentic)
    rcNoAuthority = 21,           // no authority at the moment of signing: validity, revocation
    rcChanged = 22,               // document or signature changed after signing
    rcNoCryptoProvider = 31,      // no GOST provider, unknown algorithm
    rcNoCertificateInfo = 32,     // no certificate in or for the signature
    rcCheckFailed = 33,           // the check of authenticity failed
    rcCrlOutdated = 34,           // revocation lists old or missing, no access to the authority
    rcRootCertificate = 35,       // no root certificate / chain, no access to the authority
    rcNoReceipt = 36,             // the receipt file is missing
    rcNoAuthoritySignature = 37,  // the authority's signature is missing
    rcUsage = 42,                 // wrong way of starting the program
    rcUnknownFormat = 44,         // unknown file format
};

// Main results (the first digit of a result code 2).
enum MainResult : uint8_t { mrNone = 0, mrAuthentic = 1, mrNotAuthentic = 2, mrNotCheckable = 3, mrInputControl = 4 };

// Result codes of the second generation (three digits, the first is the main result).
enum ResultCode2 : int16_t {
    r2None = 0,
    r2Authentic = 100,
    r2ByAuthorityRoot = 101,             // official's certificate issued by an authority root
    r2ByAuthorityRootAndPayer = 102,     // ... and the taxpayer's signature established
    r2ByTrustedCa = 103,                 // official's certificate from a CA trusted by the authority
    r2ByTrustedCaAndPayer = 104,
    r2NotAuthentic = 200,
    r2OfficialCertificateExpired = 201,
    r2PayerCertificateExpired = 202,
    r2PayerDataMismatch = 203,
    r2DocumentChanged = 204,             // document or the authority's signature on it
    r2ReceiptChanged = 205,
    r2DocumentChangedAfterPayer = 206,
    r2DocumentSignerNotOfficial = 207,
    r2ReceiptSignerNotOfficial = 208,
    r2ReceiptMismatch = 209,             // document and receipt do not belong together
    r2DocumentCaUntrusted = 210,
    r2ReceiptCaUntrusted = 211,
    r2RootNotValid = 212,
    r2NotCheckable = 300,                // the workstation's state does not allow the check
    r2NoCryptoProvider = 301,
    r2ConsultSupport = 302,              // another failure of the checker
    r2UpdateCrl = 303,
    r2InstallRoot = 304,
    r2InputControl = 400,
    r2NoReceipt = 401,
    r2ReceiptUnreadable = 402,
    r2NoReceiptSignature = 403,
    r2ReceiptSignatureUnreadable = 404,
    r2ReceiptSignatureWithoutCertificate = 405,
    r2NoDocument = 406,
    r2DocumentUnreadable = 407,
    r2NoAuthoritySignature = 408,
    r2NoPayerSignature = 409,
    r2AuthoritySignatureUnreadable = 410,
    r2PayerSignatureUnreadable = 411,
    r2AuthoritySignatureWithoutCertificate = 412,
    r2PayerSignatureWithoutCertificate = 413,
    r2ReceiptNotOfDocument = 414,
    r2NoDocumentAndReceipt = 415,
    r2ArchiveUnreadable = 416,
    r2UnknownSignatureAlgorithm = 417,
};

// Slots of the template arguments ("%n:s" in the texts of result codes 2).
enum TemplateArgSlot : int {
    taReceiptIssuer = 0,       // authority of the receipt's signer; root not valid
    taPayerValidFrom = 1,      // taxpayer's certificate valid from
    taDocumentIssuer = 2,      // authority of the document's signer
    taTrustedIssuer = 3,       // authority trusted by the authority
    taOfficialValidFrom = 4,   // official's certificate valid from (or revoked on)
    taOfficialValidTo = 5,
    taPayerValidTo = 6,
    taMismatchField = 7,       // taxpayer data compared: field, document's, signature's
    taMismatchDocument = 8,
    taMismatchSignature = 9,
    taErrorCode = 10,          // the checker's own failure: code and text
    taErrorText = 11,
    taCrlNextUpdate = 12,      // next update of the newest revocation list
    taRootName = 13,           // root certificate to install
};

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
    // (items {value, argument number}) in one scan: of two items with one number
    // the later counts, a placeholder without an argument stays, a value is
    // inserted with its control characters escaped and is never filled itself.
    // Null arguments leave the template as it is.
    static std::string GetExtText(int16_t code, const CStrArray* args);
    static int32_t GetExitCode(int16_t code);
};
