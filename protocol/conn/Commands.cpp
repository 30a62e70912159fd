// The connection's small device commands and the live view's channel flags.
#include "platform/base/DebugTrace.h"
#include "records/CommandCodes.h"
#include "protocol/ConnMessages.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"

void CDvrConnection::DbInit() {
    ProtocolHeader h = ProtocolHeader::Make(cmd::DB_INIT_REQ);
    SendPacket(Sock(), h, nullptr, 0);
    // The request has left once the send returns; the window ends without holding up this thread.
    Post(PostTarget::RemoteSetup, WM_CLOSE_WINDOW, static_cast<WPARAM>(m_nSlot), 0);
}

void CDvrConnection::RequestDvrTime() {
    ProtocolHeader h = ProtocolHeader::Make(cmd::DVR_TIME_REQ);
    DebugTrace("Send...DVR_TIME_REQ...\n");
    SendPacket(Sock(), h, nullptr, 0);
}

void CDvrConnection::Reboot() {
    ProtocolHeader h = ProtocolHeader::Make(cmd::REBOOT_REQ);
    SendPacket(Sock(), h, nullptr, 0);
}

namespace {
// On and off differ only in the code word; nothing is sent without a sound output.
void SendAudioOnOff(CDvrConnection& c, WORD code, const char* trace) {
    if (!c.m_host.HasAudioOut()) return;
    ProtocolHeader h;
    h.SetCodeWord(code);
    DebugTrace("%s", trace);
    SendPacket(c.m_hSocket.load(), h, nullptr, 0);
}
}  // namespace

void CDvrConnection::AudioOn() {
    SendAudioOnOff(*this, 0x0B88, "Send... AUDIO_ONOFF_REQ...ON\n");
}

void CDvrConnection::AudioOff() {
    SendAudioOnOff(*this, 0x0B80, "Send... AUDIO_ONOFF_REQ...OFF\n");
}

BYTE CDvrConnection::GetChannelHidden(int channel) const {
    return (channel >= 0 && channel < kMaxChannels) ? m_bHidden[channel].load() : 0;
}

void CDvrConnection::SetChannelHidden(int channel, BYTE flag) {
    if (channel >= 0 && channel < kMaxChannels) m_bHidden[channel] = flag;
}

void CDvrConnection::FreezeLive() {
    m_bLiveFrozen = 1;
    ++m_nLiveSeq;
}

void CDvrConnection::UnfreezeLive() {
    m_bLiveFrozen = 0;
}

void CDvrConnection::DropFramesOfOldHiddenFlags() {
    // Frames queued under the old flags carry the old sequence number and are dropped.
    m_wPlayChannelsSeen = 0;
    const CEMapWindowGate::Use window = m_host.UseEMapLive();
    if (IEMapLive* e = window.get()) {
        ++e->LiveSeq();
        const CEMapPopupGate::Use use = e->UsePopup();
        IEMapLivePopup* p = use.get();
        if (p && p->Slot() == m_nSlot) p->Repaint(false);
    } else {
        ++m_nLiveSeq;
    }
}
