// Every outcome of the verifier's table, reached through CheckSignature with
// real signatures of the test PKI and a cache loaded from files. Downloads are
// off here (StandAloneOperation); they have their own suite.
#include <fstream>
#include <functional>
#include <map>

#include "TestUtil.h"
#include "engine/check/CheckResultEnum.h"
#include "platform/win/LastError.h"
#include "verifier/VerifierTestUtil.h"

using testpki::Read;
using verifiertest::Dt;
using verifiertest::Sandbox;

namespace {

// sig_good with its digest algorithm turned into an identifier nobody knows.
std::string WithUnknownDigest() {
    // Swaps the identifier for another of the same length, so the DER lengths around it stay right
    // and the message still parses; only the algorithm lookup can fail.
    std::string sig = Read("sig_good.p7s");
    const std::string known("\x06\x08\x2A\x85\x03\x07\x01\x01\x02\x02", 10);
    std::string unknown = known;
    // Only the last byte changes, from 02 to 09.
    unknown.back() = '\x09';
    // The identifier can occur in several places of the signed message and must agree in all of
    // them, so each occurrence is replaced. The replacement does not match the pattern, so the
    // loop moves forward and ends.
    for (size_t pos = sig.find(known); pos != std::string::npos; pos = sig.find(known, pos + 1))
        sig.replace(pos, known.size(), unknown);
    return sig;
}

std::string Arg(const CCheckResult& record, int number) { return verifiertest::TemplateArg(record, number); }

using Lists = std::function<void(CQRBAppConfig&)>;

// The usual chain: a root, the intermediate authority ca1 below it, and a current revocation list
// of each.
const std::vector<const char*> kCache = {"root_a.crt", "ca1.crt", "root_a.crl", "ca1_current.crl"};
// Enough for the official's certificate, which the root issued directly; no intermediate or list
// of one is needed.
const std::vector<const char*> kOfficialCache = {"root_a.crt", "root_a.crl"};

// Names the root as trusted for taxpayers' signatures. Lurn fills the separate list that is used
// for the authority's signatures; an entry in one list does not stand in for the other.
void Korvel(CQRBAppConfig& c) { c.KorvelRoots.AddValue("01", Variant("Test Root A")); }
void Lurn(CQRBCryptManager3Doc*, CQRBAppConfig& c) { c.LurnRoots.AddValue("01", Variant("Test Root A")); }

class Outcomes : public Sandbox {};

// Each row builds a verifier, a configuration and a cache of its own, runs one signature through
// CheckSignature and compares the outcome, both result codes and the start of the message.
// Neighbouring rows often differ in one input, which is then what moves the outcome.
TEST_F(Outcomes, Table) {
    // Noon on 1 May 2024. A TDateTime counts in days, so p + 1 in the rows is noon of the next
    // day.
    const TDateTime p = Dt(2024, 5, 1, 12);
    const std::string content = Read("content.bin");
    // The rows use designated initialisers, so they must name the fields in the order declared
    // here; fields left out keep these defaults. The message must not be null, since the loop
    // reads its first character.
    struct Case {
        const char* name = "";
        enSignType kind = stPayerDeclaration;
        std::string signature = "";
        std::string data = "";
        std::vector<const char*> cache = kCache;  // test PKI files put into the cache
        Lists lists = nullptr;                    // fills the configuration's lists
        TDateTime start = 0, end = 0;             // the signing period
        int hours = 11;                           // ExtraCountHours
        int32_t outcome = 0;
        uint8_t resultCode = 0;
        int16_t resultCode2 = 0;  // 0: not set by the check
        const char* message = "";  // expected start of the diagnostic message (UTF-8); "" when none
    };
    // The row functions capture these two thumbprints by reference, so they must be declared
    // before the rows and outlive the loop.
    const std::string official = testpki::Info("official.sha1");
    const std::string signerSha1 = testpki::Info("signer.sha1");
    // The rows follow the order of the outcomes. An example of a pair: sig_good.p7s with a
    // taxpayer's kind gives 13 when no root is listed and 14 once Korvel lists it. The same
    // signature as the authority's gives 13 even with the root listed, because ca1 stands between
    // signer and root.
    const std::vector<Case> cases = {
        {.name = "no signing period",
         .signature = Read("sig_good.p7s"),
         .data = content,
         .lists = Korvel,
         .start = 0,
         .end = p,
         .outcome = 2,
         .resultCode = 33,
         .message = "Неверное время подписания"},
        {.name = "signature value does not verify",
         .signature = Read("sig_corrupt.p7s"),
         .data = content,
         .lists = Korvel,
         .start = p,
         .end = p,
         .outcome = 2,
         .resultCode = 22,
         .message = "Ошибка при проверке подписи"},
        {.name = "truncated signature",
         .signature = Read("sig_truncated.p7s"),
         .data = content,
         .lists = Korvel,
         .start = p,
         .end = p,
         .outcome = 2,
         .resultCode = 22,
         .message = "Неверное значение тега ASN1"},
        {.name = "not signed data",
         .signature = Read("data_only.p7s"),
         .data = content,
         .lists = Korvel,
         .start = p,
         .end = p,
         .outcome = 2,
         .resultCode = 32,
         .message = "Ошибка при проверке подписи: невозможно выделить сертификат из подписи"},
        {.name = "unknown digest algorithm",
         .signature = WithUnknownDigest(),
         .data = content,
         .lists = Korvel,
         .start = p,
         .end = p,
         .outcome = 3,
         .resultCode = 31,
         .resultCode2 = 301,
         .message = "Ошибка при проверке подписи: ошибка алгоритма"},
        {.name = "no signer certificate in the signature",
         .signature = Read("sig_nocerts.p7s"),
         .data = content,
         .lists = Korvel,
         .start = p,
         .end = p,
         .outcome = 4,
         .resultCode = 32,
         .message = "Ошибка при проверке подписи: невозможно выделить сертификат из подписи"},
        {.name = "signed other data",
         .signature = Read("sig_good.p7s"),
         .data = Read("other.bin"),
         .lists = Korvel,
         .start = p,
         .end = p,
         .outcome = 5,
         .resultCode = 22,
         .message = "Ошибка при проверке подписи"},
        {.name = "signed data without a signer (any other code)",
         .signature = Read("certs_only.p7s"),
         .data = content,
         .lists = Korvel,
         .start = p,
         .end = p,
         .outcome = 5,
         .resultCode = 22,
         .message = "Ошибка при проверке подписи"},
        {.name = "issuer not in the cache",
         .signature = Read("sig_untrusted.p7s"),
         .data = content,
         .lists = Korvel,
         .start = p,
         .end = p,
         .outcome = 6,
         .resultCode = 35,
         .message = "Не удалось построить цепочку для сертификата ["},
        {.name = "no revocation list of the authority",
         .signature = Read("sig_good.p7s"),
         .data = content,
         .cache = {"root_a.crt", "ca1.crt", "root_a.crl"},
         .lists = Korvel,
         .start = p,
         .end = p,
         .outcome = 8,
         .resultCode = 33,
         .message = "Не найден список отозванных сертификатов для УЦ ["},
        {.name = "stale revocation list",
         .signature = Read("sig_good.p7s"),
         .data = content,
         .cache = {"root_a.crt", "ca1.crt", "root_a.crl", "ca1_stale.crl"},
         .lists = Korvel,
         .start = p,
         .end = p,
         .outcome = 9,
         .resultCode = 33,
         .message = "Нет актуального списка отозванных сертификатов [01.02.2022] для УЦ ["},
        {.name = "revoked signer",
         .signature = Read("sig_revoked.p7s"),
         .data = content,
         .lists = Korvel,
         .start = p,
         .end = p,
         .outcome = 11,
         .resultCode = 21,
         .message = "На период подписания [01.05.2024;01.05.2024] сертификат ["},
        {.name = "period reaching the revocation date",
         .signature = Read("sig_revoked.p7s"),
         .data = content,
         .lists = Korvel,
         .start = Dt(2024, 3, 15),
         .end = Dt(2024, 3, 15, 18),
         .outcome = 11,
         .resultCode = 21,
         .message = "Период подписи [15.03.2024;15.03.2024] недопустимо "
                    "близок к дате отзыва сертификата ["},
        {.name = "revoked intermediate authority",
         .signature = Read("sig_under_rev.p7s"),
         .data = content,
         .cache = {"root_a.crt", "ca_rev.crt", "root_a_rev.crl", "ca_rev.crl"},
         .lists = Korvel,
         .start = p,
         .end = p,
         .outcome = 11,
         .resultCode = 21,
         .message = "На период подписания [01.05.2024;01.05.2024] сертификат [C=RU, O=Test PKI, CN=Test Revoked CA] "
                    "был отозван [01.02.2024]"},
        {.name = "signer expired before the period",
         .signature = Read("sig_expired.p7s"),
         .data = content,
         .lists = Korvel,
         .start = p,
         .end = p,
         .outcome = 12,
         .resultCode = 21,
         .message = "Период подписи [01.05.2024 12:00:00;01.05.2024 12:00:00] вне срока действия сертификата "
                    "[01.06.2020 - 01.06.2021]"},
        {.name = "period holds the end of validity, tolerance 0",
         .signature = Read("sig_good.p7s"),
         .data = content,
         .lists = Korvel,
         .start = Dt(2032, 12, 31),
         .end = Dt(2033, 1, 2),
         .hours = 0,
         .outcome = 12,
         .resultCode = 21,
         .message = "Период подписи [31.12.2032;02.01.2033] недопустимо близок к окончанию срока действия сертификата "
                    "[01.01.2023 - 01.01.2033]"},
        {.name = "taxpayer's authority not trusted",
         .signature = Read("sig_good.p7s"),
         .data = content,
         .lists = nullptr,
         .start = p,
         .end = p,
         .outcome = 13,
         .resultCode = 33,
         .message = "Сертификат подписи плательщика ["},
        {.name = "taxpayer's chain reaches a trusted root through an intermediate",
         .signature = Read("sig_good.p7s"),
         .data = content,
         .lists = Korvel,
         .start = p,
         .end = p,
         .outcome = 14,
         .resultCode = 11,
         .message = ""},
        {.name = "official issued directly by an authority root",
         .kind = stLurnDeclaration,
         .signature = Read("sig_official.p7s"),
         .data = content,
         .cache = kOfficialCache,
         .lists = [](CQRBAppConfig& c) { Lurn(nullptr, c); },
         .start = p,
         .end = p + 1,
         .outcome = 15,
         .resultCode = 11,
         .message = ""},
        {.name = "official issued through an intermediate",
         .kind = stLurnDeclaration,
         .signature = Read("sig_good.p7s"),
         .data = content,
         .lists = [](CQRBAppConfig& c) { Lurn(nullptr, c); },
         .start = p,
         .end = p + 1,
         .outcome = 13,
         .resultCode = 33,
         .message = "Сертификат подписи налогового органа под декларацией ["},
        {.name = "receipt signer through an intermediate",
         .kind = stLurnReceipt,
         .signature = Read("sig_good.p7s"),
         .data = content,
         .lists = [](CQRBAppConfig& c) { Lurn(nullptr, c); },
         .start = p,
         .end = p + 1,
         .outcome = 13,
         .resultCode = 33,
         .message = "Сертификат подписи налогового органа под квитанцией о приёме ["},
        {.name = "receipt signer in the inspection list",
         .kind = stLurnReceipt,
         .signature = Read("sig_good.p7s"),
         .data = content,
         .lists = [&](CQRBAppConfig& c) {
             Lurn(nullptr, c);
             // The only difference from the row before: the signer's own thumbprint is listed,
             // which turns 13 into 16 although the chain still runs through an intermediate.
             c.InspectionCerts.Add(signerSha1);
         },
         .start = p,
         .end = p + 1,
         .outcome = 16,
         .resultCode = 11,
         .message = ""},
        {.name = "root entry whose name differs in case only",
         .kind = stLurnDeclaration,
         .signature = Read("sig_official.p7s"),
         .data = content,
         .cache = kOfficialCache,
         .lists = [](CQRBAppConfig& c) { c.LurnRoots.AddValue("01", Variant("Test root A")); },
         .start = p,
         .end = p + 1,
         .outcome = 13,
         .resultCode = 33,
         .message = "Сертификат подписи налогового органа под декларацией ["},
        {.name = "special root without SHA-1 or INN listing",
         .kind = stLurnDeclaration,
         .signature = Read("sig_official.p7s"),
         .data = content,
         .cache = kOfficialCache,
         .lists = [](CQRBAppConfig& c) {
             Lurn(nullptr, c);
             // Naming the root here as well narrows its trust. The same signature gave 15 with the
             // root in LurnRoots alone; now the certificate must also be listed itself, and
             // without that it ends as 13.
             c.LurnSpecRoots.AddValue("01", Variant("Test Root A"));
         },
         .start = p,
         .end = p + 1,
         .outcome = 13,
         .resultCode = 33,
         .message = "Сертификат подписи налогового органа под декларацией ["},
        {.name = "special root, thumbprint in the SHA-1 list",
         .kind = stLurnDeclaration,
         .signature = Read("sig_official.p7s"),
         .data = content,
         .cache = kOfficialCache,
         .lists = [&](CQRBAppConfig& c) {
             Lurn(nullptr, c);
             c.LurnSpecRoots.AddValue("01", Variant("Test Root A"));
             // The listed thumbprint meets the special root's extra condition, so the outcome is
             // the ordinary 15 again, not the 16 of the inspection list.
             c.InspectionSha1List.Add(official);
         },
         .start = p,
         .end = p + 1,
         .outcome = 15,
         .resultCode = 11,
         .message = ""},
        {.name = "special root, INN in the INN list",
         .kind = stLurnDeclaration,
         .signature = Read("sig_official.p7s"),
         .data = content,
         .cache = kOfficialCache,
         .lists = [](CQRBAppConfig& c) {
             Lurn(nullptr, c);
             c.LurnSpecRoots.AddValue("01", Variant("Test Root A"));
             // The INN is an alternative to the thumbprint: either listing is enough for 15. The
             // entry is compared as text, so its leading zeros belong to it.
             c.InspectionInnList.Add("007712345678");
         },
         .start = p,
         .end = p + 1,
         .outcome = 15,
         .resultCode = 11,
         .message = ""},
        {.name = "special root, other INN, thumbprint in the inspection list",
         .kind = stLurnDeclaration,
         .signature = Read("sig_official.p7s"),
         .data = content,
         .cache = kOfficialCache,
         .lists = [&](CQRBAppConfig& c) {
             Lurn(nullptr, c);
             c.LurnSpecRoots.AddValue("01", Variant("Test Root A"));
             // An INN list that holds entries but not this signer's must not satisfy the special
             // root.
             c.InspectionInnList.Add("007799999999");
             // Acceptance therefore comes from the inspection list alone, and 16 instead of 15
             // shows which way was taken.
             c.InspectionCerts.Add(official);
         },
         .start = p,
         .end = p + 1,
         .outcome = 16,
         .resultCode = 11,
         .message = ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows rely on an empty cache at this point: the row without ca1's list expects 8
        // although rows before it cached that very list.
        NewVerifier();
        // The lists are emptied by hand, so that the entries a row adds are the only ones in
        // force.
        C()->LurnRoots.Clear();
        C()->KorvelRoots.Clear();
        C()->LurnSpecRoots.Clear();
        C()->InspectionCerts.Clear();
        C()->InspectionSha1List.Clear();
        C()->InspectionInnList.Clear();
        // Without this, a missing issuer or list would be looked for at the certificate's
        // addresses and the rows about missing files would test the download instead.
        C()->StandAloneOperation = true;
        C()->ExtraCountHours = c.hours;
        // Must be tested first: calling an empty std::function throws, and the untrusted
        // authority's row passes nullptr to leave the lists empty.
        if (c.lists) c.lists(*C());
        for (const char* file : c.cache) Cache({file});
        // Comes after the lists and the files, so the load sees the row's complete set-up.
        V()->LoadStore();
        auto record = NewRecord();
        EXPECT_EQ(V()->CheckSignature(c.kind, record.get(), c.data, c.signature, c.start, c.end), c.outcome);
        EXPECT_EQ(record->GetResultCode(), c.resultCode);
        EXPECT_EQ(record->GetResultCode2(), c.resultCode2);
        const std::string message = U(record->Diag().GetMessage());
        // rfind with position 0 looks at the start of the text only. The rest of a message may
        // name certificates and addresses, which the rows do not repeat.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        // An empty prefix matches any text, so the rows that expect no message need this second
        // check.
        if (c.message[0] == '\0') {
            EXPECT_EQ(message, "");
        }
    }
}

TEST_F(Outcomes, PeriodTooCloseToTheListsNextUpdate) {
    // ca1 is valid until 2036; root_a's list names 01.06.2035 as its next update.
    C()->StandAloneOperation = true;
    // ca1 is checked directly, so only the list of its issuer, the root, is needed; ca1's own list
    // would say nothing about ca1.
    Cache({"root_a.crt", "ca1.crt", "root_a.crl"});
    V()->LoadStore();
    CQRBCert* ca1 = V()->FindCertificateByThumbprint(testpki::Info("ca1.sha1"));
    ASSERT_NE(ca1, nullptr);
    // All three periods are measured against the next update at 01.06.2035 00:00. Ending five
    // hours after it gives the "too close" text, starting on 02.06 gives the "no current list"
    // text, both with outcome 9; ending on 31.05, a full day before, gives 0, which here means no
    // objection. The texts print the time of day only where it is not midnight.
    struct Case {
        const char* name;
        TDateTime start, end;
        int32_t outcome;
        const char* message;
    } cases[] = {
        {"reaches the next update", Dt(2035, 5, 30), Dt(2035, 6, 1, 5), 9,
         "Период подписи [30.05.2035;01.06.2035 05:00:00] недопустимо близок к сроку действия списка отозванных "
         "сертификатов [01.06.2035] для УЦ [C=RU, O=Test PKI, CN=Test Root A]. Url для скачивания: "
         "[http://pki.test.invalid/crl/root_a.crl]"},
        {"starts after the next update", Dt(2035, 6, 2), Dt(2035, 6, 2), 9,
         "Нет актуального списка отозванных сертификатов [01.06.2035] для УЦ [C=RU, O=Test PKI, CN=Test Root A] на "
         "период [02.06.2035;02.06.2035]. Url для скачивания: [http://pki.test.invalid/crl/root_a.crl]"},
        {"ends before it", Dt(2035, 5, 30), Dt(2035, 5, 31), 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each case, so that the arguments and text of one period cannot pass for
        // those of the next.
        auto record = NewRecord();
        EXPECT_EQ(V()->CheckCrl(record.get(), ca1, c.start, c.end), c.outcome);
        // The whole text is compared, as both refusals share outcome 9 and only the wording tells
        // them apart.
        EXPECT_EQ(U(record->Diag().GetMessage()), c.message);
        EXPECT_EQ(record->GetResultCode(), c.outcome == 0 ? 11 : 33);
        if (c.outcome != 0) {
            // Argument 12 is the list's next update and argument 2 the common name of the
            // authority that issued it.
            EXPECT_EQ(Arg(*record, 12), "01.06.2035");
            EXPECT_EQ(Arg(*record, 2), "Test Root A");
        }
    }
}

TEST_F(Outcomes, IssuerNotLinkedAsATrustedParent) {
    // A signer whose issuer candidates are collected but who was never linked
    // to them: its list is found, yet no trusted authority stands behind it.
    C()->StandAloneOperation = true;
    for (const char* file : kCache) Cache({file});
    V()->LoadStore();
    auto loaded = crypttest::LoadCert("signer");
    CQRBCert* signer = V()->AddSigner(loaded.get());
    // Collects the possible issuers only. LinkAny, which would turn them into trusted parents, is
    // left out on purpose.
    V()->ChainEngine()->BuildParents(signer, true);
    // Pins the half-built state the test is about: the issuer is known as a candidate, but not
    // accepted as a parent.
    ASSERT_EQ(signer->CandidateCount(), 1);
    ASSERT_EQ(signer->TrustedParentCount(), 0);
    auto record = NewRecord();
    // Clears the last-error value left by loading and chain building, so that it cannot colour the
    // text compared below.
    platform::win::SetLastError(0);
    EXPECT_EQ(V()->CheckCrl(record.get(), signer, Dt(2024, 5, 1, 12), Dt(2024, 5, 2, 12)), 6);
    // The code separates this from a chain that could not be built: both give outcome 6, but that
    // one sets 35 and this one 33.
    EXPECT_EQ(record->GetResultCode(), 33);
    EXPECT_EQ(U(record->Diag().GetMessage()),
              "Не найден сертификат УЦ [C=RU, O=Test PKI, CN=Test CA 1], действующий на период "
              "[01.05.2024;02.05.2024]");
}

TEST_F(Outcomes, AuthorityNotValidInThePeriodIsNamedByTheRootText) {
    // ca1 is valid from 2021: for a period of 2020 the signer's list is found but
    // no authority certificate valid then. The outcome is folded into 304, whose
    // text names the authority whose certificate is missing.
    C()->StandAloneOperation = true;
    Korvel(*C());
    for (const char* file : kCache) Cache({file});
    V()->LoadStore();
    auto loaded = crypttest::LoadCert("signer");
    CQRBCert* signer = V()->AddSigner(loaded.get());
    V()->ChainEngine()->BuildParents(signer, true);
    // The step the previous test leaves out: now the signer has trusted parents, so only their
    // validity dates can be at fault.
    V()->ChainEngine()->LinkAny(signer);
    ASSERT_GT(signer->TrustedParentCount(), 0);
    auto record = NewRecord();
    platform::win::SetLastError(0);
    // CheckCrl is called directly because the signer, valid from 2023, does not cover a period of
    // 2020 either; a full check could stumble over that instead of the authority's dates.
    EXPECT_EQ(V()->CheckCrl(record.get(), signer, Dt(2020, 6, 1, 12), Dt(2020, 6, 2, 12)), 6);
    EXPECT_EQ(U(record->Diag().GetMessage()),
              "Не найден сертификат УЦ [C=RU, O=Test PKI, CN=Test CA 1], действующий на период "
              "[01.06.2020;02.06.2020]");
    // Argument 13 carries the authority's name into text 304, which is built from this same record
    // below.
    EXPECT_EQ(Arg(*record, 13), "Test CA 1");
    EXPECT_EQ(U(CCheckResultEnumTool2::GetExtText(304, &record->TemplateArgs())),
              "Необходимо получить корневой сертификат удостоверяющего центра Test CA 1 или обеспечить "
              "подключение к сети «Интернет» для его автоматической загрузки");
}

TEST_F(Outcomes, SelfSignedSignerIsNeverLinked) {
    C()->StandAloneOperation = true;
    Korvel(*C());
    for (const char* file : kCache) Cache({file});
    V()->LoadStore();
    auto root = crypttest::LoadCert("root_a");
    // The same root is also in the cache and in the trusted list. Neither helps: as a signer it
    // would have to be its own issuer, and that does not count as a chain.
    CQRBCert* signer = V()->AddSigner(root.get());
    auto record = NewRecord();
    // Calls the chain step alone, since no signature made by the root is needed for this question.
    EXPECT_EQ(V()->h_checkChain(record.get(), signer, Dt(2024, 5, 1, 12), Dt(2024, 5, 1, 12)), 6);
    EXPECT_FALSE(signer->Linked);
    EXPECT_EQ(record->GetResultCode(), 35);
    // The missing authority is named by the certificate's issuer, which for a self-signed one is
    // its own name.
    EXPECT_EQ(Arg(*record, 13), "Test Root A");
}

TEST_F(Outcomes, RecordFieldsOfATrustedTaxpayer) {
    C()->StandAloneOperation = true;
    Korvel(*C());
    Cache({"root_a.crt", "ca1.crt", "root_a.crl", "ca1_current.crl"});
    V()->LoadStore();
    auto record = NewRecord();
    // Asserted, not expected: the fields below describe an accepted signature and would only add
    // noise after another outcome.
    ASSERT_EQ(Check(stPayerDeclaration, record.get(), "sig_good.p7s", Dt(2024, 5, 1), Dt(2024, 5, 1)), 14);
    EXPECT_EQ(U(record->Info().CertSignerName), "Иванов Иван Иванович");
    // Arguments 1 and 6 are the first and last day of the signer's validity, argument 3 the common
    // name of its issuer.
    EXPECT_EQ(Arg(*record, 1), "01.01.2023");
    EXPECT_EQ(Arg(*record, 6), "01.01.2033");
    EXPECT_EQ(Arg(*record, 3), "Test CA 1");
    EXPECT_EQ(V()->Signers()->Count(), 1);
    // The authority's signature records its bytes, signer and extensions.
    auto official = NewRecord();
    // The same signature, now checked as the authority's. It is refused with 13, yet the record
    // must still be filled in.
    EXPECT_EQ(Check(stLurnDeclaration, official.get(), "sig_good.p7s", Dt(2024, 5, 1), Dt(2024, 5, 2)), 13);
    // The signature is kept as the hexadecimal text of the whole file.
    EXPECT_EQ(official->Signature().Content, testpki::Hex(Read("sig_good.p7s")));
    EXPECT_EQ(U(official->Signature().SignerDN).rfind("C=RU, S=77 г. Москва", 0), 0u) << U(official->Signature().SignerDN);
    EXPECT_NE(official->Signature().Extensions.find("2.5.29.32"), std::string::npos);
    EXPECT_EQ(Arg(*official, 2), "Test CA 1");
    EXPECT_EQ(Arg(*official, 3), "Test CA 1");
    // Each check adds its own signer entry, even for a certificate already seen, so two checks of
    // one file give two.
    EXPECT_EQ(V()->Signers()->Count(), 2);
}

// The signer's texts of each record are those of its own certificate, also when
// signatures of different signers take turns within one verifier.
TEST_F(Outcomes, SignerTextsFollowEachSignature) {
    C()->StandAloneOperation = true;
    Lurn(nullptr, *C());
    Cache({"root_a.crt", "ca1.crt", "root_a.crl", "ca1_current.crl"});
    V()->LoadStore();
    struct Seen {
        std::string dn, extensions, issuer;
    };
    auto check = [&](const char* signature) {
        auto record = NewRecord();
        Check(stLurnDeclaration, record.get(), signature, Dt(2024, 5, 1), Dt(2024, 5, 2));
        // Every check appends its signer, so the last entry belongs to the signature just checked.
        // Its own texts serve as the reference for the record's.
        auto* signer = static_cast<CQRBCert*>(V()->Signers()->Item(V()->Signers()->Count() - 1));
        EXPECT_EQ(record->Signature().SignerDN, signer->SubjectDN());
        EXPECT_EQ(record->Signature().Extensions, signer->Extensions()->ExtensionOids()->Join(", "));
        EXPECT_EQ(Arg(*record, 2), U(signer->IssuerNameInfo()->CommonName()));
        // Returned as copies, because the record is gone once the lambda ends.
        return Seen{record->Signature().SignerDN, record->Signature().Extensions, Arg(*record, 2)};
    };
    const Seen good = check("sig_good.p7s");
    const Seen official = check("sig_official.p7s");
    // The first signature again after another signer's. Texts kept from the previous signer would
    // show up here as the official's.
    const Seen again = check("sig_good.p7s");
    // The two signers must really differ, or the equalities below would hold even if the texts
    // never changed.
    EXPECT_NE(good.dn, official.dn);
    EXPECT_NE(good.issuer, official.issuer);
    EXPECT_EQ(again.dn, good.dn);
    EXPECT_EQ(again.extensions, good.extensions);
    EXPECT_EQ(again.issuer, good.issuer);
}

TEST_F(Outcomes, UnlinkedSignerNamesItsAuthority) {
    // Nothing is put into the cache, so the load leaves no issuer to find.
    C()->StandAloneOperation = true;
    V()->LoadStore();
    auto record = NewRecord();
    EXPECT_EQ(Check(stPayerDeclaration, record.get(), "sig_untrusted.p7s", Dt(2024, 5, 1), Dt(2024, 5, 1)), 6);
    // The name can only come from the signer's certificate, whose issuer field is readable without
    // the authority's own certificate.
    EXPECT_EQ(U(Arg(*record, 13)), "Test Untrusted Root");
}

TEST_F(Outcomes, ChainWithoutRootIsNoChain) {
    // ca1 without its root: no path of trusted parents reaches a self-signed
    // certificate, so the signer is not linked at all.
    C()->StandAloneOperation = true;
    Korvel(*C());
    // The direct issuer and its current list are both there, so the missing root is the only thing
    // that can fail the check.
    Cache({"ca1.crt", "ca1_current.crl"});
    V()->LoadStore();
    auto record = NewRecord();
    EXPECT_EQ(Check(stPayerDeclaration, record.get(), "sig_good.p7s", Dt(2024, 5, 1), Dt(2024, 5, 1)), 6);
    EXPECT_EQ(record->GetResultCode(), 35);
    EXPECT_EQ(U(record->Diag().GetMessage()).rfind("Не удалось построить цепочку для сертификата [", 0), 0u);
}

TEST_F(Outcomes, UnexpectedErrorBecomesOutcomeZero) {
    // The fetched issuer cannot be written: the cache's certificate folder is
    // a file. The failure leaves the check as outcome 0 with its text.
    Korvel(*C());
    // ca1.crt is left out so that it has to be fetched and saved. This call also creates the CACHE
    // folder, which the stream below needs and would not create itself.
    Cache({"root_a.crt", "root_a.crl", "ca1_current.crl"});
    {
        // A regular file under the folder's name keeps the folder from being created. The braces
        // close the stream before the verifier runs.
        std::ofstream blocker(WorkDir() + "CACHE/crt");
        blocker << "not a folder";
    }
    verifiertest::PkiServer server(std::map<std::string, std::string>{{"/crt/ca1.crt", "ca1.crt"}});
    // Sends requests for the test host to the local server, so the address inside the certificate
    // works unchanged.
    MapHostTo(server.Port());
    C()->StandAloneOperation = false;
    V()->LoadStore();
    auto record = NewRecord();
    // The download itself succeeds; saving the certificate raises the error, which must end as an
    // outcome and not leave CheckSignature as an exception.
    EXPECT_EQ(Check(stPayerDeclaration, record.get(), "sig_good.p7s", Dt(2024, 5, 1), Dt(2024, 5, 1)), 0);
    EXPECT_EQ(record->GetResultCode(), 33);
    const std::string message = U(record->Diag().GetMessage());
    EXPECT_EQ(message.rfind("Ошибка при импорте сертификата [Test CA 1]: [", 0), 0u) << message;
    // The kind of signature is added to the text, so the message tells which check failed.
    EXPECT_NE(message.find("(Подпись налогоплательщика под декларацией)"), std::string::npos) << message;
    // Argument 11 takes the same error text for use in the templates.
    EXPECT_EQ(U(Arg(*record, 11)).rfind("Ошибка при импорте сертификата [Test CA 1]: [", 0), 0u);
}

TEST_F(Outcomes, TrustWalksEndOnCrossCertifiedAuthorities) {
    // Two authorities certified by each other and no root: nothing is linked,
    // and naming one of them as a trusted root changes nothing.
    C()->KorvelRoots.AddValue("22", Variant("Test Loop X"));
    // Two authorities that each hold a certificate issued by the other, and a signer below them;
    // no self-signed certificate is present.
    Cache({"cx_by_cy.crt", "cy_by_cx.crt", "signer_cross.crt"});
    V()->LoadStore();
    CQRBCert* signer = V()->FindCertificateByThumbprint(testpki::Info("signer_cross.sha1"));
    CQRBCert* x = V()->FindCertificateByThumbprint(testpki::Info("cx_by_cy.sha1"));
    CQRBCert* y = V()->FindCertificateByThumbprint(testpki::Info("cy_by_cx.sha1"));
    ASSERT_TRUE(signer != nullptr && x != nullptr && y != nullptr);
    // Each authority has exactly the other as its candidate, so a walk upwards would go round for
    // ever unless it remembers where it has been.
    EXPECT_EQ(x->CandidateCount(), 1);
    EXPECT_EQ(y->CandidateCount(), 1);
    for (CQRBCert* c : {signer, x, y}) EXPECT_FALSE(c->Linked);
    // That these three calls return at all is half of the test; the other half is that a closed
    // circle yields neither a valid path nor trust.
    EXPECT_FALSE(V()->HasValidTrustedPath(signer, Dt(2024, 5, 1), Dt(2024, 5, 1)));
    EXPECT_FALSE(V()->IsKorvelTrusted(signer));
    EXPECT_FALSE(V()->IsIssuedByLurnRoot(signer));

    // With X's self-signed root installed the chain has a root. Trust needs the
    // root itself named: a cross-certificate named in the list leads to no
    // listed root, so it confers none.
    Cache({"cx.crt"});
    // The new file takes effect only with a reload, which replaces the loaded state.
    V()->LoadStore();
    // Looked up again because the reload rebuilt the certificates; the pointers taken before it
    // must not be used any more.
    signer = V()->FindCertificateByThumbprint(testpki::Info("signer_cross.sha1"));
    ASSERT_NE(signer, nullptr);
    EXPECT_TRUE(signer->Linked);
    // A valid path and trust are separate questions: the chain now reaches a self-signed root, but
    // the line under 22 still does not name that root.
    EXPECT_TRUE(V()->HasValidTrustedPath(signer, Dt(2024, 5, 1), Dt(2024, 5, 1)));
    EXPECT_FALSE(V()->IsKorvelTrusted(signer));
    // The name is the same as in the line under 22, so the number alone decides: a line has to
    // match the root in both.
    C()->KorvelRoots.AddValue("20", Variant("Test Loop X"));
    // No reload in between: the list is consulted at the time of the call.
    EXPECT_TRUE(V()->IsKorvelTrusted(signer));
}

// The rows go down the order of preference: the personal name from the policy, then the policy's
// common name, then the certificate's. The method works on a bare certificate, so nothing has to
// be loaded or linked.
TEST_F(Outcomes, SignerName) {
    struct Case {
        const char* certificate;
        const char* name;
    } cases[] = {
        {"signer", "Иванов Иван Иванович"},              // policy: surname and given names
        {"policy_cn", "Test Policy Name"},                // policy without them: common name, "_" "#" blanked
        {"signer_revoked", "Test Revoked Signer"},         // no policy: common name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.certificate);
        auto certificate = crypttest::LoadCert(c.certificate);
        EXPECT_EQ(U(V()->GetSignerName(certificate.get())), c.name);
    }
}

}  // namespace
