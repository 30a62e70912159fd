// The connection's live view: the stream's sequence and channels, the frame buffer, the per-channel
// hidden flags and camera states.
#pragma once

#include <atomic>

#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "protocol/conn/Channels.h"

constexpr int kLiveBufSize = 6371328;

struct ConnLiveState {
    std::atomic<int> m_nLiveSeq{0};
    std::atomic<WORD> m_wChannelMask{0};
    std::atomic<BYTE> m_bLiveOn{0};
    std::atomic<BYTE> m_bLiveFrozen{0};
    std::atomic<BYTE> m_bLiveRequestPending{0};
    BYTE* m_pLiveBuf = nullptr;  // under m_csFrame

    std::atomic<BYTE> m_bHidden[kMaxChannels] = {};
    DWORD m_bHiddenPrev[kMaxChannels] = {};
    std::atomic<WORD> m_wCovertMask{0};
    int m_nScreenIdx = 0;

    CString m_strChannelState[kMaxChannels];
    BYTE m_bCamConnected[kMaxChannels];
};
