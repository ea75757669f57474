#include "verifier/VerifierTestUtil.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Velt.Sys.Rtl/MapedFile.h"
#include "engine/crypt/HttpsClient.h"
#include "platform/win/System.h"

namespace fs = std::filesystem;
namespace win = platform::win;

namespace verifiertest {

TDateTime Dt(int y, int mo, int d, int h, int mi) { return CryptDateFromUnix(testpki::Utc(y, mo, d, h, mi)); }

PkiServer::PkiServer(std::map<std::string, std::string> files) : files_(std::move(files)) {
    server_ = std::make_unique<inettest::LocalServer>([this](inettest::LocalServer::Connection& c) {
        std::string file;
        {
            std::lock_guard<std::mutex> lock(lock_);
            auto it = files_.find(c.Request().target);
            if (it != files_.end()) file = it->second;
        }
        if (file.empty())
            c.Send(inettest::Response("404 Not Here", "missing"));
        else
            c.Send(inettest::Response("200 OK", testpki::Read(file)));
    });
}

void PkiServer::Serve(const std::string& path, const std::string& file) {
    std::lock_guard<std::mutex> lock(lock_);
    files_[path] = file;
}

std::vector<std::string> PkiServer::Targets() const {
    std::vector<std::string> targets;
    for (const auto& r : server_->Requests()) targets.push_back(r.target);
    return targets;
}

int PkiServer::Count(const std::string& target) const {
    const auto targets = Targets();
    return int(std::count(targets.begin(), targets.end(), target));
}

void Sandbox::SetUp() {
    const std::string root = tmp.Path();
    const std::pair<const char*, std::string> vars[] = {
        {"XDG_DATA_HOME", root + "/data"}, {"TMP", root + "/temp"},
        {"VELT_REGISTRY_DIR", root + "/reg"}, {"XDG_RUNTIME_DIR", root + "/run"},
        {"VELT_CERT_STORES", root + "/stores"}, {"http_proxy", ""},
        {"HTTP_PROXY", ""}, {"ALL_PROXY", ""},
        {"all_proxy", ""}, {"no_proxy", ""},
    };
    for (size_t i = 0; i < std::size(vars); ++i)
        env[i] = std::make_unique<inettest::ScopedEnv>(vars[i].first,
                                                       vars[i].second.empty() ? nullptr : vars[i].second.c_str());
    fs::create_directories(root + "/run");
    win::SetParams({"prog"});
    config = std::make_unique<CQRBAppConfig>();
    // The lists come from the tests alone.
    config->LurnRoots.Clear();
    config->KorvelRoots.Clear();
    config->LurnSpecRoots.Clear();
    config->InspectionCerts.Clear();
    config->InspectionSha1List.Clear();
    config->InspectionInnList.Clear();
    config->UseLocalCrypt = false;
    config->StandAloneOperation = false;
    config->ExtraCountHours = 11;
    NewVerifier();
}

void Sandbox::TearDown() {
    verifier.reset();
    config.reset();
}

CQRBCryptManager3Doc* Sandbox::NewVerifier() {
    verifier.reset();
    workDir = tmp.Path() + "/work" + std::to_string(++workCount) + "/";
    fs::create_directories(workDir);
    config->WorkDir = workDir;
    config->HostsPath = workDir + "hosts.txt";
    verifier.reset(new CQRBCryptManager3Doc(config.get()));
    verifier->OpenDocument(0);
    // Tests never wait long for a server.
    verifier->Client()->Config->ConnectTimeout = 3000;
    verifier->Client()->Config->ReceiveTimeout = 3000;
    return verifier.get();
}

void Sandbox::Cache(std::initializer_list<const char*> names) {
    fs::create_directories(workDir + "CACHE/seed");
    for (const char* name : names) fs::copy_file(testpki::Path(name), workDir + "CACHE/seed/" + name,
                                                 fs::copy_options::overwrite_existing);
}

std::string TemplateArg(const CCheckResult& record, int number) {
    const CStrArray& args = record.TemplateArgs();
    for (int32_t i = args.Count() - 1; i >= 0; --i)
        if (reinterpret_cast<intptr_t>(args.GetObject(i)) == number) return args.GetString(i);
    return "<none>";
}

void Sandbox::MapHostTo(int port) {
    std::ofstream(config->HostsPath, std::ios::binary)
        << "; test mapping\r\n" << kPkiHost << "\t127.0.0.1:" << port << "\r\n";
}

void Sandbox::AddRoot(CVarArray& list, const std::string& serial, const std::string& commonName) {
    list.AddValue(serial, Variant(commonName));
}

std::unique_ptr<CCheckResult> Sandbox::NewRecord() {
    return std::make_unique<CCheckResult>(tmp.Path() + "/doc.xml", 3, std::string());
}

int32_t Sandbox::Check(enSignType kind, CCheckResult* record, const std::string& signatureFile, TDateTime start,
                       TDateTime end, const std::string& dataFile) {
    return verifier->CheckSignature(kind, record, testpki::Read(dataFile), testpki::Read(signatureFile), start, end);
}

std::string Sandbox::LogText() {
    std::ifstream in(config->GetLogFileName(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Sandbox::FilesBelow(const std::string& relative) const {
    std::vector<std::string> files;
    const fs::path base = fs::path(workDir) / relative;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file()) files.push_back(fs::relative(it->path(), base).string());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace verifiertest
