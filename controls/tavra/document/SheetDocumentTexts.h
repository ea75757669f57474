// The refusal texts (UTF-8) that the parts of the sheet document share; only
// SheetDocument*.cpp include this.
#pragma once

namespace sheet_document_texts {

inline constexpr const char* kNotLoaded = "Шаблон не загружен";
inline constexpr const char* kNoSheet = "Запрошенный лист не существует";
inline constexpr const char* kNoSheetOrParams = "Запрошенный лист не существует или неверные параметры";
// A template without a sheet record loads, but has no active sheet to work on.
inline constexpr const char* kNoActiveSheet = "Документ не содержит листов";

}  // namespace sheet_document_texts
