// The connection's side of the remote panel: the panel while it is open, the copies of the last month
// and day answers, the older list answers' fragments, and the health check's status answer with the
// texts made from it.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "protocol/FragmentTable.h"
#include "protocol/RemotePanel.h"

// Where a remote play was started from in the panel; zeroed as a whole (20 bytes).
struct PlayOrigin {
    enum Page : BYTE { kTimeSearch = 0, kEventList = 1, kDayTimeLine = 2 };
    BYTE active = 0;
    BYTE fromLog = 0;     // 0 the search pages, 1 the log pages
    BYTE originPage = 0;  // Page
    BYTE logPage = 0;     // 0 All, 1 Event
    BYTE eventKind = 0;   // 0 Alarm, 1 Motion, 2 Audio or Video loss
    DWORD start = 0;      // wall-clock seconds
    std::int32_t row = 0;
    DWORD mask = 0;
};
static_assert(sizeof(PlayOrigin) == 20);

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
    // Who asked each status request still out, oldest first; the recorder answers in that order, so
    // the panel's Status Info and the health check asking at once each get their own answer.
    enum StatusAsker : BYTE { kStatusForPanel = 0, kStatusForHealth = 1 };
    std::deque<BYTE> m_StatusAskers;  // under m_csState
    static constexpr int kStatusAreaSize = 8000;
    BYTE m_StatusArea[kStatusAreaSize] = {};  // under m_csState
    int m_nStatusFill = 0;                    // under m_csState
    // Between an answer's first and last fragment: a request sent meanwhile leaves the area alone.
    bool m_bStatusGathering = false;  // under m_csState
    CString m_strDiskText[11];        // under m_csState
    CString m_strChannelRecord[16];   // under m_csState

    // Where the running remote play was started from, and the answers its page showed then; the
    // panel reopens that page from them. Both under m_csState; the origin is zeroed as a whole.
    PlayOrigin m_PlayOrigin;
    struct OriginAnswers {
        std::vector<BYTE> month, day24, day12;
        int monthCount = 0, dayCount = 0;
        int eventPage = 0, eventLastPage = 0;
    } m_OriginAnswers;
    // The log records the log pages parsed, so that a log page reopened after a play shows the same log
    // (256-, 96- and 608-byte records); under m_csState.
    static constexpr int kSavedLogRecords = 5000;
    struct SavedLogRecords {
        std::vector<std::vector<BYTE>> rec256, rec96, rec608;
        int count = 0;
    } m_SavedLogRecords;
    // Bytes 8-15 of the event record the event list last played, as received.
    std::atomic<DWORD> m_EventWords[2] = {};

    // 1 while OpenRemotePanel runs the panel; 2 when the connection was closed meanwhile, so that the
    // run's caller deletes it once the panel has gone.
    std::atomic<int> m_nPanelRun{0};
    // A panel asked for while the running one was ending (user-interface thread): the run opens it
    // once the ending panel has gone.
    struct PanelReopen {
        bool asked = false;
        BOOL withTime = FALSE;
        DWORD start = 0, end = 0;
    } m_PanelReopen;
    // An answer was caught mid-assembly by a new request: its fragments up to its last are dropped.
    bool m_bPanelAnswerOpen = false;   // under m_csPanel
    bool m_bDrainPanelAnswer = false;  // under m_csPanel
};
