// The connection's transfer: whether one is on, and the rate thread's counters and text.
#pragma once

#include <atomic>

#include "platform/base/CString.h"
#include "platform/base/Types.h"

struct ConnTransferState {
    std::atomic<BYTE> m_bTransferOn{0};
    CString m_strRate;  // under m_csState
    std::atomic<BYTE> m_bStopRate{1};
    std::atomic<DWORD> m_nRateThreadID{0};
    std::atomic<DWORD> m_nRxBytes{0};
    std::atomic<BYTE> m_bRateStarted{0};
};
