/*
 * Plays a list of downloaded recording sets in the client's main window by running a shared player
 * and answering its callbacks. The player asks this object for its decode and audio threads, the
 * mute state, the heard channel and a watermark verdict on a frame. Split, channel mask and slider
 * changes go to the main window as posted messages, while the source, clock and watermark states
 * are set by direct calls. Start comes first, and StopPlay or destruction ends the playback.
 */
#include "client/ClientFilePlayer.h"

#include <algorithm>
#include <new>

#include "backup/FileRecordReader.h"
#include "client/ClientDlg.h"
#include "client/ClientProgramLog.h"
#include "client/ClientVideoThread.h"
#include "media/AudioListenThread.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "protocol/LiveSplit.h"
#include "records/ModelFamily.h"

namespace {

constexpr int kClientScreen = 1;
constexpr int kProgramLogLocal = 4;
constexpr std::size_t kStreamHeader = 40;

}  // namespace

// Fills, for each split mode, how many pages show the channels of a recording made for 4, 9 or
// another split; a mode not set below keeps one page.
void ClientPagesPerSplit(int splitMode, int pages[15]) {
    for (int m = 0; m < 15; ++m) pages[m] = 1;
    if (splitMode == SPLIT_4) {
        pages[0] = 4;
    } else if (splitMode == SPLIT_9) {
        pages[0] = 8;
        for (int m = 1; m <= 4; ++m) pages[m] = 2;
    } else {
        // Channels over tiles, rounded up: 16 channels on the 6 tiles of mode 2 need 3 pages, on
        // the 8 tiles of mode 5 they need 2.
        pages[0] = 16;
        pages[1] = 4;
        for (int m = 2; m <= 4; ++m) pages[m] = 3;
        for (int m = 5; m <= 13; ++m) pages[m] = 2;
    }
}

CClientFilePlayer::CClientFilePlayer(CClientDlg& main, PlayList list)
    : m_main(main), m_check(main.Prefs().m_dwWatermarkKey), m_player(*this, MF_P6000, std::move(list)) {}

// The body runs before any member is destroyed, so callbacks made while the player stops still
// find the watermark parsers and the masks.
CClientFilePlayer::~CClientFilePlayer() {
    m_player.DestroyWindow();
    m_player.Stop();
}

bool CClientFilePlayer::Start() {
    const PlayList& list = m_player.List();
    if (list.Empty()) return false;
    // A set whose files do not open would end the thread at once with the buttons enabled.
    CFileRecordReader probe(MF_P6000);
    // Only the head of the list is probed; a later set that does not open is not noticed here.
    if (!probe.Open(*list.Head())) return false;
    probe.Close();
    return m_player.Start(kClientScreen);
}

void CClientFilePlayer::StopPlay() {
    m_player.DestroyWindow();
    m_player.Stop();
}

void CClientFilePlayer::Ui(int kind, LPARAM value) {
    m_main.PostMessage(WM_CLIENT_PLAYER_UI, static_cast<WPARAM>(kind), value);
}

// The hook, when set, replaces the client's own thread. Without it, failed memory allocation gives
// null instead of an exception.
CDecodeQueue* CClientFilePlayer::MakeVideoThread(int, int channel) {
    if (m_makeDecodeObject) return m_makeDecodeObject(channel);
    return new (std::nothrow) CClientVideoThread(&m_main.VideoHost(), channel);
}

CAudioListenThread* CClientFilePlayer::MakeAudioThread(int) {
    // Slot -1: the local player's audio buffer setting.
    return new (std::nothrow) CAudioListenThread(&m_main, -1, kClientScreen, 0);
}

bool CClientFilePlayer::HasAudioOut() const {
    return !m_main.IsMuted();
}

int CClientFilePlayer::FocusChannel(int) const {
    return m_main.AudioChannel();
}

void CClientFilePlayer::SetFocusChannel(int, int channel) {
    m_main.SetAudioChannel(channel);
}

void CClientFilePlayer::SetScreenSource(int, int kind) {
    if (CMultiScreenDlg* v = m_main.VideoWnd()) {
        if (kind == 3) v->ClearNewFrameMask();
        v->SetSource(kind);
    }
}

void CClientFilePlayer::ShowChainSplit(int, int mode, int) {
    // Stored without a post, so a following full mask counts as unchanged and only a narrower one
    // reaches the window.
    m_wMask = 0xFFFF;
    Ui(kPlayerUiSplit, mode);
}

bool CClientFilePlayer::SetChannelMask(int, DWORD mask) {
    // Only the low 16 bits count: 0x1000F becomes 0x000F.
    const WORD m = static_cast<WORD>(mask);
    if (m_wMask.exchange(m) == m) return false;
    Ui(kPlayerUiMask, m);
    return false;  // the window repaints as it takes the mask
}

WORD CClientFilePlayer::VisibleMask(int) const {
    CMultiScreenDlg* v = m_main.VideoWnd();
    return v ? v->GetVisibleChannelMask() : 0;
}

void CClientFilePlayer::SetWatermarkState(int, int channel, int state) {
    if (CMultiScreenDlg* v = m_main.VideoWnd()) v->SetWatermarkState(channel, state);
}

void CClientFilePlayer::SetSliderPos(int, int pos) {
    // One post per second moved, not one per frame.
    if (m_nLastSliderPos.exchange(pos) != pos) Ui(kPlayerUiSliderPos, pos);
}

void CClientFilePlayer::ShowClockTime(int, DWORD time) {
    m_main.SetPlayClock(kClientScreen, time);
}

void CClientFilePlayer::DestroyClock(int) {
    m_main.SetPlayClock(kClientScreen, 0);
}

// Also marks the ends of a playback: sub-kind 1 asks for the bookmark bar, and every other value
// closes the watermark parsers.
void CClientFilePlayer::WriteLocalPlayLog(int subKind) {
    m_main.WriteProgramLog(0, kProgramLogLocal, subKind, 0, "", "");
    if (subKind == 1) {
        m_main.PostMessage(WM_CLIENT_SHOW_BOOKMARK_BAR, 1, 0);
    } else {
        // The reading thread ends: its parsers go with it.
        m_check.CloseAll();
    }
}

bool CClientFilePlayer::WatermarkOn() const {
    return m_main.Prefs().m_bWatermark == 1;
}

void CClientFilePlayer::NoticeDamagedInPlay(const std::string& dataPath) {
    DebugTrace("damaged recording %s\n", dataPath.c_str());
}

int CClientFilePlayer::FrameWatermarkMark(const FileFrame& f, const BYTE* data, std::size_t length,
                                          int verdict) {
    if (!WatermarkOn() || m_player.Speed() != 1) return kClientMarkNoCheck;
    // Also keeps the subtraction below from wrapping: 40 bytes leave no video, 41 leave one.
    if (length <= kStreamHeader || !data) return kKeepWatermarkMark;
    // Only the video part is checked; its length is the stream header's, within what was read.
    ClientMarkFrame mf;
    mf.channel = f.channel;
    mf.key = f.key;
    mf.width = f.info.width;
    mf.height = f.info.height;
    mf.kind = f.header[51];
    mf.storedSum = bo::ReadLE16(f.header + 92);
    mf.video = data + kStreamHeader;
    // With 1040 bytes read and a stated video size of 1200, 1000 bytes are checked.
    mf.videoLength = std::min<std::size_t>(f.info.videoSize, length - kStreamHeader);
    // The client judges every kind itself: the shared sum verdict knows no H.264 watermark.
    (void)verdict;
    const int mark = m_check.Check(mf);
    // The checker's own keep value is translated to the player's; other marks pass unchanged.
    return mark == kClientMarkKeep ? kKeepWatermarkMark : mark;
}
