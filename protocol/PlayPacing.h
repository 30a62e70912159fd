// The rules of remote-play data that do not depend on the unit's layout: the speed level a video
// unit's speed code sets, when frames are granted, and the pacing of shown frames against the
// recording times on the program's clock.
#pragma once

#include <cstdint>
#include <functional>

// The level set by a video unit's speed code (word 1 bits 16-21): -6 .. 6, 0 paused or unknown.
// Family 3 below version 1.2 changes the level only in play mode 3; `current` stands otherwise.
int PlaySpeedLevel(int family, bool productV12, int playMode, int code, int current);

// Frames to grant before counting this video unit (0: none yet), from the frames counted since the
// last grant.
int PlayGrantDue(int family, int level, int framesCounted);

// The play clock: the recording time anchored to a tick, and the due delay of the frame at hand.
struct PlayClock {
    std::int64_t baseTick = 0;   // ms on the program's clock
    std::int64_t baseTime = 0;   // ms of recording time at baseTick
    std::int64_t frameTime = 0;  // ms of recording time of the frame being paced
    std::int64_t delay = 0;      // ms after baseTick the frame is due
};

// Recording time of a frame in milliseconds: seconds and the fraction as the stream frame header has
// it (milliseconds << 10).
inline std::int64_t PlayFrameMs(std::uint32_t seconds, std::uint32_t fraction) {
    return std::int64_t(seconds) * 1000 + (fraction >> 10);
}

// The first frame after a control: the clock is anchored 100 ms before it.
void AnchorPlayClock(PlayClock& c, std::int64_t frameMs);

// The due delay for the distance from the anchor at `level`; levels -1 and 0 keep the previous one.
std::int64_t PlayDueDelay(int level, std::int64_t distance, std::int64_t previous);

// Holds the frame until it is due, while `keepWaiting` holds (not stopping, same level, not held).
// Re-anchors after 3 s of waiting for one frame and, with `lateReanchor`, when the frame is 1 s or
// more late. Returns the milliseconds waited.
std::int64_t PacePlayFrame(PlayClock& c, int level, std::int64_t frameMs, bool lateReanchor,
                           const std::function<bool()>& keepWaiting);
// The same with the due delay given (family 2's slow backward play counts it from the anchor back).
std::int64_t PacePlayFrameDue(PlayClock& c, std::int64_t frameMs, std::int64_t delay, bool lateReanchor,
                              const std::function<bool()>& keepWaiting);

// Resynchronisation after a control, frame by frame: what the frame at time t does against the last
// shown frame's time.
enum class ResyncAction {
    kDrop,            // older than what is shown: dropped, still resynchronising
    kRegrant,         // still resynchronising; grant channel_num frames when the credit is spent
    kResume,          // back to the stream
    kResumeForward,   // back, then pause, next step, channel mask and a grant of 1
    kResumeBackward,  // back, then pause, previous step, channel mask and a grant of 1
};
struct ResyncResult {
    ResyncAction action;
    bool firstFrame;  // the next shown frame starts a new sequence
};
// playResync: 0, 1 forward after backward, 2 backward after forward.
ResyncResult PlayResyncStep(int playResync, int playMode, std::int64_t t, std::int64_t tLast);
