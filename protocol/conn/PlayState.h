// The connection's remote playback: which channels play, whether a play is on or asked for, and the
// recorder's current play time.
#pragma once

#include <atomic>

#include "platform/base/Types.h"
#include "protocol/records/Status.h"

struct ConnPlayState {
    std::atomic<WORD> m_wPlayChannelMask{0};
    std::atomic<WORD> m_wPlayChannelsSeen{0};
    std::atomic<BYTE> m_bRemotePlayOn{0};
    std::atomic<BYTE> m_bPlayRequestPending{0};
    BYTE m_PlayAbsTime[PlayAbsTimeRecord::kSize] = {};
};
