/*
 * Works out recording rates and weekly hour masks from its arguments alone, with no stored state.
 * OldRateFromText turns typed text into the number OldRateRule takes, and OldRecordFrameBudget
 * supplies the limits for it.
 */
#include "setup/old/OldRecordRules.h"

#include <limits>

OldFrameBudget OldRecordFrameBudget(int resolutionIndex, bool pal) {
    const int per = pal ? 25 : 30;
    if (resolutionIndex == 0) return {per, 4 * per};
    if (resolutionIndex == 1) return {per, 2 * per};
    // A zero budget makes OldRateRule answer 0 whatever is typed.
    return {};
}

int OldRateFromText(const char* text) {
    if (!text || !*text) return 0;
    long long v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return 0;
        v = v * 10 + (*p - '0');
        // Testing after each digit keeps v small enough that the next multiplication cannot
        // overflow.
        if (v > std::numeric_limits<std::int32_t>::max()) return 0;
    }
    return static_cast<int>(v);
}

int OldRateRule(std::span<const int> rates, int c, int typed, OldFrameBudget budget) {
    long long others = 0;
    for (std::size_t i = 0; i < rates.size(); ++i)
        if (static_cast<int>(i) != c) others += rates[i];
    long long v = typed < 0 ? 0 : typed;
    if (v > budget.perCamera || others + v > budget.total) {
        // With 30 per camera and 60 in total, others at 50 and 20 typed give 10; others at 20 and
        // 40 typed leave 40, cut to 30.
        v = budget.total - others;
        if (v >= budget.perCamera) v = budget.perCamera;
    }
    // The others already past the total (only as received) leave nothing, not a wrapped byte.
    return v < 0 ? 0 : static_cast<int>(v);
}

// Each set of rates adds up to the total of OldRecordFrameBudget: 16 cameras, PAL, r = 0 gives 4 *
// 7 + 12 * 6 = 100.
OldRefill OldResolutionRefill(int modelKind, bool pal, int r) {
    OldRefill f;
    auto split = [&f](int n, int upTo, int high, int low) {
        for (int c = 0; c < n; ++c) f.eventRates[c] = static_cast<std::uint8_t>(c < upTo ? high : low);
    };
    if (modelKind == 1) {
        if (!pal)
            r == 0 ? split(16, 8, 8, 7) : split(16, 12, 4, 3);
        else
            r == 0 ? split(16, 4, 7, 6) : split(16, 2, 4, 3);
    } else if (modelKind == 3) {
        if (!pal)
            r == 0 ? split(8, 8, 15, 15) : split(8, 4, 8, 7);
        else
            r == 0 ? split(8, 4, 13, 12) : split(8, 2, 7, 6);
    } else {
        f.allBlocks = true;
        for (int c = 0; c < 4; ++c)
            f.eventRates[c] = static_cast<std::uint8_t>(r == 0 ? (pal ? 25 : 30)
                                                        : pal  ? (c % 2 ? 13 : 12)
                                                               : 15);
    }
    return f;
}

bool OldScheduleAllTicked(std::span<const std::uint32_t, 7> masks) {
    for (std::uint32_t m : masks)
        if ((m & kOldScheduleAllHours) != kOldScheduleAllHours) return false;
    return true;
}

void OldScheduleToggleAll(std::span<std::uint32_t, 7> masks) {
    // Decided once before the loop, which overwrites the masks being tested.
    const std::uint32_t v = OldScheduleAllTicked(masks) ? 0 : kOldScheduleAllHours;
    for (std::uint32_t& m : masks) m = v;
}
