/*
 * Joins the connections, the windows and the program's shared state, mostly by passing a call to
 * the member that owns the data. Messages from connections go to a test's poster when one is set,
 * otherwise through the window routes. Site-tree changes take two steps: a job is queued on the
 * main window, then a message wakes it to do the work in its own loop. The slot lock guards looks
 * into the connection table's slots, and a connection marked as claimed for closing is treated
 * there as already gone.
 */
#include "app/ZelkomApp.h"

#include <algorithm>

#include "app/MainMessages.h"
#include "app/MainWindowHook.h"
#include "app/SiteTree.h"
#include "media/Mpeg4Decoder.h"
#include "media/PesHeader.h"
#include "protocol/DvrConnection.h"
#include "records/Search.h"

CZelkomApp::CZelkomApp(IMainWindowHook& window)
    : m_window(window),
      m_conns(*this, m_sites),
      m_live(*this, m_conns, m_csReconnect),
      m_decode(*this, *this, *this) {
    m_conns.m_onClosing = [this](int slot) { CloseRecorderWindows(slot); };
}

// No lock: each loop's decoder instance is its own, and the parser reads only the packet.
int CZelkomApp::DecodeMpeg4(int32_t handle, uint32_t option, void* p1, void* p2) {
    return Mpeg4Decode(handle, option, p1, p2);
}

int CZelkomApp::ParsePacketHeader(int kind, const uint8_t* packet, size_t length, uint32_t* pts, int* flags,
                                  int* width, int* height) {
    return ParsePesHeader(kind, packet, length, pts, flags, width, height);
}

// ---- posting -------------------------------------------------------------------------------------------

void CZelkomApp::Post(PostTarget target, UINT msg, WPARAM w, LPARAM l) {
    // Loaded once into a local, because a test may clear the poster between the check and the
    // call.
    if (IWindowPoster* poster = m_pPoster.load())
        poster->Post(target, msg, w, l);
    else
        m_routes.Post(target, -1, msg, w, l);
}

void CZelkomApp::CloseRecorderWindows(int slot) {
    // A sub-window is registered only while the panel has one open.
    const WPARAM w = static_cast<WPARAM>(slot);
    // These are posts, so the call returns before any window has closed. A target with no window
    // for this slot is simply dropped.
    m_routes.Post(PostTarget::RemotePanelSub, slot, WM_CLOSE_WINDOW, w, 0);
    m_routes.Post(PostTarget::RemotePanel, slot, WM_CLOSE_WINDOW, w, 0);
    m_routes.Post(PostTarget::RemoteSetup, slot, WM_CLOSE_WINDOW, w, 0);
    m_routes.Post(PostTarget::OldSetupPage, slot, WM_CLOSE_WINDOW, w, 0);
    m_routes.Post(PostTarget::PtzWindow, slot, WM_CLOSE_WINDOW, w, 0);
}

// ---- IConnectionHost -------------------------------------------------------------------------------------

void CZelkomApp::Post(ConnId who, PostTarget target, UINT msg, WPARAM w, LPARAM l) {
    // A connection that no longer holds its slot gets nothing delivered. Its message falls through
    // to the end, where a recording list it carries is still freed.
    if (m_conns.IsCurrent(who)) {
        if (IWindowPoster* poster = m_pPoster.load()) {
            poster->Post(target, msg, w, l);
            // The return leaves a recording list with the poster, which now has to free it.
            return;
        }
        // False means that no window is registered or that the system refused the post. Either way
        // nobody will receive the list, so control goes on to the delete.
        if (m_routes.Post(target, who.slot, msg, w, l)) return;
    }
    // A recording list belongs to whoever receives it: one that no window takes is freed here.
    if (msg == WM_PLAY_INFO_RESULT || msg == WM_TRANS_INFO_RESULT)
        delete[] reinterpret_cast<PlayIntervalRecord*>(w);
}

ConnSlotRecord CZelkomApp::GetSlotRecord(int slot) const {
    return m_conns.GetSlotRecord(slot);
}

void CZelkomApp::SetSlotRecord(int slot, const ConnSlotRecord& r) {
    m_conns.SetSlotRecord(slot, r);
}

void CZelkomApp::SetSlotState(int slot, int state) {
    m_conns.SetSlotState(slot, state);
}

void CZelkomApp::ClearSlotRecord(int slot) {
    m_conns.ClearSlotRecord(slot);
}

CDvrConnection* CZelkomApp::SlotConnection(int slot) const {
    return m_conns.SlotConnection(slot);
}

bool CZelkomApp::WithSlotConnection(int slot, const std::function<void(CDvrConnection&)>& fn,
                                    std::source_location where) {
    if (slot < 0 || slot >= kMaxConnections) return false;
    // A close claims its connection under the slot lock: holding it keeps the object alive.
    CCsGuard g(m_conns.m_csSlots, where);
    CDvrConnection* c = m_conns.m_pConn[slot];
    // False tells the caller that fn was not run. When it does run, the slot lock is held
    // throughout, so a slow fn holds up every other user of that lock.
    if (!c || c->m_bCloseClaimed) return false;
    fn(*c);
    return true;
}

bool CZelkomApp::PlaceConnection(int slot, CDvrConnection* c) {
    return m_conns.PlaceConnection(slot, c);
}

void CZelkomApp::ClearSlotIf(int slot, const CDvrConnection* c) {
    m_conns.ClearSlotIf(slot, c);
}

void CZelkomApp::DisconnectSlot(int slot, HTREEITEM item, DWORD connGen) {
    DWORD gen = connGen;
    // The generation is read before the table closes the slot, since afterwards the slot may be
    // empty or hold another connection. A caller's 0 means whichever connection is there now.
    if (gen == 0 && slot >= 0 && slot < kMaxConnections) {
        CCsGuard g(m_conns.m_csSlots);
        const CDvrConnection* c = m_conns.m_pConn[slot];
        gen = c ? c->m_nConnGen : 0;
    }
    m_conns.DisconnectSlot(slot, item, connGen);
    // With no connection found there are no channel items to tie to a generation, so no job is
    // queued.
    if (gen == 0) return;
    SiteTreeJob job;
    job.slot = slot;
    job.gen = gen;
    job.item = item;
    // Queued before the post, so the job is already there when the window handles the message. The
    // post uses the routes directly, and a test's poster does not see it.
    m_window.QueueSiteTreeWork(std::move(job));
    m_routes.Post(PostTarget::Main, -1, WM_SITE_TREE_WORK, 0, 0);
}

void CZelkomApp::StartAutoConnect(int slot) {
    m_conns.StartAutoConnect(slot);
}

void CZelkomApp::WriteProgramLog(int recordSize, int kind, int subKind, int reserved, const char* user,
                                 const char* site) {
    m_logs.WriteProgramLog(recordSize, kind, subKind, reserved, user, site);
}

void CZelkomApp::WriteConnectionEvent(const char* site, const char* state, const char* detail,
                                      const char* extra, BOOL bBlink) {
    m_logs.WriteConnectionEvent(site, state, detail, extra, bBlink);
    // Any thread: the window starts the blink timer itself.
    if (bBlink) m_routes.Post(PostTarget::Main, -1, WM_START_CONN_LOG_BLINK, 0, 0);
}

bool CZelkomApp::StartWorker(std::function<void()> body, std::atomic<DWORD>* idOut) {
    return m_conns.StartWorker(std::move(body), idOut);
}

bool CZelkomApp::FindSiteCameraNames(const char* host, const char* name,
                                     char titles[kSiteCameraNames][kSiteCameraNameSize]) const {
    return m_sites.FindSiteCameraNames(host, name, titles);
}

void CZelkomApp::FillSiteChannels(int slot, int channels, HTREEITEM item) {
    m_conns.FillSiteChannels(slot, channels, item);
    SiteTreeJob job;
    job.fill = true;
    job.slot = slot;
    // A negative count becomes 0 and a count above kCameraCount is cut to it, which also bounds
    // the title loop below.
    job.channels = std::clamp(channels, 0, kCameraCount);
    job.item = item;
    CDvrConnection* c = nullptr;
    if (slot >= 0 && slot < kMaxConnections) {
        CCsGuard g(m_conns.m_csSlots);
        c = m_conns.m_pConn[slot];
        // For a closing connection the job still goes out, but without generation, host, name or
        // titles.
        if (c && c->m_bCloseClaimed) c = nullptr;
        if (c) {
            job.gen = c->m_nConnGen;
            job.host = c->m_site.host;
            job.name = c->m_site.name;
        }
    }
    // The caller is the connection itself, so the object lives while its titles are copied.
    if (c)
        for (int i = 0; i < job.channels; ++i) job.titles.emplace_back(c->CamTitle(i).c_str());
    m_window.QueueSiteTreeWork(std::move(job));
    m_routes.Post(PostTarget::Main, -1, WM_SITE_TREE_WORK, 0, 0);
}

IVideoThreadHost* CZelkomApp::VideoThreadHost() {
    return &m_decode;
}

bool CZelkomApp::IsRemoteSetupActive() const {
    return m_conns.IsRemoteSetupActive();
}

IRemotePanel* CZelkomApp::CreateRemotePanel(int slot) {
    return m_makeRemotePanel ? m_makeRemotePanel(slot) : nullptr;
}

IRemotePlayHost* CZelkomApp::RemotePlayHost() {
    return &m_window.RemotePlay();
}

BYTE* CZelkomApp::AcquireTransferBuffer(const CDvrConnection* owner) {
    return m_transferBuffer.Acquire(owner);
}

void CZelkomApp::ReleaseTransferBuffer(const CDvrConnection* owner) {
    m_transferBuffer.Release(owner);
}

ITransferWriter* CZelkomApp::CreateTransferWriterOld(int slot, int subType, DWORD start, DWORD end) {
    return m_makeTransferWriter ? m_makeTransferWriter(slot, subType, start, end) : nullptr;
}

// The connection asks from wherever it is (the site menu runs it under the slot lock): the box comes
// from the window's loop.
void CZelkomApp::ShowRemoteSetupError() {
    Post(PostTarget::Main, WM_REMOTE_SETUP_ERROR, 0, 0);
}

void CZelkomApp::SetPtzPadMark(int slot, bool open) {
    if (open) {
        // Cleared before the new slot is stored, so a reader that matches the new slot does not
        // pick up the flag left by the previous pad.
        m_bPtzDomeMenuOpen = 0;
        m_nPtzPadSlot = slot;
        m_bPtzPadOpen = 1;
    } else if (m_bPtzPadOpen && m_nPtzPadSlot == slot) {
        m_bPtzPadOpen = 0;
        m_nPtzPadSlot = 0;
        m_bPtzDomeMenuOpen = 0;
    }
}

void CZelkomApp::SetPtzDomeMenuMark(int slot, bool open) {
    // Ignored unless the pad is open on this same slot.
    if (m_bPtzPadOpen && m_nPtzPadSlot == slot) m_bPtzDomeMenuOpen = open ? 1 : 0;
}
