// Batch benchmark: a folder of generated packages checked by the batch check,
// compared with the same signature verifications and hashes done directly with
// OpenSSL in one process (the floor the engine stands on), and with one
// "openssl cms -verify" process per signature (what a user's script would do).
//
//   velt_bench_batch [--packages=N] [--revoked=N] [--script-packages=N] [--per-folder]
//                    [--data=<folder>] [Google Benchmark options]
//
// --per-folder puts each package in a subfolder of its own instead of all in one.
//
// The data set is made once per size into the build tree (see BenchData.h).
#include <benchmark/benchmark.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Velt.Sys/QRBAppConfig.h"
#include "bench/BenchData.h"
#include "engine/check/CheckResult.h"
#include "engine/check/MainQRBActorDoc.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "platform/crypt/Provider.h"
#include "platform/win/System.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
    int packages = 1000;
    int revoked = 200000;
    int scriptPackages = 25;  // the process-per-signature script is slow: a sample of it is timed
    bool perFolder = false;
    std::string data = VELT_BENCH_DATA_DIR;
};

Options g_options;
bench::DataSet g_set;

// Seconds per package of each way, from the last timed run.
double g_batchPerPackage = 0, g_floorPerPackage = 0, g_scriptPerPackage = 0, g_loadSeconds = 0;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// ---- The batch check -----------------------------------------------------------

void BM_BatchCheck(benchmark::State& state) {
    platform::win::SetParams({"velt_bench_batch", "/SETD:" + g_set.settings});
    CQRBAppConfig config;
    DocPtr<CMainQRBActorDoc> doc(new CMainQRBActorDoc(&config));
    if (!doc->OpenDocument(0)) {
        state.SkipWithError("the batch check cannot be opened");
        return;
    }
    const auto loadStart = Clock::now();
    doc->Verifier()->LoadStore();
    g_loadSeconds = Seconds(loadStart);
    doc->AddFolder(g_set.packages);
    for (auto _ : state) {
        const auto start = Clock::now();
        doc->Run();
        g_batchPerPackage = Seconds(start) / g_set.packageCount;
    }
    int authentic = 0;
    for (int32_t i = 0; i < doc->ResultCount(); ++i)
        if (doc->GetResult(i)->GetResultCode2() == 101) ++authentic;
    if (doc->ResultCount() != g_set.packageCount || authentic != g_set.packageCount) {
        const std::string message = "expected every package authentic (101): " + std::to_string(authentic) + " of " +
                                    std::to_string(doc->ResultCount()) + " (first code " +
                                    (doc->ResultCount() ? std::to_string(doc->GetResult(0)->GetResultCode2())
                                                        : std::string("none")) +
                                    ")";
        state.SkipWithError(message.c_str());
        return;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * g_set.packageCount);
    state.counters["store_load_s"] = g_loadSeconds;
}

// ---- The direct OpenSSL floor ----------------------------------------------------

template <class T, void (*F)(T*)>
struct Free {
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
    const unsigned char* p = reinterpret_cast<const unsigned char*>(signature.data());
    CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, long(signature.size())));
    if (!cms) return false;
    BioPtr content(BIO_new_mem_buf(data.data(), int(data.size())));
    if (CMS_verify(cms.get(), nullptr, nullptr, content.get(), nullptr, CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY) <= 0)
        return false;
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
    sk_X509_free(signers);
    return ok;
}

bool HashGost94(const std::string& data) {
    const EVP_MD* md = EVP_get_digestbyname("md_gost94");
    MdCtxPtr ctx(EVP_MD_CTX_new());
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    return md && EVP_DigestInit_ex(ctx.get(), md, nullptr) > 0 &&
           EVP_DigestUpdate(ctx.get(), data.data(), data.size()) > 0 &&
           EVP_DigestFinal_ex(ctx.get(), value, &size) > 0;
}

void BM_OpenSslFloor(benchmark::State& state) {
    platform::crypt::IsGostAvailable();  // the engine as default for its algorithms
    const std::string rootPem = ReadFile(g_set.rootPem), crlPem = ReadFile(g_set.crlPem);
    BioPtr rb(BIO_new_mem_buf(rootPem.data(), int(rootPem.size())));
    BioPtr cb(BIO_new_mem_buf(crlPem.data(), int(crlPem.size())));
    CertPtr root(PEM_read_bio_X509(rb.get(), nullptr, nullptr, nullptr));
    CrlPtr crl(PEM_read_bio_X509_CRL(cb.get(), nullptr, nullptr, nullptr));
    // The list is loaded and checked once, as the engine's store load does.
    if (!root || !crl || X509_CRL_verify(crl.get(), X509_get0_pubkey(root.get())) <= 0) {
        state.SkipWithError("the bench root or its list cannot be read");
        return;
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < g_set.packageCount; ++i) {
            const fs::path packages = g_set.PackageFolder(i);
            const std::string id = bench::PackageMainName(i);
            const std::string document = ReadFile(packages / (id + ".xml"));
            const std::string receipt = ReadFile(packages / (id + ".KV.xml"));
            const bool ok = HashGost94(document) &&
                            VerifyOne(document, ReadFile(packages / (id + ".LURN.p7s")), root.get(), crl.get()) &&
                            VerifyOne(receipt, ReadFile(packages / (id + ".KV.p7s")), root.get(), crl.get());
            if (!ok) {
                state.SkipWithError(("direct verification failed for " + id).c_str());
                return;
            }
        }
        g_floorPerPackage = Seconds(start) / g_set.packageCount;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * g_set.packageCount);
}

// ---- One openssl process per signature ------------------------------------------------

int RunOpenssl(const std::vector<std::string>& args) {
    std::vector<std::string> all{"openssl"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : all) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings{"OPENSSL_CONF=" + g_set.opensslConf};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "OPENSSL_CONF=", 13) != 0) envStrings.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 0x1 /*O_WRONLY*/, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0x1, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ScriptVerify(const fs::path& data, const fs::path& signature) {
    return RunOpenssl({"cms", "-verify", "-binary", "-inform", "DER", "-in", signature.string(), "-content",
                       data.string(), "-CAfile", g_set.trustPem, "-crl_check",
                       "-purpose", "any", "-out", "/dev/null"}) == 0;
}

void BM_ProcessPerSignature(benchmark::State& state) {
    const int count = std::min(g_options.scriptPackages, g_set.packageCount);
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            const fs::path packages = g_set.PackageFolder(i);
            const std::string id = bench::PackageMainName(i);
            const bool ok = ScriptVerify(packages / (id + ".xml"), packages / (id + ".LURN.p7s")) &&
                            ScriptVerify(packages / (id + ".KV.xml"), packages / (id + ".KV.p7s"));
            if (!ok) {
                state.SkipWithError(("openssl cms -verify failed for " + id).c_str());
                return;
            }
        }
        g_scriptPerPackage = Seconds(start) / count;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

bool TakeOption(const char* arg, const char* name, std::string& value) {
    const size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0 || arg[n] != '=') return false;
    value = arg + n + 1;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string value;
        if (TakeOption(argv[i], "--packages", value)) g_options.packages = std::stoi(value);
        else if (TakeOption(argv[i], "--revoked", value)) g_options.revoked = std::stoi(value);
        else if (TakeOption(argv[i], "--script-packages", value)) g_options.scriptPackages = std::stoi(value);
        else if (TakeOption(argv[i], "--data", value)) g_options.data = value;
        else if (std::strcmp(argv[i], "--per-folder") == 0) g_options.perFolder = true;
        else rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());

    const auto makeStart = Clock::now();
    const std::string folder = g_options.data + "/p" + std::to_string(g_options.packages) + "_r" +
                               std::to_string(g_options.revoked) + (g_options.perFolder ? "_folders" : "");
    g_set = bench::MakeDataSet(folder, g_options.packages, g_options.revoked, g_options.perFolder);
    std::printf("data set: %s (%d packages, %d revoked serials; ready in %.1f s)\n", folder.c_str(),
                g_set.packageCount, g_options.revoked, Seconds(makeStart));

    benchmark::RegisterBenchmark("BatchCheck", BM_BatchCheck)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenSslFloor", BM_OpenSslFloor)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenSslProcessPerSignature", BM_ProcessPerSignature)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Each figure of the ways that ran (a --benchmark_filter may leave some out).
    std::printf("\nper package (two authority signatures, one GOST R 34.11-94 hash):\n");
    if (g_batchPerPackage > 0)
        std::printf("  batch check                     %9.3f ms  %8.1f packages/s (store load %.2f s once)\n",
                    g_batchPerPackage * 1e3, 1 / g_batchPerPackage, g_loadSeconds);
    if (g_floorPerPackage > 0)
        std::printf("  direct OpenSSL, one process     %9.3f ms  %8.1f packages/s\n", g_floorPerPackage * 1e3,
                    1 / g_floorPerPackage);
    if (g_scriptPerPackage > 0)
        std::printf("  openssl cms -verify per sig.    %9.3f ms  %8.1f packages/s (%d packages timed)\n",
                    g_scriptPerPackage * 1e3, 1 / g_scriptPerPackage,
                    std::min(g_options.scriptPackages, g_set.packageCount));
    if (g_batchPerPackage > 0 && g_floorPerPackage > 0)
        std::printf("  batch / direct floor            %9.2f x  (target at most 2)\n",
                    g_batchPerPackage / g_floorPerPackage);
    if (g_batchPerPackage > 0 && g_scriptPerPackage > 0)
        std::printf("  script / batch                  %9.1f x  (target at least 20)\n",
                    g_scriptPerPackage / g_batchPerPackage);
    return 0;
}
