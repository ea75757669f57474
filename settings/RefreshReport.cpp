/*
 * Turns the recorded steps of a refresh into counts and operator text. Each result is computed
 * from the step list at the moment of the call, so there are no separate totals to keep in line
 * when steps are added or cleared.
 */
#include "settings/RefreshReport.h"

#include "platform/text/Cp1251Literal.h"

using namespace platform::text::literals;

namespace {

constexpr auto crlsUpdated = "Списки отозванных обновлены"_cp;
constexpr auto crlsUnchanged = "Новых списков отозванных нет"_cp;
constexpr auto failuresHeader = "Не удалось обновить:"_cp;

}  // namespace

int32_t CRefreshReport::Written() const {
    int32_t count = 0;
    for (const RRefreshStep& step : steps_) count += step.Written;
    return count;
}

int32_t CRefreshReport::FailureCount() const {
    int32_t count = 0;
    for (const RRefreshStep& step : steps_)
        if (!step.Succeeded) ++count;
    return count;
}

std::string CRefreshReport::FailureText() const {
    std::string text;
    for (const RRefreshStep& step : steps_) {
        if (step.Succeeded) continue;
        if (!text.empty()) text += "\r\n";
        text += step.Name + ": " + step.Error;
    }
    return text;
}

std::string CRefreshReport::CrlRefreshSummary() const {
    // The lead line depends on files written, not on steps that succeeded: two good downloads that
    // wrote nothing still read as no new lists.
    std::string text = Written() > 0 ? crlsUpdated.Str() : crlsUnchanged.Str();
    if (FailureCount() > 0) text += "\r\n" + failuresHeader.Str() + "\r\n" + FailureText();
    return text;
}
