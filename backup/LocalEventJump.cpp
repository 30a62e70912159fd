#include "backup/LocalEventJump.h"

#include "records/ModelFamily.h"

int LocalEventJumpTarget(const std::vector<LocalEventItem>& items, DWORD t, bool forward,
                         int localModelIndex) {
    const int n = static_cast<int>(items.size());
    const bool s7000 = localModelIndex == MF_S7000;
    int cur = -1;
    for (int i = 0; i < n; ++i) {
        const LocalEventItem& e = items[static_cast<std::size_t>(i)];
        const bool current = s7000 ? e.start <= t : e.start <= t && t < e.end;
        if (!current) continue;
        cur = i;
        if (forward && !s7000) break;
    }
    if (cur < 0) return -1;
    const int number = items[static_cast<std::size_t>(cur)].sequence;
    if (!forward) {
        if (number <= 0) return -1;
        for (int i = cur; i >= 0; --i) {
            const LocalEventItem& e = items[static_cast<std::size_t>(i)];
            if (e.sequence > number - 1) continue;
            if (!s7000 && !(e.end <= t && e.start < e.end)) continue;
            return i;
        }
        return -1;
    }
    if (number >= n - 1) return -1;
    for (int i = cur; i < n; ++i) {
        const LocalEventItem& e = items[static_cast<std::size_t>(i)];
        if (e.sequence < number + 1) continue;
        if (!s7000 && !(e.start < e.end && e.start >= t)) continue;
        return i;
    }
    return -1;
}
