#include "app/MainLive.h"

#include <algorithm>
#include <memory>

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
                    CCsGuard lock(m_csReconnect);
                    bool wouldWait = false;
                    if (!m_conns.m_bShuttingDown && screen <= kScreens)
                        m_host.WithSlotConnection(slot, [&](CDvrConnection& c) {
                            // A recorder that is not reading is asked on a later round: the request
                            // would hold both locks for as long as it stalls.
                            if ((wouldWait = SendWouldWait(c.m_hSocket))) return;
                            DebugTrace("Live on login...slot %d screen %d\n", slot, screen);
                            c.m_wChannelMask = 0xFFFF;
                            c.LiveRequest(screen);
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
