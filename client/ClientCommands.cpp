// The main window's commands beside connecting and the layout: full screen, the text overlay, the
// arrangement, minimising, recording on and off, reboot, saving and loading pictures, and the buttons
// whose windows the client does not have yet, behind the same rights checks (remote search and setup
// are client/ClientRemoteWindows.cpp, PTZ client/ClientPtz.cpp).
#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "client/ClientDlg.h"
#include "live/ImageView.h"
#include "live/PreviewFileDlg.h"
#include "platform/base/DebugTrace.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/ui/Monitors.h"
#include "protocol/DvrConnection.h"
#include "resources/ResourceIds.h"
#include "ui/CommonDlgs.h"

namespace {

// Carries the point to look for into the monitor enumeration and the result out. found stays -1
// until a monitor contains the point.
struct ClientMonitorSearch {
    POINT centre;
    int index = 0, found = -1;
};

// Returning FALSE ends the enumeration, either on a hit or after the fourth monitor, when index
// reaches 4. A monitor whose information cannot be read still takes up an index.
BOOL ClientFindCentreMonitor(HMONITOR m, HDC, RECT*, LPARAM data) {
    auto* s = reinterpret_cast<ClientMonitorSearch*>(data);
    MONITORINFO info;
    if (GetMonitorInfo(m, &info) && CRect(info.rcMonitor).PtInRect(s->centre)) {
        s->found = s->index;
        return FALSE;
    }
    return ++s->index < 4;
}

// Local wall-clock time as seconds, for log entries and snapshots: five hours west of UTC the
// offset is -18000.
std::int32_t ClientCommandsLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<std::int32_t>(now + local.tm_gmtoff);
}

// The bytes are zeroed before the string is emptied, because emptying alone need not overwrite
// them. sodium_memzero is used since a compiler may drop a plain memset on memory that is not read
// again.
void ClientWipeText(CString& text) {
    if (!text.str().empty()) sodium_memzero(text.str().data(), text.str().size());
    text.Empty();
}

}  // namespace

// Returns the enumeration index of the monitor under the window's centre, which need not be the
// system's primary one. A window from x = 1800 to 2440 has its centre at 2120, so it counts for a
// monitor starting at 1920 although it overlaps the one before. Without a window the answer is 0.
int CClientDlg::PrimaryMonitor() const {
    if (!IsWindow()) return 0;
    CRect rc;
    GetWindowRect(&rc);
    ClientMonitorSearch s;
    s.centre = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    EnumDisplayMonitors(nullptr, nullptr, &ClientFindCentreMonitor, reinterpret_cast<LPARAM>(&s));
    // None of the first four holds it: the primary one.
    return s.found >= 0 ? s.found : 0;
}

void CClientDlg::OnFullScreen() {
    if (!m_pVideoWnd || m_pVideoWnd->IsFullScreen()) return;
    m_pVideoWnd->EnterFullScreen(PrimaryMonitor());
}

void CClientDlg::OnOsd() {
    if (!m_pVideoWnd) return;
    int mode = 0;
    m_pVideoWnd->GetOsdMode(&mode);
    // Steps 0, 1, 2 and back to 0; a mode outside that range also returns to 0.
    m_pVideoWnd->SetOsdMode(mode >= 0 && mode < 2 ? mode + 1 : 0);
    m_pVideoWnd->Repaint(false);
}

void CClientDlg::OnArrange() {
    if (!m_pVideoWnd) return;
    m_pVideoWnd->ArrangeChannels();
    m_pVideoWnd->Repaint(false);
    // The mask is read after the arrangement, so it describes the new layout.
    SendVisibleChannels(m_pVideoWnd->GetVisibleChannelMask());
}

// False without a session and before the login is accepted, so callers need no separate check for
// either.
bool CClientDlg::HasRight(int row) const {
    CDvrConnection* c = Session();
    return c && c->m_bLoggedIn && c->AccountRight(row) != 0;
}

// True only if the box was confirmed and the text matches the password of the session that exists
// once the box has closed. A set m_runPasswordBox takes the place of the dialog.
bool CClientDlg::AskLoginPassword() {
    if (!Session()) return false;
    CString typed;
    bool ok = false;
    if (m_runPasswordBox) {
        ok = m_runPasswordBox(&typed);
    } else {
        CPasswordDlg dlg(this, m_prefs.m_abOpacity[kOpacityConnect], FALSE);
        dlg.m_nMaxChars = kLoginFieldSize;
        ok = dlg.DoModal() == IDOK;
        typed = dlg.m_strPassword;
        // The text now lives in typed, so the dialog's own copy is wiped at once.
        ClientWipeText(dlg.m_strPassword);
    }
    // The connection may have gone while the box was open.
    CDvrConnection* c = Session();
    if (!ok || !c) {
        ClientWipeText(typed);
        return false;
    }
    Secret<kLoginFieldSize + 1> login;
    {
        // The lock covers only the copying of the password; the comparison runs on the local copy
        // after it is released.
        CCsGuard g(c->m_csState);
        login = c->m_site.password;
    }
    return ClientPasswordMatches(typed, login.c_str());
}

// Switching recording on needs only a login. Switching it off needs the record right and the
// password as well.
void CClientDlg::OnRecord() {
    CDvrConnection* c = Session();
    if (!c || !c->m_bLoggedIn) return;
    if (!c->m_bRecording) {
        c->RecordOn();
        return;
    }
    if (!HasRight(kClientRecordRight)) {
        PostMessage(WM_CLIENT_NOTICE, 0, ClientNoticeParam(kNoticeNoAuthority, 0));
        return;
    }
    if (!AskLoginPassword()) return;
    // The session is fetched again, because the pointer taken at the top may be stale after the
    // password box.
    if (CDvrConnection* now = Session(); now && now->m_bLoggedIn) now->RecordOff();
}

// Only posts the notice, so no box opens inside the button's handler. The rights are checked in
// RebootPrompt.
void CClientDlg::OnReboot() {
    if (Session()) PostMessage(WM_CLIENT_NOTICE, 0, ClientNoticeParam(kNoticeReboot, 0));
}

// Asks in a fixed order: the right, the password, the right again, then the confirmation. Any
// failure or a cancel ends it without a reboot.
void CClientDlg::RebootPrompt() {
    if (!HasRight(kClientRebootRight)) {
        PostMessage(WM_CLIENT_NOTICE, 0, ClientNoticeParam(kNoticeNoAuthority, 0));
        return;
    }
    if (!AskLoginPassword()) return;
    // The session or its rights may have changed while the password box was open, so the first
    // check no longer counts.
    if (!HasRight(kClientRebootRight)) {
        PostMessage(WM_CLIENT_NOTICE, 0, ClientNoticeParam(kNoticeNoAuthority, 0));
        return;
    }
    ClientNoticeBox box;
    box.shown = true;
    box.nLines = 1;
    box.textId[0] = IDS_REBOOT_DVR;
    box.line[0] = LoadResString(IDS_REBOOT_DVR);
    box.nButtonMode = kClientBoxOkCancel;
    if (RunBox(box, 1.2) != IDOK) return;
    // The confirmation box also takes time, so the connection and its login are looked up once
    // more before the command goes out.
    if (CDvrConnection* c = Session(); c && c->m_bLoggedIn) c->Reboot();
}

void CClientDlg::ShowTextBox(const CString& text) {
    ClientNoticeBox box;
    box.shown = true;
    box.nLines = 1;
    box.line[0] = text;
    box.nButtonMode = kClientBoxOkOnly;
    RunBox(box, 1.2);
}

void CClientDlg::NoAuthority() {
    PostMessage(WM_CLIENT_NOTICE, 0, ClientNoticeParam(kNoticeNoAuthority, 0));
}

// ---- snapshots ----

void CClientDlg::OnSaveImage() {
    if (!m_pVideoWnd || m_pVideoWnd->Source() == 0) return;
    // A time-stamped name: the client asks for none.
    if (m_pVideoWnd->SaveImage("") > 0) {
        // The button stays disabled until ReapSnapshots, driven by this timer, finds no snapshot
        // left.
        m_btnSave.EnableWindow(FALSE);
        SetTimer(kClientSaveImageTimer, kClientSaveImageMs);
    }
    if (m_pLog) m_pLog->Write(kClientLogLocal, kClientLogSnapshot, "", "", ClientCommandsLocalTime());
}

void CClientDlg::OnLoadImage() {
    if (IsRemoteSetupActive()) return;
    CPreviewFileDlg files(TRUE, "Image", nullptr, OFN_HIDEREADONLY,
                          "JPEG files(*.jpg), BMP files(*.bmp), TIFF files(*.tif)|*.jpg;*.bmp;*.tif||",
                          nullptr);
    // Where Save writes its pictures.
    const std::string folder = (std::filesystem::path(m_prefs.m_strSaveRoot.c_str()) / "Saved").string();
    // The structure keeps only the pointer, so folder must live until DoModal has returned.
    files.m_ofn.lpstrInitialDir = folder.c_str();
    m_pPreviewFileDlg = &files;
    const INT_PTR r = files.DoModal();
    // The dialog is a local object, so the member is cleared as soon as its modal run ends;
    // otherwise it would dangle after the return. m_pImageView is handled the same way below.
    m_pPreviewFileDlg = nullptr;
    if (r != IDOK) return;
    CImageViewDlg view(nullptr);
    view.m_strPath = files.GetPathName();
    m_pImageView = &view;
    view.DoModal();
    m_pImageView = nullptr;
}

// Copies a channel's tile buffer while decoding is held off. Locks are taken in the order slot,
// frame, decoder; other code that needs several of them must keep that order or risk a deadlock.
// The result stays false if the connection is closing or the channel has no CClientVideoThread.
bool CClientDlg::CopyLivePicture(int index, int channel, std::size_t bytes, std::vector<BYTE>* out) {
    if (index != 0 || channel < 0 || channel >= kClientChannels || !out || !m_pTileBuffers[channel])
        return false;
    bool copied = false;
    WithSlotConnection(0, [&](CDvrConnection& c) {
        // The frame lock keeps the decode object in place; it keeps the library off the tile meanwhile.
        CCsGuard frame(c.m_csFrame);
        auto* v = dynamic_cast<CClientVideoThread*>(c.m_pVideoThread[channel].load());
        if (!v) return;
        v->WhileNotDecoding([&] {
            const BYTE* p = m_pTileBuffers[channel].get();
            // The length is capped at the tile buffer's size, so out can be shorter than the
            // caller asked for.
            out->assign(p, p + std::min<std::size_t>(bytes, kClientTileBufferSize));
            copied = true;
        });
    });
    return copied;
}

// Gathers the picture and the current preferences into one request that owns its data, then passes
// it to StartSaveImage. Only index 0 is accepted, and a null prefix becomes an empty one.
bool CClientDlg::StartSnapshot(int index, ScreenSnapshot&& shot, const char* prefix) {
    if (index != 0 || !m_pVideoWnd) return false;
    SnapshotRequest r;
    r.screen = 1;
    r.tile = shot.tile;
    r.width = shot.width;
    r.height = shot.height;
    // Moved, not copied, so the caller's shot must not be used for its picture afterwards.
    r.picture = std::move(shot.picture);
    BYTE yuv = 0;
    m_pVideoWnd->GetDrawMode(&yuv);
    r.yuv = yuv != 0;
    r.family = shot.family;
    r.layoutCode = shot.layout;
    r.saveFormat = m_prefs.m_nSaveFormat;
    r.timeText = shot.timeText;
    r.prefix = prefix ? prefix : "";
    r.saveRoot = static_cast<const char*>(m_prefs.m_strSaveRoot);
    r.localNow = ClientCommandsLocalTime();
    return StartSaveImage(m_pSaveImage, std::move(r));
}

// Counts occupied slots, so a finished snapshot still counts until ReapSnapshots has cleared it.
int CClientDlg::RunningSnapshots() const {
    int n = 0;
    for (const auto& w : m_pSaveImage) n += w != nullptr;
    return n;
}

// Each finished worker has its window destroyed before the object is released. The timer stops and
// the Save button returns only when every slot is empty; with two snapshots running and one done,
// both wait for a later tick.
void CClientDlg::ReapSnapshots() {
    for (auto& w : m_pSaveImage)
        if (w && w->m_bDone) {
            w->DestroyWindow();
            w.reset();
        }
    if (RunningSnapshots() != 0) return;
    KillTimer(kClientSaveImageTimer);
    m_btnSave.EnableWindow(TRUE);
}

void CClientDlg::OnTimer(UINT_PTR id) {
    if (id == kClientSaveImageTimer) {
        ReapSnapshots();
        return;
    }
    CDialog::OnTimer(id);
}
