#include "protocol/AutoConnect.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "media/VideoThread.h"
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

namespace {

// The live request a restore would make on a connection now: its screen and, for its decoders, their
// count and the source the request gives them. Read under the screens' lock and the slot lock.
struct LiveTarget {
    bool ask = false;  // false: the screen shows another source, nothing is asked
    bool single = false;
    DWORD connGen = 0;
    int screen = 0;
    int channels = 0;
    VideoSource source;
    bool operator==(const LiveTarget&) const = default;
};

LiveTarget TargetOf(CDvrConnection& c, ILiveScreenHost& screens, IConnectionHost& host, int slot,
                    const ConnSlotRecord& r) {
    LiveTarget t;
    t.connGen = c.m_nConnGen;
    t.channels = std::clamp(c.m_nChannelNum.load(), 0, 16);
    IVideoThreadHost* video = host.VideoThreadHost();
    if (screens.ScreenMode() == 1) {
        t.ask = t.single = true;
        t.screen = screens.CurrentView() * 4;
        if (video) t.source = SlotVideoSource(true, c.m_nGeneration, c.m_nModelFamily);
    } else if (IMultiScreen* s = screens.MultiScreen(r.screen); s && s->Source() == 0) {
        t.ask = true;
        t.screen = r.screen;
        // The request marks the screen live, unless the e-map window takes the video: the screen is
        // then left as it is.
        if (host.UseEMapLive().get())
            t.source = ResolveVideoSource(video, slot, r.screen);
        else if (video)
            t.source = SlotVideoSource(false, c.m_nGeneration, c.m_nModelFamily);
    }
    return t;
}

// Decoders made for a target, held until a request places them; what is left is stopped and deleted.
struct ReadyDecoders {
    LiveTarget target;
    CVideoThread* v[16] = {};
    ~ReadyDecoders() { Discard(); }
    void Make(const LiveTarget& t, IVideoThreadHost* video, int slot) {
        Discard();
        target = t;
        for (int c = 0; c < t.channels; ++c)
            v[c] = new (std::nothrow) CVideoThread(video, slot, t.screen, c, t.source);
    }
    void Discard() {
        for (CVideoThread*& p : v) StopVideoThread(p, StopDrain::kNone);
        target = LiveTarget{};
    }
};

}  // namespace

void CAutoConnectThread::RestoreLive(const ConnSlotRecord& r) {
    ILiveScreenHost* screens = m_host.LiveScreens();
    if (!screens) return;
    CCriticalSection* lock = screens->ReconnectLock();
    // The request goes under the slot lock and the screens' lock: a recorder that has stopped reading
    // would hold up every thread that needs them, the user interface's too, for as long as it stalls.
    // So it waits for room outside them (a stop ends the wait). Its sixteen decoders, threads and
    // buffers, took seconds to make under them on a loaded machine: they are made outside, for the
    // request as a first short look finds it, and placed only if the request is still that one.
    ReadyDecoders ready;
    bool wouldWait = false, changed = false;
    for (int waits = 0; m_bStop != 1;) {
        if (wouldWait || changed) {
            if (wouldWait && waits++ == 0)
                DebugTrace("Thread_AutoConnect...recorder not reading, live restore waits...%d\n", m_nSlot);
            m_evStop.Wait(200);
            if (m_bStop == 1) break;
        }
        LiveTarget want;
        wouldWait = changed = false;
        {
            CCsGuard g(lock);
            m_host.WithSlotConnection(m_nSlot, [&](CDvrConnection& c) {
                if ((wouldWait = SendWouldWait(c.m_hSocket))) return;
                want = TargetOf(c, *screens, m_host, m_nSlot, r);
            });
        }
        if (wouldWait) continue;
        if (want.ask && !(ready.target == want)) {
            ready.Make(want, m_host.VideoThreadHost(), m_nSlot);
            if (m_onDecodersMade) m_onDecodersMade(ready.v, want.channels);
        }
        if (lock) lock->Lock();
        m_host.WithSlotConnection(m_nSlot, [&](CDvrConnection& c) {
            if ((wouldWait = SendWouldWait(c.m_hSocket))) return;
            const LiveTarget now = TargetOf(c, *screens, m_host, m_nSlot, r);
            if (!now.ask) return;  // a screen that meanwhile shows another source is left to it
            // Another connection, screen or view since the decoders were made: they are made again.
            if ((changed = !(now == ready.target))) return;
            DebugTrace("Thread_AutoConnect...live mask %04x screen %d...%d\n", r.liveMask, r.screen, m_nSlot);
            c.m_wChannelMask = r.liveMask;
            c.LiveRequest(now.screen, ready.v);
            if (!now.single) screens->LoadScreenPosition(m_nSlot, 1);
        });
        if (lock) lock->Unlock();
        // A slot whose connection went away gets nothing; its decoders go with `ready`.
        if (!wouldWait && !changed) break;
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
