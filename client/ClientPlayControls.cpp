// The main window's play row, its Audio and Sound buttons and the volume slider: the play buttons drive
// the local player while one plays and the connection's remote play otherwise; Audio switches the
// recorder's audio; Sound and the slider set the PC's master mute and volume.
#include <algorithm>
#include <iterator>

#include "client/BookmarkBarDlg.h"
#include "client/ClientDlg.h"
#include "protocol/DvrConnection.h"
#include "protocol/PlayStream.h"

namespace {

// Creates the play row and the sound controls, and turns their presses into player, recorder or
// mixer calls. A press goes to the local file player if there is one, and otherwise to the
// connection's remote play; two plain functions decide which command a button means in the current
// mode, with 0 for none. The mixer's volume and mute are saved when it is opened and put back when
// it is released. The bookmark bar shares the window's pointer to it, which is cleared whenever a
// bar goes away.
struct ClientPlayRowButton {
    UINT id;
    const char* text;
    RECT rect;
};
// 344 is the record button: made with the window's other buttons.
constexpr ClientPlayRowButton kClientPlayRow[] = {
    {340, "1", {264, 649, 340, 681}}, {341, "2", {340, 649, 390, 681}}, {342, "3", {390, 649, 440, 681}},
    {343, "4", {440, 649, 490, 681}}, {345, "6", {540, 649, 590, 681}}, {346, "7", {590, 649, 663, 681}},
};
constexpr RECT kClientSoundRect = {712, 638, 740, 667};
constexpr RECT kClientAudioRect = {872, 583, 906, 617};
constexpr RECT kClientVolumeRect = {747, 647, 816, 663};
constexpr RECT kClientPositionRect = {260, 632, 512, 640};

// The record button's id lies inside the row's range but is not part of the row, so it is excluded
// by name.
bool ClientIsPlayRowButton(UINT id) {
    return id >= IDC_CLIENT_PLAY_FIRST && id < IDC_CLIENT_PLAY_FIRST + kClientPlayButtons &&
           id != IDC_CLIENT_RECORD;
}

}  // namespace

// Returns the control to send, 0 for a press that means nothing now, or kClientRemoteStop, which
// the caller turns into a stop call instead of a control.
int ClientRemotePlayControl(UINT button, int mode, bool paused, bool stepping) {
    switch (button) {
        case IDC_CLIENT_PLAY_STEP_BACK:
            return paused ? kPlayStepBackward : 0;
        case IDC_CLIENT_PLAY_REVERSE:
            // Reverse is ignored while already playing backward, whereas Forward below is accepted
            // again during forward play. Forward in turn does not look at stepping.
            return paused || mode == kPlayForward || stepping ? kPlayBackward : 0;
        case IDC_CLIENT_PLAY_FORWARD:
            return paused || mode == kPlayBackward || mode == kPlayForward ? kPlayForward : 0;
        case IDC_CLIENT_PLAY_PAUSE:
            return !paused && (mode == kPlayBackward || mode == kPlayForward) ? kPlayPaused : 0;
        case IDC_CLIENT_PLAY_STOP:
            return kClientRemoteStop;
        case IDC_CLIENT_PLAY_STEP_FORWARD:
            return paused ? kPlayStepForward : 0;
        default:
            return 0;
    }
}

// Returns the mode to set, or 0 to ignore the press. Stop has no case because OnPlayControl
// handles it before asking.
int ClientLocalPlayButtonMode(UINT button, int mode) {
    const bool paused = mode == kClientPlayPause;
    switch (button) {
        case IDC_CLIENT_PLAY_STEP_BACK:
            return paused ? kClientPlayStepBack : 0;
        case IDC_CLIENT_PLAY_REVERSE:
            // Given in every mode, even during reverse play: SetClientPlayMode treats a repeated
            // request as a change of speed. Forward works the same way.
            return kClientPlayReverse;
        case IDC_CLIENT_PLAY_FORWARD:
            return kClientPlayForward;
        case IDC_CLIENT_PLAY_PAUSE:
            return mode == kClientPlayReverse || mode == kClientPlayForward ||
                           mode == kClientPlaySlowReverse || mode == kClientPlaySlowForward
                       ? kClientPlayPause
                       : 0;
        case IDC_CLIENT_PLAY_STEP_FORWARD:
            return paused ? kClientPlayStepForward : 0;
        default:
            return 0;
    }
}

void CClientDlg::CreatePlayRow() {
    for (const ClientPlayRowButton& b : kClientPlayRow) {
        // The array is indexed by the id's distance from the first, so the record button keeps its
        // own slot, untouched by this loop.
        CButton& btn = m_btnPlay[b.id - IDC_CLIENT_PLAY_FIRST];
        btn.Create(b.text, WS_VISIBLE | BS_PUSHBUTTON, b.rect, this, b.id);
        // Enabled by a player when its playback starts.
        btn.EnableWindow(FALSE);
    }
    m_btnSound.Create("Sound", WS_VISIBLE | BS_PUSHBUTTON, kClientSoundRect, this, IDC_CLIENT_SOUND);
    m_btnAudio.Create("Audio", WS_VISIBLE | BS_PUSHBUTTON, kClientAudioRect, this, IDC_CLIENT_AUDIO);
    m_sliderVolume.Create("", WS_VISIBLE, kClientVolumeRect, this, IDC_CLIENT_VOLUME);
    m_sliderVolume.SetRange(0, 65535, FALSE);
    m_sliderVolume.SetPos(kClientStartVolume);
    m_nVolume = kClientStartVolume;
    // Shown by a player while it plays.
    m_sliderPosition.Create("", 0, kClientPositionRect, this, IDC_CLIENT_POSITION);
    m_sliderPosition.SetRange(0, 100, FALSE);
    m_sliderPosition.SetPos(50);
    m_sliderPosition.ShowWindow(SW_HIDE);
}

void CClientDlg::OpenMixer() {
    if (!m_openMixer) return;
    m_pMixer = m_openMixer();
    if (!m_pMixer) return;
    // Both values are read before the calls below change them; the other way round, RestoreMixer
    // would put back the client's own settings.
    m_nSavedVolume = m_pMixer->GetVolume();
    m_nSavedMute = m_pMixer->GetMuteState();
    // A mixer that is not open is kept all the same, which is why later uses test IsOpen as well
    // as the pointer.
    if (!m_pMixer->IsOpen()) return;
    m_pMixer->SetMute(0);
    m_pMixer->SetVolume(static_cast<DWORD>(kClientStartVolume));
}

void CClientDlg::RestoreMixer() {
    if (!m_pMixer) return;
    // What could not be read at the start is left as it is.
    if (m_pMixer->IsOpen()) {
        if (m_nSavedVolume >= 0) m_pMixer->SetVolume(static_cast<DWORD>(m_nSavedVolume));
        if (m_nSavedMute >= 0) m_pMixer->SetMute(static_cast<DWORD>(m_nSavedMute));
    }
    // Dropping the mixer makes a second call do nothing.
    m_pMixer.reset();
}

// The flag, the slider and the button change even without an open mixer. While muted, the button
// stays pressed and the slider is disabled.
void CClientDlg::OnSound() {
    m_bMuted = !m_bMuted.load();
    m_sliderVolume.EnableWindow(m_bMuted ? FALSE : TRUE);
    m_btnSound.SetState(m_bMuted ? TRUE : FALSE);
    if (m_pMixer && m_pMixer->IsOpen()) m_pMixer->SetMute(m_bMuted ? 1 : 0);
}

void CClientDlg::OnVolume(int pos) {
    // The position is remembered even when there is no mixer to set, and the clamp keeps a
    // negative one from becoming a huge DWORD.
    m_nVolume = std::clamp(pos, 0, 65535);
    if (m_pMixer && m_pMixer->IsOpen()) m_pMixer->SetVolume(static_cast<DWORD>(m_nVolume));
}

// Does nothing unless logged in with live video or remote play running. The audio flag is not
// changed here, so the next press goes by what the recorder has reported.
void CClientDlg::OnAudio() {
    CDvrConnection* c = Session();
    if (!c || !c->m_bLoggedIn || !(c->m_bLiveOn || c->RemotePlayOn())) return;
    // The recorder's headers tell whether its audio is on.
    if (c->m_bAudioOn)
        c->AudioOff();
    else
        c->AudioOn();
}

void CClientDlg::OnPlayControl(UINT id) {
    // While a local player exists, no press reaches the recorder, not even one the player has no
    // use for.
    if (m_pFilePlayer) {
        if (id == IDC_CLIENT_PLAY_STOP) {
            StopLocalPlay();
            return;
        }
        if (const int mode = ClientLocalPlayButtonMode(id, m_pFilePlayer->PlayMode()))
            m_pFilePlayer->SetPlayMode(mode);
        return;
    }
    if (!m_pVideoWnd || m_pVideoWnd->Source() != 2) return;
    CDvrConnection* c = Session();
    if (!c || !c->RemotePlayOn()) return;
    const int mode = c->m_nPlayMode;
    // For generation 0 the mode itself says paused; for the others a separate hold flag does, and
    // the mode may still be forward. Held in forward play, Pause then gives 0 and Forward gives
    // kPlayForward.
    const bool paused = c->m_nGeneration == 0 ? mode == kPlayPaused : c->m_bPlayHeld != 0;
    const bool stepping = mode == kPlayStepBackward || mode == kPlayStepForward;
    const int control = ClientRemotePlayControl(id, mode, paused, stepping);
    if (control == kClientRemoteStop)
        c->RemotePlayStop();
    else if (control != 0)
        c->RemotePlayControl(control);
}

// Takes ownership of the player, and refuses when one is already set; a refused player is
// destroyed with the argument. To replace a player, call StopLocalPlay first.
bool CClientDlg::StartLocalPlay(std::unique_ptr<IClientLocalPlayer> player) {
    if (!player || m_pFilePlayer) return false;
    m_pFilePlayer = std::move(player);
    EnablePlayButtons(true);
    return true;
}

void CClientDlg::StopLocalPlay() {
    if (!m_pFilePlayer) return;
    // The player is stopped while the window still owns it, and only then destroyed.
    m_pFilePlayer->StopPlay();
    m_pFilePlayer.reset();
    DestroyBookmarkBar();
    // Releases Reverse, Forward and Pause. The bar is already gone by now, so only the row is
    // updated.
    ShowPlayModeButtons({true, false, 0, 0, true});
    EnablePlayButtons(false);
}

// Buttons not yet created are skipped, and the record button is not in the list, so its state
// stays as it was.
void CClientDlg::EnablePlayButtons(bool enable) {
    for (const ClientPlayRowButton& b : kClientPlayRow) {
        CButton& btn = m_btnPlay[b.id - IDC_CLIENT_PLAY_FIRST];
        if (btn.IsWindow()) btn.EnableWindow(enable ? TRUE : FALSE);
    }
}

// At most one of the three buttons ends up pressed; the others are released. An effect that is
// unknown or touches no buttons leaves the previous display standing.
void CClientDlg::ShowPlayModeButtons(const ClientPlayModeEffect& effect) {
    if (!effect.known || !effect.touchesButtons) return;
    for (UINT id : {IDC_CLIENT_PLAY_REVERSE, IDC_CLIENT_PLAY_FORWARD, IDC_CLIENT_PLAY_PAUSE}) {
        CButton& btn = m_btnPlay[id - IDC_CLIENT_PLAY_FIRST];
        if (btn.IsWindow()) btn.SetState(id == effect.pressedButton ? TRUE : FALSE);
    }
    if (m_pBookmarkBar) m_pBookmarkBar->ShowPressed(effect.barButton);
}

bool CClientDlg::IsPlayButtonPressed(UINT id) const {
    if (!ClientIsPlayRowButton(id)) return false;
    const CButton& btn = m_btnPlay[id - IDC_CLIENT_PLAY_FIRST];
    return btn.IsWindow() && (btn.GetState() & BST_PUSHED) != 0;
}

void CClientDlg::OnShowBookmarkBar(WPARAM playBar) {
    // The old bar goes first, so the window never holds two.
    DestroyBookmarkBar();
    auto* bar =
        new CBookmarkBarDlg(this, this, m_prefs.m_abOpacity[kOpacityBookmarkBar], static_cast<int>(playBar));
    // Stored before Create, so that a bar which fails and deletes itself can clear the pointer
    // through BookmarkBarGone. The test below then tells that case from a bar still to be cleaned
    // up here.
    m_pBookmarkBar = bar;
    // A bar that failed to come up has deleted itself (and cleared the pointer) or never was a window.
    if (!bar->Create() && m_pBookmarkBar == bar) {
        m_pBookmarkBar = nullptr;
        if (!bar->IsWindow()) delete bar;
        return;
    }
    if (m_pBookmarkBar) m_pBookmarkBar->ShowWindow(SW_SHOWNOACTIVATE);
}

void CClientDlg::DestroyBookmarkBar() {
    // The bar clears the pointer as it goes.
    if (m_pBookmarkBar && m_pBookmarkBar->IsWindow()) m_pBookmarkBar->DestroyWindow();
    m_pBookmarkBar = nullptr;
}

bool CClientDlg::SetLocalPlayMode(int mode) {
    if (!m_pFilePlayer) return false;
    m_pFilePlayer->SetPlayMode(mode);
    return true;
}

CRect CClientDlg::VideoArea() const {
    CRect rc;
    if (m_pVideoWnd && m_pVideoWnd->IsWindow()) m_pVideoWnd->GetWindowRect(&rc);
    return rc;
}

void CClientDlg::BookmarkBarGone(CBookmarkBarDlg* bar) {
    // The comparison keeps a late call from an old bar from clearing the pointer to a newer one.
    if (m_pBookmarkBar == bar) m_pBookmarkBar = nullptr;
}
