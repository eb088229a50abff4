#include "platform/rtl/clock.h"

#include <ctime>
#include <optional>

namespace rtl {
namespace {
std::optional<CivilDate> g_fixed;
}

CivilDate Today()
{
    if (g_fixed)
        return *g_fixed;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm); // the system date, as the office machines report it: UTC
    return CivilDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

void SetFixedToday(CivilDate d) { g_fixed = d; }
void ClearFixedToday() { g_fixed.reset(); }

} // namespace rtl
