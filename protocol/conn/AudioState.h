// The connection's sound: talk and listen, and the channel whose audio the recorder plays.
#pragma once

#include <atomic>

#include "platform/base/Types.h"

struct ConnAudioState {
    std::atomic<BYTE> m_bTalkOn{0}, m_bAudioOn{0};
    std::atomic<int> m_nDbAudioChannel{-1};  // family 3: the channel whose audio the recorder plays
};
