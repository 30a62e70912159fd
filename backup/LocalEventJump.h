// The event jumps of the player of downloads: which of a screen's event items the jump backward or
// forward goes to from the moment the player shows.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/Types.h"

// One event of the list a screen plays from: its number within its kind and its times.
struct LocalEventItem {
    int sequence = 0;
    DWORD start = 0, end = 0;
};

// The item a jump from moment t goes to, -1 for none. S7000 (local model 5) takes the current event as
// the last one begun by t; the others as the one whose [start, end) holds t (the last of them going
// backward, the first going forward), and only jump to events that have length and lie wholly before t
// (backward) or begin at or after it (forward).
int LocalEventJumpTarget(const std::vector<LocalEventItem>& items, DWORD t, bool forward,
                         int localModelIndex);
