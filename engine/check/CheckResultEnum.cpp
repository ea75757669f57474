// Result code tables and their lookups.
#include "engine/check/CheckResultEnum.h"

#include <cstdint>
#include <string>
#include <vector>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/StrArray.h"
#include "platform/text/CodePage.h"

namespace {

// Main results of the first generation.
const RResultBaseInfo kBaseInfo[] = {
    {1, "Документ подлинный", "подлинный", 5},
    {2, "Документ не подлинный", "не подлинный", 6},
    {3, "Подлинность документа не может быть установлена", "подлинность не может быть установлена", 7},
    {4, "Неверное использование", "неверное использование", 2},
    {5, "Файл не обработан", "неизвестный формат", -1},
};

// Result codes of the first generation, in lookup order.
const RResultExtInfo kExtInfo[] = {
    {0, 0, ""},
    {11, 1, "Документ сдан ЛУРН в электронном виде"},
    {21, 2, "Нет полномочий на момент подписания"},
    {22, 2, "Документ и/или ЭП изменены после подписания ЛУРН"},
    {31, 3, "Не установлено СКЗИ \"КриптоПро CSP\""},
    {32, 3, "Нет информации о сертификате"},
    {36, 3, "Отсутствует файл квитанции ЛУРН"},
    {37, 3, "Отсутствует подпись ЛУРН"},
    {33, 3, "Ошибка проверки подлинности"},
    {44, 5, "Неизвестный формат файла"},
    {34, 3, "Устарели или отсутствуют списки отозванных сертификатов, нет доступа к удостоверяющему центру через Интернет"},
    {35, 3, "Ошибка получения корневого сертификата / нет доступа к удостоверяющему центру через Интернет"},
    {42, 4, "Неверная форма запуска приложения"},
};

// Main results of the second generation.
const RResultBaseInfo2 kBaseInfo2[] = {
    {0, "неизвестно", "статус неизвестен", 7},
    {1, "Документ прошёл проверку подлинности", "подлинный", 5},
    {2, "Документ не прошёл проверку подлинности", "не подлинный", 6},
    {3, "Состояние АРМ не позволяет провести проверку подлинности", "статус неизвестен", 7},
    {4, "Установление подлинности документа невозможно", "не прошёл входной контроль", 2},
};

// Result codes of the second generation: code, main result, template, input-control state.
const RResultExtInfo2 kExtInfo2[] = {
    {0, 0, "[неизвестный исход проверки: обратитесь к разработчику с журналом событий]", 3},
    {100, 1, "Установлена подлинность документа", 3},
    {101, 1, "Установлена подлинность ЭП должностного лица налогового органа на документе и на квитанции о приёме документа налоговым органом. Сертификат ключа подписи должностного лица налогового органа выдан %4:s УЦ ЛУРН России", 3},
    {102, 1, "Установлена подлинность ЭП должностного лица налогового органа на документе и на квитанции о приёме документа налоговым органом, а также ЭП налогоплательщика на документе. Сертификат ключа подписи должностного лица налогового органа выдан %4:s УЦ ЛУРН России. Сертификат ключа подписи налогоплательщика выдан %1:s удостоверяющим центром, входящим в зону доверия УЦ ЛУРН России", 3},
    {103, 1, "Установлена подлинность ЭП должностного лица налогового органа на документе и на квитанции о приёме документа налоговым органом. Сертификат ключа подписи должностного лица налогового органа выдан %4:s удостоверяющим центром, входящим в зону доверия УЦ ЛУРН России", 3},
    {104, 1, "Установлена подлинность ЭП должностного лица налогового органа на документе и на квитанции о приёме документа налоговым органом, а также ЭП налогоплательщика на документе. Сертификат ключа подписи должностного лица налогового органа выдан %4:s удостоверяющим центром, входящим в зону доверия УЦ ЛУРН России. Сертификат ключа подписи налогоплательщика выдан %1:s удостоверяющим центром, входящим в зону доверия УЦ ЛУРН России", 3},
    {200, 2, "Документ не прошел проверку подлинности", 3},
    {201, 2, "Установлено истечение срока действия сертификата ключа подписи должностного лица налогового органа на момент подписания документа и квитанции о приёме документа налоговым органом. Срок действия сертификата ключа подписи: с %4:s по %5:s", 3},
    {202, 2, "Установлено истечение срока действия сертификата ключа подписи налогоплательщика на момент подписания документа. Срок действия сертификата ключа подписи: с %1:s по %6:s", 3},
    {203, 2, "Установлено несоответствие данных о налогоплательщике (%7:s) в ЭП и документе: %8:s (документ) / %9:s (ЭП)", 3},
    {204, 2, "Установлено изменение документа и (или) ЭП должностного лица налогового органа на документе после подписания документа налоговым органом", 3},
    {205, 2, "Установлено изменение квитанции о приёме документа налоговым органом и (или) ЭП должностного лица налогового органа на квитанции после подписания квитанции налоговым органом", 3},
    {206, 2, "Установлено изменение документа и (или) ЭП налогоплательщика после подписания документа налогоплательщиком", 3},
    {207, 2, "Установлено подписание документа с использованием сертификата ключа подписи, выданного удостоверяющим центром %3:s, входящим в зону доверия УЦ ЛУРН России, по которому нет информации о его принадлежности должностному лицу налогового органа", 3},
    {208, 2, "Установлено подписание квитанции о приёме документа с использованием сертификата ключа подписи, выданного удостоверяющим центром %3:s, входящим в зону доверия УЦ ЛУРН России, по которому нет информации о его принадлежности должностному лицу налогового органа", 3},
    {209, 2, "Установлено несоответствие документа и квитанции о приёме документа", 3},
    {210, 2, "Установлено подписание документа с использованием сертификата ключа подписи, выданного удостоверяющим центром [%2:s], не входящим в зону доверия УЦ ЛУРН России", 3},
    {211, 2, "Установлено подписание квитанции о приёме документа с использованием сертификата ключа подписи, выданного удостоверяющим центром %0:s, не входящим в зону доверия УЦ ЛУРН России", 3},
    {212, 2, "Корневой сертификат удостоверяющего центра %0:s не действует на момент подписания документа", 3},
    {300, 3, "Состояние АРМ не позволяет произвести проверку подлинности", 3},
    {301, 3, "Необходимо установить программное обеспечение средства криптографической защиты информации \"КриптоПро CSP\"", 3},
    {302, 3, "Необходимо обратиться за консультацией в службу сопровождения ПП «Тарвелика» (код ошибки: %10:s «%11:s»)", 3},
    {303, 3, "Необходимо обновить список отозванных сертификатов ключа подписи должностных лиц налогового органа с сайта ЛУРН России в сети «Интернет» или обеспечить подключение к сети «Интернет» для его автоматического обновления. Имеющийся список отозванных сертификатов может использоваться для проверки документов с ЭП, поставленной до %12:s", 3},
    {304, 3, "Необходимо получить корневой сертификат удостоверяющего центра %13:s или обеспечить подключение к сети «Интернет» для его автоматической загрузки", 3},
    {400, 4, "Установление подлинности невозможно", 1},
    {401, 4, "Отсутствует квитанция о приёме документа налоговым органом (не найден файл квитанции с соответствующим именем)", 1},
    {402, 4, "Не читается квитанция о приёме документа налоговым органом (неизвестный формат файла квитанции)", 1},
    {403, 4, "Отсутствует ЭП должностного лица налогового органа на квитанции о приёме документа налоговым органом (не найден файл квитанции с соответствующим именем)", 1},
    {404, 4, "Не читается ЭП должностного лица налогового органа на квитанции о приёме документа налоговым органом (неизвестный формат файла ЭП квитанции)", 1},
    {405, 4, "Файл ЭП должностного лица налогового органа на квитанции о приёме документа налоговым органом не содержит сертификат ключа подписи", 1},
    {406, 4, "Отсутствует документ (не найден файл документа с соответствующим именем)", 1},
    {407, 4, "Не читается документ (неизвестный формат файла документа)", 1},
    {408, 4, "Отсутствует ЭП должностного лица налогового органа на документе (не найден файл ЭП с соответствующим именем)", 1},
    {409, 4, "Отсутствует ЭП налогоплательщика на документе (не найден файл ЭП с соответствующим именем)", 1},
    {410, 4, "Не читается ЭП должностного лица налогового органа на документе (неизвестный формат файла ЭП)", 1},
    {411, 4, "Не читается ЭП налогоплательщика на документе (неизвестный формат файла ЭП)", 1},
    {412, 4, "Файл ЭП должностного лица налогового органа на документе не содержит сертификат ключа подписи", 1},
    {413, 4, "Файл ЭП налогоплательщика на документе не содержит сертификат ключа подписи", 1},
    {414, 4, "Квитанция о приёме документа налоговым органом не относится к проверяемому документу", 1},
    {415, 4, "Отсутствуют документ и квитанция о приёме документа налоговым органом (не найдены файлы с соответствующими именами или файл-архив)", 1},
    {416, 4, "Не читаются документ (включая ЭП) и квитанция о приёме документа налоговым органом (включая ЭП) из файла-архива (неизвестный формат файла-архива)", 1},
    {417, 4, "Алгоритм ЭП неизвестен (проверьте функционирование и актуальную версию СКЗИ)", 1},
};

// The tables hold readable text; the system works with 1251, converted once per table.
template <class Row, size_t N>
std::vector<std::string> Convert(const Row (&rows)[N], const char* Row::*field) {
    // Row order is kept, so element i of the result belongs to rows[i]. The lookups below depend
    // on this: they find an index in the table and use it directly in the converted vector. The
    // member pointer picks the column, so long and short texts share this code.
    std::vector<std::string> out;
    out.reserve(N);
    for (const Row& r : rows) out.push_back(platform::text::Utf8ToCp1251(r.*field));
    return out;
}

// Conversion runs on the first call and the vector then lives until program exit, so references to
// its elements stay valid between calls. The same holds for the other accessors below.
const std::vector<std::string>& BaseLong() {
    static const std::vector<std::string> v = Convert(kBaseInfo, &RResultBaseInfo::longText);
    return v;
}
const std::vector<std::string>& BaseShort() {
    static const std::vector<std::string> v = Convert(kBaseInfo, &RResultBaseInfo::shortText);
    return v;
}
// Follows the lookup order of kExtInfo, where a position cannot be worked out from the code: 44
// sits at index 9, but 34 at index 10. Use it only with an index found in kExtInfo.
const std::vector<std::string>& ExtText() {
    static const std::vector<std::string> v = Convert(kExtInfo, &RResultExtInfo::text);
    return v;
}
const std::vector<std::string>& BaseLong2() {
    static const std::vector<std::string> v = Convert(kBaseInfo2, &RResultBaseInfo2::longText);
    return v;
}
// Indexes are not interchangeable between the generations: main result 3 is at index 2 in
// kBaseInfo but at index 3 in kBaseInfo2, which starts with a row for 0.
const std::vector<std::string>& BaseShort2() {
    static const std::vector<std::string> v = Convert(kBaseInfo2, &RResultBaseInfo2::shortText);
    return v;
}
// These are templates, still holding their "%N:s" marks. The marks are ASCII, so conversion to
// 1251 leaves them intact for GetExtText to find.
const std::vector<std::string>& ExtText2() {
    static const std::vector<std::string> v = Convert(kExtInfo2, &RResultExtInfo2::text);
    return v;
}

// The attribute lets IndexOf end without a return value, so RaiseError must leave by an exception;
// coming back from it would be undefined behaviour.
[[noreturn]] void RaiseUnknown() {
    static const std::string text = platform::text::Utf8ToCp1251("Неизвестный тип результата");
    RaiseError(text);
}

// Linear search in table order, as the tables are small and ordered by meaning, not by code.
template <class Row, size_t N, class Code>
size_t IndexOf(const Row (&rows)[N], Code code) {
    // The first matching row wins; a second row with the same code would never be reached.
    for (size_t i = 0; i < N; ++i)
        if (rows[i].code == code) return i;
    // A missing code never yields an index, so callers subscript without a bounds check.
    // CCheckResult's setters rely on it too: they look up before assigning, so an unknown code
    // leaves the record as it was.
    RaiseUnknown();
}

}  // namespace

// The main result comes from the row, not from the tens digit of the code: 42 gives 4, but 44
// gives 5.
uint8_t CCheckResultEnumTool::GetBaseCode(uint8_t code) { return kExtInfo[IndexOf(kExtInfo, code)].baseCode; }

// Main result 0 has no row in this generation and raises, although code 0 in kExtInfo maps to it.
// Callers must test for 0 first, as GetXmlFragment does.
std::string CCheckResultEnumTool::GetBaseText(uint8_t baseCode) { return BaseLong()[IndexOf(kBaseInfo, baseCode)]; }

RResultStatus CCheckResultEnumTool::GetBaseStatus(uint8_t baseCode) {
    // One index serves both the converted text and the number, so the two come from the same row:
    // main result 2 is index 1, giving "не подлинный" with 6.
    const size_t i = IndexOf(kBaseInfo, baseCode);
    return {BaseShort()[i], kBaseInfo[i].status};
}

// Unlike the second generation, these texts hold no placeholders, so the row's text is returned
// whole and no arguments are needed.
std::string CCheckResultEnumTool::GetExtText(uint8_t code) { return ExtText()[IndexOf(kExtInfo, code)]; }

// Gives back the number it was passed, since the matching row holds that same code; what the
// lookup adds is that an unlisted code raises.
int32_t CCheckResultEnumTool::GetExitCode(uint8_t code) { return kExtInfo[IndexOf(kExtInfo, code)].code; }

// In the present rows the hundreds digit equals the main result (203 gives 2), but the table
// decides, so a new row need not follow that pattern.
uint8_t CCheckResultEnumTool2::GetBaseCode(int16_t code) { return kExtInfo2[IndexOf(kExtInfo2, code)].baseCode; }

// The 400 group gives 1 and the other rows, code 0 included, give 3. SetResultCode2 stores this
// value over the record's state, so a state set by hand must be set after the code.
uint8_t CCheckResultEnumTool2::GetInputControlState(int16_t code) {
    return kExtInfo2[IndexOf(kExtInfo2, code)].inputControlState;
}

// Main result 0 has a row here, so a record whose second code was never set still renders; the
// protocol writers call this without testing for 0.
std::string CCheckResultEnumTool2::GetBaseText(uint8_t baseCode) { return BaseLong2()[IndexOf(kBaseInfo2, baseCode)]; }

RResultStatus CCheckResultEnumTool2::GetBaseStatus(uint8_t baseCode) {
    // Main results 0 and 3 share both short text and status 7, so a caller that must tell them
    // apart needs the main result itself.
    const size_t i = IndexOf(kBaseInfo2, baseCode);
    return {BaseShort2()[i], kBaseInfo2[i].status};
}

std::string CCheckResultEnumTool2::GetExtText(int16_t code, const CStrArray* args) {
    const std::string& text = ExtText2()[IndexOf(kExtInfo2, code)];
    // Without a list the template is returned with its placeholders visible. An empty list gives
    // the same text by way of the scan, as no number is found.
    if (!args) return text;
    // One scan of the template: a placeholder "%N:s" takes the value of the
    // argument numbered N added last, and a value is never scanned itself, so a
    // name holding "%4:s" stays that text. The values are names, dates and
    // messages from outside: their control characters are escaped.
    std::string out;
    out.reserve(text.size() + 64);
    // Everything before pos is already in out. Each pass moves pos beyond the percent sign it
    // found, so the loop ends.
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t percent = text.find('%', pos);
        if (percent == std::string::npos) break;
        // end stops at the first character after the digits: for "%10:s" it is percent + 3, at the
        // colon.
        size_t end = percent + 1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        // Needs one or two digits followed by ":s"; "%100:s" is ordinary text. If the digits run
        // to the end of the template, end equals its size, which compare accepts and reports as
        // unequal.
        const bool placeholder = end > percent + 1 && end - percent <= 3 && text.compare(end, 2, ":s") == 0;
        // Copies the percent sign and its digits only, so a percent sign right after them is
        // examined in the next pass: in "%%4:s" the first stays and "%4:s" is still replaced.
        if (!placeholder) {
            out.append(text, pos, end - pos);
            pos = end;
            continue;
        }
        // With at most two digits the conversion can neither fail nor overflow. Leading zeros do
        // not matter: "%04:s" asks for argument 4. The type matches the number that SetTemplateArg
        // stores in the item's object slot.
        const intptr_t number = std::stoi(text.substr(percent + 1, end - percent - 1));
        int32_t found = -1;
        // Runs from the end and stops at the first hit: with items numbered 4, 2, 4 it takes index
        // 2. Duplicate values must stay in the list, as CCheckResult arranges, because one date
        // may serve two numbers.
        for (int32_t i = args->Count() - 1; i >= 0 && found < 0; --i)
            if (reinterpret_cast<intptr_t>(args->GetObject(i)) == number) found = i;
        // The literal text before the placeholder goes out first, whether or not an argument was
        // found.
        out.append(text, pos, percent - pos);
        if (found >= 0)
            out += platform::text::EscapeControls(args->GetString(found));
        else
            out.append(text, percent, end + 2 - percent);  // no argument: the placeholder stays
        // Steps over ":s" as well. For "%10:s" starting at 5, end is 8 and scanning resumes at 10;
        // the unfilled case above copies the same 5 characters.
        pos = end + 2;
    }
    // Adds what follows the last placeholder, or the whole template if it had none. When pos
    // equals the size this appends nothing.
    out.append(text, pos, std::string::npos);
    return out;
}

// Returns the code it was given, widened to 32 bits, after checking that the table lists it; 203
// gives 203 and an unlisted code raises.
int32_t CCheckResultEnumTool2::GetExitCode(int16_t code) { return kExtInfo2[IndexOf(kExtInfo2, code)].code; }
