// The main window itself: its buttons, the video window, the commands and the notices.
#include "client/ClientDlg.h"

#include <cstring>
#include <iterator>
#include <new>

#include "client/ClientFilePlayer.h"
#include "devices/ptz/PtzLogic.h"
#include "platform/base/DebugTrace.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/sys/Locale.h"
#include "platform/ui/DlgControls.h"
#include "platform/ui/Gdi.h"
#include "protocol/DvrConnection.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "ui/CommonDlgs.h"

namespace {

// The rows are matched by position with the member list in OnInitDialog. The first four get their
// texts one by one there; the rest take theirs from kClientDlgButtonText, so a new row means a
// change in all three places.
constexpr DlgControl kClientDlgControls[] = {
    {IDC_CLIENT_CONNECT, CtlClass::Button, {53, 25, 90, 57}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CLIENT_QUIT, CtlClass::Button, {386, 25, 423, 57}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CLIENT_VERSION, CtlClass::Button, {662, 24, 694, 56}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CLIENT_LIVE, CtlClass::Button, {872, 413, 906, 447}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CLIENT_FULL, CtlClass::Button, {872, 379, 906, 413}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CLIENT_OSD, CtlClass::Button, {872, 447, 906, 481}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CLIENT_ARRANGE, CtlClass::Button, {872, 481, 906, 515}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CLIENT_SAVE, CtlClass::Button, {872, 515, 906, 549}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CLIENT_RECORD, CtlClass::Button, {490, 649, 540, 681}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CLIENT_PAN, CtlClass::Button, {238, 25, 275, 57}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CLIENT_ZOOM, CtlClass::Button, {275, 25, 312, 57}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CLIENT_REMOTE_SEARCH, CtlClass::Button, {90, 25, 127, 57}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CLIENT_REMOTE_SETUP, CtlClass::Button, {127, 25, 164, 57}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CLIENT_LOCAL_SEARCH, CtlClass::Button, {164, 25, 201, 57}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CLIENT_LOCAL_SETUP, CtlClass::Button, {201, 25, 238, 57}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CLIENT_FIRMWARE, CtlClass::Button, {312, 25, 349, 57}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CLIENT_REBOOT, CtlClass::Button, {349, 25, 386, 57}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CLIENT_MINIMIZE, CtlClass::Button, {870, 34, 888, 51}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CLIENT_LOAD, CtlClass::Button, {872, 549, 906, 583}, 0, WS_VISIBLE | BS_PUSHBUTTON},
};
// The texts of the buttons after the first four, in the table's order.
constexpr const char* kClientDlgButtonText[] = {"Full",   "OSD",    "Arrange", "Save",   "Rec",
                                                "Pan",    "Zoom",   "RSearch", "RSetup", "LSearch",
                                                "LSetup", "FirmUp", "Reboot",  "Min",    "Load"};
// Indexed by split button, like kClientSplitModes: entry i is the caption of the button that
// selects mode kClientSplitModes[i].
constexpr const char* kClientDlgSplitText[kClientSplitButtons] = {"1", "4",  "6",  "7", "8",
                                                                  "9", "10", "13", "16"};

// The skinned box of a notice, each line as wide as its text times the language's factor.
int ClientDlgRunSkinBox(CWnd* main, const ClientNoticeBox& box, BYTE alpha, double widthFactor) {
    CMessageBoxDlg dlg(main, alpha);
    dlg.m_nLineCount = box.nLines;
    dlg.m_nButtonMode = box.nButtonMode;
    std::unique_ptr<CClientDC> dc;
    // Without a window there is no device context to measure with, and the line widths stay 0.
    if (main && main->IsWindow()) dc = std::make_unique<CClientDC>(main);
    for (int i = 0; i < box.nLines && i < 3; ++i) {
        std::strncpy(dlg.m_szLine[i], box.line[i].c_str(), sizeof dlg.m_szLine[i] - 1);
        const CSize ext = dc ? dc->GetTextExtent(box.line[i]) : CSize(0, 0);
        // Example: a text 100 pixels wide with a factor of 1.2 gets a line width of 120.
        dlg.m_nLineWidth[i] = static_cast<int>(ext.cx * widthFactor);
    }
    // The device context is given back before the modal loop starts, instead of being held for as
    // long as the box stays open.
    dc.reset();
    return dlg.DoModal() == IDOK ? IDOK : IDCANCEL;
}

}  // namespace

// Inverse of kClientSplitModes; -1 means that no button selects this mode.
int ClientSplitButtonOfMode(int mode) {
    for (int i = 0; i < kClientSplitButtons; ++i)
        if (kClientSplitModes[i] == mode) return i;
    return -1;
}

// OnSessionLogin turns away recorders of other families, and the video window is set up for this
// family's streams alone.
bool ClientServesFamily(int family) {
    return family == MF_P6000;
}

// Runs before there is a window, so it prepares only what needs none. A missing decoder library is
// traced and tolerated.
CClientDlg::CClientDlg(const ClientSettings& settings, const ClientLocalPrefs& prefs, CClientProgramLog* log,
                       bool playerOnly)
    : CDialog(IDD_CLIENT, nullptr),
      m_settings(settings),
      m_prefs(prefs),
      m_pLog(log),
      m_bPlayerOnly(playerOnly) {
    if (m_prefs.m_strSaveRoot.IsEmpty())
        m_prefs.m_strSaveRoot = CString(DefaultClientSaveRoot(m_settings).string());
    m_ffmpeg.Bind();
    m_hDecoderLib = LoadLibrary(kClientDecoderLibName);
    if (!m_hDecoderLib) DebugTrace("%s not loaded: the tiles are drawn undecoded\n", kClientDecoderLibName);
    InitResources();
    // A failed allocation leaves a null pointer here instead of throwing, so users of a tile
    // buffer have to allow for null. The trailing parentheses zero the memory.
    for (auto& b : m_pTileBuffers) b.reset(new (std::nothrow) BYTE[kClientTileBufferSize]());
}

// The connection is closed before the library is freed, because FreeLibrary can unmap code that is
// still being called. OnDestroy has normally disconnected already; this call covers an object
// whose window was never created.
CClientDlg::~CClientDlg() {
    Disconnect();
    if (m_hDecoderLib) FreeLibrary(m_hDecoderLib);
    FreeResources();
}

BOOL CClientDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // From here on PostConnectionNotice has a window to post to; before this it finds null and
    // posts nothing.
    m_hPostTarget = m_hWnd;
    SetWindowText(m_settings.WindowTitle);
    MoveWindow(0, 0, kClientWidth, kClientHeight);
    CreateDlgControls(
        this, kClientDlgControls,
        {&m_btnConnect, &m_btnQuit, &m_btnVersion, &m_btnLive, &m_btnFull, &m_btnOsd, &m_btnArrange,
         &m_btnSave, &m_btnRecord, &m_btnPan, &m_btnZoom, &m_btnRemoteSearch, &m_btnRemoteSetup,
         &m_btnLocalSearch, &m_btnLocalSetup, &m_btnFirmware, &m_btnReboot, &m_btnMinimize, &m_btnLoad});
    {
        // Same order as kClientDlgButtonText, which the loop below indexes in step; both hold 15
        // entries.
        CButton* more[] = {&m_btnFull,        &m_btnOsd,         &m_btnArrange,    &m_btnSave,
                           &m_btnRecord,      &m_btnPan,         &m_btnZoom,       &m_btnRemoteSearch,
                           &m_btnRemoteSetup, &m_btnLocalSearch, &m_btnLocalSetup, &m_btnFirmware,
                           &m_btnReboot,      &m_btnMinimize,    &m_btnLoad};
        for (std::size_t i = 0; i < std::size(more); ++i) more[i]->SetWindowText(kClientDlgButtonText[i]);
    }
    m_btnConnect.SetWindowText(LoadResString(IDS_CONNECT));
    m_btnQuit.SetWindowText("Quit");
    m_btnVersion.SetWindowText("VerInfo");
    m_btnLive.SetWindowText("Live");
    // Channel numbers are 0-based in the code and 1-based on the buttons: the control id
    // IDC_CLIENT_CHANNEL_FIRST + 15 carries the text "16".
    for (int i = 0; i < 16; ++i) {
        CString t;
        t.Format("%d", i + 1);
        m_btnChannel[i].Create(t, WS_VISIBLE | BS_PUSHBUTTON, CRect(22, 73 + 34 * i, 52, 107 + 34 * i), this,
                               IDC_CLIENT_CHANNEL_FIRST + i);
    }
    // Nine rows of 34 pixels from 73 end at 379, exactly where the Full button begins in
    // kClientDlgControls.
    for (int i = 0; i < kClientSplitButtons; ++i)
        m_btnSplit[i].Create(kClientDlgSplitText[i], WS_VISIBLE | BS_PUSHBUTTON,
                             CRect(872, 73 + 34 * i, 906, 107 + 34 * i), this, IDC_CLIENT_SPLIT_FIRST + i);
    // Stays disabled until OnSessionLogin accepts a recorder, and Disconnect disables it again.
    m_btnLive.EnableWindow(FALSE);
    CreatePlayRow();
    OpenMixer();

    m_pVideoWnd = std::make_unique<CMultiScreenDlg>(0, this);
    m_pVideoWnd->CreateScreen(this);
    m_pVideoWnd->SetDrawYuv(m_prefs.m_nDrawMode == 0 ? 1 : 0);
    m_pVideoWnd->SetScreenRect(kClientVideoRect.left, kClientVideoRect.top, kClientVideoRect.right,
                               kClientVideoRect.bottom, 1, RGB(0, 0, 0));
    // The starting layout is set by its mode here and by its button index further down, so a
    // change to one needs the other changed with it.
    m_pVideoWnd->SetSplitMode(14);
    // The client's decode threads write into the window's own buffers, pictures of the one family.
    m_pVideoWnd->SetStreamFamily(MF_P6000);
    m_pVideoWnd->SetTileBufferCapacity(kClientTileBufferSize);
    // The window gets bare pointers while m_pTileBuffers keeps ownership, so the buffers have to
    // outlive the window's use of them.
    for (int c = 0; c < kClientChannels; ++c) m_pVideoWnd->SetTileBuffer(c, m_pTileBuffers[c].get());
    m_pVideoWnd->ShowWindow(SW_SHOW);
    m_nSplitButton = 8;
    ShowSplitButtons();
    // Posted, not called, so that m_onShown runs from the message loop after this handler has
    // returned.
    PostMessage(WM_CLIENT_STARTED);
    return TRUE;
}

// The order matters: playback and the connection stop first, the image workers finish next, then
// the post target is cleared, and only then does the video window go.
void CClientDlg::OnDestroy() {
    StopLocalPlay();
    DestroyBookmarkBar();
    Disconnect();
    KillTimer(kClientSaveImageTimer);
    // The workers write their files to the end.
    for (auto& w : m_pSaveImage)
        if (w) w->DestroyWindow();
    // Nothing a worker posts from now on reaches a window that is going.
    m_hPostTarget = nullptr;
    if (m_pVideoWnd && m_pVideoWnd->IsWindow()) {
        m_pVideoWnd->LeaveFullScreen();
        m_pVideoWnd->DestroyWindow();
    }
    RestoreMixer();
    CDialog::OnDestroy();
}

BOOL CClientDlg::OnEraseBkgnd(CDC* pDC) {
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, RGB(50, 100, 170));
    return TRUE;
}

// Clicks are sorted by id range first: channels, split buttons, the play row, then the single
// commands. Other notification codes go to the base class.
BOOL CClientDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) != BN_CLICKED) return CDialog::OnCommand(wParam, lParam);
    if (id >= IDC_CLIENT_CHANNEL_FIRST && id < IDC_CLIENT_CHANNEL_FIRST + 16) {
        SelectChannel(static_cast<int>(id - IDC_CLIENT_CHANNEL_FIRST));
        return TRUE;
    }
    if (id >= IDC_CLIENT_SPLIT_FIRST && id < IDC_CLIENT_SPLIT_FIRST + kClientSplitButtons) {
        SetSplitMode(static_cast<int>(id - IDC_CLIENT_SPLIT_FIRST));
        return TRUE;
    }
    // The record button is held out of the range test so that its click reaches OnRecord in the
    // switch below.
    if (id >= IDC_CLIENT_PLAY_FIRST && id < IDC_CLIENT_PLAY_FIRST + kClientPlayButtons &&
        id != IDC_CLIENT_RECORD) {
        OnPlayControl(id);
        return TRUE;
    }
    switch (id) {
        case IDC_CLIENT_CONNECT: {
            if (m_bPlayerOnly) return TRUE;
            // The button is a toggle on the session, not on the login: a second click while the
            // connection is still being made closes it.
            if (Session()) {
                Disconnect();
                return TRUE;
            }
            SiteLogin login;
            // The callback supplies the login. With no callback set, or when it returns false,
            // nothing happens.
            if (m_pickRecorder && m_pickRecorder(&login)) Connect(login);
            return TRUE;
        }
        case IDC_CLIENT_LIVE:
            ToggleLive();
            return TRUE;
        case IDC_CLIENT_VERSION:
            // Posted so that the box opens through OnNotice after this click has been handled,
            // under the same one-box rule as other notices.
            PostMessage(WM_CLIENT_NOTICE, 0, ClientNoticeParam(kNoticeVersion, 0));
            return TRUE;
        case IDC_CLIENT_QUIT:
            OnQuit();
            return TRUE;
        case IDC_CLIENT_FULL:
            OnFullScreen();
            return TRUE;
        case IDC_CLIENT_OSD:
            OnOsd();
            return TRUE;
        case IDC_CLIENT_ARRANGE:
            OnArrange();
            return TRUE;
        case IDC_CLIENT_SAVE:
            OnSaveImage();
            return TRUE;
        case IDC_CLIENT_LOAD:
            OnLoadImage();
            return TRUE;
        case IDC_CLIENT_RECORD:
            OnRecord();
            return TRUE;
        case IDC_CLIENT_REBOOT:
            OnReboot();
            return TRUE;
        case IDC_CLIENT_MINIMIZE:
            ShowWindow(SW_MINIMIZE);
            return TRUE;
        case IDC_CLIENT_AUDIO:
            OnAudio();
            return TRUE;
        case IDC_CLIENT_SOUND:
            OnSound();
            return TRUE;
        case IDC_CLIENT_LOCAL_SEARCH:
            // Until the local search window comes: the downloads play from their first second.
            if (!m_pFilePlayer) PlayDownloads(0);
            return TRUE;
        case IDC_CLIENT_REMOTE_SEARCH:
            OnRemoteSearch();
            return TRUE;
        case IDC_CLIENT_REMOTE_SETUP:
            OnRemoteSetup();
            return TRUE;
        case IDC_CLIENT_PAN:
        case IDC_CLIENT_ZOOM:
            PtzMode(id == IDC_CLIENT_ZOOM ? 1 : 0);
            return TRUE;
        case IDC_CLIENT_FIRMWARE:
            OnUnbuiltWindow(id);
            return TRUE;
        case IDC_CLIENT_LOCAL_SETUP:
            OpenLocalSetup();
            return TRUE;
        default:
            break;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// Results from the connection and the controls arrive here as messages, so their handlers run on
// the window's own thread.
LRESULT CClientDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLIENT_NOTICE:
            OnNotice(ClientNoticeEvent(lParam), ClientNoticeSub(lParam));
            return 0;
        case WM_CONN_CLOSED:
            OnConnClosed(static_cast<int>(wParam), static_cast<DWORD>(lParam));
            return 0;
        case WM_CLIENT_OPEN_REMOTE_SETUP:
            OnOpenRemoteSetup();
            return 0;
        case WM_PTZ_PAD_KEY_MSG:
            OnPtzPadKey(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case WM_PTZ_PRESET_MSG:
            OnPtzPreset(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case WM_CLIENT_SESSION_LOGIN:
            OnSessionLogin(static_cast<DWORD>(wParam));
            return 0;
        case WM_CLIENT_DECODER_INIT_ERROR:
            OnDecoderInitError();
            return 0;
        case WM_CLIENT_STARTED:
            // Moved into a local before the call, so the callback can set m_onShown again without
            // destroying the function that is running.
            if (auto shown = std::move(m_onShown)) shown();
            return 0;
        case WM_LISTEN_STARTED:
        case WM_LISTEN_STOPPED:
            return 0;
        case WM_SLIDER_DOWN:
            if (wParam == IDC_CLIENT_POSITION && m_pFilePlayer) m_pFilePlayer->OnSliderDown();
            return 0;
        case WM_SLIDER_MOVE:
        case WM_SLIDER_UP:
            // The volume follows the slider during the drag as well as on release, while the file
            // player gets separate calls for move and release and takes the final position from
            // lParam.
            if (wParam == IDC_CLIENT_VOLUME) OnVolume(static_cast<int>(lParam));
            if (wParam == IDC_CLIENT_POSITION && m_pFilePlayer) {
                if (message == WM_SLIDER_MOVE)
                    m_pFilePlayer->OnSliderMove();
                else
                    m_pFilePlayer->OnSliderUp(static_cast<int>(lParam));
            }
            return 0;
        case WM_CLIENT_PLAYER_UI:
            OnPlayerUi(static_cast<int>(wParam), lParam);
            return 0;
        case WM_CLIENT_SHOW_BOOKMARK_BAR:
            OnShowBookmarkBar(wParam);
            return 0;
        default:
            break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// True means only that the connect thread was started; the login is reported later through
// WM_CLIENT_SESSION_LOGIN. Player-only mode, an empty host, a port outside 1 to 65535 and a login
// that does not fit are refused before anything is created.
bool CClientDlg::Connect(const SiteLogin& login) {
    if (m_bPlayerOnly || !login.host[0] || login.port <= 0 || login.port > 65535) return false;
    if (login.fit != LoginFit::Fits) return false;
    CDvrConnection* c = nullptr;
    {
        // The test for a session and the storing of the new one share one lock, so two callers
        // cannot both create a connection.
        CCsGuard g(m_csSlot);
        if (m_pSession) return false;
        DebugTrace("Connect... %s %d %s %s\n", login.host, login.port, login.user, login.name);
        c = new CDvrConnection(*this, login, 0, nullptr);
        m_pSession = c;
        // Bit 32 is set above the connection's generation, which keeps the value nonzero even for
        // generation 0. Generation 5 gives 0x100000005.
        m_sessionGen = std::uint64_t{1} << 32 | c->m_nConnGen;
        m_slotRecord = ConnSlotRecord{};
        // Started under the slot lock: a close from another thread then finds the connect thread running.
        c->Start();
    }
    m_btnConnect.SetWindowText(LoadResString(IDS_DISCONNECT));
    return true;
}

// Also reached with no session, for instance from the destructor after OnDestroy. It blocks until
// running closes have ended, so a caller must not hold a lock that a close needs.
void CClientDlg::Disconnect() {
    DisconnectSlot(0, nullptr, 0);
    // A close another thread claimed may still be running: nothing of it may outlive this call.
    while (m_nClosing.load() != 0) Sleep(1);
    // The destructor can come here after the window has gone; the controls are then left alone.
    if (IsWindow()) {
        m_btnLive.EnableWindow(FALSE);
        m_btnConnect.SetWindowText(LoadResString(IDS_CONNECT));
        if (m_pVideoWnd) {
            m_pVideoWnd->SetSource(0);
            m_pVideoWnd->SetChannelMask(0, true);
            m_pVideoWnd->Repaint(true);
        }
    }
}

// The dialog ends only when the worker count is zero, so no counted worker is still using this
// object when the caller gets control back.
void CClientDlg::OnQuit() {
    StopLocalPlay();
    Disconnect();
    while (m_nWorkers.load() != 0) Sleep(1);
    EndDialog(IDOK);
}

void CClientDlg::ToggleLive() {
    CDvrConnection* c = Session();
    // Live needs a logged-in session and gives way to playback, whether it comes from the recorder
    // or from a local file.
    if (!c || !c->m_bLoggedIn || c->RemotePlayOn() || m_pFilePlayer) return;
    if (c->m_bLiveOn) {
        c->LiveStop();
        return;
    }
    // A channel count outside 1 to 16 is read as 16. Four channels give (1 << 4) - 1 = 0x000F,
    // sixteen give 0xFFFF; the shift is done in unsigned int, so 16 does not overflow before the
    // cast to WORD.
    const int n = c->m_nChannelNum > 0 && c->m_nChannelNum <= 16 ? c->m_nChannelNum.load() : 16;
    c->m_wChannelMask = static_cast<WORD>((1u << n) - 1u);
    c->LiveRequest(1);
}

bool CClientDlg::PtzHoldsTheLayout() const {
    // The pad's channel stays on screen while the recorder drives it.
    CDvrConnection* c = Session();
    return c && PtzPad() && c->m_nPtzMode == 2;
}

// The mask is read from the video window after the new layout is set, so the recorder is asked for
// the channels of that layout and not of the old one.
void CClientDlg::SetSplitMode(int button) {
    if (button < 0 || button >= kClientSplitButtons || !m_pVideoWnd || PtzHoldsTheLayout()) return;
    m_pVideoWnd->LeaveFullScreen();
    m_pVideoWnd->SetSplitMode(kClientSplitModes[button]);
    m_nSplitButton = button;
    ShowSplitButtons();
    // The same button again still sends the mask: the recorder may have lost it.
    SendVisibleChannels(m_pVideoWnd->GetVisibleChannelMask());
}

void CClientDlg::SelectChannel(int channel) {
    if (channel < 0 || channel >= 16 || !m_pVideoWnd || PtzHoldsTheLayout()) return;
    // A channel whose bit is clear in the window's mask cannot be selected, and the layout stays
    // as it is.
    if (!((m_pVideoWnd->GetChannelMask() >> channel) & 1)) return;
    m_pVideoWnd->LeaveFullScreen();
    // The one-tile view's page is the tile that shows the channel.
    const int tile = m_pVideoWnd->FindChannelTile(channel);
    // If no tile shows the channel or the page is refused, the split button and the requested
    // channels stay unchanged, though full screen has already been left.
    if (tile < 0 || !m_pVideoWnd->SetSplitModePage(0, tile)) return;
    m_nSplitButton = 0;
    ShowSplitButtons();
    SendVisibleChannels(m_pVideoWnd->GetVisibleChannelMask());
}

// This window has a single connection, so the slot is fixed at 0.
void CClientDlg::SendVisibleChannels(WORD visible) {
    RequestShownChannels(0, visible);
}

void CClientDlg::ShowSplitButtons() {
    // The pressed button shows as the focused one; the skin's frames come with the resource library.
    for (int i = 0; i < kClientSplitButtons; ++i)
        if (m_btnSplit[i].IsWindow()) m_btnSplit[i].SetState(i == m_nSplitButton);
}

void CClientDlg::OnSessionLogin(DWORD gen) {
    CDvrConnection* c = Session();
    // The message was posted and may belong to a connection that has since been replaced; the
    // generation number tells them apart.
    if (!c || c->m_nConnGen != gen) return;
    // For another family the closing notice is posted and Live stays disabled. When that notice
    // arrives, OnNotice disconnects.
    if (!ClientServesFamily(c->m_nModelFamily)) {
        DebugTrace("Not PDVR6000 !\n");
        PostConnectionNotice(gen, kNoticeSocketClosed, 0);
        return;
    }
    m_bWholePictures = c->m_bFunc2B2 != 0;
    if (m_pVideoWnd) m_pVideoWnd->SetWholePictures(m_bWholePictures);
    m_btnLive.EnableWindow(TRUE);
    // ToggleLive would stop a stream that is already running, hence the test of m_bLiveOn first.
    if (m_bLiveOnLogin && !c->m_bLiveOn) ToggleLive();
}

// Acts only on slot 0 and on the current generation, so a late message from an earlier connection
// cannot close the present one.
void CClientDlg::OnConnClosed(int slot, DWORD gen) {
    if (slot != 0) return;
    CDvrConnection* c = Session();
    if (!c || c->m_nConnGen != gen) return;
    PostConnectionNotice(gen, kNoticeSocketClosed, 0);
    // Closed here too, in case the notice is dropped behind an open box.
    Disconnect();
}

// Posts at most one notice per connection generation in a row. After a login refused for its
// family, the closing of that same connection therefore brings no second box.
void CClientDlg::PostConnectionNotice(DWORD gen, int event, int sub) {
    {
        CCsGuard g(m_csSlot);
        if (m_nNoticeGen == gen) return;
        m_nNoticeGen = gen;
    }
    // The handle is read once into a local, so the tested value is the one used even if OnDestroy
    // clears the member meanwhile.
    if (HWND h = m_hPostTarget.load()) ::PostMessage(h, WM_CLIENT_NOTICE, 0, ClientNoticeParam(event, sub));
}

int CClientDlg::RunBox(const ClientNoticeBox& box, double widthFactor) {
    // A modal box keeps dispatching messages, so further notices can arrive while it is open; this
    // flag makes OnNotice and OnDecoderInitError drop them.
    m_bNoticeOpen = true;
    const int r = m_runNoticeBox
                      ? m_runNoticeBox(box)
                      : ClientDlgRunSkinBox(this, box, m_prefs.m_abOpacity[kOpacityNotice], widthFactor);
    m_bNoticeOpen = false;
    return r == IDOK ? IDOK : IDCANCEL;
}

void CClientDlg::OnNotice(int event, int sub) {
    // Comes before the one-box test so that the connection is closed even when the notice itself
    // is dropped. It also means the state taken below shows no login for this event.
    if (event == kNoticeSocketClosed) Disconnect();
    // One box at a time: a notice that comes while one is open is dropped.
    if (m_bNoticeOpen) return;
    ClientNoticeState state;
    if (CDvrConnection* c = Session()) state.loggedIn = c->m_bLoggedIn != 0;
    const ClientNoticeBox box = DescribeClientNotice(event, sub, state);
    // The reboot has no box of its own: its password box comes first.
    if (box.onOk == ClientNoticeAction::RebootPrompt) {
        m_shownNotices.push_back(ClientNoticeParam(event, sub));
        // Set by hand because this path does not go through RunBox, which otherwise maintains the
        // flag.
        m_bNoticeOpen = true;
        RebootPrompt();
        m_bNoticeOpen = false;
        return;
    }
    if (!box.shown) return;
    m_shownNotices.push_back(ClientNoticeParam(event, sub));
    const int r = RunBox(box, ClientNoticeWidthFactor(GetUserDefaultLangID(), event));
    // The action is carried out only if a login existed when the box opened and one still exists
    // after it was answered.
    if (r != IDOK || !state.loggedIn) return;
    // The session is fetched afresh, because messages handled while the box was open may have
    // closed the earlier connection.
    CDvrConnection* c = Session();
    if (!c || !c->m_bLoggedIn) return;
    switch (box.onOk) {
        case ClientNoticeAction::RebootIfAllowed:
            // The right is checked after the user's OK, at the moment the command would be sent.
            if (!HasRight(kClientRebootRight))
                NoAuthority();
            else
                c->Reboot();
            break;
        case ClientNoticeAction::ResendDbUpdate:
            c->SendDbUpdate();
            break;
        case ClientNoticeAction::DbInit:
            // The connection closes the setup window once the request has gone.
            c->DbInit();
            break;
        case ClientNoticeAction::RemoteSearchAgain:
            OnRemoteSearch();
            break;
        default:
            break;
    }
}

void CClientDlg::OnDecoderInitError() {
    // Shown as the notices are, one box at a time.
    if (m_bNoticeOpen) return;
    ClientNoticeBox box;
    box.shown = true;
    box.nLines = 1;
    box.line[0] = kClientDecoderInitError;
    box.nButtonMode = kClientBoxOkOnly;
    // Uses a fixed width factor, where OnNotice derives it from the user's language and the event.
    RunBox(box, 1.2);
}
