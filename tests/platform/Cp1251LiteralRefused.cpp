// Compiled by the suite, not linked: each REFUSE_* case must stop the build with
// the reason in the compiler's message; with none defined the file must compile.
#include "platform/text/Cp1251Literal.h"

using namespace platform::text::literals;

constexpr auto kAccepted = "Размер – № 5, «ок»"_cp;

#if defined(REFUSE_CJK)
constexpr auto kRefused = "Файл 日本"_cp;
#elif defined(REFUSE_ROUBLE_SIGN)
constexpr auto kRefused = "Сумма ₽"_cp;  // the rouble sign is not in 1251
#elif defined(REFUSE_GAP_0x98)
constexpr auto kRefused = "\u0098"_cp;
#elif defined(REFUSE_BROKEN_UTF8)
constexpr auto kRefused = "Файл \xD0"_cp;
#elif defined(REFUSE_OVERLONG_UTF8)
constexpr auto kRefused = "\xC0\xAF"_cp;
#else
constexpr auto kRefused = ""_cp;
#endif

static_assert(kAccepted.Size() == 18);
