/*
 * Links the notice popups to the main window: it copies a slot's state into a plain record, posts
 * follow-up notices, opens the skinned boxes and carries the user's answers to the connection. A
 * modal box runs between the copy and the answer, and the slot may change hands meanwhile. The
 * generation taken with the copy is therefore handed back with each connection call, so that an
 * answer about one connection does not land on its successor.
 */
#include "app/NoticeHost.h"

#include <sodium.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "app/CmsDlg.h"
#include "app/DeviceWindows.h"
#include "app/ZelkomApp.h"
#include "platform/base/DebugTrace.h"
#include "protocol/DvrConnection.h"

namespace {

// Rights rows the popups check: initialise and reboot.
constexpr int kRightInitialise = 0, kRightReboot = 7;

// Runs f on the slot's connection while the slot lock holds it, when it is still the connection of
// generation gen, logged in and not being closed.
template <class F>
bool WithConnection(CCmsDlg& dlg, int slot, DWORD gen, F f) {
    if (slot < 0 || slot >= kMaxConnections) return false;
    CCsGuard g(dlg.App().Connections().m_csSlots);
    CDvrConnection* c = dlg.App().Connections().m_pConn[slot];
    // False from this function means either that f was not run or that f itself returned false;
    // callers cannot tell the two apart.
    if (!c || c->m_nConnGen != gen || c->m_bCloseClaimed || !c->m_bLoggedIn) return false;
    return f(*c);
}

}  // namespace

bool CMainNoticeHost::IsRemoteSetupActive() const {
    return m_dlg.App().Connections().IsRemoteSetupActive();
}

// Out-of-range, empty and closing slots give the default record with gen 0. A connection that is
// not logged in keeps its gen but has connected false, so its notice can still be described.
NoticeConn CMainNoticeHost::GetNoticeConn(int slot) const {
    NoticeConn n;
    if (slot < 0 || slot >= kMaxConnections) return n;
    CCsGuard g(m_dlg.App().Connections().m_csSlots);
    const CDvrConnection* c = m_dlg.App().Connections().m_pConn[slot];
    if (!c || c->m_bCloseClaimed) return n;
    n.gen = c->m_nConnGen;
    n.connected = c->m_bLoggedIn != 0;
    n.family = c->m_nModelFamily;
    n.recording = c->m_bRecording != 0;
    n.rightInit = c->AccountRight(kRightInitialise) != 0;
    n.rightReboot = c->AccountRight(kRightReboot) != 0;
    n.remoteSearchRetry =
        c->SearchRetryOrigin() && !(c->m_nModelFamily == MF_P7000 && c->EventSearchOrigin());
    // Sizes above INT_MAX are capped; a plain cast could turn them negative, and DescribeNotice
    // would then treat them as not held.
    const auto kb = [](DWORD v) { return static_cast<int>(std::min<DWORD>(v, INT_MAX)); };
    n.backupRequiredKB = kb(c->m_nBigDataRequired);
    n.backupLimitKB = kb(c->m_nBigDataLimit);
    n.capacityMarginMB = c->m_nCapacityMarginMB;
    return n;
}

void CMainNoticeHost::PostNotice(bool bError, int slot, int kind, int detail) {
    // The application's poster: a test's capture, else this window's queue.
    IWindowPoster& poster = m_dlg.App();
    // With wParam 0 the notice names no parent window, so its box falls back to the main window.
    poster.Post(PostTarget::Main, bError ? WM_ERROR_NOTICE : WM_STATUS_NOTICE, 0,
                NoticeParam(slot, kind, detail));
}

void CMainNoticeHost::OnImagesSaved() {
    if (m_onImagesSaved) m_onImagesSaved();
}

int CMainNoticeHost::RunNoticeBox(WPARAM parent, const NoticeContent& box) {
    return RunSkinNoticeBox(m_pMainWnd, parent, box);
}

bool CMainNoticeHost::RunPasswordBox(Secret<kRebootPasswordChars + 1>& out) {
    return RunSkinPasswordBox(m_pMainWnd, out);
}

bool CMainNoticeHost::ConnDbInit(int slot, DWORD gen) {
    return WithConnection(m_dlg, slot, gen, [](CDvrConnection& c) {
        c.DbInit();
        return true;
    });
}

bool CMainNoticeHost::ConnReboot(int slot, DWORD gen) {
    return WithConnection(m_dlg, slot, gen, [](CDvrConnection& c) {
        c.Reboot();
        return true;
    });
}

bool CMainNoticeHost::ConnPasswordMatches(int slot, DWORD gen, const char* password) {
    if (!password) return false;
    return WithConnection(m_dlg, slot, gen, [password](CDvrConnection& c) {
        // The state lock is taken inside the slot lock that WithConnection holds; other code
        // needing both must keep this order.
        CCsGuard s(c.m_csState);
        const char* mine = c.m_site.password.c_str();
        const size_t n = std::strlen(mine);
        // The lengths must agree first, because sodium_memcmp reads n bytes from both buffers.
        return n == std::strlen(password) && sodium_memcmp(mine, password, n) == 0;
    });
}

void CMainNoticeHost::ConnResetBackupSizes(int slot, DWORD gen) {
    // Shown once: the next notice of the slot starts without them.
    WithConnection(m_dlg, slot, gen, [](CDvrConnection& c) {
        c.m_nBigDataRequired = 0;
        c.m_nBigDataLimit = 0;
        return true;
    });
}

void CMainNoticeHost::ConnPendingAction(NoticeAction action, int slot, DWORD gen) {
    // The setup side is offered the action first; the branches below run only for what it
    // declines.
    if (m_dlg.SetupNoticeAction(action, slot, gen)) return;
    if (action == NoticeAction::RunFirmwareDialog) {
        if (auto* windows = dynamic_cast<CMainDeviceWindows*>(m_dlg.App().DeviceWindows()))
            windows->RunNewFirmwareDialog(slot, gen);
        return;
    }
    // This call and the firmware dialog are made without the slot lock, so they get slot and
    // generation rather than a connection pointer.
    if (action == NoticeAction::ReopenRemotePanel)
        return m_dlg.App().Connections().RunRemotePanel(slot, gen, FALSE, 0, 0);
    if (action == NoticeAction::DiscardRemoteSearch) {
        WithConnection(m_dlg, slot, gen, [](CDvrConnection& c) {
            c.ClearPlayOrigin();
            return true;
        });
        return;
    }
    DebugTrace("OnErrorNotice...%d action %d not available yet (gen %u)\n", slot, static_cast<int>(action),
               gen);
}
