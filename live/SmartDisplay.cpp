#include "live/SmartDisplay.h"

#include <chrono>
#include <thread>

#include "platform/sys/Clock.h"
#include "platform/sys/Thread.h"

namespace {

std::atomic<DWORD> g_nextSerial{0};

DWORD NextSerial() {
    DWORD s = ++g_nextSerial;
    if (s == 0) s = ++g_nextSerial;  // 0 names no smart display
    return s;
}

}  // namespace

CSmartDisplay::CSmartDisplay(ISmartDisplayScreen* screen, int mode)
    : m_nMode(mode), m_pScreen(screen), m_nSerial(NextSerial()) {
    if (!m_pScreen) return;
    BeginThread(
        [this] {
            if (m_nMode == 0)
                SmartDisplayThread_Single();
            else
                SmartDisplayThread_Multi();
            m_nThreadId = 0;
        },
        &m_nThreadId);
}

CSmartDisplay::~CSmartDisplay() {
    DestroyWindow();
}

BOOL CSmartDisplay::DestroyWindow() {
    m_bStop = 1;
    m_hEvent.SetEvent();
    // Real time, not the drivable clock: a test that holds its clock still must not hold the stop.
    while (m_nThreadId != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return TRUE;
}

void CSmartDisplay::Pause(DWORD ms) {
    m_hEvent.Wait(ms);
}

void CSmartDisplay::SmartDisplayThread_Single() {
    int k = 0, cycle = -1;
    DWORD lastSwitch = 0;
    BYTE flags[kRecords];
    while (!m_bStop) {
        if (GetTickCount() - lastSwitch <= kHoldMs) {
            Pause(kSingleTurnMs);
            continue;
        }
        m_pScreen->SmartEventFlags(flags, kRecords);
        // One turn looks from the record after k to the end of the ring and then at record 0, so
        // record 0 comes last in a cycle, after tile 63 of group 3.
        for (;;) {
            bool wrapped = false;
            if (++k == kRecords) {
                k = 0;
                wrapped = true;
                // A shown tile adds 2; each wrap takes it down to 0, and a whole cycle at 0 (nothing
                // shown since) gives the screen its view back.
                if (cycle > 0) {
                    cycle = 0;
                } else if (cycle == 0) {
                    m_pScreen->PostSmartView(m_nSerial, kSmartRestore);
                    cycle = -1;
                }
            }
            if (flags[k] == 1) {
                m_pScreen->PostSmartView(m_nSerial, k);
                cycle += 2;
                lastSwitch = GetTickCount();
                break;
            }
            if (wrapped) break;
        }
        Pause(kSingleTurnMs);
    }
}

void CSmartDisplay::SmartDisplayThread_Multi() {
    int p = 0;
    DWORD lastSwitch = 0;
    BYTE flags[kChannels];
    while (!m_bStop) {
        if (!m_pScreen->SmartSourceLive() || GetTickCount() - lastSwitch <= kHoldMs) {
            Pause(kMultiTurnMs);
            continue;
        }
        m_pScreen->SmartEventFlags(flags, kChannels);
        int shown = -1;
        for (int c = p; c < kChannels && shown < 0; ++c)
            if (flags[c] == 1) shown = c;
        if (shown >= 0) {
            m_pScreen->PostSmartView(m_nSerial, shown);
            lastSwitch = GetTickCount();
            p = (shown + 1) % kChannels;
        } else {
            p = 0;
        }
        Pause(kMultiTurnMs);
    }
}
