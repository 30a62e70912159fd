// The main window's side of local playback: the download folder's sets played by the client's file
// player, the window work its reading thread posts, and what the video window asks of the player.
#include <filesystem>
#include <memory>
#include <system_error>

#include "backup/LocalScan.h"
#include "client/ClientDlg.h"
#include "client/ClientFilePlayer.h"
#include "protocol/DvrConnection.h"
#include "records/ModelFamily.h"

namespace {

constexpr UINT IDC_FIRST_PLAY_BUTTON = IDC_CLIENT_PLAY_FIRST;  // panel button 1 is 340
// An index into kClientSplitModes, not a tile count; the reset turns it into a mode and then back
// into a button through ClientSplitButtonOfMode.
constexpr int kSixteenTilesButton = 8;

}  // namespace

// A player works from the current directory instead of the save root. current_path with an
// error_code does not throw for a failed lookup but returns an empty path, and the result is then
// the relative "Download".
std::filesystem::path CClientDlg::DownloadFolder() const {
    std::error_code ec;
    const std::filesystem::path root = m_bPlayerOnly ? std::filesystem::current_path(ec)
                                                     : std::filesystem::path(m_prefs.m_strSaveRoot.c_str());
    return root / "Download";
}

// Only an empty list posts a notice; the other failures just return false. The order matters:
// Start sets up the reader, StartLocalPlay takes the player over, and only then does SetPlayMode
// let the waiting reader run.
bool CClientDlg::PlayDownloads(DWORD t) {
    if (m_pFilePlayer) return false;
    PlayList list = BuildLocalPlayListIn(DownloadFolder(), MF_P6000, false, t, 0);
    if (list.Empty()) {
        PostMessage(WM_CLIENT_NOTICE, 0, ClientNoticeParam(kNoticeNoData, 0));
        return false;
    }
    // Live video of the recorder stops before the recording plays in its window.
    if (CDvrConnection* c = Session(); c && c->m_bLiveOn) c->LiveStop();
    auto player = std::make_unique<CClientFilePlayer>(*this, std::move(list));
    if (!player->Start()) return false;
    // The move below empties `player`, so the raw pointer is taken first; it may be used only
    // after StartLocalPlay has succeeded.
    CClientFilePlayer* p = player.get();
    if (!StartLocalPlay(std::move(player))) return false;
    p->SetPlayMode(kClientPlayForward);
    return true;
}

void CClientDlg::LocalPlaySource(int* generation, int* family) const {
    const bool playing = m_pVideoWnd && m_pVideoWnd->Source() == 3;
    *generation = playing ? 1 : 0;
    *family = playing ? MF_P6000 : kNoVideoFamily;
}

// Without a player only audioOut is written, so the caller's own defaults stand in the other
// fields.
void CClientDlg::LocalState(int, ScreenLocalState* out) const {
    out->audioOut = !m_bMuted;
    if (!m_pFilePlayer) return;
    out->filePlayer = true;
    out->modelIndex = MF_P6000;
    out->hasPlayState = true;
    out->playState = m_pFilePlayer->GetPlaySpeedIndicator();
}

void CClientDlg::OnPlayerUi(int kind, LPARAM value) {
    switch (kind) {
        case kPlayerUiSplit:
        case kPlayerUiReset: {
            if (!m_pVideoWnd) return;
            const int mode =
                kind == kPlayerUiReset ? kClientSplitModes[kSixteenTilesButton] : static_cast<int>(value);
            const int button = ClientSplitButtonOfMode(mode);
            // A mode without a button is dropped before the video window is touched, so pages,
            // mask and split do not end up disagreeing.
            if (button < 0) return;
            int pages[15];
            ClientPagesPerSplit(mode, pages);
            m_pVideoWnd->SetPagesPerSplit(pages);
            m_pVideoWnd->SetChannelMask(0xFFFF, kind == kPlayerUiReset);
            m_pVideoWnd->SetSplitMode(mode);
            m_nSplitButton = button;
            ShowSplitButtons();
            m_pVideoWnd->Invalidate();
            return;
        }
        case kPlayerUiMask:
            if (m_pVideoWnd) {
                m_pVideoWnd->SetChannelMask(static_cast<DWORD>(value) & 0xFFFF, false);
                m_pVideoWnd->Invalidate();
            }
            return;
        case kPlayerUiSliderShow:
            if (m_sliderPosition.IsWindow()) m_sliderPosition.ShowWindow(value ? SW_SHOW : SW_HIDE);
            return;
        case kPlayerUiSliderRange:
            if (m_sliderPosition.IsWindow()) m_sliderPosition.SetRange(0, static_cast<int>(value), TRUE);
            return;
        case kPlayerUiSliderPos:
            if (m_sliderPosition.IsWindow()) m_sliderPosition.SetPos(static_cast<int>(value));
            return;
        case kPlayerUiPlayButton: {
            // Button and state share one value: button 3 pressed arrives as 3 << 8 | 1 = 769,
            // where 769 >> 8 gives 3 and 769 & 1 gives 1.
            const int button = static_cast<int>(value >> 8);
            if (button < 1 || button > kClientPlayButtons) return;
            CButton& btn =
                m_btnPlay[IDC_FIRST_PLAY_BUTTON + static_cast<UINT>(button) - 1 - IDC_CLIENT_PLAY_FIRST];
            if (btn.IsWindow()) btn.SetState((value & 1) ? TRUE : FALSE);
            return;
        }
        case kPlayerUiBarButton: {
            const int button = static_cast<int>(value >> 8);
            // A release clears the shown button only if it is still the one recorded: after press
            // 1, press 2, release 1, button 2 stays pressed.
            if (value & 1)
                m_nBarPressed = button;
            else if (m_nBarPressed == button)
                m_nBarPressed = 0;
            if (m_pBookmarkBar) m_pBookmarkBar->ShowPressed(m_nBarPressed);
            return;
        }
        case kPlayerUiRepaint:
            if (m_pVideoWnd) m_pVideoWnd->Invalidate();
            return;
        case kPlayerUiStrip: {
            const CRect strip(250, 630, 677, 644);
            InvalidateRect(&strip);
            return;
        }
        default:
            return;
    }
}
