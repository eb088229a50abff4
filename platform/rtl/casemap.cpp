#include "platform/rtl/casemap.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace rtl {

namespace {

static_assert(sizeof(wchar_t) == sizeof(char32_t), "wide text holds one code point per wchar_t");

// first, first + step, ... up to first + span map to code point + delta; step 0 marks one code
// point whose mapping has more than one code point: expansion number delta.
struct CaseRun {
    char32_t first;
    uint8_t span;
    uint8_t step;
    int32_t delta;
};

// Unused places hold 0.
struct CaseExpansion {
    char32_t cp[3];
};

#include "platform/rtl/casemap_tables.inc"

// Letters of ASCII are the first run and nothing else below 0x80 maps: the fast path for the
// text this program mostly sees.
static_assert(kUpperRuns[0].first == U'a' && kUpperRuns[0].span == 25 && kUpperRuns[1].first >= 0x80);
static_assert(kLowerRuns[0].first == U'A' && kLowerRuns[0].span == 25 && kLowerRuns[1].first >= 0x80);

std::wstring MapCase(std::wstring_view text, std::span<const CaseRun> runs,
                     std::span<const CaseExpansion> expansions)
{
    const CaseRun &ascii = runs.front();
    const auto moved = [](char32_t cp, const CaseRun &run) {
        return static_cast<wchar_t>(static_cast<int32_t>(cp) + run.delta);
    };
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        const char32_t cp = static_cast<char32_t>(c);
        if (cp < 0x80) {
            out.push_back(cp - ascii.first <= ascii.span ? moved(cp, ascii) : c);
            continue;
        }
        auto next = std::upper_bound(runs.begin(), runs.end(), cp,
                                     [](char32_t v, const CaseRun &r) { return v < r.first; });
        const CaseRun &run = *(next - 1);  // runs.front() starts below 0x80
        const char32_t offset = cp - run.first;
        if (offset > run.span) {
            out.push_back(c);
        } else if (run.step == 0) {
            for (char32_t m : expansions[static_cast<size_t>(run.delta)].cp)
                if (m != 0)
                    out.push_back(static_cast<wchar_t>(m));
        } else if (offset % run.step == 0) {
            out.push_back(moved(cp, run));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace

std::wstring UpperCase(std::wstring_view text) { return MapCase(text, kUpperRuns, kUpperExpansions); }

std::wstring LowerCase(std::wstring_view text) { return MapCase(text, kLowerRuns, kLowerExpansions); }

} // namespace rtl
