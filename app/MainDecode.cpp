/*
 * Answers what the decode objects ask while they work: which recorder a slot has, which screen
 * tiles take the pictures, and what name, covert rule and clock time go with a channel. Each
 * answer is looked up at the moment of the call through the connection table, the connections'
 * host or the file player, so a screen, slot or player that has gone gives a neutral value instead
 * of an old pointer. A failed decoder is not replaced on the spot: PostRestartVideoThread posts a
 * request, and OnRestartVideoThread later swaps the object under the connection's frame lock.
 */
#include "app/MainDecode.h"

#include "backup/FilePlayer.h"

#include <cstdio>
#include <cstring>

#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "protocol/ConnectionHost.h"
#include "app/MainMessages.h"
#include "platform/base/DebugTrace.h"
#include "platform/sys/Clock.h"
#include "protocol/DvrConnection.h"
#include "protocol/LiveScreens.h"

// Without a screen host the answer is 1, the value OpenSingleScreen stores; Multi mode is 0.
int CMainDecode::ScreenMode() const {
    ILiveScreenHost* s = m_host.LiveScreens();
    return s ? s->ScreenMode() : 1;
}

bool CMainDecode::EMapOpen() const {
    return m_host.EMapLive() != nullptr;
}

// On false neither output is written, so the caller must test the result before reading them.
bool CMainDecode::SlotSource(int slot, int* generation, int* family) const {
    const CDvrConnection* c = m_app.Connections().SlotConnection(slot);
    if (!c) return false;
    *generation = c->m_nGeneration;
    *family = c->m_nModelFamily;
    return true;
}

int CMainDecode::ScreenSource(int screen) const {
    ILiveScreenHost* s = m_host.LiveScreens();
    IMultiScreen* m = s ? s->MultiScreen(screen) : nullptr;
    return m ? m->Source() : 0;
}

// The file player's MakeVideoThread sets the generation to 1 before it creates a decode object
// that may ask here.
void CMainDecode::LocalPlaySource(int* generation, int* family) const {
    *generation = m_nLocalPlayGeneration;
    *family = m_nModelIndex;
}

void CMainDecode::SetScreenTileBuffer(int screen, int channel, BYTE* buffer) {
    if (IMultiTiles* m = MultiTiles(screen)) m->SetTileBuffer(channel, buffer);
}

IMultiTiles* CMainDecode::MultiTiles(int screen) {
    ILiveScreenHost* s = m_host.LiveScreens();
    return s ? s->MultiScreen(screen) : nullptr;
}

ISingleTiles* CMainDecode::SingleTiles() {
    ILiveScreenHost* s = m_host.LiveScreens();
    return s ? s->SingleScreen() : nullptr;
}

bool CMainDecode::VideoChannel(int slot, int channel, int screen, VideoChannelInfo* out) const {
    CDvrConnection* c = m_app.Connections().SlotConnection(slot);
    if (!c || channel < 0 || channel >= kMaxChannels) return false;
    *out = VideoChannelInfo{};
    // Covert pictures are dropped for live video only. With m_wCovertMask 0x0008, channel 3 is
    // dropped for everyone; a channel with only its covert setting on is dropped just for a user
    // who may not view covert cameras.
    out->covertDrop = c->m_bLiveOn && (((c->m_wCovertMask >> channel) & 1) ||
                                       (!c->MayViewCovert() && c->CovertSetting(channel)));
    out->func2B2 = c->m_bFunc2B2 != 0;
    {
        // The name is copied out under the state lock, cut to fit and always ended with a zero.
        CCsGuard lock(c->m_csState);
        std::snprintf(out->cameraName, sizeof out->cameraName, "%s", c->m_szCameraName[channel]);
    }
    std::snprintf(out->recorderTitle, sizeof out->recorderTitle, "%s", c->CamTitle(channel).c_str());
    out->playClockTime = m_app.Live().PlayClock(screen);
    return true;
}

int CMainDecode::DeinterlaceSetting() const {
    // The atomic copy the main window keeps: the preferences themselves change on the setup's OK.
    return TileDeinterlace();
}

bool CMainDecode::SlotRemotePlayOn(int slot) const {
    const CDvrConnection* c = m_app.Connections().SlotConnection(slot);
    return c && c->m_bRemotePlayOn.load() != 0;
}

DWORD CMainDecode::FilePlayerTime() const {
    const CFilePlayer* p = m_loopSources.FilePlayerObject();
    return p ? p->ClockTime() : 0;
}

void CMainDecode::PostRestartVideoThread(WPARAM w, LPARAM l) {
    // Where the connections' posts go: tests capture them there.
    m_window.Post(PostTarget::Main, WM_RESTART_VIDEO_THREAD, w, l);
}

LRESULT CMainDecode::OnRestartVideoThread(WPARAM wParam, LPARAM lParam) {
    // The slot is in the high 16 bits and the channel in the low ones: 0x00020005 is slot 2,
    // channel 5.
    const int slot = static_cast<int>((wParam >> 16) & 0xFFFF), channel = static_cast<int>(wParam & 0xFFFF);
    if (lParam == 3) {
        // The downloaded-file player keeps its own decode objects and rebuilds them under its queue lock.
        CFilePlayer* p = m_loopSources.FilePlayerObject();
        DebugTrace("OnRestartVideoThread...ID:%d, nScreenIdx: %d, idx:%02d...\n", 0, p ? p->ScreenIndex() : 0,
                   channel + 1);
        if (p) p->RestartVideoThread(channel, this);
        return 0;
    }
    CDvrConnection* c = m_app.Connections().SlotConnection(slot);
    if (!c || channel < 0 || channel >= kMaxChannels) return 0;
    // Held from the look-up until the new object is stored, so code that takes this lock meets
    // neither the stopped object nor the empty place between the two.
    CCsGuard frame(c->m_csFrame);
    const int screen = c->m_nScreenIdx;
    DebugTrace("OnRestartVideoThread...ID:%d, nScreenIdx: %d, CH:%02d...\n", slot, screen, channel + 1);
    // Only an object still in place is rebuilt: a live stop in between wants none.
    CDecodeQueue* old = c->m_pVideoThread[channel];
    if (!old) return 0;
    c->m_pVideoThread[channel] = nullptr;
    StopDecodeObject(old, StopDrain::kDiscardAndWait, 1);
    // The new object queues what comes at once: no pause, which held the frame lock on this thread.
    c->m_pVideoThread[channel] = new CVideoThread(this, slot, screen, channel);
    return 0;
}

LRESULT CMainMessages::OnRestartVideoThread(WPARAM w, LPARAM l) {
    return m_dlg.OnRestartVideoThread(w, l);
}
