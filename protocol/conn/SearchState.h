// The connection's side of the remote panel: the panel while it is open, the copies of the last month
// and day answers, the older list answers' fragments, and the health check's status answer with the
// texts made from it.
#pragma once

#include <atomic>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "protocol/FragmentTable.h"
#include "protocol/RemotePanel.h"

struct ConnSearchState {
    // Held while the receive thread hands an answer to the panel and while the panel goes.
    mutable CCriticalSection m_csPanel;
    IRemotePanel* m_pRemotePanel = nullptr;  // under m_csPanel

    // Under m_csState: the records as received (network order).
    struct MonthAnswer {
        std::vector<BYTE> records;
        int count = 0;
    } m_LastMonthAnswer;
    struct DayAnswer {
        std::vector<BYTE> records24, records12;
        int count = 0;
    } m_LastDayAnswer;

    CFragmentTable m_Fragments;

    // 1 while a health-check status request is out, 2 after its answer.
    std::atomic<int> m_nStatusRequest{0};
    static constexpr int kStatusAreaSize = 8000;
    BYTE m_StatusArea[kStatusAreaSize] = {};  // under m_csState
    int m_nStatusFill = 0;                    // under m_csState
    CString m_strDiskText[11];                // under m_csState
    CString m_strChannelRecord[16];           // under m_csState

    // The event-search and search-retry flags the panel's pages set.
    std::atomic<BYTE> m_bEventSearch{0};
    std::atomic<BYTE> m_bSearchRetry{0};
};
