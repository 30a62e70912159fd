/*
 * Runs the main window's top bar: constant tables hold the places, refusals and tooltips, and
 * CMainTopBar creates the controls from them and acts on their clicks. A click is offered to the
 * screen controls first, then to the play panels, and only then looked up in the command table,
 * where a refusal swallows it. LayoutTopButtons has to run first, since it stores the pointers the
 * other methods work through and creates the controls that InitToolTips looks for. Maximising and
 * the end of a drag both finish in LayoutMainWindow, which uses the same edge offsets as the
 * creation table.
 */
#include "app/TopBar.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/ProgramLog.h"
#include "app/MainRuntime.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/ui/Wnd.h"
#include "protocol/ConnMessages.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"
#include "ui/SkinPainter.h"

namespace {

// Right-hand and bottom controls are created for the smallest window and moved by LayoutMainWindow.
constexpr int kNominalWidth = kMinMainWidth;
constexpr int kNominalHeight = kMinMainHeight;
constexpr DWORD kShown = WS_VISIBLE | BS_PUSHBUTTON;

// A 49 by 49 square whose top is at 10; Big(76) covers x 76 up to, but not including, 125.
constexpr RECT Big(int x) {
    return {x, 10, x + 49, 59};
}

// LayoutTopButtons builds its list of control objects in the order of these rows and then pairs
// the two by index. Rows tied to the right or bottom edge must keep the offsets of
// ComputeMainWindowLayout, or those controls jump at the first layout.
constexpr DlgControl kTopBarControls[] = {
    {IDC_TOP_REGISTRATION, CtlClass::Button, Big(19), IDB_TOP_REGISTRATION, kShown},
    {IDC_TOP_CONNECT, CtlClass::Button, Big(76), IDB_TOP_CONNECT, kShown},
    {IDC_TOP_SMART, CtlClass::Button, Big(151), IDB_TOP_SMART, kShown},
    {IDC_TOP_ARRANGE, CtlClass::Button, Big(208), IDB_TOP_ARRANGE, kShown},
    {IDC_TOP_SAVE_IMAGE, CtlClass::Button, Big(283), IDB_TOP_SAVE_IMAGE, kShown},
    {IDC_TOP_VIEW_IMAGE, CtlClass::Button, Big(340), IDB_TOP_VIEW_IMAGE, kShown},
    {IDC_TOP_EMAP, CtlClass::Button, Big(415), IDB_TOP_EMAP, kShown},
    {IDC_TOP_SETUP, CtlClass::Button, Big(605), IDB_TOP_SETUP, kShown},
    {IDC_TOP_OSD, CtlClass::Button, Big(472), IDB_TOP_OSD, kShown},
    {IDC_TOP_FULL, CtlClass::Button, Big(529), IDB_TOP_FULL, kShown},
    {IDC_TOP_CONNECTION_LOG, CtlClass::Button, Big(719), IDB_TOP_CONNECTION_LOG, kShown},
    {IDC_TOP_PC_STATUS, CtlClass::Button, Big(662), IDB_TOP_PC_STATUS, kShown},
    {IDC_TOP_MINIMIZE,
     CtlClass::Button,
     {kNominalWidth - 98, 9, kNominalWidth - 72, 35},
     IDB_TOP_MINIMIZE,
     kShown},
    {IDC_TOP_MAXIMIZE,
     CtlClass::Button,
     {kNominalWidth - 67, 9, kNominalWidth - 41, 35},
     IDB_TOP_MAXIMIZE,
     kShown},
    {IDC_TOP_HEALTH,
     CtlClass::Button,
     {kNominalWidth - 165, 9, kNominalWidth - 111, 35},
     IDB_TOP_HEALTH,
     kShown},
    {IDC_TOP_SINGLE, CtlClass::Button, {15, 73, 101, 109}, IDB_MODE_SINGLE, kShown},
    {IDC_TOP_MULTI, CtlClass::Button, {111, 73, 197, 109}, IDB_MODE_MULTI, kShown},
    {IDC_TOP_VERSION,
     CtlClass::Button,
     {kNominalWidth - 231, 10, kNominalWidth - 195, 46},
     IDB_TOP_VERSION,
     kShown},
    {IDCANCEL, CtlClass::Button, {kNominalWidth - 36, 9, kNominalWidth - 10, 35}, IDB_TOP_EXIT, kShown},
    {IDC_SOUND, CtlClass::Button, {22, kNominalHeight - 29, 50, kNominalHeight - 1}, IDB_SOUND, kShown},
    {IDC_VOLUME1, CtlClass::Static, {58, kNominalHeight - 26, 129, kNominalHeight - 17}, 0, WS_VISIBLE},
    {IDC_VOLUME2, CtlClass::Static, {58, kNominalHeight - 14, 129, kNominalHeight - 5}, 0, WS_VISIBLE},
};

// IDCANCEL has no row here, so OnCommand returns FALSE for it and the window handles the exit.
// Single and Multi each refuse in their own mode; without that, a second press would close and
// reopen the screens already shown.
constexpr TopBarCommand kCommands[] = {
    {IDC_TOP_REGISTRATION, kRefuseRemoteSetup, true},
    {IDC_TOP_CONNECT, kRefuseRemoteSetup, true},
    {IDC_TOP_SMART, 0, true},
    {IDC_TOP_ARRANGE, 0, true},
    {IDC_TOP_SAVE_IMAGE, kRefuseRemoteSetup, true},
    {IDC_TOP_VIEW_IMAGE, kRefuseRemoteSetup, true},
    {IDC_TOP_EMAP, kRefuseLiveRequest | kRefuseRemotePlay | kRefuseRemoteSetup, true},
    {IDC_TOP_SETUP, kRefuseRemoteSetup, true},
    {IDC_TOP_OSD, 0, true},
    {IDC_TOP_FULL, 0, true},
    {IDC_TOP_CONNECTION_LOG, kRefuseRemoteSetup, true},
    {IDC_TOP_PC_STATUS, kRefuseRemoteSetup, true},
    {IDC_TOP_MINIMIZE, 0, false},
    {IDC_TOP_MAXIMIZE, 0, false},
    {IDC_TOP_HEALTH, kRefuseRemoteSetup, true},
    {IDC_TOP_SINGLE, kRefuseInSingle | kRefuseLiveRequest | kRefuseRemotePlay, false},
    {IDC_TOP_MULTI, kRefuseInMulti | kRefuseLiveRequest | kRefuseRemotePlay, false},
    {IDC_TOP_VERSION, 0, false},
    {IDC_SOUND, 0, false},
};

// Tooltips of the top bar by id - 20040; 0 for none, 1 for the one literal.
constexpr UINT kTopTips[18] = {IDS_REGISTRATION,
                               IDS_CONNECT,
                               IDS_SMART_DISPLAY,
                               IDS_ARRANGE_SCREEN,
                               IDS_SAVE_IMAGE,
                               IDS_VIEW_IMAGE,
                               IDS_E_MAP,
                               IDS_SETUP,
                               IDS_OSD,
                               IDS_FULL_SCREEN,
                               IDS_CONNECTION_LOG,
                               IDS_PC_STATUS,
                               0,
                               0,
                               1,
                               IDS_SINGLE_SCREEN,
                               IDS_MULTI_SCREEN,
                               0};
// The first two entries stay null because SplitTip answers 0 and 1 before it reads the suffix; the
// same holds for kRowTip.
constexpr const char* kSingleSplitTip[9] = {nullptr, nullptr, " 8", " 9", " 16", " 25", " 36", " 49", " 64"};
constexpr const char* kRowTip[9] = {nullptr, nullptr, " 6", " 7", " 8", " 9", " 10", " 13", " 16"};
constexpr UINT kPlayTip[7] = {IDS_STEP_BACKWARD, IDS_BACKWARD,    IDS_PLAYBACK, IDS_PAUSE, 0,
                              IDS_STOP,          IDS_STEP_FORWARD};
constexpr const char* kSubTip[7] = {
    "Slow Playback - Backward", "Slow Playback - Forward",  "Tagged Archive",          "Bookmark - Add",
    "Bookmark - Search",        "Event Jumping - Backward", "Event Jumping - Backward"};
constexpr const char* kExpandTip[4] = {" 1/4", " 2/4", " 3/4", " 4/4"};

// For example, j = 4 with kRowTip gives the split text followed by " 8", and with kSingleSplitTip
// the same text followed by " 16".
CString SplitTip(int j, const char* const* suffix) {
    if (j == 0) return LoadResString(IDS_FULL_1CH);
    if (j == 1) return LoadResString(IDS_QUAD);
    return LoadResString(IDS_SPLIT) + suffix[j];
}

// Maps an id to its text by range and offset, so the tables must stay in id order. An id outside
// the ranges, or one whose table entry is 0, gives an empty string, which ShowNotAvailable relies
// on to pick a caption instead.
CString ToolTipOf(UINT id) {
    if (id >= IDC_TOP_REGISTRATION && id <= IDC_TOP_VERSION) {
        const UINT s = kTopTips[id - IDC_TOP_REGISTRATION];
        return s == 1 ? CString("Health Check") : s ? LoadResString(s) : CString();
    }
    if (id >= IDC_SINGLE_SPLIT_FIRST && id < IDC_SINGLE_SPLIT_FIRST + 9)
        return SplitTip(static_cast<int>(id - IDC_SINGLE_SPLIT_FIRST), kSingleSplitTip);
    // The 40 ids are four rows of ten, and the tenth id of each row has no split text. Offset 23
    // is column 3 of the third row and takes " 7"; offset 29 falls through to the empty string.
    if (id >= IDC_SPLIT_ROW_FIRST && id < IDC_SPLIT_ROW_FIRST + 40 && (id - IDC_SPLIT_ROW_FIRST) % 10 < 9)
        return SplitTip(static_cast<int>(id - IDC_SPLIT_ROW_FIRST) % 10, kRowTip);
    // kExpandTip has four entries, so IDC_EXPAND_ALL may lie at most four ids above
    // IDC_EXPAND_FIRST.
    if (id >= IDC_EXPAND_FIRST && id < IDC_EXPAND_ALL)
        return LoadResString(IDS_EXPAND) + kExpandTip[id - IDC_EXPAND_FIRST];
    if (id == IDC_EXPAND_ALL) return LoadResString(IDS_REDUCE) + " 1-4";
    if (id == IDC_SOUND) return LoadResString(IDS_MUTE);
    if (id == IDC_SINGLE_AUDIO || (id >= IDC_PANEL_AUDIO_FIRST && id < IDC_PANEL_AUDIO_FIRST + 4))
        return LoadResString(IDS_SELECT_AUDIO);
    // Four panels of seven buttons: the remainder by 7 picks the button whatever its panel. The
    // fifth button has no text.
    if (id >= IDC_PLAY_FIRST && id < IDC_PLAY_FIRST + 28) {
        const UINT s = kPlayTip[(id - IDC_PLAY_FIRST) % 7];
        return s ? LoadResString(s) : CString();
    }
    if (id >= IDC_SUBPANEL_FIRST && id < IDC_SUBPANEL_FIRST + 28)
        return kSubTip[(id - IDC_SUBPANEL_FIRST) % 7];
    return CString();
}

}  // namespace

std::span<const DlgControl> TopBarControlTable() {
    return kTopBarControls;
}

// The pointer refers to a constant table, so it stays valid for the whole run and nobody frees it.
const TopBarCommand* FindTopBarCommand(UINT id) {
    for (const auto& c : kCommands)
        if (c.id == id) return &c;
    return nullptr;
}

CString MainToolTipText(UINT id) {
    CString s = ToolTipOf(id);
    // 79 characters and the closing zero fill the 80-character szText of a tooltip notification.
    if (s.GetLength() > 79) s = s.Left(79);
    return s;
}

// HTCAPTION makes Windows treat a press on the background as one on a title bar, which is what
// lets the window be dragged. Both coordinates must lie in the corner for resizing; one alone
// still drags.
LRESULT MainWindowHitTest(const RECT& window, POINT pt) {
    return (pt.x > window.right - 14 && pt.y > window.bottom - 14) ? HTBOTTOMRIGHT : HTCAPTION;
}

// The least size is applied first and the monitor's size second, so the monitor wins when the two
// conflict: a width of 1000 on a 1024-wide primary monitor grows to 1100 and is then cut to 1024.
// With a null primaryMonitor only the least size holds.
CRect ClampMainWindowRect(const RECT& rc, const RECT* primaryMonitor) {
    CRect r(rc);
    if (r.Width() < kMinMainWidth) r.right = r.left + kMinMainWidth;
    if (r.Height() < kMinMainHeight) r.bottom = r.top + kMinMainHeight;
    if (primaryMonitor) {
        const int w = primaryMonitor->right - primaryMonitor->left,
                  h = primaryMonitor->bottom - primaryMonitor->top;
        if (r.Width() > w) r.right = r.left + w;
        if (r.Height() > h) r.bottom = r.top + h;
    }
    return r;
}

// Because the bounds are inclusive, a point on the shared edge of two neighbouring work areas
// matches both, and the lower index is returned.
int MonitorAtPoint(std::span<const MONITORINFO> monitors, POINT pt) {
    for (size_t i = 0; i < monitors.size(); ++i) {
        const RECT& w = monitors[i].rcWork;
        if (pt.x >= w.left && pt.x <= w.right && pt.y >= w.top && pt.y <= w.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

// Finds the monitor under the centre first, then the first usable one with another index. With
// three usable monitors, a centre on 0 gives 1 and a centre on 2 gives 0. Unlike MonitorAtPoint,
// the right and bottom bounds are exclusive here, so a shared edge belongs to the right-hand or
// lower monitor.
int FindOtherMonitor(std::span<const MONITORINFO> monitors, POINT centre) {
    // An empty work area counts neither as the current monitor nor as a target.
    auto usable = [&](size_t i) {
        const RECT& w = monitors[i].rcWork;
        return w.right - w.left >= 1 && w.bottom - w.top >= 1;
    };
    int here = -1;
    for (size_t i = 0; i < monitors.size() && here < 0; ++i) {
        const RECT& w = monitors[i].rcWork;
        if (usable(i) && centre.x >= w.left && centre.x < w.right && centre.y >= w.top && centre.y < w.bottom)
            here = static_cast<int>(i);
    }
    if (here < 0) return -1;
    for (size_t i = 0; i < monitors.size(); ++i)
        if (static_cast<int>(i) != here && usable(i)) return static_cast<int>(i);
    return -1;
}

// Top-right controls keep their distance from w and bottom-left ones from h, while the site tree
// only changes in height and ends 107 above the bottom. For 1100 by 768 the Minimize button spans
// x 1002 to 1028 and the tree y 124 to 661.
MainWindowLayout ComputeMainWindowLayout(int w, int h) {
    MainWindowLayout l;
    l.siteTree = CRect(17, 124, 17 + 180, 124 + (h - 231));
    l.topRight[0] = {IDC_TOP_MINIMIZE, CRect(w - 98, 9, w - 72, 35)};
    l.topRight[1] = {IDC_TOP_MAXIMIZE, CRect(w - 67, 9, w - 41, 35)};
    l.topRight[2] = {IDCANCEL, CRect(w - 36, 9, w - 10, 35)};
    l.topRight[3] = {IDC_TOP_HEALTH, CRect(w - 165, 9, w - 111, 35)};
    l.topRight[4] = {IDC_TOP_VERSION, CRect(w - 231, 10, w - 195, 46)};
    l.bottomLeft[0] = {IDC_SOUND, CRect(22, h - 29, 50, h - 1)};
    l.bottomLeft[1] = {IDC_VOLUME1, CRect(58, h - 26, 129, h - 17)};
    l.bottomLeft[2] = {IDC_VOLUME2, CRect(58, h - 14, 129, h - 5)};
    return l;
}

// ---------------------------------------------------------------- CMainTopBar

BOOL CMainTopBar::LayoutTopButtons(CDialog* pMain, IMainWindowParts* pParts, CScreenControls* pScreens) {
    // These pointers are kept but not owned, so the objects must outlive this one. They are set
    // before anything else because HasMixer, used further down, reads m_pParts.
    m_pMain = pMain;
    m_pParts = pParts;
    m_pScreens = pScreens;
    std::vector<CWnd*> controls;
    for (const DlgControl& row : kTopBarControls) {
        // The last branch takes every remaining id for a volume slider and uses its distance from
        // IDC_VOLUME1 as an array index. A row with any new id needs a branch of its own, or it
        // would index outside m_sldVolume.
        if (row.id >= IDC_TOP_REGISTRATION && row.id <= IDC_TOP_VERSION)
            controls.push_back(&Button(row.id));
        else if (row.id == IDCANCEL)
            controls.push_back(&m_btnExit);
        else if (row.id == IDC_SOUND)
            controls.push_back(&m_btnSound);
        else
            controls.push_back(&m_sldVolume[row.id - IDC_VOLUME1]);
    }
    if (!CreateDlgControls(pMain, kTopBarControls, std::span<CWnd* const>(controls), SkinDlgControl))
        return FALSE;
    // Skinning sizes a button to its whole strip; the table's rectangle is the button.
    // A child made before its window shows would show with it: rows without WS_VISIBLE are hidden here.
    for (size_t i = 0; i < controls.size(); ++i) {
        controls[i]->MoveWindow(&kTopBarControls[i].rect, FALSE);
        if (!(kTopBarControls[i].style & WS_VISIBLE)) controls[i]->ShowWindow(SW_HIDE);
    }
    m_sldVolume[0].SetChannelBitmap(IDB_VOLUME1_TRACK, IDB_VOLUME1_FILL, FALSE, 0xFF000000, 0, 0);
    m_sldVolume[1].SetChannelBitmap(IDB_VOLUME2_TRACK, IDB_VOLUME2_FILL, FALSE, 0xFF000000, 0, 0);
    for (auto& s : m_sldVolume) {
        s.SetThumbBitmap(IDB_VOLUME_THUMB, IDB_VOLUME_THUMB_ACTIVE, TRUE, 0xFF000000, 0, 0);
        // The range matches the one OnSliderUp accepts; change both together.
        s.SetRange(0, 65535, FALSE);
        s.SetPos(static_cast<int>(kStartVolume));
    }
    // The start volume is remembered even without an open mixer; the sliders then show it but stay
    // disabled.
    m_dwMasterVolume = kStartVolume;
    if (HasMixer()) m_pParts->Mixer()->SetVolume(kStartVolume);
    EnableVolumeSliders();
    // Only records the starting size. LayoutMainWindow overwrites it with the size of the
    // rectangle it is given.
    CRect rc;
    pMain->GetClientRect(&rc);
    m_nWidth = rc.Width();
    m_nHeight = rc.Height();
    return TRUE;
}

// A true result also guarantees that m_pParts is not null, which is why callers use
// m_pParts->Mixer() straight after it.
bool CMainTopBar::HasMixer() const {
    IMasterVolume* m = m_pParts ? m_pParts->Mixer() : nullptr;
    return m && m->IsOpen();
}

// Sliders work only while the sound is on and a mixer is open. The method reads m_bMute, so it has
// to be called after that changes.
void CMainTopBar::EnableVolumeSliders() {
    const BOOL on = !m_bMute && HasMixer();
    for (auto& s : m_sldVolume)
        if (s.IsWindow()) s.EnableWindow(on);
}

// Adds a tool for each listed id that has a control at this moment; controls created later get no
// tooltip. LPSTR_TEXTCALLBACK stores no text, so the tooltip asks for it with TTN_NEEDTEXT, which
// OnToolTipNeedText answers.
void CMainTopBar::InitToolTips() {
    if (!m_pMain || !m_ToolTip.Create(m_pMain)) return;
    struct Range {
        UINT first, last;
    };
    // 20052, 20053 and 20057 are left out, as kTopTips has no text for them. A new control with a
    // tooltip needs its id here as well as a text in ToolTipOf.
    static constexpr Range kTools[] = {{20040, 20051}, {20054, 20056}, {20139, 20147}, {20155, 20160},
                                       {20170, 20178}, {20180, 20188}, {20190, 20198}, {20200, 20208},
                                       {20246, 20249}, {20254, 20254}, {20270, 20297}, {21980, 22007}};
    for (const Range& r : kTools)
        for (UINT id = r.first; id <= r.last; ++id)
            if (CWnd* c = m_pMain->GetDlgItem(static_cast<int>(id))) m_ToolTip.AddTool(c, LPSTR_TEXTCALLBACK);
}

BOOL CMainTopBar::OnToolTipNeedText(NMHDR* pHdr) {
    if (!pHdr || pHdr->code != TTN_NEEDTEXT) return FALSE;
    auto* di = reinterpret_cast<NMTTDISPINFO*>(pHdr);
    // idFrom is a window handle only when this flag is set; without it the cast below would turn a
    // plain id into a handle. The notification still counts as handled.
    if (!(di->uFlags & TTF_IDISHWND)) return TRUE;
    const CWnd* tool = CWnd::FromHandle(reinterpret_cast<HWND>(pHdr->idFrom));
    const CString text = tool ? MainToolTipText(static_cast<UINT>(tool->GetDlgCtrlID())) : CString();
    // strncpy adds no closing zero when the text fills the space, so the next line sets it.
    std::strncpy(di->szText, text.c_str(), sizeof di->szText - 1);
    di->szText[sizeof di->szText - 1] = 0;
    return TRUE;
}

bool CMainTopBar::Refuses(const TopBarCommand& c) const {
    // Mode 1 is the single screen and 0 the multi screens. Without screen controls the mode counts
    // as 0, so the Multi command refuses.
    const int mode = m_pScreens ? m_pScreens->m_nScreenMode : 0;
    if ((c.refuse & kRefuseInSingle) && mode == 1) return true;
    if ((c.refuse & kRefuseInMulti) && mode == 0) return true;
    // The remaining refusals depend on what the window parts are doing; without parts none of them
    // applies.
    if (!m_pParts) return false;
    if ((c.refuse & kRefuseRemoteSetup) && m_pParts->IsRemoteSetupActive()) return true;
    if ((c.refuse & kRefuseLiveRequest) && m_pParts->IsLiveRequestPending()) return true;
    if ((c.refuse & kRefuseRemotePlay) && m_pParts->IsRemotePlayActive()) return true;
    return false;
}

BOOL CMainTopBar::OnCommand(UINT nId) {
    // The screen controls get every id first, so an id they accept never reaches the play panels
    // or the command table.
    if (m_pScreens && m_pScreens->OnCommand(nId)) return TRUE;
    // A play panel id is always finished here: either the remote player takes it or the box
    // appears.
    if (CScreenControls::IsPlayPanelControl(nId)) {
        if (m_pParts && m_pParts->OnRemotePlayButton(nId)) return TRUE;
        ShowNotAvailable(nId);
        return TRUE;
    }
    const TopBarCommand* c = FindTopBarCommand(nId);
    if (!c) return FALSE;
    // A refused command returns TRUE as well, so the window does not go on to treat the id as
    // unknown.
    if (Refuses(*c)) return TRUE;
    switch (nId) {
        case IDC_TOP_MINIMIZE:
            OnMinimize();
            break;
        case IDC_TOP_MAXIMIZE:
            OnMaximize();
            break;
        case IDC_TOP_SINGLE:
            OnSingle();
            break;
        case IDC_TOP_MULTI:
            OnMulti();
            break;
        case IDC_TOP_VERSION:
            OnVersion();
            break;
        case IDC_SOUND:
            OnSoundButton();
            break;
        case IDC_TOP_CONNECTION_LOG:
            OnConnectionLog();
            break;
        case IDC_TOP_OSD:
            OnOsd();
            break;
        case IDC_TOP_SMART:
            if (!m_pParts || !m_pParts->SmartCommand()) ShowNotAvailable(nId);
            break;
        default:
            // Commands without a case of their own go to the single screen first, then to the
            // window opener, and get the box only when both decline.
            if (m_pParts && m_pParts->SingleScreenCommand(nId)) break;
            if (!m_onOpenWindow || !m_onOpenWindow(nId)) ShowNotAvailable(nId);
            break;
    }
    return TRUE;
}

void CMainTopBar::ShowNotAvailable(UINT nId) {
    // The modal box keeps dispatching messages, so another command can arrive while it is open;
    // the pointer test stops a second box from opening on top.
    if (!m_pMain || m_pNotAvailableBox) return;
    CString text = MainToolTipText(nId);
    // A play button without a tooltip goes by its caption.
    if (text.IsEmpty() && nId >= IDC_PLAY_FIRST && nId < IDC_PLAY_FIRST + 28)
        text.Format("Play %u-%u", (nId - IDC_PLAY_FIRST) / 7 + 1, (nId - IDC_PLAY_FIRST) % 7 + 1);
    // For a play button without a tooltip the text comes from the id: offset 11 is panel 2, button
    // 5, giving "Play 2-5".
    ShowNotAvailableText(text);
}

void CMainTopBar::ShowNotAvailableText(const CString& what) {
    if (!m_pMain || m_pNotAvailableBox) return;
    const CString line = what + " " + LoadResString(IDS_NOT_AVAILABLE_YET);
    CMessageBoxDlg box(m_pMain, 255);
    std::strncpy(box.m_szLine[0], line.c_str(), sizeof box.m_szLine[0] - 1);
    CFont font;
    // The line is measured in a memory DC with a size 9 skin font, as the box needs the width
    // before it opens. The width gets 8 extra and is capped at 300: 180 becomes 188, while 320
    // becomes 300.
    CreateSkinFont(font, 9);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* old = dc.SelectObject(&font);
    box.m_nLineWidth[0] = std::min(300, static_cast<int>(dc.GetTextExtent(line).cx) + 8);
    // The old font goes back in because a font still selected into a DC cannot be deleted.
    dc.SelectObject(old);
    box.m_nLineCount = 1;
    box.m_nButtonMode = 1;
    // The box lives on this stack frame, so the pointer is valid only during DoModal and is
    // cleared as soon as that returns.
    m_pNotAvailableBox = &box;
    box.DoModal();
    m_pNotAvailableBox = nullptr;
}

void CMainTopBar::OnVersion() {
    // Posted rather than sent, so this method returns before the window handles the message.
    if (m_pMain && m_pMain->IsWindow())
        m_pMain->PostMessage(WM_ERROR_NOTICE, reinterpret_cast<WPARAM>(m_pMain->m_hWnd), 0x130000);
}

void CMainTopBar::OnMinimize() {
    if (m_pMain && m_pMain->IsWindow()) m_pMain->ShowWindow(SW_SHOWMINIMIZED);
}

// Fills the work area of the monitor under the window's centre, or of the primary one if the
// centre is on none. The window is moved, not put into the Windows maximised state, so a second
// press repeats the move and does not restore the old size.
void CMainTopBar::OnMaximize() {
    if (!m_pMain || !m_pMain->IsWindow() || !m_pParts) return;
    const std::vector<MONITORINFO> monitors = m_pParts->Monitors();
    CRect rc;
    m_pMain->GetWindowRect(&rc);
    int m = MonitorAtPoint(monitors, rc.CenterPoint());
    if (m < 0) m = m_pParts->PrimaryMonitor();
    if (m < 0 || m >= static_cast<int>(monitors.size())) return;
    const CRect work(monitors[static_cast<size_t>(m)].rcWork);
    m_pMain->MoveWindow(&work, TRUE);
    // Windows sends WM_EXITSIZEMOVE only after the user's own dragging, not after MoveWindow, so
    // the layout is started here.
    LayoutMainWindow(work.left, work.top, work.right, work.bottom);
}

void CMainTopBar::OnSoundButton() {
    // The flag flips first because EnableVolumeSliders reads it.
    m_bMute = !m_bMute;
    m_btnSound.SetState(m_bMute ? 4 : 0);
    EnableVolumeSliders();
    if (IMasterVolume* mixer = m_pParts ? m_pParts->Mixer() : nullptr) mixer->SetMute(m_bMute);
}

BOOL CMainTopBar::OnSliderUp(UINT nId, int nPos) {
    if (nId != IDC_VOLUME1 && nId != IDC_VOLUME2) return FALSE;
    // An out-of-range position is dropped but still reported as handled, since the slider is one
    // of ours.
    if (nPos < 0 || nPos > 65535) return TRUE;
    // The released slider already shows the new position, so the other one is moved to match:
    // releasing IDC_VOLUME1 at 30000 sets m_sldVolume[1] to 30000. Both sliders thus show the one
    // master volume.
    m_sldVolume[nId == IDC_VOLUME1 ? 1 : 0].SetPos(nPos);
    m_dwMasterVolume = static_cast<DWORD>(nPos);
    if (HasMixer()) m_pParts->Mixer()->SetVolume(m_dwMasterVolume);
    return TRUE;
}

void CMainTopBar::OnConnectionLog() {
    // The Log button stops blinking whether or not its window can open.
    if (m_onStopConnLogBlink)
        m_onStopConnLogBlink();
    else if (m_pMain && m_pMain->IsWindow())
        m_pMain->KillTimer(kConnLogBlinkTimer);
    // Sets state 0 explicitly, whatever state the button was in when the blinking stopped.
    Button(IDC_TOP_CONNECTION_LOG).SetState(0);
    if (!m_onOpenWindow || !m_onOpenWindow(IDC_TOP_CONNECTION_LOG)) ShowNotAvailable(IDC_TOP_CONNECTION_LOG);
}

void CMainTopBar::OnOsd() {
    if (!m_pScreens || !m_pParts) return;
    const CScreenControls& s = *m_pScreens;
    // Index -1 addresses the single screen; a negative mode means there is nothing to switch. The
    // mode runs 0, 1, 2 and back to 0, and the button takes state 0 only for mode 2, which shows
    // no text.
    if (s.m_nScreenMode == 1) {
        const int mode = m_pParts->ScreenOsdMode(-1);
        if (mode < 0) return;
        const int next = (mode + 1) % 3;
        m_pParts->SetScreenOsdMode(-1, next);
        Button(IDC_TOP_OSD).SetState(next == 2 ? 0 : 1);
        return;
    }
    const int view = s.m_nCurrentView;
    // Only views with a layout from 1 to 5 go on; the range test on view also protects the array
    // index.
    if (view < 0 || view >= kViewCount || s.m_nViewLayout[view] < 1 || s.m_nViewLayout[view] > 5) return;
    // Each screen advances from its own mode, so screens that differ stay different: modes 1 and 2
    // become 2 and 0. The button then follows screen 0, read again after the change.
    for (int i = 0; i < kMultiScreenCount; ++i) {
        const int mode = m_pParts->ScreenOsdMode(i);
        if (mode >= 0) m_pParts->SetScreenOsdMode(i, (mode + 1) % 3);
    }
    const int first = m_pParts->ScreenOsdMode(0);
    if (first >= 0) Button(IDC_TOP_OSD).SetState(first == 2 ? 0 : 1);
}

// Hides the multi-screen controls, closes those screens before opening the single one, and only
// then records mode 1 and shows the single-screen controls. Refusals are tested in OnCommand, so a
// direct call skips them.
void CMainTopBar::OnSingle() {
    if (!m_pScreens || !m_pParts) return;
    CScreenControls& s = *m_pScreens;
    m_pParts->ClearLiveMasks();
    s.HideExpandButtons();
    for (int r = 1; r <= kPanelCount; ++r) {
        s.ShowSplitRow(r, FALSE);
        s.ShowPlayPanel(r, FALSE);
    }
    s.HideViewButtons();
    Button(IDC_TOP_SINGLE).SetState(1);
    Button(IDC_TOP_MULTI).SetState(0);
    // State 1 is the one OnOsd uses while text is shown.
    Button(IDC_TOP_OSD).SetState(1);
    m_pParts->CloseMultiScreens();
    m_pParts->OpenSingleScreen();
    s.m_nScreenMode = 1;
    for (int& l : s.m_nViewLayout) l = 0;
    s.m_bSmartOn = false;
    s.ShowSingleSplitButtons();
    s.ShowSinglePanelButton();
    s.ShowGroupButtons();
    s.SetSingleSplit(8, 8);
    s.SelectSingleGroup(0);
    if (m_pMain && m_pMain->IsWindow()) m_pMain->Invalidate(TRUE);
}

// The reverse of OnSingle: single-screen controls go, the single screen closes before the multi
// screens open, and mode 0 is recorded before the views are set up.
void CMainTopBar::OnMulti() {
    if (!m_pScreens || !m_pParts) return;
    CScreenControls& s = *m_pScreens;
    m_pParts->ClearLiveMasks();
    s.HideSingleSplitButtons();
    // Starts at row 2 because row 1 is shown again further down.
    for (int r = 2; r <= kPanelCount; ++r) s.ShowSplitRow(r, FALSE);
    s.HideSinglePanelButton();
    s.HideGroupButtons();
    Button(IDC_TOP_SINGLE).SetState(0);
    Button(IDC_TOP_MULTI).SetState(1);
    Button(IDC_TOP_OSD).SetState(1);
    m_pParts->CloseSingleScreen();
    m_pParts->OpenMultiScreens();
    s.m_nScreenMode = 0;
    // Every view starts with layout 5 and screen 1, replacing the zeros that OnSingle left in the
    // layouts.
    for (int v = 0; v < kViewCount; ++v) {
        s.m_nViewLayout[v] = 5;
        s.m_nViewScreen[v] = 1;
    }
    s.m_bSmartOn = false;
    s.ShowExpandButtons();
    s.ShowSplitRow(1, TRUE);
    s.ShowPlayPanel(1, TRUE);
    // View 1 is made current only so that view 0's saved buttons are restored; what the rows showed
    // before belongs to no view of the new screens, so view 1 keeps its own saved buttons.
    const auto view1 = std::to_array(s.m_saved[1]);
    s.m_nCurrentView = 1;
    s.SelectView(0);
    // Must stay after SelectView, which changes the saved buttons of the view it leaves; view1 is
    // a copy by value, so it still holds the earlier ones.
    std::copy(view1.begin(), view1.end(), s.m_saved[1]);
    s.ShowViewButtons();
    s.ShowAllScreens();
    if (m_pMain && m_pMain->IsWindow()) m_pMain->Invalidate(TRUE);
}

LRESULT CMainTopBar::OnNcHitTest(CPoint point) const {
    // Hit-test points are in screen coordinates, hence the window rectangle and not the client
    // one.
    CRect rc;
    if (m_pMain && m_pMain->IsWindow()) m_pMain->GetWindowRect(&rc);
    return MainWindowHitTest(rc, point);
}

void CMainTopBar::OnExitSizeMove() {
    if (!m_pMain || !m_pMain->IsWindow()) return;
    CRect rc;
    m_pMain->GetWindowRect(&rc);
    const RECT* primary = nullptr;
    // Declared outside the if because primary points into this vector and is used after the block.
    std::vector<MONITORINFO> monitors;
    if (m_pParts) {
        monitors = m_pParts->Monitors();
        const int p = m_pParts->PrimaryMonitor();
        if (p >= 0 && p < static_cast<int>(monitors.size()))
            primary = &monitors[static_cast<size_t>(p)].rcMonitor;
    }
    // The size is corrected once, after the drag, and the window is moved only if the rectangle
    // changed. The layout runs in either case, even after a plain move.
    const CRect fixed = ClampMainWindowRect(rc, primary);
    if (fixed != rc) m_pMain->MoveWindow(&fixed, TRUE);
    LayoutMainWindow(fixed.left, fixed.top, fixed.right, fixed.bottom);
}

// Only the differences of the coordinates matter, so the window's position has no effect. The size
// is stored and passed to the parts before the window test, so both happen even without a window.
void CMainTopBar::LayoutMainWindow(int left, int top, int right, int bottom) {
    m_nWidth = right - left;
    m_nHeight = bottom - top;
    if (m_pParts) m_pParts->LayoutWindowParts(m_nWidth, m_nHeight);
    if (!m_pMain || !m_pMain->IsWindow()) return;
    m_pMain->Invalidate(TRUE);
    const MainWindowLayout l = ComputeMainWindowLayout(m_nWidth, m_nHeight);
    // Controls are looked up by id, and one that does not exist is skipped.
    for (const PlacedControl& c : l.topRight)
        if (CWnd* w = m_pMain->GetDlgItem(static_cast<int>(c.id))) w->MoveWindow(&c.rect, TRUE);
    for (const PlacedControl& c : l.bottomLeft)
        if (CWnd* w = m_pMain->GetDlgItem(static_cast<int>(c.id))) w->MoveWindow(&c.rect, TRUE);
    if (m_pScreens) {
        m_pScreens->LayoutBottom(m_nWidth, m_nHeight);
        m_pScreens->LayoutScreens(m_nWidth, m_nHeight);
    }
}

int CMainTopBar::FindOtherMonitor() const {
    if (!m_pMain || !m_pMain->IsWindow() || !m_pParts) return -1;
    CRect rc;
    m_pMain->GetWindowRect(&rc);
    const std::vector<MONITORINFO> monitors = m_pParts->Monitors();
    // The leading :: is needed: inside the class the member of the same name hides the free
    // function.
    return ::FindOtherMonitor(monitors, rc.CenterPoint());
}
