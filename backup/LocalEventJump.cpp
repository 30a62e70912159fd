#include "backup/LocalEventJump.h"

#include "backup/ScreenEventIndex.h"

// The screen's rule over the items alone: one rule serves the panel's jumps and the screen opener's.
int LocalEventJumpTarget(const std::vector<LocalEventItem>& items, DWORD t, bool forward,
                         int localModelIndex) {
    ScreenEventIndex index;
    index.loaded = true;
    index.items.reserve(items.size());
    for (const LocalEventItem& e : items) {
        ScreenEventItem s;
        s.ordinal = e.sequence;
        s.start = e.start;
        s.end = e.end;
        index.items.push_back(s);
    }
    return EventJumpTarget(index, localModelIndex, t, forward);
}
