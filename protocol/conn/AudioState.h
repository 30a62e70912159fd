// The connection's sound: talk and listen, and the channel whose audio the recorder plays.
#pragma once

#include <atomic>
#include <memory>

#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"

class CAudioMikeThread;
class ITalkSender;

struct ConnAudioState {
    std::atomic<BYTE> m_bTalkOn{0}, m_bAudioOn{0};
    std::atomic<int> m_nDbAudioChannel{-1};  // family 3: the channel whose audio the recorder plays

    // Talk: the talk object while it runs. Made and deleted only under m_csTalk, so a close on any
    // thread and the main window's handlers never meet half-way; once the close has passed its talk
    // step (m_bTalkClosed), no talk object is made any more, so none outlives the socket.
    CCriticalSection m_csTalk;
    CAudioMikeThread* m_pAudioMike = nullptr;
    bool m_bTalkClosed = false;
    std::shared_ptr<ITalkSender> m_pTalkSender;
};
