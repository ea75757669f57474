/*
 * Sets up the crypt layer once per process and offers hashing on top of it. The first call that
 * needs the layer registers the Russian error texts and tries to load the GOST engine; the outcome
 * is kept in one flag that later calls read. Gost94Hash checks that flag in Create, then takes
 * data and gives the digest in steps. Failures go through Fail, which sets the thread's last
 * error, while OpenSSL's own error queue is emptied after the engine and GOST digest work.
 */
#include "platform/crypt/Provider.h"

#include <openssl/conf.h>
#include <openssl/objects.h>
#include <openssl/sha.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/crypt/Errors.h"
#include "platform/crypt/Internal.h"
#include "platform/text/CodePage.h"
#include "platform/win/LastError.h"

namespace platform::crypt {

namespace {

// The engine as default for its algorithms, so that decoding GOST keys and the
// CMS functions find it without being told.
const char kEngineConfig[] =
    "openssl_conf = velt_openssl_init\n"
    "[velt_openssl_init]\n"
    "engines = velt_engines\n"
    "[velt_engines]\n"
    "gost = velt_gost\n"
    "[velt_gost]\n"
    "engine_id = gost\n"
    "default_algorithms = ALL\n";

std::once_flag g_once;
// Written only inside the one-time set-up. Read it after EnsureInitialized, which makes the write
// visible to the reading thread.
bool g_gostAvailable = false;

// Unset, empty and "0" leave the engine enabled; other values disable it, so "1" does and so does
// "00".
bool DisabledByEnvironment() {
    const char* v = std::getenv("VELT_DISABLE_GOST");
    return v && *v && std::strcmp(v, "0") != 0;
}

// The engine builds the curve group of a parameter set on first use and keeps it
// in a table without a lock: two threads that meet a parameter set first at the
// same time each build one, and one of them is lost. Asking for the parameters
// of every set once, here under the one-time set-up, fills that table before any
// second thread can reach it. A set the engine does not know is skipped.
void BuildCurveGroups() {
    struct ParamSets {
        int algorithm;
        // Places a row leaves unused are null and end the inner loop early. The 2012 256-bit row
        // fills all ten, so there the array bound ends it; an eleventh name needs a larger array.
        const char* names[10];
    };
    static const ParamSets sets[] = {
        {NID_id_GostR3410_2001, {"0", "A", "B", "C", "XA", "XB"}},
        {NID_id_GostR3410_2012_256, {"0", "A", "B", "C", "XA", "XB", "TCA", "TCB", "TCC", "TCD"}},
        {NID_id_GostR3410_2012_512, {"A", "B", "C", "1.2.643.7.1.2.1.2.0"}},
    };
    for (const ParamSets& set : sets) {
        for (const char* name : set.names) {
            if (!name) break;
            PkeyCtxPtr ctx(EVP_PKEY_CTX_new_id(set.algorithm, nullptr));
            // Stays null when a step fails, and then there is nothing for the owner below to free.
            EVP_PKEY* params = nullptr;
            if (ctx && EVP_PKEY_paramgen_init(ctx.get()) > 0 &&
                EVP_PKEY_CTX_ctrl_str(ctx.get(), "paramset", name) > 0)
                EVP_PKEY_paramgen(ctx.get(), &params);
            PkeyPtr owned(params);
        }
    }
    ERR_clear_error();
}

bool LoadEngine() {
    // The dynamic loader has to be present before the configuration is applied, since the engine
    // is found by its identifier through it. The built-in modules include the one that acts on the
    // "engines" section.
    OPENSSL_init_crypto(OPENSSL_INIT_ENGINE_DYNAMIC, nullptr);
    OPENSSL_load_builtin_modules();
    bool loaded = false;
    ConfPtr conf(NCONF_new(nullptr));
    // Length -1 makes OpenSSL measure the zero-terminated text itself.
    BioPtr bio(conf ? BIO_new_mem_buf(kEngineConfig, -1) : nullptr);
    long errorLine = 0;
    if (bio && NCONF_load_bio(conf.get(), bio.get(), &errorLine) > 0)
        loaded = CONF_modules_load(conf.get(), nullptr, 0) > 0;
    bio.reset();
    conf.reset();
    bool offers = false;
    if (loaded) {
        // A configuration that loads does not prove the algorithms are there, so a key type and
        // the digest are looked up. Both must be found for GOST to count as available.
        PkeyCtxPtr keys(EVP_PKEY_CTX_new_id(NID_id_GostR3410_2012_256, nullptr));
        offers = keys != nullptr && EVP_get_digestbyname(SN_id_GostR3411_94) != nullptr;
    }
    if (offers) BuildCurveGroups();
    ERR_clear_error();
    return offers;
}

// The texts are written in UTF-8 here and converted, because the error table is given code page
// 1251.
void RegisterTexts() {
    struct Text {
        uint32_t code;
        const char* utf8;
    };
    static const Text texts[] = {
        {kNteBadHash, "Неправильный хеш."},
        {kNteBadSignature, "Неправильная подпись."},
        {kNteBadAlgid, "Указан неправильный алгоритм."},
        {kNteBadHashState, "Хеш не подходит для использования в указанном состоянии."},
        {kNteProvTypeNotDef, "Тип поставщика не определен."},
        {kCryptEUnknownAlgo, "Неизвестный криптографический алгоритм."},
        {kCryptEHashValue, "Значение хеша неверно."},
        {kCryptEBadEncode, "Ошибка при кодировании или декодировании."},
        {kCryptENotFound, "Не удается найти объект или свойство."},
        {kCryptEExists, "Объект или свойство уже существует."},
        {kCryptESelfSigned, "Указанный сертификат является самоподписанным."},
        {kCryptEUnexpectedMsgType, "Неожиданный тип криптографического сообщения."},
        {kCryptENoSigner, "Сообщение не содержит указанного подписавшего."},
        {kCryptEAsn1Eod, "ASN1: неожиданный конец данных."},
        {kCryptEAsn1BadTag, "ASN1: неправильный тег."},
        {kEInvalidArg, "Параметр задан неверно."},
    };
    for (const Text& t : texts)
        platform::win::RegisterErrorText(t.code, platform::text::Utf8ToCp1251(t.utf8).c_str());
}

}  // namespace

void EnsureInitialized() {
    // The texts come first, so they are registered even when GOST is disabled or fails to load.
    // Threads arriving meanwhile wait until the set-up ends. Nothing called from here may call
    // EnsureInitialized again: re-entering call_once on the same flag would never return.
    std::call_once(g_once, [] {
        RegisterTexts();
        g_gostAvailable = !DisabledByEnvironment() && LoadEngine();
    });
}

// The constant false lets callers report and leave in one expression, as in "return Fail(code)" or
// "ok || Fail(code)".
bool Fail(uint32_t code) {
    platform::win::SetLastError(code);
    return false;
}

bool IsGostAvailable() {
    EnsureInitialized();
    return g_gostAvailable;
}

bool AcquireGostProvider() {
    if (IsGostAvailable()) return true;
    return Fail(kNteProvTypeNotDef);
}

struct Gost94Hash::State {
    MdCtxPtr ctx;
    std::string value;  // filled when the value was read
    bool finished = false;
};

// Defined here and not in the header because unique_ptr needs the complete State to delete it.
Gost94Hash::Gost94Hash() = default;
Gost94Hash::~Gost94Hash() = default;

// Drops the earlier state first and stores the new one only when every step worked. After a failed
// Create the object therefore counts as not created, and the other steps give kNteBadHash. Calling
// it again after success starts a fresh hash.
bool Gost94Hash::Create() {
    state_.reset();
    if (!IsGostAvailable()) return Fail(kNteBadAlgid);
    const EVP_MD* md = EVP_get_digestbyname(SN_id_GostR3411_94);
    auto state = std::make_unique<State>();
    state->ctx.reset(EVP_MD_CTX_new());
    bool ok = md && state->ctx && EVP_DigestInit_ex(state->ctx.get(), md, nullptr) > 0;
    ERR_clear_error();
    if (!ok) return Fail(kNteBadAlgid);
    state_ = std::move(state);
    return true;
}

bool Gost94Hash::HashData(std::string_view data) {
    if (!state_) return Fail(kNteBadHash);
    // Reading the value finalised the context, so it can take no more data.
    if (state_->finished) return Fail(kNteBadHashState);
    bool ok = EVP_DigestUpdate(state_->ctx.get(), data.data(), data.size()) > 0;
    ERR_clear_error();
    return ok || Fail(kNteBadAlgid);
}

bool Gost94Hash::GetSize(uint32_t& size) {
    size = 0;
    if (!state_) return Fail(kNteBadHash);
    int n = EVP_MD_CTX_get_size(state_->ctx.get());
    if (n <= 0) return Fail(kNteBadAlgid);
    size = uint32_t(n);
    return true;
}

// The first call finalises the digest and keeps the bytes; later calls copy the kept bytes, as a
// context can be finalised only once. On failure value is left empty.
bool Gost94Hash::GetValue(std::string& value) {
    value.clear();
    if (!state_) return Fail(kNteBadHash);
    if (!state_->finished) {
        unsigned char buf[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        bool ok = EVP_DigestFinal_ex(state_->ctx.get(), buf, &size) > 0;
        ERR_clear_error();
        if (!ok) return Fail(kNteBadAlgid);
        state_->value.assign(reinterpret_cast<const char*>(buf), size);
        state_->finished = true;
    }
    value = state_->value;
    return true;
}

// The chain stops at the first step that fails, so the last error is that step's and digest stays
// empty.
bool HashGost94(std::string_view data, std::string& digest) {
    digest.clear();
    Gost94Hash hash;
    return hash.Create() && hash.HashData(data) && hash.GetValue(digest);
}

std::string Sha1(std::string_view data) {
    unsigned char value[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), value);
    // The length is passed because a digest may contain zero bytes, which would end a C string
    // early.
    return std::string(reinterpret_cast<const char*>(value), sizeof value);
}

std::string Sha256(std::string_view data) {
    unsigned char value[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), value);
    return std::string(reinterpret_cast<const char*>(value), sizeof value);
}

}  // namespace platform::crypt
