// The player of downloaded recordings in the main window: its host, its start from a screen's play
// list, and what the decode objects and screens read of it.
#include "app/MainFilePlayer.h"

#include "app/CmsDlg.h"
#include "app/MainLocalPlay.h"
#include "app/ZelkomApp.h"
#include "backup/FilePlayer.h"
#include "backup/LocalEventJump.h"
#include "live/MultiScreenDlg.h"
#include "media/AudioListenThread.h"
#include "media/VideoThread.h"
#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "app/MainMessages.h"
#include "app/ScreenControls.h"

namespace {

// The error notice whose box says "No data!".
constexpr int kFileNoDataNotice = 4;

// Screens count from 1 here. The play lists are indexed by this number as it is, without taking 1
// off, so a number that fails this test must not reach them.
bool FileScreenValid(int screen) {
    return screen >= 1 && screen <= kMultiScreenCount;
}

}  // namespace

// The generation is set before the object is created, because its thread may ask LocalPlaySource
// for it as soon as it runs.
CDecodeQueue* CMainFilePlayerHost::MakeVideoThread(int screen, int channel) {
    m_dlg.App().Decode().m_nLocalPlayGeneration = 1;
    return new CVideoThread(&m_dlg.App().Decode(), 0, screen, channel);
}

// Slot -1 lies outside the connection slots: this sound comes from a file and belongs to no
// recorder.
CAudioListenThread* CMainFilePlayerHost::MakeAudioThread(int screen) {
    return new CAudioListenThread(&m_dlg.App().Decode(), -1, screen, 0);
}

bool CMainFilePlayerHost::HasAudioOut() const {
    return m_dlg.App().HasAudioOut();
}

bool CMainFilePlayerHost::IsHeardScreen(int screen) const {
    return m_dlg.App().Live().HeardScreen() == screen;
}

// -1 means there is no such screen; it can't be mistaken for a channel number.
int CMainFilePlayerHost::FocusChannel(int screen) const {
    IMultiScreen* s = m_dlg.App().Live().MultiScreen(screen);
    return s ? s->FocusChannel() : -1;
}

void CMainFilePlayerHost::SetFocusChannel(int screen, int channel) {
    if (IMultiScreen* s = m_dlg.App().Live().MultiScreen(screen)) s->SetFocusChannel(channel);
}

// Without the screen, last keeps its value.
void CMainFilePlayerHost::MoveAudioFocus(int screen, DWORD mask, DWORD* last) {
    if (IMultiScreen* s = m_dlg.App().Live().MultiScreen(screen)) s->SetFocusMask(mask, last);
}

bool CMainFilePlayerHost::FocusShown(int screen, DWORD mask) const {
    IMultiScreen* s = m_dlg.App().Live().MultiScreen(screen);
    return s && s->IsFocusVisible(mask);
}

// Without the screen the result is -1 and position is not written.
int CMainFilePlayerHost::SingleTileChannel(int screen, DWORD mask, int* position) const {
    IMultiScreen* s = m_dlg.App().Live().MultiScreen(screen);
    return s ? s->GetSingleTileChannel(mask, position) : -1;
}

// m_panel is the local player's host, passed in by StartFilePlayer, so both players work the same
// sliders, buttons and clocks through one object.
void CMainFilePlayerHost::SetScreenSource(int screen, int kind) {
    m_panel.SetScreenSource(screen, kind);
}

void CMainFilePlayerHost::ShowChainSplit(int screen, int mode, int button) {
    m_panel.ShowBlockSplit(screen, mode, button);
}

// False also when the screen is missing, not only when the screen itself answers false.
bool CMainFilePlayerHost::SetChannelMask(int screen, DWORD mask) {
    IMultiScreen* s = m_dlg.App().Live().MultiScreen(screen);
    return s && s->SetChannelMask(mask, false);
}

WORD CMainFilePlayerHost::VisibleMask(int screen) const {
    IMultiScreen* s = m_dlg.App().Live().MultiScreen(screen);
    return s ? s->GetVisibleChannelMask() : 0;
}

void CMainFilePlayerHost::SetWatermarkState(int screen, int channel, int state) {
    if (IMultiScreen* s = m_dlg.App().Live().MultiScreen(screen)) s->SetWatermarkState(channel, state);
}

void CMainFilePlayerHost::RepaintScreen(int screen) {
    m_panel.RepaintScreen(screen);
}

void CMainFilePlayerHost::ResetScreen(int screen) {
    m_panel.ResetScreen(screen);
}

void CMainFilePlayerHost::ShowSlider(int screen, bool show) {
    m_panel.ShowSlider(screen, show);
}

void CMainFilePlayerHost::SetSliderRange(int screen, int max) {
    m_panel.SetSliderRange(screen, max);
}

void CMainFilePlayerHost::SetSliderPos(int screen, int pos) {
    m_panel.SetSliderPos(screen, pos);
}

void CMainFilePlayerHost::EnablePlayButton(int screen, int button, bool enable) {
    m_panel.EnablePlayButton(screen, button, enable);
}

void CMainFilePlayerHost::SetPlayButtonState(int screen, int button, int state) {
    m_panel.SetPlayButtonState(screen, button, state);
}

void CMainFilePlayerHost::SetSubButtonState(int screen, int button, int state) {
    // The arguments are captured by value, since the posted work may run after this call has
    // returned.
    m_panel.Post([this, screen, button, state] {
        // Screen and button both count from 1, while the button table counts from 0; this test
        // keeps the indexes below inside it.
        if (!FileScreenValid(screen) || button < 1 || button > kPlayButtons) return;
        CScreenControls& sc = m_dlg.Screens();
        // Four screens make a view: screen 6 is view 1, panel 1. The view is compared when the
        // work runs, so if the user has changed views by then, the buttons of the screen now shown
        // are left alone.
        if ((screen - 1) / 4 == sc.m_nCurrentView) sc.m_btnSub[(screen - 1) % 4][button - 1].SetState(state);
    });
}

void CMainFilePlayerHost::CreateClock(int screen) {
    m_panel.CreateClock(screen);
}

void CMainFilePlayerHost::ShowClockTime(int screen, DWORD time) {
    m_panel.ShowClockTime(screen, time);
}

void CMainFilePlayerHost::DestroyClock(int screen) {
    m_panel.DestroyClock(screen);
}

void CMainFilePlayerHost::RepaintPlayStrip() {
    m_panel.RepaintPlayStrip();
}

void CMainFilePlayerHost::WriteLocalPlayLog(int subKind) {
    m_panel.WriteLocalPlayLog(subKind);
}

bool CMainFilePlayerHost::WatermarkOn() const {
    return m_dlg.App().Prefs().m_nWatermark != 0;
}

// The path is copied into the posted work, which must not depend on the caller's string still
// being there.
void CMainFilePlayerHost::NoticeDamagedInPlay(const std::string& dataPath) {
    m_panel.Post([this, dataPath] {
        CString lines[2];
        lines[0] = LoadResString(IDS_PLAY_DAMAGED_SET);
        lines[1] = dataPath.c_str();
        m_dlg.RunMainBox(2, lines, kMainBoxOkOnly, 250);
    });
}

// ---- the main window ------------------------------------------------------------------------------

bool CCmsDlg::StartFilePlayer(int screen, PlayList list, int localModelIndex) {
    // Stopping releases every screen's list: the new one is stored after.
    StopLocalPlayback();
    // Tested after the stop, so even a refused screen number ends the playback that was running.
    if (!FileScreenValid(screen)) return false;
    // Made at the first start and kept for later players, each of which holds a reference to it.
    if (!m_pFilePlayerHost) m_pFilePlayerHost = std::make_unique<CMainFilePlayerHost>(*this, LocalPlayHost());
    PlayList& kept = m_localPlayLists[static_cast<std::size_t>(screen)];
    // The copy has to come before the move into the player, which would leave nothing to keep.
    kept = list;
    auto* p = new CFilePlayer(*m_pFilePlayerHost, localModelIndex, std::move(list));
    // The player is not yet known to the window or the decoder here, so a failed start needs only
    // the delete and the emptied list.
    if (!p->Start(screen)) {
        delete p;
        kept = PlayList{};
        return false;
    }
    // Stored only after a successful start; from here on StopFilePlayer is what ends and deletes
    // the player.
    m_pFilePlayer = p;
    // From here the decode objects can ask for the player's clock, so this comes before playing
    // forward is set.
    App().Decode().SetFilePlayer(p);
    p->SetPlayMode(kFilePlayForward);
    return true;
}

bool CCmsDlg::OpenDownloadedFile(int screen, std::int32_t t) {
    if (!FileScreenValid(screen)) return false;
    const int model = App().Decode().m_nModelIndex;
    LocalScanReport report;
    PlayList list = BuildLocalPlayList(static_cast<const char*>(App().Prefs().m_strSaveRoot), model, false,
                                       static_cast<DWORD>(t), 0, &report);
    // Damaged sets are reported but don't end the start: whatever the list still holds is played.
    // With only damaged sets, this box and the no-data notice both come.
    if (report.damaged > 0) {
        CString lines[2];
        lines[0].Format(static_cast<const char*>(LoadResString(IDS_LOCAL_DAMAGED_SETS)), report.damaged);
        lines[1] = report.firstDamaged.c_str();
        if (m_showBox)
            m_showBox(lines[0] + " " + lines[1]);  // a test's capture
        else
            RunMainBox(2, lines, kMainBoxOkOnly, 255);
    }
    if (list.Empty()) {
        // The entries the start search passed go with the list.
        FreeRecordingList(screen);
        // Posted rather than shown here, so this call returns false without waiting for the
        // notice.
        App().Post(PostTarget::Main, WM_ERROR_NOTICE, 0, NoticeParam(0, kFileNoDataNotice, 0));
        return false;
    }
    // With its sub-buttons, the event jumps among them while the screen keeps its event rows.
    return StartLocalFilePlayback(screen, std::move(list), model);
}

// The kept list is replaced by an empty one, and a screen number out of range is ignored.
void CCmsDlg::FreeRecordingList(int screen) {
    if (FileScreenValid(screen)) m_localPlayLists[static_cast<std::size_t>(screen)] = PlayList{};
}

bool CCmsDlg::JumpLocalEvent(int screen, bool forward, const std::vector<LocalEventItem>& items) {
    CFilePlayer* p = m_pFilePlayer;
    // The jump is for the file player on this very screen; one playing on another screen is not
    // disturbed.
    if (!p || p->ScreenIndex() != screen) return false;
    const int i = LocalEventJumpTarget(items, p->ClockTime(), forward, p->Model());
    // No event in that direction: playback goes on where it was.
    if (i < 0) return false;
    // A copy, taken before the stop, so the times stay valid even if stopping changes the list
    // that items refers to.
    const LocalEventItem target = items[static_cast<std::size_t>(i)];
    StopLocalPlayback();
    // The screen opens it: a screen of Multi mode, whose window exists.
    CMultiScreenDlg* multi = App().Live().Multi(screen);
    // The old player is gone by now, so when this fails the screen is left without playback.
    const bool opened = multi && multi->OpenDownloadedFile(static_cast<std::int32_t>(target.start),
                                                           static_cast<std::int32_t>(target.end));
    // Done whether or not the file opened, as the stop has changed the strip in either case.
    LocalPlayHost().RepaintPlayStrip();
    return opened;
}

// Without a player this does nothing, so a second call is harmless.
void CCmsDlg::StopFilePlayer() {
    CFilePlayer* p = m_pFilePlayer;
    if (!p) return;
    // The decode loops stop asking the player before it goes; Stop ends its thread before its decode
    // objects.
    App().Decode().SetFilePlayer(nullptr);
    // Cleared before the stop, so IsLocalPlayOnScreen and JumpLocalEvent no longer find a player
    // that is on its way out; the local p carries it to the delete.
    m_pFilePlayer = nullptr;
    // The screen number is read from the player, so this has to come before the delete.
    m_remotePlay.HideLocalSubButtons(p->ScreenIndex());
    p->Stop();
    p->DestroyWindow();
    delete p;
}
