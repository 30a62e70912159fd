// The recorder's pushes (recording and event status, configuration summary, user rights, choice lists,
// daylight-saving data, clock, firmware results) and the connection's small device commands.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/CmsDlg.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "platform/sys/Clock.h"
#include "protocol/CommandCodes.h"
#include "protocol/ConnMessages.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"

// ---- notifications ---------------------------------------------------------------------------------

bool CDvrConnection::RecvFn_RecStatus(ProtocolHeader& h) {
    BYTE b[20] = {};
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(h, b, sizeof b)) return false;
    // The 16-byte form has one state word for the whole recorder at offset 4: 0 to 5 count as
    // recording, 6 and above as not.
    if (n == 16) {
        m_bRecording = bo::ReadBE32(b + 4) < 6 ? 1 : 0;
    } else if (n == 20) {
        // The 20-byte form is a big-endian channel mask followed by sixteen state bytes. A channel
        // counts only when its mask bit is set and its byte is below 6: with mask 0x5, b[4] = 7
        // and b[6] = 2, channel 0 fails and channel 2 sets the flag.
        const DWORD mask = bo::ReadBE32(b);
        BYTE rec = 0;
        for (int c = 0; c < 16; ++c)
            if ((mask >> c) & 1 && b[4 + c] < 6) rec = 1;
        m_bRecording = rec;
    } else {
        DebugTrace("REC_STATUS size : %d\n", n);
    }
    // An unknown size leaves m_bRecording as it was; only a failed read returns false.
    return true;
}

bool CDvrConnection::RecvFn_EventStatus(ProtocolHeader& h) {
    BYTE b[12] = {};
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(h, b, sizeof b)) return false;
    // Posted for each report that could be read, whatever its size, so it comes before the size
    // check.
    PostToMain(WM_ALARM_RESTORE, 0, 0);
    if (n != 12) return true;
    const DWORD kind = bo::ReadBE32(b), value = bo::ReadBE32(b + 4);
    m_nLastEventKind = static_cast<int>(kind);
    // Kinds 0 to 2 share one mask field, and kind 3 carries the covert mask. Higher kinds leave
    // only their number in m_nLastEventKind.
    if (kind <= 2) {
        m_nLastEventMask = value;  // the screens read it when they are built
    } else if (kind == 3 && value != m_wCovertMask.load()) {
        m_wCovertMask = static_cast<WORD>(value & 0xFFFF);
        PostToHealthCheck(WM_CONN_STATE_CHANGED, 0, 0);
    }
    return true;
}

bool CDvrConnection::RecvFn_CamInfoChange(ProtocolHeader& h) {
    BYTE b[16];
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(h, b, sizeof b)) return false;
    if (n != 16) return true;
    {
        // The guard's block covers the copy alone, so it is released before BuildChannelStates and
        // the post run; the new flags are in place by then.
        CCsGuard g(m_csState);
        std::memcpy(m_bCamConnected, b, sizeof b);
    }
    BuildChannelStates();
    PostToHealthCheck(WM_CONN_STATE_CHANGED, static_cast<WPARAM>(m_nSlot), 0);
    return true;
}

namespace {
// Results 1 and 2 become notice 6 with detail 0 or 1 for this connection's slot, and are dropped
// when there is no main window. Other results are only traced.
void NackNotice(CDvrConnection* c, int result, const char* what) {
    if (result == 1 || result == 2) {
        if (c->m_pMain)
            c->m_pMain->Post(PostTarget::Main, WM_ERROR_NOTICE, 0, NoticeParam(c->m_nSlot, 6, result - 1));
    } else {
        DebugTrace("%s... %d\n", what, result);
    }
}
}  // namespace

bool CDvrConnection::RecvFn_RebootNack(ProtocolHeader& h) {
    const int r = RecvResultCode(Sock(), h, "RecvFn_RebootNack");
    if (r == kResultUnreadable) return false;
    NackNotice(this, r, "REBOOT_NACK");
    return true;
}

bool CDvrConnection::RecvFn_PowerOffNack(ProtocolHeader& h) {
    const int r = RecvResultCode(Sock(), h, "RecvFn_PowerOffNack");
    if (r == kResultUnreadable) return false;
    NackNotice(this, r, "POWEROFF_NACK");
    return true;
}

bool CDvrConnection::RecvFn_FwNotice(ProtocolHeader& h) {
    const int code = h.Command();
    int result = 0;
    // Only the two failure codes carry a result to read. The payload of the others is drained, so
    // that the next header is read from its proper start, and their result stays 0.
    if (code == cmd::FW_DATA_RX_FAIL || code == cmd::FW_UPDATE_FAIL) {
        result = RecvResultCode(Sock(), h, "RecvFn_FwNotice");
        if (result == kResultUnreadable) return false;
    } else if (!DrainPayload(Sock(), h.PayloadSize())) {
        return false;
    }
    // Checked only after the payload has been consumed, so ignoring the notice does not upset the
    // reading of the next packet.
    if (m_nGeneration != 1 || !m_pMain) return true;
    // The last branch takes every remaining command, so a further firmware code routed here needs
    // its own case or it is posted as WM_FW_UPDATE_FAIL.
    const UINT msg = code == cmd::FW_DATA_RX_DONE   ? WM_FW_DATA_RX_DONE
                     : code == cmd::FW_DATA_RX_FAIL ? WM_FW_DATA_RX_FAIL
                     : code == cmd::FW_UPDATE_DONE  ? WM_FW_UPDATE_DONE
                                                    : WM_FW_UPDATE_FAIL;
    m_pMain->Post(PostTarget::FwUpgrade, msg, static_cast<WPARAM>(result), 0);
    return true;
}

bool CDvrConnection::RecvFn_PlayAbsTimeChange(ProtocolHeader& h) {
    BYTE b[8];
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(h, b, sizeof b)) return false;
    if (n == 8) {
        // The payload is read into a local buffer first, so m_csState is not held while waiting on
        // the socket.
        CCsGuard g(m_csState);
        std::memcpy(m_PlayAbsTime, b, 8);
    }
    return true;
}

bool CDvrConnection::RecvFn_DstInfo(ProtocolHeader& h) {
    std::vector<BYTE> b(sizeof m_DstInfo);
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(h, b.data(), static_cast<int>(b.size()))) return false;
    if (n == static_cast<int>(sizeof m_DstInfo)) {
        CCsGuard g(m_csState);
        std::memcpy(m_DstInfo, b.data(), b.size());
        // The first four bytes arrive big-endian and are kept little-endian: 00 00 00 01 becomes
        // 01 00 00 00. The rest is stored as received.
        bo::WriteLE32(m_DstInfo, bo::ReadBE32(m_DstInfo));
    }
    return true;
}

bool CDvrConnection::RecvFn_SysEtcInfo(ProtocolHeader& h) {
    BYTE b[sizeof m_SysEtcInfo] = {};
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(h, b, sizeof b)) return false;
    CCsGuard g(m_csState);
    // Cleared first, so a payload of the wrong size leaves zeros here, whereas RecvFn_DstInfo
    // keeps its previous data.
    std::memset(m_SysEtcInfo, 0, sizeof m_SysEtcInfo);
    if (n == static_cast<int>(sizeof b)) std::memcpy(m_SysEtcInfo, b, sizeof b);
    return true;
}

bool CDvrConnection::RecvFn_NetLiveChange(ProtocolHeader& h) {
    BYTE b[sizeof m_NetLive] = {};
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(h, b, sizeof b)) return false;
    CCsGuard g(m_csState);
    std::memset(m_NetLive, 0, sizeof m_NetLive);
    // A shorter payload is accepted: its bytes fill the front and the tail stays zero. The minimum
    // keeps a longer size from running past the buffer.
    std::memcpy(m_NetLive, b, static_cast<std::size_t>(std::min<int>(n, sizeof b)));
    return true;
}

bool CDvrConnection::RecvFn_RightPresetChange(ProtocolHeader& h) {
    BYTE b[sizeof m_PresetRights] = {};
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(h, b, sizeof b)) return false;
    CCsGuard g(m_csState);
    std::memset(m_PresetRights, 0, sizeof m_PresetRights);
    // All or nothing, unlike m_NetLive: any other size leaves the rights zeroed.
    if (n == static_cast<int>(sizeof b)) std::memcpy(m_PresetRights, b, sizeof b);
    return true;
}

// ---- device commands -------------------------------------------------------------------------------

void CDvrConnection::DbInit() {
    ProtocolHeader h = ProtocolHeader::Make(cmd::DB_INIT_REQ);
    SendPacket(Sock(), h, nullptr, 0);
    // The calling thread pauses 50 ms between the request and the closing of the setup window,
    // which is posted whether or not the send succeeded.
    Sleep(50);
    if (m_pMain) m_pMain->Post(PostTarget::RemoteSetup, WM_CLOSE_WINDOW, static_cast<WPARAM>(m_nSlot), 0);
}

void CDvrConnection::Reboot() {
    ProtocolHeader h = ProtocolHeader::Make(cmd::REBOOT_REQ);
    SendPacket(Sock(), h, nullptr, 0);
}

void CDvrConnection::AudioOn() {
    // Without a main window the request is still sent; only a main window that reports no audio
    // output suppresses it.
    if (m_pMain && !m_pMain->m_bHasAudioOut) return;
    ProtocolHeader h;
    h.SetCodeWord(0x0B88);
    DebugTrace("Send... AUDIO_ONOFF_REQ...ON\n");
    SendPacket(Sock(), h, nullptr, 0);
}

void CDvrConnection::AudioOff() {
    if (m_pMain && !m_pMain->m_bHasAudioOut) return;
    ProtocolHeader h;
    // Differs from the word in AudioOn only in bit 3 (0x08), which is set for on and clear for
    // off.
    h.SetCodeWord(0x0B80);
    DebugTrace("Send... AUDIO_ONOFF_REQ...OFF\n");
    SendPacket(Sock(), h, nullptr, 0);
}

BYTE CDvrConnection::GetChannelHidden(int channel) const {
    // A channel out of range reads as 0, and SetChannelHidden ignores one, so callers need not
    // check the index.
    return (channel >= 0 && channel < kMaxChannels) ? m_bHidden[channel].load() : 0;
}

void CDvrConnection::SetChannelHidden(int channel, BYTE flag) {
    if (channel >= 0 && channel < kMaxChannels) m_bHidden[channel] = flag;
}

void CDvrConnection::FreezeLive() {
    m_bLiveFrozen = 1;
    // Every freeze moves the live sequence on, even a repeated one; UnfreezeLive leaves the number
    // alone.
    ++m_nLiveSeq;
}

void CDvrConnection::UnfreezeLive() {
    m_bLiveFrozen = 0;
}
