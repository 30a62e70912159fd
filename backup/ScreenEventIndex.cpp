/*
 * Finds where an event jump lands with two scans over the rows in their list order: the first
 * settles the current row for the clock time, the second walks from it in the jump's direction
 * until an ordinal and its times fit.
 */
#include "backup/ScreenEventIndex.h"

#include "records/ModelFamily.h"

int EventJumpTarget(const ScreenEventIndex& index, int model, DWORD t, bool forward) {
    if (!index.loaded) return -1;
    const std::vector<ScreenEventItem>& v = index.items;
    const int n = static_cast<int>(v.size());
    const bool byStart = model == MF_S7000;
    const auto holds = [&](const ScreenEventItem& e) { return e.start <= t && t < e.end; };
    int cur = -1;
    if (byStart) {
        for (int i = 0; i < n; ++i)
            if (v[static_cast<std::size_t>(i)].start <= t) cur = i;
    } else if (forward) {
        for (int i = 0; i < n && cur < 0; ++i)
            if (holds(v[static_cast<std::size_t>(i)])) cur = i;
    } else {
        for (int i = n - 1; i >= 0 && cur < 0; --i)
            if (holds(v[static_cast<std::size_t>(i)])) cur = i;
    }
    if (cur < 0) return -1;
    const ScreenEventItem& c = v[static_cast<std::size_t>(cur)];
    if (!forward) {
        if (c.ordinal <= 0) return -1;
        for (int i = cur; i >= 0; --i) {
            const ScreenEventItem& e = v[static_cast<std::size_t>(i)];
            // The current row fails this test itself, so the scan can begin at cur.
            if (e.ordinal > c.ordinal - 1) continue;
            if (byStart || (e.end <= t && e.start < e.end)) return i;
        }
        return -1;
    }
    // Ordinals count from 0: with five rows, ordinal 4 is the last and has nothing to jump to.
    if (c.ordinal >= n - 1) return -1;
    for (int i = cur; i < n; ++i) {
        const ScreenEventItem& e = v[static_cast<std::size_t>(i)];
        if (e.ordinal < c.ordinal + 1) continue;
        if (byStart || (e.start < e.end && e.start >= t)) return i;
    }
    return -1;
}
