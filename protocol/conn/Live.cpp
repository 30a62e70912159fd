// The connection's side of live video: the request and stop that the main window and the reconnect
// make, and the handlers of the recorder's channel information, live data and refusals. The stream
// itself is CLiveStream (protocol/LiveStream.h), which the connection is.
#include <cstring>
#include <vector>

#include "platform/base/DebugTrace.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"

namespace {

CLiveStream::Config LiveConfigOf(const CDvrConnection& c, ILiveScreenHost* screens) {
    return {c.m_nGeneration.load(), c.m_nModelFamily.load(), c.m_nChannelNum.load(), c.m_nSlot, screens};
}

}  // namespace

void CDvrConnection::LiveRequest(int screen, CVideoThread** made) {
    Configure(LiveConfigOf(*this, m_host.LiveScreens()));
    SetEMapHost(&m_host);
    {
        CCsGuard lock(m_csState);
        SetSiteName(m_site.name, m_site.host);
    }
    SetLink(this);
    CLiveStream::LiveRequest(screen, made);
}

void CDvrConnection::LiveStop() {
    Configure(LiveConfigOf(*this, m_host.LiveScreens()));
    SetLink(this);
    CLiveStream::LiveStop();
}

bool CDvrConnection::RecvFn_LiveChannelInfo(ProtocolHeader& h, PayloadSource& in) {
    std::vector<BYTE> payload(static_cast<std::size_t>(h.PayloadSize()));
    if (!payload.empty() && !in.Read(payload.data(), h.PayloadSize())) return false;
    ChannelInfo(payload.data(), h.PayloadSize());
    return true;
}

bool CDvrConnection::RecvFn_LiveData(ProtocolHeader& h, PayloadSource& in) {
    m_bAudioFlag = m_bAudioOn.load();
    return CLiveStream::RecvFn_LiveData(h, in);
}

bool CDvrConnection::RecvFn_PlayData(ProtocolHeader& h, PayloadSource& in) {
    // A play is started by the playback controls, not by a live request: the stream learns its
    // recorder and screens here.
    Configure(LiveConfigOf(*this, m_host.LiveScreens()));
    SetLink(this);
    m_bAudioFlag = m_bAudioOn.load();
    return CLiveStream::RecvFn_PlayData(h, in);
}

bool CDvrConnection::RecvFn_LiveNack(ProtocolHeader& h, PayloadSource& in) {
    const int r = ReadResultCode(in, h, "RecvFn_LiveNack");
    if (r == kResultUnreadable) return false;
    LiveNack(r);
    return true;
}

bool CDvrConnection::RecvFn_LiveStopNack(ProtocolHeader& h, PayloadSource& in) {
    const int r = ReadResultCode(in, h, "RecvFn_LiveStopNack");
    if (r == kResultUnreadable) return false;
    LiveStopNack(r);
    return true;
}

bool CDvrConnection::SendToRecorder(ProtocolHeader& h, const void* payload, int length) {
    return SendPacket(Sock(), h, payload, length);
}

bool CDvrConnection::SendCommandToRecorder(int code, const void* payload, int length) {
    return SendCommand(Sock(), code, payload, length);
}

void CDvrConnection::MarkPlayChannelSeen(int channel) {
    if (channel >= 0 && channel < 16) m_wPlayChannelsSeen |= static_cast<WORD>(1u << channel);
}

bool CDvrConnection::CovertSetting(int channel) const {
    if (channel < 0 || channel >= kMaxChannels) return false;
    CCsGuard lock(m_csState);
    // The configuration push's bytes 4-19: 1 = covert.
    return m_DbChange[4 + channel] == 1;
}

void CDvrConnection::RememberLive(WORD mask, int screen) {
    ConnSlotRecord r = m_host.GetSlotRecord(m_nSlot);
    r.liveMask = mask;
    r.screen = screen;
    m_host.SetSlotRecord(m_nSlot, r);
}

void CDvrConnection::ClearPlayMasks() {
    m_wPlayChannelMask = 0;
    m_wPlayChannelsSeen = 0;
}

void CDvrConnection::PostHealthCheckState() {
    Post(PostTarget::HealthCheck, WM_CONN_STATE_CHANGED, static_cast<WPARAM>(m_nSlot), 0);
}

void CDvrConnection::PostErrorNotice(int kind) {
    Post(PostTarget::Main, WM_ERROR_NOTICE, 0,
         static_cast<LPARAM>((static_cast<DWORD>(m_nSlot) << 24) | (static_cast<DWORD>(kind) << 16)));
}
