/*
 * Answers the decode threads' questions from the main window's state: its video window, decoder
 * library, preferences and atomics, and the connection in slot 0. Connection queries run as a
 * lambda inside WithSlotConnection and set their answer beforehand, so that answer stands if the
 * lambda does not run. Negative audio answers tell the caller to leave its icon as it is.
 */
#include "client/ClientVideoHost.h"

#include <cstdio>

#include "client/ClientDlg.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/sys/DynLib.h"
#include "protocol/DvrConnection.h"

IMultiTiles* CClientVideoHost::VideoTiles() {
    return m_dlg.m_pVideoWnd.get();
}

int CClientVideoHost::ViewMode() const {
    return m_dlg.m_pVideoWnd ? m_dlg.m_pVideoWnd->Source() : 0;
}

// Null while no decoder library is loaded; the thread then runs without decoding.
void* CClientVideoHost::DecoderProc(const char* name) const {
    return m_dlg.m_hDecoderLib ? GetProcAddress(m_dlg.m_hDecoderLib, name) : nullptr;
}

bool CClientVideoHost::IsCovertChannel(int channel) const {
    if (channel < 0 || channel >= kClientChannels) return false;
    bool covert = false;
    // Only once the recorder has said which channels it sends.
    m_dlg.WithSlotConnection(0, [&](CDvrConnection& c) {
        // Covert if the recorder's mask says so, or if the user lacks the right to view a channel
        // set up as covert. For channel 3 the mask bit is 0x0008.
        covert = c.m_bLiveOn &&
                 (((c.m_wCovertMask >> channel) & 1) || (!c.MayViewCovert() && c.CovertSetting(channel)));
    });
    return covert;
}

// Play mode 2 alone has a clock here; other modes get 0.
DWORD CClientVideoHost::PlayClockTime(int viewMode) const {
    return viewMode == 2 ? m_dlg.m_dwPlayClock.load() : 0;
}

void CClientVideoHost::ShowFrameTime(int channel, DWORD time) {
    if (m_dlg.m_pVideoWnd) m_dlg.m_pVideoWnd->SetChannelTime(channel, time);
}

// Out-of-range channels get 1, which switches deinterlacing off, since the decode thread runs it
// only for 0.
int CClientVideoHost::DeinterlaceSetting(int channel) const {
    return channel >= 0 && channel < kClientChannels ? m_dlg.m_prefs.m_abDeinterlace[channel] : 1;
}

bool CClientVideoHost::StackedFields() const {
    return !m_dlg.m_bWholePictures.load();
}

void CClientVideoHost::LocalCameraName(int channel, char* out, std::size_t size) const {
    const char* name =
        channel >= 0 && channel < kClientChannels ? m_dlg.m_prefs.m_astrCameraName[channel].c_str() : "";
    std::snprintf(out, size, "%s", name);
}

void CClientVideoHost::RecorderCameraName(int channel, char* out, std::size_t size) const {
    std::snprintf(out, size, "%s", "");
    m_dlg.WithSlotConnection(
        0, [&](CDvrConnection& c) { std::snprintf(out, size, "%s", c.CamTitle(channel).c_str()); });
}

void CClientVideoHost::LoadResString(UINT id, char* out, std::size_t size) const {
    std::snprintf(out, size, "%s", ::LoadResString(id).c_str());
}

// 1 means sound is being heard and GetAudioMark decides the icon, 0 means no icon.
int CClientVideoHost::AudioShown(int viewMode, bool) const {
    if (viewMode != 1 && viewMode != 2) return -1;
    int shown = -1;
    m_dlg.WithSlotConnection(0, [&](CDvrConnection& c) {
        const bool audio = c.m_pAudioListen.load() != nullptr;
        // Remote play is heard forward at normal speed only.
        shown = audio && (viewMode == 1 ||
                          (c.RemotePlayOn() && c.m_nPlayMode == kPlayForward && c.m_nPlaySpeed == 1))
                    ? 1
                    : 0;
    });
    return shown;
}

int CClientVideoHost::GetAudioMark(int viewMode, int channel, bool mix) const {
    if ((viewMode != 1 && viewMode != 2) || channel < 0 || channel >= kClientChannels) return -1;
    int mark = -1;
    // 0 is a channel without sound, 2 the one selected for listening, 1 another channel with sound
    // in a mix.
    m_dlg.WithSlotConnection(0, [&](CDvrConnection& c) {
        if (!((c.m_nAudioMask.load() >> channel) & 1))
            mark = 0;
        else if (channel == m_dlg.m_nAudioChannel.load())
            mark = 2;
        else
            mark = mix ? 1 : 0;
    });
    return mark;
}

void CClientVideoHost::PostDecoderInitError() {
    // Loaded once, so the handle tested is the handle used. Posting does not make the decode
    // thread wait for the window.
    if (HWND h = m_dlg.m_hPostTarget.load()) ::PostMessage(h, WM_CLIENT_DECODER_INIT_ERROR, 0, 0);
}
