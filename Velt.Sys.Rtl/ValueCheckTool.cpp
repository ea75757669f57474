#include "Velt.Sys.Rtl/ValueCheckTool.h"

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "platform/text/CodePage.h"

namespace {

using platform::text::Utf8ToCp1251;

struct Texts {
    std::string emptyArgument = Utf8ToCp1251("Передан пустой аргумент: %s");
    std::string badRange = Utf8ToCp1251(
        "%0:s: ошибка задания диапазона - минимальное значение (%1:d) больше максимального(%2:d)");
    std::string outOfRange = Utf8ToCp1251("Значение параметра %0:s (%1:d) должно находиться в интервале от %2:d до %3:d");
};

const Texts& T() {
    static const Texts texts;
    return texts;
}

}  // namespace

void CValueCheckTool::CheckArgumentName(const std::string& name) {
    if (name.empty()) RaiseErrorFmt(T().emptyArgument, {"ArgumentName"});
}

std::string CValueCheckTool::QualifiedName(const std::string& name, const std::string& owner) {
    CheckArgumentName(name);
    if (owner.empty()) return name;
    return platform::text::Format("%0:s.%1:s", {owner, name});
}

void CValueCheckTool::CheckNotEmpty(const std::string& value, const std::string& name, const std::string& owner) {
    std::string qualified = QualifiedName(name, owner);
    if (value.empty()) RaiseErrorFmt(T().emptyArgument, {qualified});
}

void CValueCheckTool::CheckRange(int64_t minimum, int64_t maximum, const std::string& name) {
    CheckArgumentName(name);
    if (minimum > maximum) RaiseErrorFmt(T().badRange, {name, minimum, maximum});
}

void CValueCheckTool::CheckInRange(int64_t value, int64_t minimum, int64_t maximum, const std::string& name) {
    CheckRange(minimum, maximum, name);
    if (value < minimum || value > maximum) RaiseErrorFmt(T().outOfRange, {name, value, minimum, maximum});
}
