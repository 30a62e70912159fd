#include "app/MainLive.h"

#include <algorithm>
#include <memory>
#include <new>

#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "app/ConnectionTable.h"
#include "app/MainMulti.h"
#include "platform/base/DebugTrace.h"
#include "platform/sys/Clock.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"

CMainLive::CMainLive(IConnectionHost& host, CConnectionTable& conns, CCriticalSection& reconnectLock)
    : m_host(host), m_conns(conns), m_csReconnect(reconnectLock), m_single([&conns](int slot, WORD* mask) {
          CDvrConnection* c = conns.SlotConnection(slot);
          if (!c) return false;
          *mask = c->m_wChannelMask.load();
          return true;
      }) {
    for (int i = 0; i < kScreens; ++i) {
        m_multi[i] = std::make_unique<CMultiScreenDlg>(i);
        m_nSplitButton[i] = -1;
        m_dwPlayClock[i] = 0;
    }
}

CMultiScreenDlg* CMainLive::Multi(int screen) const {
    return screen >= 1 && screen <= kScreens ? m_multi[screen - 1].get() : nullptr;
}

IMultiScreen* CMainLive::MultiScreen(int screen) {
    return Multi(screen);
}

void CMainLive::SetScreenSplitButton(int screen, int button) {
    if (screen < 1 || screen > kScreens) return;
    m_nSplitButton[screen - 1] = button;
    // The connection's threads change splits too: the panel's row follows on the window's thread.
    m_host.Post(ConnId{}, PostTarget::Main, WM_SCREEN_SPLIT_CHANGED, static_cast<WPARAM>(screen), 0);
}

int CMainLive::SplitButton(int screen) const {
    return screen >= 1 && screen <= kScreens ? m_nSplitButton[screen - 1].load() : -1;
}

void CMainLive::SetPlayClock(int screen, DWORD recordingTime) {
    if (screen >= 1 && screen <= kScreens) m_dwPlayClock[screen - 1] = recordingTime;
}

DWORD CMainLive::PlayClock(int screen) const {
    return screen >= 1 && screen <= kScreens ? m_dwPlayClock[screen - 1].load() : 0;
}

bool CMainLive::SlotSource(int slot, int* generation, int* family) const {
    CDvrConnection* c = m_conns.SlotConnection(slot);
    if (!c) return false;
    *generation = c->m_nGeneration.load();
    *family = c->m_nModelFamily.load();
    return true;
}

int CMainLive::ScreenSource(int screen) const {
    const CMultiScreenDlg* s = Multi(screen);
    return s ? s->Source() : 0;
}

void CMainLive::LocalPlaySource(int* generation, int* family) const {
    // No local player exists yet.
    *generation = 0;
    *family = kNoVideoFamily;
}

void CMainLive::SetScreenTileBuffer(int screen, int channel, BYTE* buffer) {
    if (CMultiScreenDlg* s = Multi(screen)) s->SetTileBuffer(channel, buffer);
}

namespace {

// What a live request would give its decoders: the connection, the screen and the view's source. The
// channels still without one are what is made, not part of the comparison: the request makes any that
// is missing then itself, and what it does not take is deleted.
struct LivePlan {
    DWORD connGen = 0;
    int slot = -1;
    int screen = -1;
    VideoSource source;
    WORD missing = 0;
    bool Same(const LivePlan& o) const {
        return connGen == o.connGen && slot == o.slot && screen == o.screen && source == o.source;
    }
};

// Decoders made for a plan, held until a request places them; what is left is stopped and deleted.
struct HeldDecoders {
    LivePlan plan;
    CVideoThread* v[16] = {};
    ~HeldDecoders() { Discard(); }
    void Make(const LivePlan& p, IVideoThreadHost* video) {
        Discard();
        plan = p;
        for (int c = 0; c < 16; ++c)
            if (p.missing >> c & 1)
                v[c] = new (std::nothrow) CVideoThread(video, p.slot, p.screen, c, p.source);
    }
    void Discard() {
        for (CVideoThread*& p : v) StopVideoThread(p, StopDrain::kNone);
        plan = LivePlan{};
    }
};

}  // namespace

bool CMainLive::RequestLive(int slot, const LiveLook& look, const LiveAsk& ask, bool marks) {
    IVideoThreadHost* video = m_host.VideoThreadHost();
    // What the request's decoders would find when it makes them: the screen it marks live shows the
    // slot, one the e-map window keeps from it is asked as it is.
    const auto planOf = [&](CDvrConnection& c, int screen) {
        LivePlan p;
        p.connGen = c.m_nConnGen;
        p.slot = c.m_nSlot;
        p.screen = screen;
        if (video) {
            if (video->ScreenMode() == 1)
                p.source = SlotVideoSource(true, c.m_nGeneration, c.m_nModelFamily);
            else if (marks || (MultiScreen(screen) && !m_host.UseEMapLive().get()))
                p.source = SlotVideoSource(false, c.m_nGeneration, c.m_nModelFamily);
            else
                p.source = ResolveVideoSource(video, p.slot, screen);
        }
        // A request on its way ignores this one.
        if (c.m_bLiveRequestPending || c.PlayRequestPending()) return p;
        const int channels = std::clamp(c.m_nChannelNum.load(), 0, 16);
        for (int ch = 0; ch < channels; ++ch)
            if (!c.m_pVideoThread[ch].load()) p.missing |= static_cast<WORD>(1u << ch);
        return p;
    };
    // Sixteen decoders, threads and buffers, took long enough to make that every window and thread
    // waiting for the slot lock was held up with a hundred recorders. They are made outside the locks
    // for the request a first short look finds, and placed only if the request is still that one; a
    // request that changed meanwhile is looked at again, the last time made as it is with its own.
    HeldDecoders ready;
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        LivePlan want;
        {
            CCsGuard g(m_csReconnect);
            m_host.WithSlotConnection(slot, [&](CDvrConnection& c) {
                if (const int screen = look(c); screen >= 0) want = planOf(c, screen);
            });
        }
        if (want.screen < 0) return false;
        if (!want.Same(ready.plan) || want.missing != ready.plan.missing) ready.Make(want, video);
        if (m_onLiveDecodersMade) m_onLiveDecodersMade(slot, ready.v);
        bool asked = false, changed = false;
        {
            CCsGuard g(m_csReconnect);
            m_host.WithSlotConnection(slot, [&](CDvrConnection& c) {
                const int screen = look(c);
                if (screen < 0) return;
                changed = !planOf(c, screen).Same(ready.plan);
                if (changed && round + 1 < kRounds) return;
                ask(c, screen, changed ? nullptr : ready.v);
                asked = true;
            });
        }
        if (asked || !changed) return asked;
    }
    return false;
}

void CMainLive::RequestLiveOnLogin(const std::vector<int>& watched) {
    if (watched.empty()) return;
    m_conns.StartWorker(
        [this, watched] {
            std::vector<int> waiting = watched;
            const std::int64_t until = CClock::NowMs() + 60000;
            while (!waiting.empty() && !m_conns.m_bShuttingDown && CClock::NowMs() < until) {
                for (std::size_t i = 0; i < waiting.size();) {
                    const int slot = waiting[i];
                    const int screen =
                        static_cast<int>(std::find(watched.begin(), watched.end(), slot) - watched.begin()) +
                        1;
                    if (m_conns.GetSlotRecord(slot).state != 1) {
                        ++i;
                        continue;
                    }
                    // As the reconnect's restore does: under the lock that keeps it apart from the screens.
                    bool wouldWait = false;
                    if (!m_conns.m_bShuttingDown && screen <= kScreens)
                        RequestLive(
                            slot,
                            [&](CDvrConnection& c) {
                                if (m_conns.m_bShuttingDown) return -1;
                                // A recorder that is not reading is asked on a later round: the request
                                // would hold both locks for as long as it stalls.
                                if ((wouldWait = SendWouldWait(c.m_hSocket))) return -1;
                                return screen;
                            },
                            [&](CDvrConnection& c, int at, CVideoThread** made) {
                                DebugTrace("Live on login...slot %d screen %d\n", slot, at);
                                c.m_wChannelMask = 0xFFFF;
                                c.LiveRequest(at, made);
                            });
                    if (wouldWait) {
                        ++i;
                        continue;
                    }
                    waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
                }
                Sleep(50);
            }
            m_nWatchThreadID = 0;
        },
        &m_nWatchThreadID);
}

CString CMainLive::LiveCounts(int slot) const {
    CDvrConnection* c = m_conns.SlotConnection(slot);
    return c ? c->CountsText() : CString();
}

// ---- CCmsDlg's live members ----------------------------------------------------------------------

void CCmsDlg::StartLiveOnLogin() {
    std::vector<int> watched;
    for (int slot = 0; slot < kMaxConnections; ++slot)
        if (App().Connections().SlotConnection(slot)) watched.push_back(slot);
    App().Live().RequestLiveOnLogin(watched);
}

CString CCmsDlg::LiveCounts(int slot) const {
    const CString text = App().Live().LiveCounts(slot);
    DebugTrace("Live counts...slot %d\n%s", slot, static_cast<const char*>(text));
    return text;
}
