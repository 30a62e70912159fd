#include "protocol/AutoConnect.h"

#include <cstring>

#include "platform/base/DebugTrace.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Thread.h"
#include "protocol/DvrConnection.h"
#include "protocol/LiveScreens.h"
#include "protocol/SiteLogin.h"
#include "protocol/StopWait.h"
#include "protocol/Transport.h"

CAutoConnectThread::CAutoConnectThread(IConnectionHost& host, const ConnSlotRecord* r) : m_host(host) {
    m_nSlot = r->slot;
    m_wLiveMask = r->liveMask;
    m_hSiteItem = r->siteItem;
    m_site = r->login;
    m_bStop = 1;
    ++s_nLive;
    m_host.StartWorker([this] { Thread_AutoConnect(); }, &m_nThreadID);
}

CAutoConnectThread::~CAutoConnectThread() {
    DestroyWindow();
    --s_nLive;
}

BOOL CAutoConnectThread::DestroyWindow() {
    StopAndWait(m_bStop, m_nThreadID, 100, &m_evStop);
    return TRUE;
}

void CAutoConnectThread::CreateConnection() {
    if (m_nSlot < 0 || m_host.SlotConnection(m_nSlot)) return;
    auto* c = new CDvrConnection(m_host, m_site, m_nSlot, m_hSiteItem);
    ++m_nAttempts;
    if (!m_host.PlaceConnection(m_nSlot, c)) {  // starts it
        --m_nAttempts;
        delete c;
    }
}

void CAutoConnectThread::RestoreLive(const ConnSlotRecord& r) {
    ILiveScreenHost* screens = m_host.LiveScreens();
    if (!screens) return;
    CCriticalSection* lock = screens->ReconnectLock();
    // The request goes under the slot lock and the screens' lock: a recorder that has stopped reading
    // would hold up every thread that needs them, the user interface's too, for as long as it stalls.
    // So it waits for room outside them (a stop ends the wait).
    for (int tries = 0; m_bStop != 1; ++tries) {
        if (tries > 0) {
            if (tries == 1)
                DebugTrace("Thread_AutoConnect...recorder not reading, live restore waits...%d\n", m_nSlot);
            m_evStop.Wait(200);
            if (m_bStop == 1) break;
        }
        bool wouldWait = false;
        if (lock) lock->Lock();
        m_host.WithSlotConnection(m_nSlot, [&](CDvrConnection& c) {
            if ((wouldWait = SendWouldWait(c.m_hSocket))) return;
            DebugTrace("Thread_AutoConnect...live mask %04x screen %d...%d\n", r.liveMask, r.screen, m_nSlot);
            if (screens->ScreenMode() == 1) {
                c.m_wChannelMask = r.liveMask;
                c.LiveRequest(screens->CurrentView() * 4);
            } else if (IMultiScreen* s = screens->MultiScreen(r.screen); s && s->Source() == 0) {
                // A screen that meanwhile shows another source is left to it.
                c.m_wChannelMask = r.liveMask;
                c.LiveRequest(r.screen);
                screens->LoadScreenPosition(m_nSlot, 1);
            }
        });
        if (lock) lock->Unlock();
        if (!wouldWait) break;
    }
}

void CAutoConnectThread::Thread_AutoConnect() {
    DebugTrace("Thread_AutoConnect...Start...%d\n", m_nSlot);
    // A stop sets the event, so it never waits out a 5 s pause, and a hundred lost slots do not poll.
    auto pause = [this](DWORD ms) {
        if (m_bStop != 1) m_evStop.Wait(ms);
    };
    m_bStop = 0;
    pause(5000);
    while (m_bStop != 1) {
        pause(5000);
        if (m_bStop == 1) break;
        if (!m_host.SlotConnection(m_nSlot)) {
            CreateConnection();
            continue;
        }
        const ConnSlotRecord r = m_host.GetSlotRecord(m_nSlot);
        if (r.state != 1) continue;
        // Logged in again: the live view it had comes back.
        if (r.liveMask != 0) RestoreLive(r);
        break;
    }
    m_bStop = 1;
    const int slot = m_nSlot;
    m_nThreadID = 0;
    DebugTrace("Thread_AutoConnect...End...%d\n", slot);
}
