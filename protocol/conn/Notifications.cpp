// The recorder's status pushes: recording and event status, camera connections, refused reboots and
// power-offs, firmware results and the play time.

#include <cstring>

#include "protocol/ConnectionHost.h"
#include "platform/base/DebugTrace.h"
#include "records/CommandCodes.h"
#include "protocol/ConnMessages.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"

// ---- notifications ---------------------------------------------------------------------------------

bool CDvrConnection::RecvFn_RecStatus(ProtocolHeader& h, PayloadSource& in) {
    using M = RecStatusMaskRecord;
    M r;
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(in, h, r.Data(), static_cast<int>(r.Size()))) return false;
    // The exact payload size picks the form, and the short one is loaded from the same buffer. Any
    // other size is traced and leaves m_bRecording as it was.
    if (n == static_cast<int>(RecStatusRecord::kSize)) {
        RecStatusRecord four;
        four.Load(r.Data(), RecStatusRecord::kSize);
        m_bRecording = four.Get(RecStatusRecord::word, 1) < 6 ? 1 : 0;
    } else if (n == static_cast<int>(M::kSize)) {
        const DWORD mask = r.Get(M::channel_mask);
        BYTE rec = 0;
        // A status below 6 counts as recording, but just for channels in the mask: with mask
        // 0x0005, channels 0 and 2 are looked at and a status of 0 on channel 1 is ignored.
        for (int c = 0; c < 16; ++c)
            if ((mask >> c) & 1 && r.Get(M::status, c) < 6) rec = 1;
        m_bRecording = rec;
    } else {
        DebugTrace("REC_STATUS size : %d\n", n);
    }
    return true;
}

bool CDvrConnection::RecvFn_EventStatus(ProtocolHeader& h, PayloadSource& in) {
    using E = EventStatusRecord;
    E r;
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(in, h, r.Data(), static_cast<int>(r.Size()))) return false;
    // Posted before the size check, so an event push whose body is then ignored still reaches the
    // main window.
    Post(PostTarget::Main, WM_ALARM_RESTORE, 0, 0);
    if (n != static_cast<int>(E::kSize)) return true;
    const DWORD kind = r.Get(E::kind), value = r.Get(E::value);
    m_nLastEventKind = static_cast<int>(kind);
    if (kind <= 2) {
        // The assignment stores the mask and passes the same value on.
        ShowEventMask(m_nLastEventMask = value, -1);
    } else if (kind == 3 && value != m_wCovertMask.load()) {
        // The low 16 bits are kept. A push that repeats the current mask does not get here, so it
        // posts nothing.
        m_wCovertMask = static_cast<WORD>(value & 0xFFFF);
        Post(PostTarget::HealthCheck, WM_CONN_STATE_CHANGED, 0, 0);
    }
    return true;
}

bool CDvrConnection::RecvFn_CamInfoChange(ProtocolHeader& h, PayloadSource& in) {
    CamInfoRecord r;
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(in, h, r.Data(), static_cast<int>(r.Size()))) return false;
    if (n != static_cast<int>(CamInfoRecord::kSize)) return true;
    {
        CCsGuard g(m_csState);
        for (int c = 0; c < kMaxChannels; ++c) m_bCamConnected[c] = r.Get(CamInfoRecord::connected, c);
    }
    // Must follow the block above: it builds its texts from the new m_bCamConnected flags and
    // takes m_csState itself.
    BuildChannelStates();
    Post(PostTarget::HealthCheck, WM_CONN_STATE_CHANGED, static_cast<WPARAM>(m_nSlot), 0);
    return true;
}

namespace {
// Results 1 and 2 become the values 0 and 1 of a kind 6 notice to the main window; other results
// are just traced.
void NackNotice(CDvrConnection* c, int result, const char* what) {
    if (result == 1 || result == 2) {
        c->Post(PostTarget::Main, WM_ERROR_NOTICE, 0, NoticeParam(c->m_nSlot, 6, result - 1));
    } else {
        DebugTrace("%s... %d\n", what, result);
    }
}
}  // namespace

bool CDvrConnection::RecvFn_RebootNack(ProtocolHeader& h, PayloadSource& in) {
    const int r = ReadResultCode(in, h, "RecvFn_RebootNack");
    if (r == kResultUnreadable) return false;
    NackNotice(this, r, "REBOOT_NACK");
    return true;
}

bool CDvrConnection::RecvFn_PowerOffNack(ProtocolHeader& h, PayloadSource& in) {
    const int r = ReadResultCode(in, h, "RecvFn_PowerOffNack");
    if (r == kResultUnreadable) return false;
    NackNotice(this, r, "POWEROFF_NACK");
    return true;
}

bool CDvrConnection::RecvFn_FwNotice(ProtocolHeader& h, PayloadSource& in) {
    const int code = h.Command();
    int result = 0;
    // The two failure messages carry a result code, which becomes the WPARAM below. The others
    // have their payload drained and send 0.
    if (code == cmd::FW_DATA_RX_FAIL || code == cmd::FW_UPDATE_FAIL) {
        result = ReadResultCode(in, h, "RecvFn_FwNotice");
        if (result == kResultUnreadable) return false;
    } else if (!in.Drain(h.PayloadSize())) {
        return false;
    }
    // Checked after the payload is consumed, so an ignored message still leaves the stream at the
    // next header.
    if (m_nGeneration != 1) return true;
    const UINT msg = code == cmd::FW_DATA_RX_DONE   ? WM_FW_DATA_RX_DONE
                     : code == cmd::FW_DATA_RX_FAIL ? WM_FW_DATA_RX_FAIL
                     : code == cmd::FW_UPDATE_DONE  ? WM_FW_UPDATE_DONE
                                                    : WM_FW_UPDATE_FAIL;
    Post(PostTarget::FwUpgrade, msg, static_cast<WPARAM>(result), 0);
    return true;
}

bool CDvrConnection::RecvFn_PlayAbsTimeChange(ProtocolHeader& h, PayloadSource& in) {
    BYTE b[8];
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(in, h, b, sizeof b)) return false;
    // Any other length is consumed without changing m_PlayAbsTime, so the last complete time
    // stays.
    if (n == 8) {
        CCsGuard g(m_csState);
        std::memcpy(m_PlayAbsTime, b, 8);
    }
    return true;
}
