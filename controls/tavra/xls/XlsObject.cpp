/*
 * Turns an error code into a 1251 message in the caller's buffer. Bit 0x20000000 selects the
 * export's own texts; other codes go to the system's message look-up, with a fixed text when that
 * finds nothing. Both FormatError forms end in the static one, which needs no object.
 */
#include "controls/tavra/xls/XlsObject.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/text/CodePage.h"
#include "platform/win/ErrorText.h"

namespace {

// The texts of the export's own codes (UTF-8 here, 1251 when handed out).
const char* OwnText(uint32_t code, int& number) {
    // Zero tells the caller that the text has no %d. A case whose text names a limit must set
    // number, or the placeholder would be shown as it stands.
    number = 0;
    switch (code) {
    case kXlsErrArtificial: return "Искуственная ошибка";
    case kXlsErrCellFormat: return "Ошибка при добавлении формата ячейки";
    case kXlsErrPathTooLong: return "Слишком длинный путь к файлу";
    case kXlsErrTooManyPortions: return "Превышено допустимое количество страниц";
    case kXlsErrNoMemory: return "Ошибка выделения памяти";
    case kXlsErrTooFewSaveSteps: return "Выполнено недостаточное количество тактов сохранения";
    case kXlsErrExtraSaveStep: return "Выполнен лишний такт сохранения";
    case kXlsErrSheetDataClosed: return "Невозможно выполнить запись данных листа";
    case kXlsErrSheetNameChars:
        return "В имени листа должны отсутствовать символы :\\*?/[], а также символ с кодом 3. "
               "Имя не должно начинаться или заканчиваться символом '.";
    case kXlsErrSheetNameLength: return "Длина имени листа не должна превышать 31";
    case kXlsErrRecordBlock: return "Неверный формат списка записей для потока записей";
    case kXlsErrNoRoomForString:
        return "Не достаточно места в записи для сохранения строки XLUnicodeRichExtendedString";
    // The limit comes from the constant, so the message reads "<= 4106" and follows a change of
    // kXlsMaxStringChars.
    case kXlsErrStringLength: number = kXlsMaxStringChars; return "Длина строкового значения ячейки должна быть <= %d";
    case kXlsErrColumnGroups:
        number = kXlsMaxColumnGroups;
        return "Если колонки листа объединить в группы, в которых размеры колонок одинаковы, "
               "то количество таких групп должно быть <= %d.";
    case kXlsErrRowHeight: number = kXlsMaxRowTwips; return "Высота строки не должна превышать %d твипсов";
    case kXlsErrCellText: return "Ошибка при добавлении текста ячейки";
    case kXlsErrMargin: return "Неверный размер границы печати";
    case kXlsErrUnexpectedEnd: return "При чтении достигнут неожиданный конец файла";
    case kXlsErrNotIndex: return "Не запись Index";
    case kXlsErrIndexTooLarge: return "Размер данных записи Index слишком большой";
    case kXlsErrSheetExists: return "Лист с таким именем уже существует";
    case kXlsErrTooManySheets: number = kXlsMaxSheets; return "Количество листов достигло максимальной величины %d";
    case kXlsErrTooManyLines:
        number = kXlsMaxLines;
        return "Количество рисованных объектов на листе достигло максимальной величины %d";
    case kXlsErrExportOpen: return "Предыдущий экспорт не завершен";
    case kXlsErrSheetNameEmpty: return "Имя листа не должно быть пустым";
    case kXlsErrNoSheets: return "В книге нет ни одного листа";
    case kXlsErrSheetTooLarge: return "Лист не должен содержать более 65536 строк и 256 колонок";
    // Also catches a code added to the enumeration without a text here.
    default: return "Неизвестный код ошибки";
    }
}

}  // namespace

bool CXlsObject::FormatError(char* buffer, size_t size) const { return FormatError(m_error, buffer, size); }

bool CXlsObject::FormatError(uint32_t code, char* buffer, size_t size) {
    // Refused before anything is written, so the buffer then keeps its old content, without a
    // terminator being added.
    if (buffer == nullptr || size < 255) return false;
    std::string text;
    if ((code & 0x20000000) != 0) {
        int number = 0;
        // Converted before the number goes in: the %d is plain ASCII and comes through unchanged.
        // Texts without a number skip snprintf altogether.
        std::string format = platform::text::Utf8ToCp1251(OwnText(code, number));
        if (number != 0) {
            char formatted[512];
            std::snprintf(formatted, sizeof formatted, format.c_str(), number);
            text = formatted;
        } else {
            text = format;
        }
    } else if (platform::win::FindSystemErrorText(code, text)) {
        // Line breaks are replaced one for one by blanks, which keeps the message on a single
        // line.
        for (char& c : text)
            if (c == '\r' || c == '\n') c = ' ';
        if (!text.empty() && text.back() == ' ') text.pop_back();
    } else {
        text = platform::text::Utf8ToCp1251("Неизвестный код ошибки системы");
    }
    // One byte is reserved for the terminator: a 255-byte buffer takes at most 254 characters of
    // text. In 1251 a character is one byte, so cutting an own text cannot split one.
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return true;
}
