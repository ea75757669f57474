/*
 * Raises an error with a prepared text when an argument breaks its rule; a check that returns has
 * passed. The value checks first put the argument's name through CheckArgumentName, so a call with
 * an empty name raises even when its value is fine.
 */
#include "Velt.Sys.Rtl/ValueCheckTool.h"

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "platform/text/Cp1251Literal.h"

namespace {

using namespace platform::text::literals;

constexpr auto kEmptyArgument = "Передан пустой аргумент: %s"_cp;

}  // namespace

void CValueCheckTool::CheckArgumentName(const std::string& name) {
    if (name.empty()) RaiseErrorFmt(kEmptyArgument, {"ArgumentName"});
}

std::string CValueCheckTool::QualifiedName(const std::string& name, const std::string& owner) {
    CheckArgumentName(name);
    if (owner.empty()) return name;
    return platform::text::Format("%0:s.%1:s", {owner, name});
}

void CValueCheckTool::CheckNotEmpty(const std::string& value, const std::string& name, const std::string& owner) {
    std::string qualified = QualifiedName(name, owner);
    if (value.empty()) RaiseErrorFmt(kEmptyArgument, {qualified});
}

void CValueCheckTool::CheckRange(int64_t minimum, int64_t maximum, const std::string& name) {
    CheckArgumentName(name);
    if (minimum > maximum)
        RaiseErrorFmt("%0:s: ошибка задания диапазона - минимальное значение (%1:d) больше максимального(%2:d)"_cp,
                      {name, minimum, maximum});
}

void CValueCheckTool::CheckInRange(int64_t value, int64_t minimum, int64_t maximum, const std::string& name) {
    // The bounds must be tested first: with minimum 5 and maximum 1 no value can pass, and 3 would
    // be blamed for the wrong range.
    CheckRange(minimum, maximum, name);
    if (value < minimum || value > maximum)
        RaiseErrorFmt("Значение параметра %0:s (%1:d) должно находиться в интервале от %2:d до %3:d"_cp,
                      {name, value, minimum, maximum});
}
