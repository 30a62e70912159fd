// The connection's remote playback: which channels play, whether a play is on or asked for, and the
// recorder's current play time.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/base/Types.h"
#include "protocol/PlayPacing.h"
#include "records/Status.h"

struct ConnPlayState {
    std::atomic<WORD> m_wPlayChannelMask{0};
    std::atomic<WORD> m_wPlayChannelsSeen{0};
    std::atomic<BYTE> m_bRemotePlayOn{0};
    std::atomic<BYTE> m_bPlayRequestPending{0};
    BYTE m_PlayAbsTime[PlayAbsTimeRecord::kSize] = {};
    std::atomic<int> m_nStepCount{0};  // consecutive steps forward
    // The event list's play asked for: its kind and row go to the screen the play lands on (-1 none).
    std::atomic<int> m_nPendingEventKind{-1}, m_nPendingEventRow{0};
    // Receive thread: the older pacing, its times in 90 kHz units.
    PlayClock m_OldPlayClock;
    bool m_bOldPlayOverflow = false;  // the frame being assembled outgrew the buffer
    // One stop at a time: the receive thread's refusals and the window's stop may meet.
    std::mutex m_mPlayStop;
};

// The older pacing's due delay in ms of a frame time stamp against the anchor's. The stamps are 32
// bits of a 90 kHz count that wraps: their difference is taken modulo 2^32.
inline std::int64_t OlderPlayDueMs(std::uint32_t frameTs, std::uint32_t baseTs) {
    return static_cast<std::int32_t>(frameTs - baseTs) / 90;
}
