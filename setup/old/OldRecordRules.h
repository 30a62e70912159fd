// The older Record page's rules as pure functions: the frame budget of a resolution and video standard,
// the rate rule that keeps a typed rate inside it, the rates a resolution change refills, and the weekly
// schedule's Select All / Clear All.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/base/Types.h"

struct OldFrameBudget {
    int perCamera = 0;
    int total = 0;
};
// Resolution index 0 (360 wide) or 1 (720 wide); any other index (no selection) gives no budget.
OldFrameBudget OldRecordFrameBudget(int resolutionIndex, bool pal);

// A rate edit's text as the rule reads it: digits only, anything else or a number past 32 bits reads 0.
int OldRateFromText(const char* text);

// Camera c's rate once `typed` is entered there, the other cameras' rates as they stand (rates[c] is
// ignored): inside the per-camera limit and what the others leave of the total, never below 0.
int OldRateRule(std::span<const int> rates, int c, int typed, OldFrameBudget budget);

// The rates a change to resolution r gives: Alarm and Motion blocks (and on the short form every
// block) per camera; the long form's Schedule and Normal blocks get 1.
struct OldRefill {
    std::array<std::uint8_t, 16> eventRates{};
    std::uint8_t plainRate = 1;  // long form's Schedule and Normal
    bool allBlocks = false;      // short form: eventRates go to all four blocks
};
OldRefill OldResolutionRefill(int modelKind, bool pal, int r);

// Select All / Clear All of the weekly schedule: with every hour of the week ticked it clears all masks,
// otherwise it sets every hour (bits above 23 then cleared).
inline constexpr std::uint32_t kOldScheduleAllHours = 0xFFFFFF;
bool OldScheduleAllTicked(std::span<const std::uint32_t, 7> masks);
void OldScheduleToggleAll(std::span<std::uint32_t, 7> masks);
