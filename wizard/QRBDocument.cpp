// One entry of the wizard's lists: names of forms and periods, and reading the
// identifying data of a declaration or answer from a plain XML file or a ".zip"
// package.
#include "wizard/QRBDocument.h"

#include <charconv>
#include <exception>
#include <map>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/MapedFile.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "engine/xml/XMLDekl.h"
#include "engine/xml/XMLIu.h"
#include "platform/text/CodePage.h"
#include "platform/win/Files.h"
#include "platform/zip/Zip.h"
#include "platform/zip/ZipEntryReader.h"

namespace {

using platform::text::AnsiSameText;
using platform::text::Utf8ToCp1251;

// The literals are UTF-8 and are converted to code page 1251 when the struct is built, so users of
// these members must not convert them again.
struct Texts {
    std::string formPrefix = Utf8ToCp1251("КНД: ");
    std::string periodPrefix = Utf8ToCp1251("Период: ");
    std::string notZip = Utf8ToCp1251("Файл не является zip-архивом");
    std::string noMain = Utf8ToCp1251("Главный файл набора не найден");
    std::string declarationError = Utf8ToCp1251("Ошибка разбора декларации (возможно неверный формат) [%s]");
    std::string declarationName = Utf8ToCp1251("Ошибка проверки соответствия имени декларации");
    std::string answerNotXml = Utf8ToCp1251("Обработываются только ответы в формате XML");
    std::string answerError = Utf8ToCp1251("Ошибка разбора ответа (возможно неверный формат) [%s]");
    std::string answerName = Utf8ToCp1251("Ошибка проверки соответствия имени ответа");
    std::string missingOne = Utf8ToCp1251("В пакете отсутствует:\r\n");
    std::string missingMany = Utf8ToCp1251("В пакете отсутствуют:\r\n");
    std::string answerSignature = Utf8ToCp1251("ЭЦП налогового органа под справкой");
};

// Built on the first call, by one thread even if several arrive together, and kept until the
// program ends, so the reference may be held.
const Texts& T() {
    static const Texts texts;
    return texts;
}

// The four parts of a declaration package, in the order they are tested.
struct Part {
    const char* suffix;
    std::string missing;
};

const std::vector<Part>& DeclarationParts() {
    static const std::vector<Part> parts = {
        {".p7s", Utf8ToCp1251("ЭЦП налогоплательщика под декларацией")},
        {".LURN.p7s", Utf8ToCp1251("ЭЦП налогового органа под декларацией")},
        {".KV.xml", Utf8ToCp1251("квитанция о приеме налоговой декларации")},
        {".KV.p7s", Utf8ToCp1251("ЭЦП налогового органа под квитанцией")},
    };
    return parts;
}

const std::map<int32_t, std::string>& FormNames() {
    // The lambda runs once, so the map can be const yet filled in a loop. A form written as
    // "0710099" is found under 710099, because CodeOf drops leading zeros.
    static const std::map<int32_t, std::string> names = [] {
        const std::pair<int32_t, const char*> table[] = {
            {409806, "Бухгалтерский баланс кредитной организации (публикуемая форма)"},
            {409807, "Отчет о прибылях и убытках кредитной организации (публикуемая форма)"},
            {409814, "Отчет о движении денежных средств кредитной организации (публикуемая форма)"},
            {710001, "Бухгалтерский баланс (форма 1)"},
            {710002, "Отчет о прибылях и убытках (форма 2)"},
            {710003, "Отчет об изменении капитала (форма 3)"},
            {710004, "Отчет о движении денежных средств (форма 4)"},
            {710005, "Приложение к бухгалтерскому балансу (форма 5)"},
            {710006, "Отчет о целевом использовании полученных средств"},
            {710096, "Упрощенная бухгалтерская (финансовая) отчетность"},
            {710097, "Бухгалтерская (финансовая) отчетность социально ориентированных некоммерческих организаций"},
            {710098, "Бухгалтерская отчетность субъектов малого предпринимательства"},
            {710099, "Бухгалтерская отчетность"},
            {1120101, "Справка об исполнении налогоплательщиком (плательщиком сбора, налоговым агентом) обязанности "
                      "по уплате налогов, сборов, пеней, штрафов, процентов"},
            {1151001, "Налоговая декларация по налогу на добавленную стоимость"},
            {1151006, "Налоговая декларация по налогу на прибыль организаций"},
            {1151020, "Налоговая декларация по налогу на доходы физических лиц (форма 3-НДФЛ)"},
            {1151059, "Налоговая декларация по единому сельскохозяйственному налогу"},
            {1151099, "Расчет сумм налога на доходы физических лиц, исчисленных и удержанных налоговым агентом "
                      "(форма 6-НДФЛ)"},
            {1151100, "Расчет сумм налога на доходы физических лиц, исчисленных и удержанных налоговым агентом"},
            {1152016, "Налоговая декларация по единому налогу на вмененный доход для отдельных видов деятельности"},
            {1152017, "Налоговая декларация по налогу, уплачиваемому в связи с применением упрощенной системы "
                      "налогообложения"},
            {1152026, "Налоговая декларация по налогу на имущество организаций"},
            {1152028, "Налоговый расчет по авансовому платежу по налогу на имущество организаций"},
            {1160080, "Справка о состоянии расчетов по налогам, сборам, пеням, штрафам, процентам организаций и "
                      "индивидуальных предпринимателей"},
            {1160081, "Справка о состоянии расчетов по налогам, сборам, пеням и штрафам, процентам физических лиц, "
                      "не являющихся индивидуальными предпринимателями"},
        };
        std::map<int32_t, std::string> m;
        for (const auto& [code, text] : table) m.emplace(code, Utf8ToCp1251(text));
        return m;
    }();
    return names;
}

const std::map<int32_t, std::string>& PeriodNames() {
    static const std::map<int32_t, std::string> names = [] {
        const char* const months[12] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                                        "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
        const char* const reorganisation = " при реорганизации (ликвидации) организации";
        const char* const interim = " при реорганизации (ликвидации) организации (промежуточная отчетность)";
        std::map<int32_t, std::string> m;
        // Month i takes two codes: 1 + i for the plain month and 71 + i for its reorganisation
        // variant. March, i = 2, gives 3 and 73; the loop fills 1..12 and 71..82, which the table
        // below does not touch.
        for (int32_t i = 0; i < 12; ++i) {
            m[1 + i] = months[i];
            m[71 + i] = std::string("за ") + months[i] + reorganisation;
        }
        const std::pair<int32_t, std::string> table[] = {
            {20, "квартал"},
            {21, "1 квартал"},
            {22, "2 квартал"},
            {23, "3 квартал"},
            {24, "4 квартал"},
            {31, "полугодие"},
            {33, "девять месяцев"},
            {34, "год"},
            {35, "один месяц"},
            {36, "два месяца"},
            {37, "три месяца"},
            {38, "четыре месяца"},
            {39, "пять месяцев"},
            {40, "шесть месяцев"},
            {41, "семь месяцев"},
            {42, "восемь месяцев"},
            {43, "девять месяцев"},
            {44, "десять месяцев"},
            {45, "одиннадцать месяцев"},
            {46, "год"},
            {50, std::string("последний налоговый период") + reorganisation},
            {51, std::string("1 квартал") + reorganisation},
            {52, std::string("полугодие") + reorganisation},
            {53, std::string("9 месяцев") + reorganisation},
            {54, std::string("2 квартал") + reorganisation},
            {55, std::string("3 квартал") + reorganisation},
            {56, std::string("4 квартал") + reorganisation},
            {90, std::string("год") + reorganisation + "  "},
            {91, std::string("I квартал") + interim},
            {92, std::string("полугодие") + interim},
            {93, std::string("9 месяцев") + interim},
            {94, std::string("год") + interim},
            {99, "иное"},
        };
        for (const auto& [code, text] : table) m[code] = text;
        // Conversion comes last, in one pass over the finished map, because the pieces joined
        // above are still UTF-8. Converting a piece earlier would put it through the conversion
        // twice.
        for (auto& [code, text] : m) text = Utf8ToCp1251(text);
        return m;
    }();
    return names;
}

// The whole text as a decimal integer; 0 when it is no number or does not fit.
int32_t CodeOf(const std::string& text) {
    int32_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no blanks and takes no plus sign, and the ptr == end test refuses trailing
    // characters: "21" gives 21, while "", " 21" and "21a" give 0.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end ? value : 0;
}

bool HasXmlExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && AnsiSameText(name.substr(dot), ".xml");
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Name without folder and without its last extension ("a/b.xml" -> "b").
std::string NameWithoutExtension(const std::string& path) { return ExtractFileNameNoExt(path); }

// Folder part of a path or archive item name, with its trailing "/" ("" for a bare name).
std::string FolderOf(const std::string& path) {
    // The slash stays with the folder, so FolderOf(p) + NameOf(p) gives p back: "in/a.xml" splits
    // into "in/" and "a.xml". PartPresent relies on this when it joins folder and name.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A part with the suffix is present under the main name + suffix, or under the
// main name without its extension + suffix, in the same folder.
template <class Exists>
bool PartPresent(const std::string& mainPath, const std::string& suffix, Exists exists) {
    // For "in/a.xml" and ".p7s" this asks for "in/a.xml.p7s" first and then for "in/a.p7s". The
    // lookup is passed in, so the same naming rule serves files on disk and items of an archive.
    return exists(mainPath + suffix) || exists(FolderOf(mainPath) + NameWithoutExtension(mainPath) + suffix);
}

}  // namespace

// The pointer is only stored here and is dereferenced later, when LoadFromZip reads the prefixes,
// so the configuration must outlive the entry and its clones.
CQRBDocument::CQRBDocument(CQRBAppConfig* config) : config_(config) {}

CQRBDocument::~CQRBDocument() = default;

void CQRBDocument::SetFileName(const std::string& path) {
    fullPath_ = path;
    // The folder is set first, since its length marks where the file name starts: 3 for
    // "in/a.zip". Load flags and data already read stay as they are, so the path must be set
    // before EnsureLoaded.
    folder_ = FolderOf(path);
    fileName_ = path.substr(folder_.size());
}

std::unique_ptr<CQRBDocument> CQRBDocument::Clone() const {
    // Copying is deleted for this class, so a new field has to be added here by hand too. Because
    // the load flags go along, a clone of an entry already tried does not read the file again.
    auto copy = std::make_unique<CQRBDocument>(config_);
    copy->fileName_ = fileName_;
    copy->fullPath_ = fullPath_;
    copy->folder_ = folder_;
    copy->isFolder_ = isFolder_;
    copy->loadAttempted_ = loadAttempted_;
    copy->loaded_ = loaded_;
    copy->loadError_ = loadError_;
    copy->taxpayer_ = taxpayer_;
    copy->inn_ = inn_;
    copy->kpp_ = kpp_;
    copy->formCode_ = formCode_;
    copy->year_ = year_;
    copy->periodCode_ = periodCode_;
    copy->checkResult_ = checkResult_;
    return copy;
}

std::string CQRBDocument::FormName(int32_t formCode) {
    if (formCode == 0) return std::string();
    const auto& names = FormNames();
    const auto it = names.find(formCode);
    return it != names.end() ? it->second : T().formPrefix + std::to_string(formCode);
}

std::string CQRBDocument::PeriodName(int32_t periodCode) {
    if (periodCode == 0) return std::string();
    const auto& names = PeriodNames();
    const auto it = names.find(periodCode);
    return it != names.end() ? it->second : T().periodPrefix + std::to_string(periodCode);
}

std::string CQRBDocument::GetFormName() const { return FormName(formCode_); }

std::string CQRBDocument::GetPeriodName() const { return PeriodName(periodCode_); }

CQRBDocument::StatusKind CQRBDocument::GetStatusKind() const {
    // The order is the precedence: a folder stays a folder whatever else is set, and an attached
    // check result outranks the load state, even a failed load.
    if (isFolder_) return skFolder;
    if (checkResult_) return skChecked;
    return loaded_ ? skLoaded : skNotLoaded;
}

void CQRBDocument::EnsureLoaded() {
    if (loadAttempted_ || isFolder_) return;
    try {
        // The name alone picks the reader, not the content, so a file with another extension is
        // opened as an archive and fails there if it is none.
        if (HasXmlExtension(fileName_))
            LoadFromXml();
        else
            LoadFromZip();
        // Reached only when the reader returned without raising. Both readers store the
        // identifying data before they report missing parts, so an incomplete package ends with
        // Loaded() false, the parts listed in the load error and the taxpayer fields filled.
        loaded_ = true;
    } catch (const std::exception& e) {
        loadError_ = ExceptionMessage(e);
        loaded_ = false;
    }
    // A failed load is not retried.
    loadAttempted_ = true;
}

void CQRBDocument::LoadFromXml() {
    // Read whole into memory, so within the same bound as a package's main file.
    const std::string text = LoadFileToString(fullPath_, kMaxMainFileSize);
    // A plain file is read as a declaration whatever its name. Reading comes before the search for
    // parts, so a malformed document is not reported as an incomplete package.
    ReadDeclaration(fileName_, text);
    std::vector<std::string> missing;
    for (const Part& part : DeclarationParts()) {
        if (!PartPresent(fullPath_, part.suffix, [](const std::string& p) { return platform::win::FileExists(p); }))
            missing.push_back(part.missing);
    }
    if (!missing.empty()) RaiseMissingParts(missing);
}

void CQRBDocument::LoadFromZip() {
    platform::zip::ZipEntryReader archive;
    platform::zip::ZipError error;
    std::vector<platform::zip::ZipEntry> entries;
    // List runs only after a successful Open, and error describes whichever of the two failed.
    // Only the "not a zip" case gets this unit's own text.
    if (!archive.Open(fullPath_, error) || !archive.List(entries, error))
        RaiseError(error.code == platform::zip::ZipError::kNotZip ? T().notZip : error.message);
    // The batch check refuses to unpack an archive with too many entries or with
    // a name that leaves its folder; such an archive is no package here either,
    // so neither its main file nor its parts are looked for under such names.
    if (!platform::zip::CheckEntries(entries, error)) RaiseError(error.message);

    const CStrArray& prefixes = config_->DocTypePrefixes;
    // Signatures and receipts are ruled out first, since they are named after the main file and
    // would match its prefix as well. With no prefixes configured nothing is a main file and the
    // load fails.
    auto isMain = [&](const std::string& name) {
        if (platform::win::MatchesMask(name, "*.KV.xml") || platform::win::MatchesMask(name, "*.p7s")) return false;
        for (int32_t i = 0; i < prefixes.Count(); ++i)
            if (platform::win::MatchesMask(name, prefixes.GetString(i) + "*")) return true;
        return false;
    };
    // The entry count serves as "not found", which also covers an empty archive. The search stops
    // at the first match, so with several candidates the order inside the archive decides.
    size_t mainIndex = entries.size();
    for (size_t i = 0; i < entries.size() && mainIndex == entries.size(); ++i)
        if (!entries[i].directory && isMain(entries[i].name)) mainIndex = i;
    if (mainIndex == entries.size()) RaiseError(T().noMain);
    const std::string mainPath = entries[mainIndex].name;

    // Only the main file is unpacked, into memory and within the bound the batch
    // check puts on a whole package: a small archive that claims or unpacks to
    // more is refused before it can exhaust memory; nothing goes to disk.
    std::string text;
    // The index found in entries is handed to the reader as its own entry number, so the list must
    // not be sorted or filtered between List and this call.
    if (!archive.ReadEntry(mainIndex, text, kMaxMainFileSize, error)) RaiseError(error.message);

    auto inArchive = [&](const std::string& name) {
        for (const auto& entry : entries)
            if (!entry.directory && AnsiSameText(entry.name, name)) return true;
        return false;
    };
    const std::string mainName = NameOf(mainPath);
    std::vector<std::string> missing;
    // The name prefix decides what the package must hold. An answer needs one signature:
    // "IU_1.xml" is complete with "IU_1.xml.LURN.p7s" or "IU_1.LURN.p7s". Anything else is read as
    // a declaration and needs all four parts.
    if (platform::win::MatchesMask(mainName, "IU_*")) {
        ReadAnswer(mainName, text);
        if (!PartPresent(mainPath, ".LURN.p7s", inArchive)) missing.push_back(T().answerSignature);
    } else {
        ReadDeclaration(mainName, text);
        for (const Part& part : DeclarationParts())
            if (!PartPresent(mainPath, part.suffix, inArchive)) missing.push_back(part.missing);
    }
    if (!missing.empty()) RaiseMissingParts(missing);
}

void CQRBDocument::ReadDeclaration(const std::string& fileName, const std::string& text) {
    CXMLDekl reader;
    // Only loading and parsing are wrapped, so their errors gain the "possibly wrong format" text
    // around the original message. The name mismatch below is raised outside the block and keeps
    // its own wording.
    try {
        reader.LoadFromText(text);
        reader.Read();
    } catch (const std::exception& e) {
        RaiseErrorFmt(T().declarationError, {ExceptionMessage(e)});
    }
    // The identifier inside the document must equal its file name without the extension: with
    // identifier "A", "A.xml" passes and "A_copy.xml" is refused. The test stands before the
    // assignments, so a mismatch leaves the fields untouched.
    if (!AnsiSameText(reader.FileId(), NameWithoutExtension(fileName))) RaiseError(T().declarationName);
    taxpayer_ = reader.TaxpayerName();
    inn_ = reader.INN();
    kpp_ = reader.KPP();
    formCode_ = CodeOf(reader.FormCode());
    year_ = reader.Year();
    periodCode_ = CodeOf(reader.Period());
}

void CQRBDocument::ReadAnswer(const std::string& fileName, const std::string& text) {
    if (!HasXmlExtension(fileName)) RaiseError(T().answerNotXml);
    CXMLIu reader;
    try {
        reader.LoadFromText(text);
        reader.Read();
    } catch (const std::exception& e) {
        RaiseErrorFmt(T().answerError, {ExceptionMessage(e)});
    }
    if (!AnsiSameText(reader.FileId(), NameWithoutExtension(fileName))) RaiseError(T().answerName);
    taxpayer_ = reader.TaxpayerName();
    inn_ = reader.INN();
    kpp_ = reader.KPP();
    // Year and period are not taken from an answer; they keep their initial "" and 0, so
    // GetPeriodName returns an empty text for it.
    formCode_ = CodeOf(reader.FormCode());
}

void CQRBDocument::RaiseMissingParts(const std::vector<std::string>& missing) {
    std::string joined;
    for (const std::string& text : missing) {
        // Each header ends with its own line break, so breaks go only between the names: two
        // missing parts give the header, the first name, a break and the second name.
        if (!joined.empty()) joined += "\r\n";
        joined += text;
    }
    RaiseError((missing.size() == 1 ? T().missingOne : T().missingMany) + joined);
}
