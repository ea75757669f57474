// Batch benchmark: a folder of generated packages checked by the batch check,
// compared with two floors in one process without the engine: the file-work floor
// (the same files read, the same hash and verifications, the same protocol bytes
// written) and the crypto floor (the reads, hash and verifications alone); and with
// one "openssl cms -verify" process per signature (what a user's script would do).
// The ways take turns, several times; minimum and median per package are printed.
//
//   velt_bench_batch [--packages=N] [--revoked=N] [--repetitions=N] [--script-packages=N]
//                    [--per-folder] [--data=<folder>]
//
// --per-folder puts each package in a subfolder of its own instead of all in one;
// --script-packages=0 leaves out the slow process-per-signature way.
//
// The data set is made once per size into the build tree (see BenchData.h).
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Velt.Sys/QRBAppConfig.h"
#include "bench/BenchData.h"
#include "engine/check/CheckResult.h"
#include "engine/check/MainQRBActorDoc.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "platform/crypt/Provider.h"
#include "platform/text/CodePage.h"
#include "platform/win/System.h"

// The process environment as POSIX provides it; RunOpenssl copies it for the child processes.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Defaults of the command line. main overwrites them before the data set is made, and packages,
// revoked and perFolder also choose the folder of the data set.
struct Options {
    int packages = 1000;
    int revoked = 200000;
    int scriptPackages = 25;  // the process-per-signature script is slow: a sample of it is timed
    int repetitions = 7;      // each way this many times, taking turns
    bool perFolder = false;
    // The default comes from a build definition; --data replaces it.
    std::string data = VELT_BENCH_DATA_DIR;
};

// Filled by main while it reads the arguments, and only read afterwards.
Options g_options;
// Set once in main from MakeDataSet. The ways below read their paths and the package count from
// here, so none of them may run before that.
bench::DataSet g_set;


// A file that cannot be opened gives an empty string, not an error. In the floors this shows up as
// a failed verification of the package.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Uses the steady clock, so a correction of the system time during a run does not distort the
// figure.
double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Processor time of the process so far (user and system, all threads).
double ProcessorSeconds() {
    // RUSAGE_SELF leaves child processes out, so the openssl processes of the script way would not
    // be counted here; that way is timed by the clock alone.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Joins whole seconds and microseconds: 1 s and 500000 us give 1.5.
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// ---- The direct OpenSSL floor ----------------------------------------------------

template <class T, void (*F)(T*)>
struct Free {
    // Turns an OpenSSL free function into a deleter type. The function is a template argument and
    // not a stored pointer, so the unique_ptr aliases below carry no extra state.
    void operator()(T* p) const { F(p); }
};
using CertPtr = std::unique_ptr<X509, Free<X509, X509_free>>;
using CrlPtr = std::unique_ptr<X509_CRL, Free<X509_CRL, X509_CRL_free>>;
using BioPtr = std::unique_ptr<BIO, Free<BIO, BIO_free_all>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, Free<CMS_ContentInfo, CMS_ContentInfo_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Free<EVP_MD_CTX, EVP_MD_CTX_free>>;

// What the engine must do at least for one signature: the signature and the
// content digest, the signer certificate's link to its issuer (a signature
// check), its validity and its serial number in the issuer's list.
bool VerifyOne(const std::string& data, const std::string& signature, X509* root, X509_CRL* crl) {
    // d2i_CMS_ContentInfo moves the pointer it is given past the parsed bytes, so it gets a copy.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(signature.data());
    CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, long(signature.size())));
    if (!cms) return false;
    // The BIO reads straight from the string's memory without copying it, so data must outlive
    // content.
    BioPtr content(BIO_new_mem_buf(data.data(), int(data.size())));
    // The signer certificate has to be inside the message, as no other certificates are passed.
    // Its chain is left out here and checked by hand below. CMS_BINARY keeps OpenSSL from
    // converting line endings, which would change the digest of the content.
    if (CMS_verify(cms.get(), nullptr, nullptr, content.get(), nullptr, CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY) <= 0)
        return false;
    // Gives signers only after a successful CMS_verify. The returned stack is ours, but the
    // certificates in it still belong to cms.
    STACK_OF(X509)* signers = CMS_get0_signers(cms.get());
    // A message with no signer or with several is refused, because the checks below look at one
    // certificate only.
    const bool one = signers && sk_X509_num(signers) == 1;
    X509* signer = one ? sk_X509_value(signers, 0) : nullptr;
    // The signer must be signed directly with the root's key; no intermediate is looked for.
    // X509_cmp_current_time gives a negative value for a time in the past, a positive one for the
    // future and 0 on an error, so an unreadable date fails both comparisons.
    bool ok = signer && X509_verify(signer, X509_get0_pubkey(root)) > 0 &&
              X509_cmp_current_time(X509_get0_notBefore(signer)) < 0 &&
              X509_cmp_current_time(X509_get0_notAfter(signer)) > 0;
    if (ok) {
        X509_REVOKED* entry = nullptr;
        // 0 means that the serial number is not in the list. Any other result finds an entry, and
        // the signature is refused.
        ok = X509_CRL_get0_by_serial(crl, &entry, X509_get0_serialNumber(signer)) == 0;
    }
    // Frees the stack alone. Freeing the certificates as well would release them a second time
    // when cms goes.
    sk_X509_free(signers);
    return ok;
}

// Does the digest work and drops the value, since the crypto floor needs only the time it takes.
// Trust::Load has to run first, as it makes the GOST algorithms available under this name.
bool HashGost94(const std::string& data) {
    const EVP_MD* md = EVP_get_digestbyname("md_gost94");
    MdCtxPtr ctx(EVP_MD_CTX_new());
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // Each step runs only when the one before it succeeded, so an unknown digest name gives false
    // and not a call with a null digest.
    return md && EVP_DigestInit_ex(ctx.get(), md, nullptr) > 0 &&
           EVP_DigestUpdate(ctx.get(), data.data(), data.size()) > 0 &&
           EVP_DigestFinal_ex(ctx.get(), value, &size) > 0;
}

// ---- One openssl process per signature ------------------------------------------------

int RunOpenssl(const std::vector<std::string>& args) {
    // By convention the first argument is the program's own name; the caller's arguments follow.
    std::vector<std::string> all{"openssl"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of all, which must not change from here until the process
    // is started. The null pointer pushed last ends the list, as the spawn call requires.
    for (std::string& s : all) argv.push_back(s.data());
    argv.push_back(nullptr);
    // The data set's configuration comes first and an inherited OPENSSL_CONF is skipped below, so
    // the child sees exactly one value. The 13 is the length of "OPENSSL_CONF=".
    std::vector<std::string> envStrings{"OPENSSL_CONF=" + g_set.opensslConf};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "OPENSSL_CONF=", 13) != 0) envStrings.emplace_back(*e);
    // Collected in a second pass, because envStrings may move its strings while it still grows and
    // earlier pointers would dangle.
    std::vector<char*> envp;
    for (std::string& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    // Sends the child's standard output and error to /dev/null, so its messages do not mix with
    // the figures.
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 0x1 /*O_WRONLY*/, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0x1, 0);
    pid_t pid = 0;
    // Looks for openssl along PATH. The call returns an error number directly instead of setting
    // errno, hence the comparison with 0.
    const int spawned = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    // Waits for the child, so the script way runs one process at a time and leaves no finished
    // process behind.
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and counts as a failure, like one that could not
    // be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Success is exit code 0 alone. With -crl_check a signer without a revocation list to look in
// fails, and -purpose any accepts certificates not issued for e-mail, which cms would otherwise
// demand.
bool ScriptVerify(const fs::path& data, const fs::path& signature) {
    return RunOpenssl({"cms", "-verify", "-binary", "-inform", "DER", "-in", signature.string(), "-content",
                       data.string(), "-CAfile", g_set.trustPem, "-crl_check",
                       "-purpose", "any", "-out", "/dev/null"}) == 0;
}

// ---- The batch check -----------------------------------------------------------------

// One batch check, opened and its store loaded once; each Run() checks the folder again.
class BatchWay {
public:
    // Has to succeed once before Run. It does the work that a program does once per start, so that
    // the timed runs contain only the checking.
    bool Open(std::string& error) {
        // Must come before the configuration is built, because its constructor reads the
        // command-line switches.
        platform::win::SetParams({"velt_bench_batch", "/SETD:" + g_set.settings});
        config_ = std::make_unique<CQRBAppConfig>();  // reads the settings the parameters name
        // The document gets a plain pointer to the configuration, which stays owned by config_.
        doc_.reset(new CMainQRBActorDoc(config_.get()));
        if (!doc_->OpenDocument(0)) {
            error = "the batch check cannot be opened";
            return false;
        }
        const auto loadStart = Clock::now();
        // Timed by itself and printed separately; spread over the packages it would make the batch
        // figure depend on their number.
        doc_->Verifier()->LoadStore();
        loadSeconds_ = Seconds(loadStart);
        doc_->AddFolder(g_set.packages);
        return true;
    }

    // Seconds of one run; false with a message unless every package is authentic.
    bool Run(double& seconds, std::string& error) {
        // The clock covers the check alone; counting the results below comes after it has been
        // read.
        const auto start = Clock::now();
        doc_->Run();
        seconds = Seconds(start);
        // Counts the results with code 101, the one the data set must produce for every package.
        // Timing a run that stopped early at a failed check would give a figure that is too good.
        int authentic = 0;
        for (int32_t i = 0; i < doc_->ResultCount(); ++i)
            if (doc_->GetResult(i)->GetResultCode2() == 101) ++authentic;
        // Both counts must equal the size of the data set. With 1000 packages, 999 results that
        // are all authentic still fail, and so do 1000 results of which one has another code.
        if (doc_->ResultCount() == g_set.packageCount && authentic == g_set.packageCount) return true;
        // Names the code of the first result as a hint; without results it says "none" instead of
        // reading an entry that is not there.
        error = "expected every package authentic (101): " + std::to_string(authentic) + " of " +
                std::to_string(doc_->ResultCount()) + " (first code " +
                (doc_->ResultCount() ? std::to_string(doc_->GetResult(0)->GetResultCode2()) : std::string("none")) +
                ")";
        return false;
    }

    double LoadSeconds() const { return loadSeconds_; }

private:
    // Declared before doc_ on purpose: members are destroyed in reverse order, so the document
    // goes while the configuration it points to still exists.
    std::unique_ptr<CQRBAppConfig> config_;
    DocPtr<CMainQRBActorDoc> doc_;
    double loadSeconds_ = 0;
};

// ---- The crypto-only floor -------------------------------------------------------------

// The root and its list, read and the list checked once (as the engine's store load does).
struct Trust {
    // Both objects stay loaded for the whole program. The floors borrow them as plain pointers, so
    // a Trust must outlive the runs that use it.
    CertPtr root;
    CrlPtr crl;

    // Must run before any floor, for the GOST algorithms as well as for the root and the list.
    bool Load() {
        platform::crypt::IsGostAvailable();  // the engine as default for its algorithms
        const std::string rootPem = ReadFile(g_set.rootPem), crlPem = ReadFile(g_set.crlPem);
        // The BIOs are views of the two strings above, which therefore have to live until both PEM
        // reads are done.
        BioPtr rb(BIO_new_mem_buf(rootPem.data(), int(rootPem.size())));
        BioPtr cb(BIO_new_mem_buf(crlPem.data(), int(crlPem.size())));
        root.reset(PEM_read_bio_X509(rb.get(), nullptr, nullptr, nullptr));
        crl.reset(PEM_read_bio_X509_CRL(cb.get(), nullptr, nullptr, nullptr));
        // A root or list that could not be parsed is null and ends the test before it is used. The
        // list's own signature is checked here once, so VerifyOne and VerifySigner only look up
        // serial numbers in it.
        return root && crl && X509_CRL_verify(crl.get(), X509_get0_pubkey(root.get())) > 0;
    }
};

// Goes through the packages in the same order as the file-work floor but writes nothing. What the
// file-work floor takes beyond this is text building, signer description and writing.
bool CryptoFloor(const Trust& trust, double& seconds, std::string& error) {
    const auto start = Clock::now();
    for (int i = 0; i < g_set.packageCount; ++i) {
        // The folder is asked for per package, because with --per-folder each package has its own.
        const fs::path packages = g_set.PackageFolder(i);
        const std::string id = bench::PackageMainName(i);
        const std::string document = ReadFile(packages / (id + ".xml"));
        const std::string receipt = ReadFile(packages / (id + ".KV.xml"));
        const bool ok =
            HashGost94(document) &&
            VerifyOne(document, ReadFile(packages / (id + ".LURN.p7s")), trust.root.get(), trust.crl.get()) &&
            VerifyOne(receipt, ReadFile(packages / (id + ".KV.p7s")), trust.root.get(), trust.crl.get());
        // The first failure ends the run without setting seconds, so a partial time cannot reach
        // the figures.
        if (!ok) {
            error = "direct verification failed for " + id;
            return false;
        }
    }
    seconds = Seconds(start);
    return true;
}

// ---- The file-work floor ---------------------------------------------------------------
//
// The same file work as the batch check, in one process, without the engine: per
// package read the four files the check reads, hash the declaration, verify both
// signatures and the official's chain and revocation, and write the package's text
// protocol; then the XML protocol and the summary. The texts are made here directly
// for this workload (every package authentic, signed by the authority's official),
// byte for byte what the batch check writes (the self-check compares them).

// The constant texts, code page 1251.
struct FloorTexts {
    // Built once in main, before anything is timed, so the conversions to code page 1251 do not
    // count against the floor. The pieces are the fixed text between the values: FileWorkFloor
    // writes level1[0], the path, level1[1], the file name and so on.
    std::string mainResult, mainResult2, extResult, extResult2Head, extResult2Tail;
    std::string level1[7], level2[3], level3, summary[8];
    std::string declName, declInn, declKpp, declKnd, declYear, declPeriod, receiptDate, receiptTime;

    FloorTexts() {
        using platform::text::Utf8ToCp1251;
        mainResult = Utf8ToCp1251("Документ подлинный");
        mainResult2 = Utf8ToCp1251("Документ прошёл проверку подлинности");
        extResult = Utf8ToCp1251("Документ сдан ЛУРН в электронном виде");
        extResult2Head = Utf8ToCp1251(
            "Установлена подлинность ЭП должностного лица налогового органа на документе и на квитанции о приёме "
            "документа налоговым органом. Сертификат ключа подписи должностного лица налогового органа выдан ");
        extResult2Tail = Utf8ToCp1251(" УЦ ЛУРН России");
        const char* l1[] = {"ИМЯПАКЕТА: ", "\r\nИМЯФАЙЛА: ", "\r\nОСНОВНОЕ: ", "\r\nДОПОЛНИТЕЛЬНОЕ: ",
                            "\r\nДАТАПРОВЕРКИ: ", "\r\nДАТАПОДПИСИ: ", "\r\nКОДВОЗВРАТА: 101\r\n@@@"};
        // The bound has to match both the member array and the list above it; a new piece needs
        // all three changed together.
        for (int i = 0; i < 7; ++i) level1[i] = Utf8ToCp1251(l1[i]);
        const char* l2[] = {"\r\nТело подписи: ", "\r\nИнформация о подписанте:\r\n\tDN:  ",
                            "\r\nДополнительные сообщения:\r\n\t\r\n@@@"};
        for (int i = 0; i < 3; ++i) level2[i] = Utf8ToCp1251(l2[i]);
        level3 = Utf8ToCp1251("\r\nДИАГНОСТИЧЕСКОЕ: \r\n@@@");
        // Only the first four pieces hold text and are used by the summary; the other four are
        // empty.
        const char* s[] = {"Проверка проведена [", "]\r\nДокументов:\r\n\tВсего: ",
                           " шт.\r\n\tиз них: \r\n\t\tУспешно:              ",
                           " шт.\r\n\t\tОшибочная подпись:    0 шт.\r\n\t\tОшибочный формат:     0 шт.\r\n"
                           "\t\tНевозможно проверить: 0 шт.",
                           "", "", "", ""};
        for (int i = 0; i < 8; ++i) summary[i] = Utf8ToCp1251(s[i]);
        // Each name carries the equals sign and the opening quote, so a hit in Attribute ends
        // exactly where the value begins.
        declName = Utf8ToCp1251("НаимОрг=\"");
        declInn = Utf8ToCp1251("ИННЮЛ=\"");
        declKpp = Utf8ToCp1251("КПП=\"");
        declKnd = Utf8ToCp1251("КНД=\"");
        declYear = Utf8ToCp1251("ОтчетГод=\"");
        declPeriod = Utf8ToCp1251("Период=\"");
        receiptDate = Utf8ToCp1251("ДатаПредст=\"");
        receiptTime = Utf8ToCp1251("ВремПредст=\"");
    }
};

// The value of the first attribute written as ' name="' in the XML text (kept escaped).
std::string_view Attribute(std::string_view xml, const std::string& nameQuote) {
    // A hit counts only after a space, since otherwise it may be the tail of a longer name.
    // Looking for Период=" in ' НалПериод="1" Период="34"', the first hit follows a letter and is
    // skipped, and the second gives 34.
    size_t at = 0;
    while ((at = xml.find(nameQuote, at)) != std::string_view::npos) {
        if (at > 0 && xml[at - 1] == ' ') break;
        at += nameQuote.size();
    }
    // A missing attribute gives an empty view, which the protocol then shows as an empty element.
    if (at == std::string_view::npos) return {};
    // The result is a view into xml and not a copy, so the document text must stay alive while it
    // is used. Without a closing quote the value counts as missing.
    const size_t from = at + nameQuote.size();
    const size_t to = xml.find('"', from);
    return to == std::string_view::npos ? std::string_view() : xml.substr(from, to - from);
}

// Two upper-case digits per byte: 0x3F gives 3 from the high half and 15, written F, from the low
// one. The string grows once to its full size, as whole signatures pass through here.
void AppendHex(std::string& out, const unsigned char* data, size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    const size_t at = out.size();
    out.resize(at + 2 * size);
    for (size_t i = 0; i < size; ++i) {
        out[at + 2 * i] = digits[data[i] >> 4];
        out[at + 2 * i + 1] = digits[data[i] & 15];
    }
}

// Works byte by byte, which is right for code page 1251, where each character is one byte. A&B
// becomes A&amp;B.
void AppendXmlText(std::string& out, std::string_view value) {
    for (const char c : value) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            // The casts to unsigned char matter: where char is signed, Cyrillic bytes of 1251 are
            // negative and would pass for control characters, turning the text into question
            // marks.
            default:
                // What XML cannot carry (and 1251's undefined 0x98) is written as "?".
                if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n') ||
                    static_cast<unsigned char>(c) == 0x98)
                    out += '?';
                else
                    out += c;
        }
    }
}

// "yyyy.MM.dd, hh:mm" (and ":ss") of a local time.
std::string DateMinutes(const std::tm& t, bool seconds) {
    // tm counts years from 1900 and months from 0, hence the additions. The buffer has room for
    // six integers of full width with their separators, so the text is not cut.
    char text[80];
    if (seconds)
        std::snprintf(text, sizeof text, "%04d.%02d.%02d, %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min, t.tm_sec);
    else
        std::snprintf(text, sizeof text, "%04d.%02d.%02d, %02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min);
    return text;
}

// Local time, as in the batch check's protocols; the re-entrant call fills the caller's structure
// and not a shared one.
std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

// A descriptor owned for the life of a write.
struct Fd {
    // A negative value stands for a failed open and is not closed. Otherwise the descriptor is
    // closed on each way out of the function that holds it.
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// With mustBeNew an existing file is an error, otherwise it is emptied and written again. The
// protocols with a time in their name use the first, the text protocols of the packages the
// second.
bool WriteAll(const std::string& path, const std::string& bytes, bool mustBeNew) {
    Fd out(::open(path.c_str(), O_WRONLY | O_CREAT | (mustBeNew ? O_EXCL : O_TRUNC), 0644));
    if (out.fd < 0) return false;
    size_t done = 0;
    // write may take fewer bytes than it is offered, so the loop goes on from where it stopped.
    // Empty content skips the loop and leaves an empty file.
    while (done < bytes.size()) {
        const ssize_t n = ::write(out.fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// The signer of a verified detached signature, the signature and content digest
// checked, the signer's link to the root, validity and revocation checked.
CertPtr VerifySigner(const std::string& data, const std::string& signature, X509* root, X509_CRL* crl) {
    // The same checks as in VerifyOne, but the signer is handed back, because the protocol has to
    // describe it.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(signature.data());
    CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, long(signature.size())));
    if (!cms) return nullptr;
    BioPtr content(BIO_new_mem_buf(data.data(), int(data.size())));
    if (CMS_verify(cms.get(), nullptr, nullptr, content.get(), nullptr, CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY) <= 0)
        return nullptr;
    STACK_OF(X509)* signers = CMS_get0_signers(cms.get());
    const bool one = signers && sk_X509_num(signers) == 1;
    X509* signer = one ? sk_X509_value(signers, 0) : nullptr;
    bool ok = signer && X509_verify(signer, X509_get0_pubkey(root)) > 0 &&
              X509_cmp_current_time(X509_get0_notBefore(signer)) < 0 &&
              X509_cmp_current_time(X509_get0_notAfter(signer)) > 0;
    if (ok) {
        X509_REVOKED* entry = nullptr;
        ok = X509_CRL_get0_by_serial(crl, &entry, X509_get0_serialNumber(signer)) == 0;
    }
    // The signer belongs to cms, which is freed on return, so the caller gets a copy of its own. A
    // signer that failed a check gives null, which the caller takes as a failed verification.
    CertPtr kept(ok ? X509_dup(signer) : nullptr);
    sk_X509_free(signers);
    return kept;
}

// The signer's name ("C=RU, O=..., CN=..."), its extensions' numbers, and its issue date.
struct SignerInfo {
    // The parts of the signer that appear in the protocols, as text ready to be inserted.
    std::string dn, extensions, issued;
};

// Expects the certificate that VerifySigner returned; a null pointer must not get here.
SignerInfo DescribeSigner(X509* cert) {
    SignerInfo info;
    const X509_NAME* name = X509_get_subject_name(cert);
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        const ASN1_STRING* value = X509_NAME_ENTRY_get_data(entry);
        if (i) info.dn += ", ";
        // The short names give C, O and CN, the form the batch check writes.
        info.dn += OBJ_nid2sn(OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry)));
        info.dn += '=';
        // Appends the value's bytes as they are stored, without conversion. For ASCII names they
        // are the same in code page 1251.
        info.dn.append(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)), size_t(ASN1_STRING_length(value)));
    }
    for (int i = 0; i < X509_get_ext_count(cert); ++i) {
        char oid[128];
        // The last argument asks for the dotted number even where OpenSSL knows a name for the
        // extension.
        OBJ_obj2txt(oid, sizeof oid, X509_EXTENSION_get_object(X509_get_ext(cert, i)), 1);
        if (i) info.extensions += ", ";
        info.extensions += oid;
    }
    std::tm t{};
    // Gives the start of validity in UTC, so the issue date does not depend on the machine's time
    // zone, unlike the check times.
    ASN1_TIME_to_tm(X509_get0_notBefore(cert), &t);
    char date[48];
    std::snprintf(date, sizeof date, "%02d.%02d.%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
    info.issued = date;
    return info;
}

// Like HashGost94, but keeps the value as hex digits for the XML protocol.
bool HashHex(const std::string& data, std::string& hex) {
    // Looked up once and kept. The first call has to come after Trust::Load, because a null result
    // from an earlier call would stay for the rest of the process.
    static const EVP_MD* md = EVP_get_digestbyname("md_gost94");
    MdCtxPtr ctx(EVP_MD_CTX_new());
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!md || EVP_DigestInit_ex(ctx.get(), md, nullptr) <= 0 ||
        EVP_DigestUpdate(ctx.get(), data.data(), data.size()) <= 0 || EVP_DigestFinal_ex(ctx.get(), value, &size) <= 0)
        return false;
    // The string is changed only when the digest succeeded. Clearing it first lets the caller
    // reuse one string for all packages.
    hex.clear();
    AppendHex(hex, value, size);
    return true;
}

// What the floor wrote last: the XML protocol's and the summary's paths.
struct FloorOutput {
    std::string xmlPath, summaryPath;
};

// One pass does for each package what the batch check does, writes its text protocol at once and
// collects its XML part. The XML protocol and the summary follow after the last package, inside
// the measured time.
bool FileWorkFloor(const Trust& trust, const FloorTexts& texts, const std::string& protocolFolder,
                   double& seconds, FloorOutput& output, std::string& error) {
    const auto start = Clock::now();
    // The XML parts of all packages gather here, since they stand between a head and a tail that
    // are written at the end.
    std::string fragments;
    // Kept outside the loop so their memory is reused from package to package.
    std::string hash, text;
    for (int i = 0; i < g_set.packageCount; ++i) {
        const std::string folder = g_set.PackageFolder(i);
        const std::string id = bench::PackageMainName(i);
        const std::string stem = folder + "/" + id;
        const std::string mainPath = stem + ".xml";
        const std::string document = ReadFile(mainPath);
        const std::string receipt = ReadFile(stem + ".KV.xml");
        const std::string onDocument = ReadFile(stem + ".LURN.p7s");
        // Takes the signer of the document. The receipt's signature must verify too, but its
        // signer is not described.
        CertPtr signer;
        // The hash comes first and is kept for the XML. A failure skips the remaining checks and
        // ends the whole run, so every package that reaches the writing below is authentic.
        const bool ok =
            HashHex(document, hash) &&
            (signer = VerifySigner(document, onDocument, trust.root.get(), trust.crl.get())) != nullptr &&
            VerifySigner(receipt, ReadFile(stem + ".KV.p7s"), trust.root.get(), trust.crl.get()) != nullptr;
        if (!ok) {
            error = "direct verification failed for " + id;
            return false;
        }
        const SignerInfo who = DescribeSigner(signer.get());
        // The taxpayer's submission from the receipt: "dd.MM.yyyy" and "hh.mm.ss".
        const std::string_view day = Attribute(receipt, texts.receiptDate);
        const std::string_view time = Attribute(receipt, texts.receiptTime);
        // Stays empty when the receipt lacks either attribute or gives it in another length.
        std::string signDate;
        if (day.size() == 10 && time.size() >= 5) {
            // Reorders by position: the year from offset 6, the month from 3 and the day from 0,
            // then hours and minutes from 0 and 3. So dd.MM.yyyy and hh.mm.ss become yyyy.MM.dd,
            // hh:mm, without the seconds.
            signDate.append(day.substr(6, 4)).append(".").append(day.substr(3, 2)).append(".");
            signDate.append(day.substr(0, 2)).append(", ").append(time.substr(0, 2)).append(":");
            signDate.append(time.substr(3, 2));
        }
        // Read anew for each package, so the times within one run may differ by minutes; the
        // self-check masks them.
        const std::string checkDate = DateMinutes(LocalNow(), false);
        const std::string fileName = id + ".xml";
        const std::string extResult2 = texts.extResult2Head + who.issued + texts.extResult2Tail;

        text.clear();
        // The order of the pieces and values is the layout of the batch check's text protocol. A
        // change there has to be followed here, or the self-check stops the benchmark.
        text += texts.level1[0] + mainPath + texts.level1[1] + fileName + texts.level1[2] + texts.mainResult2 +
                texts.level1[3] + extResult2 + texts.level1[4] + checkDate + texts.level1[5] + signDate +
                texts.level1[6];
        text += texts.level2[0];
        // The whole signature file as hex, two characters per byte, so this is the larger part of
        // the protocol for a small package.
        AppendHex(text, reinterpret_cast<const unsigned char*>(onDocument.data()), onDocument.size());
        text += texts.level2[1] + who.dn + "\r\n\tEKU: " + who.extensions + texts.level2[2];
        text += texts.level3;
        // False allows overwriting; the callers remove the old protocols beforehand.
        if (!WriteAll(stem + "_prot.txt", text, false)) {
            error = "cannot write the text protocol of " + id;
            return false;
        }

        // Values that may contain markup characters go through AppendXmlText; the hash, the dates
        // and the fixed codes are inserted as they are.
        fragments += "<checkResult><packageFullName>";
        AppendXmlText(fragments, mainPath);
        fragments += "</packageFullName><packageName>";
        AppendXmlText(fragments, fileName);
        fragments += "</packageName><path>";
        AppendXmlText(fragments, folder);
        fragments += "</path><fileName>";
        AppendXmlText(fragments, fileName);
        fragments += "</fileName><hash>" + hash + "</hash><mainResult>";
        AppendXmlText(fragments, texts.mainResult);
        fragments += "</mainResult><mainResult2>";
        AppendXmlText(fragments, texts.mainResult2);
        fragments += "</mainResult2><extResult>";
        AppendXmlText(fragments, texts.extResult);
        fragments += "</extResult><extResult2>";
        AppendXmlText(fragments, extResult2);
        // The codes are constants because only authentic packages get this far; 101 is the same
        // code that BatchWay::Run counts.
        fragments += "</extResult2><additionalResult></additionalResult><checkDate>" + checkDate +
                     "</checkDate><signDate>" + signDate +
                     "</signDate><inputControl>3</inputControl><resultCode>11</resultCode>"
                     "<resultCode2>101</resultCode2><sign><content>";
        AppendHex(fragments, reinterpret_cast<const unsigned char*>(onDocument.data()), onDocument.size());
        fragments += "</content><DN>";
        AppendXmlText(fragments, who.dn);
        fragments += "</DN><EKU>";
        AppendXmlText(fragments, who.extensions);
        fragments += "</EKU></sign><additionalMessageCollection></additionalMessageCollection><info><name>";
        fragments += Attribute(document, texts.declName);  // written escaped in the declaration
        fragments += "</name><inn>";
        fragments += Attribute(document, texts.declInn);
        fragments += "</inn><kpp>";
        fragments += Attribute(document, texts.declKpp);
        fragments += "</kpp><knd>";
        fragments += Attribute(document, texts.declKnd);
        fragments += "</knd><year>";
        fragments += Attribute(document, texts.declYear);
        fragments += "</year><period>";
        fragments += Attribute(document, texts.declPeriod);
        fragments += "</period></info><files>";
        // Lists five names although this function reads four files: the plain .p7s is named in the
        // protocol but not opened here.
        for (const char* suffix : {".xml", ".p7s", ".LURN.p7s", ".KV.xml", ".KV.p7s"}) {
            fragments += "<file>";
            AppendXmlText(fragments, id + suffix);
            fragments += "</file>";
        }
        fragments += "</files></checkResult>";
    }

    // One reading serves both protocols and their file names, so the time inside agrees with the
    // one in the name.
    const std::tm now = LocalNow();
    const std::string stamp = DateMinutes(now, true);
    // Used for the total and for the successes, which are equal because the first failure would
    // have ended the run.
    const std::string count = std::to_string(g_set.packageCount);
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?><protocol><checkDate>" + stamp + "</checkDate><documentCount>" +
        count + "</documentCount><summaryResult><success>" + count +
        "</success><delay>0</delay><error>0</error><unknown>0</unknown></summaryResult><checkResultCollection>";
    xml += fragments;
    xml += "</checkResultCollection></protocol>";
    const std::string summary = texts.summary[0] + stamp + texts.summary[1] + count + texts.summary[2] + count +
                                texts.summary[3];
    char name[96];
    // The name is exact to the second, so two runs in one second would get the same one. Emptying
    // the folder before each run keeps the exclusive creation below from failing on it.
    std::snprintf(name, sizeof name, "lomax_protocol_%04d%02d%02d_%02d%02d%02d", now.tm_year + 1900, now.tm_mon + 1,
                  now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
    output.xmlPath = protocolFolder + "/" + name + ".xml";
    output.summaryPath = protocolFolder + "/" + name + ".txt";
    // The summary is not attempted when the XML protocol could not be written.
    if (!WriteAll(output.xmlPath, xml, true) || !WriteAll(output.summaryPath, summary, true)) {
        error = "cannot write the protocols into " + protocolFolder;
        return false;
    }
    seconds = Seconds(start);
    return true;
}

// ---- The self-check: the floor writes what the batch check writes ------------------------

// The text with every time of the run (today's date with hours and minutes, and
// seconds where given) replaced by one mark: the two ways run at different moments.
std::string MaskRunTimes(const std::string& text, const std::string& today) {
    // Used on both outputs before they are compared. A date other than today's, such as an older
    // submission date, is not masked and must still match.
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    for (size_t hit; (hit = text.find(today, at)) != std::string::npos;) {
        // today has 12 characters with its comma and space, so the masked part is 17 long.
        size_t end = hit + today.size() + 5;  // "hh:mm"
        // A colon and a digit after the minutes mean that seconds follow, and the masked part
        // grows to 20. In a time without seconds the next character is a line end or a tag and
        // stays.
        if (end + 3 <= text.size() && text[end] == ':' && std::isdigit(static_cast<unsigned char>(text[end + 1])))
            end += 3;
        out.append(text, at, hit - at).append("<run time>");
        // The limit matters when the text ends inside a time: a start position past the end would
        // make the append below raise.
        at = std::min(end, text.size());
    }
    out.append(text, at, std::string::npos);
    return out;
}

// Looks at the folder's own files only. A folder that does not exist gives an empty list, which
// EmptyFolder relies on at its first use.
std::vector<fs::path> FilesOf(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // The order of a directory listing is not defined; sorting makes the result repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// Removes files but leaves subfolders alone, and creates the folder when it is missing, so
// WriteAll finds a place to write.
void EmptyFolder(const fs::path& folder) {
    std::error_code ec;
    for (const fs::path& file : FilesOf(folder)) fs::remove(file, ec);
    fs::create_directories(folder, ec);
}

// The packages' text protocols of an earlier run removed (not timed): on this file
// system rewriting a file in place makes the close wait for its blocks (the
// replace-by-truncate safeguard), which would time the disk instead of the check;
// each run writes them anew, as the first check of a folder does.
void RemovePackageProtocols() {
    // A protocol that is not there is no error, as in the first run on a new data set.
    for (int i = 0; i < g_set.packageCount; ++i)
        ::unlink((g_set.PackageFolder(i) + "/" + bench::PackageMainName(i) + "_prot.txt").c_str());
}

// Every file the batch check writes, read back: the text protocols, then the XML
// protocol and the summary.
std::vector<std::string> ReadOutputs(const std::vector<fs::path>& protocolFiles) {
    // The positions matter to SelfCheck: entries 0 to n-1 are the packages, and the protocol files
    // follow in the order they were passed.
    std::vector<std::string> out;
    for (int i = 0; i < g_set.packageCount; ++i)
        out.push_back(ReadFile(g_set.PackageFolder(i) + "/" + bench::PackageMainName(i) + "_prot.txt"));
    for (const fs::path& file : protocolFiles) out.push_back(ReadFile(file));
    return out;
}

// Runs both ways once and compares what they wrote. Without this a floor that does less work than
// the batch check would make the ratios at the end meaningless.
bool SelfCheck(BatchWay& batch, const Trust& trust, const FloorTexts& texts, const fs::path& batchProtocols,
               const fs::path& floorProtocols, std::string& error) {
    EmptyFolder(batchProtocols);
    EmptyFolder(floorProtocols);
    RemovePackageProtocols();
    double seconds = 0;
    // The measured time is not used here; the run matters for its files and its check of the
    // result codes.
    if (!batch.Run(seconds, error)) return false;
    // The summary first, then the XML protocol (their names may differ in the second).
    std::vector<fs::path> batchFiles = FilesOf(batchProtocols);
    std::sort(batchFiles.begin(), batchFiles.end(),
              [](const fs::path& a, const fs::path& b) { return a.extension() < b.extension(); });
    // Has to be read before the next line, because both ways write the text protocols under the
    // same names.
    const std::vector<std::string> batchOut = ReadOutputs(batchFiles);
    RemovePackageProtocols();
    FloorOutput written;
    if (!FileWorkFloor(trust, texts, floorProtocols.string(), seconds, written, error)) return false;
    // Passes the paths in the order the floor wrote them, not sorted by name.
    const std::vector<std::string> floorOut = ReadOutputs({written.xmlPath, written.summaryPath});
    // Besides reporting stray files this protects the comparison below, which reads two entries
    // after the packages.
    if (batchFiles.size() != 2 || batchFiles[0].extension() != ".txt") {
        error = "the batch check wrote " + std::to_string(batchFiles.size()) + " protocol files, not a summary and an XML protocol";
        return false;
    }
    // The first 12 characters are the date with its comma and space, the mark that MaskRunTimes
    // searches for.
    const std::string today = DateMinutes(LocalNow(), false).substr(0, 12);  // "yyyy.MM.dd, "
    // The batch's files sorted: summary (.txt) before XML; the floor's are XML, summary.
    const size_t n = size_t(g_set.packageCount);
    const std::pair<size_t, size_t> pairs[] = {{n, n + 1}, {n + 1, n}};
    size_t differing = 0;
    std::string first;
    // Counts every difference but keeps only the first label, so a general deviation gives one
    // short message and not thousands.
    auto compare = [&](const std::string& a, const std::string& b, const std::string& what) {
        if (MaskRunTimes(a, today) == MaskRunTimes(b, today)) return;
        if (differing++ == 0) first = what;
    };
    for (size_t i = 0; i < n; ++i) compare(batchOut[i], floorOut[i], "text protocol " + std::to_string(i));
    compare(batchOut[pairs[0].first], floorOut[pairs[0].second], "XML protocol");
    compare(batchOut[pairs[1].first], floorOut[pairs[1].second], "summary");
    if (differing) {
        error = std::to_string(differing) + " files differ between the batch check and the file-work floor, first: " + first;
        return false;
    }
    std::printf("self-check: the file-work floor wrote the same bytes as the batch check (%zu text protocols, "
                "the XML protocol, the summary; the run's times aside)\n", n);
    return true;
}

// ---- Figures ---------------------------------------------------------------------------

struct Figures {
    // Seconds per package, one entry per repetition, both lists filled together.
    std::vector<double> perPackage, processorPerPackage;
    // Needs at least one entry, as the median does; main raises the number of repetitions to 1 or
    // more.
    double Min() const { return *std::min_element(perPackage.begin(), perPackage.end()); }
    double Median() const { return MedianOf(perPackage); }
    double ProcessorMedian() const { return MedianOf(processorPerPackage); }
    static double MedianOf(const std::vector<double>& values) {
        // Sorts a copy, so the figures stay in the order of the repetitions.
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        const size_t m = v.size() / 2;
        // Seven values give the one at index 3; four give the mean of those at 1 and 2.
        return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
    }
};

// The figures come in seconds: a median of 0.002 prints as 2.000 ms and 500.0 packages/s.
void PrintWay(const char* name, const Figures& f) {
    std::printf("  %-30s median %7.3f ms  min %7.3f ms  (%6.1f packages/s at the median; processor %7.3f ms)\n",
                name, f.Median() * 1e3, f.Min() * 1e3, 1 / f.Median(), f.ProcessorMedian() * 1e3);
}

// Prints as -1.00 where the system gives no load average.
double LoadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Accepts the name only when "=" follows at once. For --packages=50 the name has 10 characters,
// position 10 holds "=" and the value is 50. The comparison before it ensures that this position
// exists.
bool TakeOption(const char* arg, const char* name, std::string& value) {
    const size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0 || arg[n] != '=') return false;
    value = arg + n + 1;
    return true;
}

// Returns the exit code, so that main can report and leave in one statement.
int Fail(const std::string& message) {
    std::fprintf(stderr, "velt_bench_batch: %s\n", message.c_str());
    return 1;
}

}  // namespace

// Order matters here: options, data set, batch check, trust, self-check, and only then the timed
// turns. Each stage uses what the one before it set up.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string value;
        if (TakeOption(argv[i], "--packages", value)) g_options.packages = std::stoi(value);
        else if (TakeOption(argv[i], "--revoked", value)) g_options.revoked = std::stoi(value);
        else if (TakeOption(argv[i], "--script-packages", value)) g_options.scriptPackages = std::stoi(value);
        else if (TakeOption(argv[i], "--repetitions", value)) g_options.repetitions = std::max(1, std::stoi(value));
        else if (TakeOption(argv[i], "--data", value)) g_options.data = value;
        else if (std::strcmp(argv[i], "--per-folder") == 0) g_options.perFolder = true;
        else return Fail(std::string("unknown option ") + argv[i]);
    }

    const auto makeStart = Clock::now();
    // The sizes are part of the folder name, so data sets of different sizes lie side by side and
    // are not mistaken for each other. The defaults give p1000_r200000, with _folders added for
    // --per-folder.
    const std::string folder = g_options.data + "/p" + std::to_string(g_options.packages) + "_r" +
                               std::to_string(g_options.revoked) + (g_options.perFolder ? "_folders" : "");
    // Everything below takes its paths from this result, so it has to be in place before the batch
    // check is opened.
    g_set = bench::MakeDataSet(folder, g_options.packages, g_options.revoked, g_options.perFolder);
    std::printf("data set: %s (%d packages, %d revoked serials; ready in %.1f s)\n", folder.c_str(),
                g_set.packageCount, g_options.revoked, Seconds(makeStart));
    std::printf("load average at the start: %.2f (%u processors)\n", LoadAverage(),
                std::thread::hardware_concurrency());

    std::string error;
    BatchWay batch;
    Trust trust;
    const FloorTexts texts;
    if (!batch.Open(error)) return Fail(error);
    if (!trust.Load()) return Fail("the bench root or its list cannot be read");
    // Where the batch check is expected to write its protocols. If its work folder were another
    // one, the self-check would find no files here and stop.
    const fs::path batchProtocols = fs::path(g_set.settings) / "PROTOCOL";
    // A folder apart from the batch's, so that each way's protocol files can be told from the
    // other's.
    const fs::path floorProtocols = fs::path(g_set.folder) / "floor_protocols";
    // Also gives both ways one full pass before the first measurement, so files and lists have
    // been read once by then.
    if (!SelfCheck(batch, trust, texts, batchProtocols, floorProtocols, error)) return Fail(error);

    // The ways take turns, so that a change of the machine's load falls on all of them.
    Figures batchFigures, fileFigures, cryptoFigures;
    // Each pass adds one entry per way, so all three sets of figures have the same length.
    for (int r = 0; r < g_options.repetitions; ++r) {
        double seconds = 0;
        // Cleaning up comes before the clocks are read, so neither way is charged for deleting old
        // files.
        EmptyFolder(batchProtocols);
        RemovePackageProtocols();
        double processor = ProcessorSeconds();
        if (!batch.Run(seconds, error)) return Fail(error);
        // Divided by the number of packages, which makes data sets of different sizes comparable.
        batchFigures.perPackage.push_back(seconds / g_set.packageCount);
        batchFigures.processorPerPackage.push_back((ProcessorSeconds() - processor) / g_set.packageCount);
        EmptyFolder(floorProtocols);
        RemovePackageProtocols();
        FloorOutput written;
        // Read again after the cleanup, whose processor time would otherwise be counted for the
        // floor.
        processor = ProcessorSeconds();
        if (!FileWorkFloor(trust, texts, floorProtocols.string(), seconds, written, error)) return Fail(error);
        fileFigures.perPackage.push_back(seconds / g_set.packageCount);
        fileFigures.processorPerPackage.push_back((ProcessorSeconds() - processor) / g_set.packageCount);
        // No cleanup is needed before this way, because it writes no files.
        processor = ProcessorSeconds();
        if (!CryptoFloor(trust, seconds, error)) return Fail(error);
        cryptoFigures.perPackage.push_back(seconds / g_set.packageCount);
        cryptoFigures.processorPerPackage.push_back((ProcessorSeconds() - processor) / g_set.packageCount);
        std::printf("  repetition %2d: batch %.3f ms, file-work floor %.3f ms, crypto floor %.3f ms per package\n", r + 1,
                    batchFigures.perPackage.back() * 1e3, fileFigures.perPackage.back() * 1e3,
                    cryptoFigures.perPackage.back() * 1e3);
        // Shows each repetition as it ends, also when the output goes to a file or a pipe.
        std::fflush(stdout);
    }

    // Stays 0 when the script way is left out; the two printouts below test for that.
    double scriptPerPackage = 0;
    // Limited to the packages there are: 25 asked for and 10 made gives 10. Zero or less skips the
    // way.
    const int scriptCount = std::min(g_options.scriptPackages, g_set.packageCount);
    if (scriptCount > 0) {
        // Timed once and without repetitions. Each package starts two processes, one per
        // signature, so the default sample of 25 means 50 processes.
        const auto start = Clock::now();
        for (int i = 0; i < scriptCount; ++i) {
            const fs::path packages = g_set.PackageFolder(i);
            const std::string id = bench::PackageMainName(i);
            if (!ScriptVerify(packages / (id + ".xml"), packages / (id + ".LURN.p7s")) ||
                !ScriptVerify(packages / (id + ".KV.xml"), packages / (id + ".KV.p7s")))
                return Fail("openssl cms -verify failed for " + id);
        }
        scriptPerPackage = Seconds(start) / scriptCount;
    }

    std::printf("\nper package, %d repetitions taking turns (store load %.2f s once); load average now %.2f:\n",
                g_options.repetitions, batch.LoadSeconds(), LoadAverage());
    PrintWay("batch check", batchFigures);
    PrintWay("file-work floor", fileFigures);
    PrintWay("crypto floor", cryptoFigures);
    if (scriptPerPackage > 0)
        std::printf("  %-30s %7.3f ms  (%d packages, once)\n", "openssl cms -verify per sig.", scriptPerPackage * 1e3,
                    scriptCount);
    // Ratios of the two medians and of the two minima, not the median of the ratios per
    // repetition. The targets are only printed; missing one does not change the exit code.
    std::printf("  batch / file-work floor        median %5.2f x  min %5.2f x  (target at most 1.3 at the median)\n",
                batchFigures.Median() / fileFigures.Median(), batchFigures.Min() / fileFigures.Min());
    // Compares processor time over all threads, which shows whether a gain in elapsed time is paid
    // for with more work on other cores.
    std::printf("  batch / file-work floor        processor time at the median %5.2f x\n",
                batchFigures.ProcessorMedian() / fileFigures.ProcessorMedian());
    std::printf("  batch / crypto floor           median %5.2f x  min %5.2f x  (target at most 2)\n",
                batchFigures.Median() / cryptoFigures.Median(), batchFigures.Min() / cryptoFigures.Min());
    // This ratio is the other way round: a larger number means that the batch check is further
    // ahead of the script.
    if (scriptPerPackage > 0)
        std::printf("  script / batch                 %9.1f x  (target at least 20)\n",
                    scriptPerPackage / batchFigures.Median());
    return 0;
}
