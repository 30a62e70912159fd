// The main window as its connection's host: the one slot, the program log, the workers, and the
// connection's outcomes turned into the client's notices.
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "client/ClientDlg.h"
#include "platform/base/DebugTrace.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/sys/Thread.h"
#include "protocol/DvrConnection.h"
#include "resources/ResourceIds.h"

namespace {

// What the connection posts to its main window when the configuration record has arrived; the client's
// notices have that number.
constexpr UINT kClientConnOpenRemoteSetup = 0x5226;

struct ClientConnHostDetail {
    UINT textId;
    int event, sub;
};
// What the connection writes as the detail of its "Disconnected" events, and the notice each one is.
constexpr ClientConnHostDetail kClientConnHostDetails[] = {
    {IDS_SOCKET_CREATION_ERROR, kNoticeSocketCreate, 0},
    {IDS_TIME_OUT, kNoticeConnectFailed, 0},
    {IDS_CONNECT_REFUSED, kNoticeConnectFailed, 1},
    {IDS_SYSTEM_ERROR_DOTS, kNoticeLoginEnded, 0},
    {IDS_SYSTEM_BUSY_DOTS, kNoticeLoginEnded, 1},
    {IDS_NETWORK_ERROR, kNoticeLoginEnded, 2},
    {IDS_PASSWORD_MISMATCH, kNoticeLoginEnded, 3},
    {IDS_LOGGED_USER, kNoticeLoginEnded, 4},
    {IDS_INVALID_ID, kNoticeLoginEnded, 5},
    {IDS_EXCEED_ID, kNoticeLoginEnded, 6},
    {IDS_NO_AUTHORITY_TO_ACCESS, kNoticeNoAuthority, 0},
    {IDS_RECEIVE_ERROR, kNoticeSocketClosed, 0},
    {IDS_SOCKET_ERROR, kNoticeSocketClosed, 0},
    {IDS_RECEIVE_DELAY, kNoticeSocketClosed, 0},
};

std::int32_t ClientConnHostLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<std::int32_t>(now + local.tm_gmtoff);
}

}  // namespace

bool ClientNoticeForConnectionDetail(const char* detail, int* event, int* sub) {
    if (!detail || !detail[0]) return false;
    if (std::strcmp(detail, "FD_CLOSE") == 0) {
        *event = kNoticeSocketClosed;
        *sub = 0;
        return true;
    }
    for (const ClientConnHostDetail& d : kClientConnHostDetails) {
        const CString text = LoadResString(d.textId);
        if (!text.IsEmpty() && text == detail) {
            *event = d.event;
            *sub = d.sub;
            return true;
        }
    }
    return false;
}

void CClientDlg::Post(ConnId who, PostTarget target, UINT msg, WPARAM w, LPARAM l) {
    if (who.slot != 0) return;
    const std::uint64_t now = m_sessionGen.load();
    if (now == 0 || DWORD(now) != who.gen) return;
    // The remote panel, its pages and the setup window while they are open; the client has no
    // health-check or search window.
    if (target != PostTarget::Main) {
        m_routes.Post(target, 0, msg, w, l);
        return;
    }
    if (msg == kClientConnOpenRemoteSetup) {
        if (HWND h = m_hPostTarget.load()) ::PostMessage(h, WM_CLIENT_OPEN_REMOTE_SETUP, w, 0);
        return;
    }
    // The connection's error notices are the client's notices: the kinds keep their numbers. Its
    // status notices are the management program's own and share a number with a client message.
    if (msg == WM_ERROR_NOTICE) {
        const DWORD v = static_cast<DWORD>(l);
        msg = WM_CLIENT_NOTICE;
        l = ClientNoticeParam(static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF));
    } else if (msg == WM_STATUS_NOTICE) {
        DebugTrace("status notice %08lx not shown\n", static_cast<unsigned long>(l));
        return;
    }
    if (HWND h = m_hPostTarget.load()) ::PostMessage(h, msg, w, l);
}

ConnSlotRecord CClientDlg::GetSlotRecord(int slot) const {
    CCsGuard g(m_csSlot);
    return slot == 0 ? m_slotRecord : ConnSlotRecord{};
}

void CClientDlg::SetSlotRecord(int slot, const ConnSlotRecord& r) {
    if (slot != 0) return;
    DWORD gen = 0;
    {
        CCsGuard g(m_csSlot);
        m_slotRecord = r;
        if (r.state == 1 && m_pSession) gen = m_pSession->m_nConnGen;
    }
    // A login was accepted: the window checks the family on its own thread.
    if (gen != 0)
        if (HWND h = m_hPostTarget.load()) ::PostMessage(h, WM_CLIENT_SESSION_LOGIN, gen, 0);
}

void CClientDlg::SetSlotState(int slot, int state) {
    CCsGuard g(m_csSlot);
    if (slot == 0 && m_slotRecord.state != 0) m_slotRecord.state = state;
}

void CClientDlg::ClearSlotRecord(int slot) {
    CCsGuard g(m_csSlot);
    if (slot == 0) m_slotRecord = ConnSlotRecord{};
}

CDvrConnection* CClientDlg::SlotConnection(int slot) const {
    CCsGuard g(m_csSlot);
    return slot == 0 ? m_pSession : nullptr;
}

bool CClientDlg::WithSlotConnection(int slot, const std::function<void(CDvrConnection&)>& fn,
                                    std::source_location) {
    CCsGuard g(m_csSlot);
    if (slot != 0 || !m_pSession || m_pSession->m_bCloseClaimed) return false;
    fn(*m_pSession);
    return true;
}

bool CClientDlg::PlaceConnection(int, CDvrConnection*) {
    // The client makes its one connection itself and never reconnects.
    return false;
}

void CClientDlg::ClearSlotIf(int slot, const CDvrConnection* c) {
    CCsGuard g(m_csSlot);
    if (slot == 0 && m_pSession == c) {
        m_pSession = nullptr;
        m_sessionGen = 0;
    }
}

void CClientDlg::DisconnectSlot(int slot, HTREEITEM, DWORD connGen) {
    if (slot != 0) return;
    CDvrConnection* c = nullptr;
    {
        CCsGuard g(m_csSlot);
        c = m_pSession;
        if (!c) return;
        if (connGen != 0 && c->m_nConnGen != connGen) return;
        if (c->m_bCloseClaimed.exchange(true)) return;  // another thread is closing it
        ++m_nClosing;
    }
    // The recorder's windows end with it: the remote panel and its sub-window, the setup window, PTZ.
    for (PostTarget t : {PostTarget::RemotePanelSub, PostTarget::RemotePanel, PostTarget::RemoteSetup,
                         PostTarget::PtzWindow})
        m_routes.Post(t, 0, WM_CLOSE_WINDOW, 0, 0);
    c->DestroyWindow();
    c->PostNcDestroy();
    {
        CCsGuard g(m_csSlot);
        if (m_pSession == c) {
            m_pSession = nullptr;
            m_sessionGen = 0;
        }
        m_slotRecord = ConnSlotRecord{};
    }
    // A remote panel of this connection still runs further down the user-interface thread's stack:
    // its run deletes the object.
    if (!c->KeepForPanelRun()) delete c;
    --m_nClosing;
}

void CClientDlg::StartAutoConnect(int) {
    // A lost recorder is connected again by the user: the notice has told them.
}

void CClientDlg::WriteProgramLog(int, int kind, int subKind, int, const char* user, const char* site) {
    if (m_pLog)
        m_pLog->Write(static_cast<DWORD>(kind), static_cast<DWORD>(subKind), user, site,
                      ClientConnHostLocalTime());
}

void CClientDlg::WriteConnectionEvent(const char*, const char* state, const char* detail, const char*, BOOL) {
    {
        CCsGuard g(m_csEvents);
        CString line;
        line.Format("%s|%s", state ? state : "", detail ? detail : "");
        m_events.push_back(line);
    }
    int event = 0, sub = 0;
    if (!ClientNoticeForConnectionDetail(detail, &event, &sub)) return;
    DWORD gen = 0;
    {
        CCsGuard g(m_csSlot);
        if (m_pSession) gen = m_pSession->m_nConnGen;
    }
    if (gen != 0) PostConnectionNotice(gen, event, sub);
}

std::vector<CString> CClientDlg::ConnectionEvents() const {
    CCsGuard g(m_csEvents);
    return m_events;
}

bool CClientDlg::StartWorker(std::function<void()> body, std::atomic<DWORD>* idOut) {
    ++m_nWorkers;
    const bool ok = BeginThread(
        [this, body = std::move(body)] {
            body();
            --m_nWorkers;
        },
        idOut);
    if (!ok) --m_nWorkers;
    return ok;
}

bool CClientDlg::FindSiteCameraNames(const char*, const char*,
                                     char[kSiteCameraNames][kSiteCameraNameSize]) const {
    // The client keeps its camera names in its local preferences, not per recorder.
    return false;
}

void CClientDlg::FillSiteChannels(int, int, HTREEITEM) {}

void CClientDlg::ShowRemoteSetupError() {
    DebugTrace("Remote Setup Error!!!\n");
}
