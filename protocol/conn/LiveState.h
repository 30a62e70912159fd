// The connection's live view: the live stream (request, channel state, reassembly and the decode and
// audio objects it feeds, protocol/LiveStream.h), the per-channel hidden flags and camera states.
#pragma once

#include <atomic>

#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "protocol/LiveStream.h"
#include "protocol/conn/Channels.h"

constexpr int kLiveBufSize = kLiveUnitBufSize;

struct ConnLiveState : CLiveStream {
    std::atomic<BYTE> m_bHidden[kMaxChannels] = {};
    DWORD m_bHiddenPrev[kMaxChannels] = {};

    CString m_strChannelState[kMaxChannels];
    BYTE m_bCamConnected[kMaxChannels];
};
