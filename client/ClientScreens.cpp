// The main window's video side: its one Multi screen as the connection's screen 1, what the decode
// objects ask of the program, and what the screen asks of the window.
#include <cstdio>
#include <new>

#include "client/ClientDlg.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "protocol/DvrConnection.h"
#include "records/CommandCodes.h"

IMultiScreen* CClientDlg::MultiScreen(int screen) {
    return screen == 1 ? m_pVideoWnd.get() : nullptr;
}

void CClientDlg::SetScreenSplitButton(int screen, int button) {
    // The connection's live start chooses the layout for the recorder's channel count.
    if (screen != 1 || button < 0 || button >= kClientSplitButtons) return;
    m_nSplitButton = button;
}

int CClientDlg::AudioBufferSetting(int slot) const {
    if (slot < 0) return m_prefs.m_abAudioBuf[kAudioBufLocalPlay];
    CCsGuard g(m_csSlot);
    const bool remote = slot == 0 && m_pSession && m_pSession->RemotePlayOn();
    return m_prefs.m_abAudioBuf[remote ? kAudioBufRemotePlay : kAudioBufLive];
}

bool CClientDlg::SlotSource(int slot, int* generation, int* family) const {
    CCsGuard g(m_csSlot);
    if (slot != 0 || !m_pSession) return false;
    *generation = m_pSession->m_nGeneration;
    *family = m_pSession->m_nModelFamily;
    return true;
}

int CClientDlg::ScreenSource(int screen) const {
    return screen == 1 && m_pVideoWnd ? m_pVideoWnd->Source() : 0;
}

void CClientDlg::SetScreenTileBuffer(int, int, BYTE*) {
    // The window keeps its own buffers: the client's decode objects write into them.
}

void CClientDlg::SetPlayClock(int screen, DWORD recordingTime) {
    if (screen == 1) m_dwPlayClock = recordingTime;
}

CDecodeQueue* CClientDlg::MakeDecodeObject(int slot, int screen, int channel) {
    if (slot != 0 || screen != 1 || channel < 0 || channel >= kClientChannels) return nullptr;
    return new (std::nothrow) CClientVideoThread(&m_videoHost, channel);
}

bool CClientDlg::VideoChannel(int slot, int channel, int, VideoChannelInfo* out) const {
    // Read under the slot lock: the session cannot be deleted meanwhile (its close is claimed under it).
    CCsGuard g(m_csSlot);
    CDvrConnection* c = slot == 0 ? m_pSession : nullptr;
    if (!c || channel < 0 || channel >= kMaxChannels) return false;
    *out = VideoChannelInfo{};
    out->covertDrop = c->m_bLiveOn && (((c->m_wCovertMask >> channel) & 1) ||
                                       (!c->MayViewCovert() && c->CovertSetting(channel)));
    out->func2B2 = c->m_bFunc2B2 != 0;
    {
        CCsGuard names(c->m_csState);
        std::snprintf(out->cameraName, sizeof out->cameraName, "%s",
                      m_prefs.m_astrCameraName[channel].c_str());
    }
    std::snprintf(out->recorderTitle, sizeof out->recorderTitle, "%s", c->CamTitle(channel).c_str());
    return true;
}

int CClientDlg::DeinterlaceSetting() const {
    return 0;
}

bool CClientDlg::ScreenRecorder(int index, ScreenRecorderState* out) const {
    if (index != 0) return false;
    CCsGuard g(m_csSlot);
    CDvrConnection* c = m_pSession;
    if (!c) return false;
    ScreenRecorderState r;
    r.slot = 0;
    r.newer = c->m_nGeneration != 0;
    r.family = c->m_nModelFamily;
    r.liveOn = c->m_bLiveOn != 0;
    r.liveFrozen = c->m_bLiveFrozen != 0;
    r.playOn = c->RemotePlayOn();
    r.liveChannelMask = c->m_wChannelMask;
    for (int ch = 0; ch < 16; ++ch)
        if (c->GetChannelHidden(ch)) r.covertMask |= static_cast<WORD>(1u << ch);
    r.videoLossMask = c->m_wCovertMask.load();
    r.covertViewRight = c->MayViewCovert();
    r.ptzChannel = c->m_nPtzChannel;
    r.ptzPadMode = c->m_nPtzMode;
    r.remotePlaySpeed = c->GetRemotePlaySpeed();
    for (int ch = 0; ch < 16; ++ch)
        if (!m_prefs.m_astrCameraName[ch].IsEmpty()) r.cameraNamed |= static_cast<WORD>(1u << ch);
    *out = r;
    return true;
}

void CClientDlg::ChangeScreenSplit(int index, int mode, int button) {
    // The full-screen split bar of the video window.
    if (index != 0 || !m_pVideoWnd) return;
    m_pVideoWnd->SetSplitMode(mode);
    if (button >= 0 && button < kClientSplitButtons) m_nSplitButton = button;
    ShowSplitButtons();
    SendVisibleChannels(m_pVideoWnd->GetVisibleChannelMask());
}

void CClientDlg::PressScreenSplitButton(int index, int button) {
    if (index != 0 || button < 0 || button >= kClientSplitButtons) return;
    m_nSplitButton = button;
    ShowSplitButtons();
}

void CClientDlg::RequestShownChannels(int index, WORD visible) {
    if (index != 0) return;
    WithSlotConnection(0, [visible](CDvrConnection& c) {
        if (c.m_nGeneration == 0) return;
        BYTE payload[4];
        if (c.m_bLiveOn) {
            bo::WriteBE32(payload, visible);
            ProtocolHeader h = ProtocolHeader::Make(cmd::LIVE_REQ, 4);
            if (!c.SendToRecorder(h, payload, 4)) DebugTrace("Send... LIVE_REQ failed\n");
        } else if (c.RemotePlayOn()) {
            bo::WriteBE32(payload, c.m_dwPlayChannelMask & visible);
            ProtocolHeader h = ProtocolHeader::Make(cmd::PLAY_VIEW_CH, 4);
            if (!c.SendToRecorder(h, payload, 4)) DebugTrace("Send... PLAY_VIEW_CH failed\n");
        }
    });
}
