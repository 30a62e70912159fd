// The connection's threads: their ids and stop flags, the keep-alive and the hello watch.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/base/Types.h"
#include "platform/sys/Event.h"

struct ConnSupervisionState {
    std::atomic<BYTE> m_bStopRecv{1};
    std::atomic<DWORD> m_nSockThreadID{0};
    std::atomic<DWORD> m_nConnectThreadID{0};
    std::atomic<BYTE> m_bStopKeepAlive{1};
    std::atomic<DWORD> m_nKeepAliveThreadID{0};
    CEvent m_evKeepAliveStop;  // ends the keep-alive's 10-second wait at once
    std::atomic<DWORD> m_nKeepAlivesSent{0};
    // When the last keep-alive was out (clock ns), and the worst of the two parts of its lateness: the
    // 10 s wait waking late, and the send itself.
    std::atomic<std::int64_t> m_nKeepAliveAtNs{0};
    std::atomic<std::int64_t> m_nKeepAliveWakeLateNs{0};
    std::atomic<std::int64_t> m_nKeepAliveSendNs{0};
    std::atomic<BYTE> m_bStopHelloWatch{1};
    std::atomic<DWORD> m_nHelloWatchThreadID{0};
    std::atomic<DWORD> m_nHelloWatchTicks{0};
    // Set when the close is the connection's own choice: the slot is not marked lost.
    std::atomic<BYTE> m_bQuietClose{0};
};
