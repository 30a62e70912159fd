/*
 * Turns the recorder's speed codes into levels, decides how many frames to grant, times frames
 * against the recording clock and picks the step that ends a resynchronisation. PlayClock carries
 * the pacing state: AnchorPlayClock sets its base, after which each pacing call stores the frame's
 * due delay and sleeps on the caller's thread until then. The level, grant, delay and
 * resynchronisation rules keep no state and answer from their arguments alone.
 */
#include "protocol/PlayPacing.h"

#include "platform/sys/Clock.h"
#include "records/ModelFamily.h"

int PlaySpeedLevel(int family, bool productV12, int playMode, int code, int current) {
    if (family == MF_P6000 && !productV12) {
        if (playMode != 3) return current;
        return code == 11 ? 1 : code == 12 ? 2 : 0;
    }
    if (family == MF_P7000) {
        switch (code) {
            case 6:
                return -4;
            case 7:
                return -3;
            case 8:
                return -2;
            case 9:
                return -1;
            case 11:
                return 1;
            case 12:
                return 2;
            case 13:
                return 3;
            case 14:
                return 4;
            default:
                return 0;
        }
    }
    // Codes lie around 10: 4 gives -6, 9 gives -1, 11 gives 1 and 16 gives 6, while 10 itself
    // falls through to 0.
    if (code >= 4 && code <= 9) return code - 10;
    if (code >= 11 && code <= 16) return code - 10;
    return 0;
}

int PlayGrantDue(int family, int level, int framesCounted) {
    if (family == MF_N2150) {
        if (level == 1) return framesCounted >= 24 ? 24 : 0;
        return framesCounted >= 1 ? 1 : 0;
    }
    // The caller asks before it counts, so the first 48 fall due on the 49th unit.
    return framesCounted >= 48 ? 48 : 0;
}

void AnchorPlayClock(PlayClock& c, std::int64_t frameMs) {
    c.frameTime = frameMs;
    // At level 1 the anchoring frame is thus due 100 ms after the anchor, at level 2 after 50 ms.
    c.baseTime = frameMs - 100;
    c.baseTick = CClock::NowMs();
}

std::int64_t PlayDueDelay(int level, std::int64_t d, std::int64_t previous) {
    // For a distance of 800 ms, level 3 gives 200, level 4 gives 50 and level 6 gives 3. Levels -2
    // to -6 negate the distance first, since backward frames lie before the anchor.
    switch (level) {
        case 1:
            return d;
        case 2:
            return d >> 1;
        case 3:
            return d >> 2;
        case 4:
            return d >> 4;
        case 5:
            return d >> 6;
        case 6:
            return d >> 8;
        case -2:
            return -d;
        case -3:
            return (-d) >> 2;
        case -4:
            return (-d) >> 4;
        case -5:
            return (-d) >> 6;
        case -6:
            return (-d) >> 8;
        default:
            return previous;
    }
}

std::int64_t PacePlayFrame(PlayClock& c, int level, std::int64_t frameMs, bool lateReanchor,
                           const std::function<bool()>& keepWaiting) {
    return PacePlayFrameDue(c, frameMs, PlayDueDelay(level, frameMs - c.baseTime, c.delay), lateReanchor,
                            keepWaiting);
}

std::int64_t PacePlayFrameDue(PlayClock& c, std::int64_t frameMs, std::int64_t delay, bool lateReanchor,
                              const std::function<bool()>& keepWaiting) {
    c.frameTime = frameMs;
    c.delay = delay;
    const std::int64_t began = CClock::NowMs();
    while (keepWaiting()) {
        const std::int64_t now = CClock::NowMs();
        const std::int64_t elapsed = now - c.baseTick;
        if (elapsed < c.delay) {
            Sleep(1);
            // A long gap between recording times would otherwise hold the thread for its whole
            // length; the frame goes out now and later ones are timed from it.
            if (CClock::NowMs() - began > 3000) {
                c.baseTime = c.frameTime;
                c.baseTick = CClock::NowMs();
                break;
            }
            continue;
        }
        if (lateReanchor && elapsed - c.delay >= 1000) {
            c.baseTime = c.frameTime;
            c.baseTick = now;
        }
        break;
    }
    return CClock::NowMs() - began;
}

ResyncResult PlayResyncStep(int playResync, int playMode, std::int64_t t, std::int64_t tLast) {
    switch (playResync) {
        case 0:
            if (playMode == 3 || playMode == 7) {
                if (t < tLast) return {ResyncAction::kDrop, false};
                return {playMode == 7 ? ResyncAction::kResumeForward : ResyncAction::kResume, t > tLast};
            }
            if (t > tLast) return {playMode == 1 ? ResyncAction::kRegrant : ResyncAction::kDrop, false};
            return {playMode == 1 ? ResyncAction::kResumeBackward : ResyncAction::kResume, false};
        // With tLast 5000 and play mode 3, a frame at 4960 is dropped and one at 5000 resumes with
        // a new sequence. Mode 7 resumes by stepping and asks for more frames while it waits.
        case 1:
            if (t >= tLast)
                return {playMode == 7 ? ResyncAction::kResumeForward : ResyncAction::kResume, true};
            return {playMode == 7 ? ResyncAction::kRegrant : ResyncAction::kDrop, false};
        default:
            if (t <= tLast)
                return {playMode == 1 ? ResyncAction::kResumeBackward : ResyncAction::kResume, true};
            return {playMode == 1 ? ResyncAction::kRegrant : ResyncAction::kDrop, false};
    }
}
