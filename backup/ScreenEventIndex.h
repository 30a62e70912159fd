// What a screen keeps of the local event list that started its playback, and the event jumps of its
// play panel over it.
#pragma once

#include <vector>

#include "platform/base/Types.h"

struct ScreenEventItem {
    DWORD channels = 0;
    DWORD kind = 0;
    int ordinal = 0;  // its place among the rows of its kind
    DWORD start = 0, end = 0;
};

// The filter's kind, the chosen row and a copy of every row of that kind in row order; not loaded: the
// screen has none.
struct ScreenEventIndex {
    bool loaded = false;
    int kind = 0;
    int selected = -1;
    std::vector<ScreenEventItem> items;
};

// The item a jump from clock time t goes to, -1 for none. The current item is, for local model 5, the
// last one starting at or before t; for the others the last (backward) or first (forward) one whose
// [start, end) holds t. Backward takes the nearest earlier item of a lower ordinal (others: also ended
// by t and not empty); forward the nearest later item of a higher ordinal (others: also not empty and
// starting at or after t).
int EventJumpTarget(const ScreenEventIndex& index, int localModelIndex, DWORD t, bool forward);
