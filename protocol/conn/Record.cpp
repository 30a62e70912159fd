// Switching the recorder's recording on and off, and the recording flag its answers and pushes keep.
#include "platform/base/DebugTrace.h"
#include "records/CommandCodes.h"
#include "protocol/ConnMessages.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"
#include "records/Search.h"

namespace {

// The newer answers' status word: the first word of the payload, 0 when there is none.
bool ReadStatusWord(PayloadSource& in, const ProtocolHeader& h, DWORD* status) {
    // A payload shorter than the record counts as no status at all: the caller gets 0 and not a
    // word filled in part. False is returned only when the read itself fails, and the handlers
    // pass that on.
    RecAckRecord r;
    if (!ReadPayloadInto(in, h, r.Data(), static_cast<int>(r.Size()))) return false;
    *status = h.PayloadSize() >= static_cast<int>(r.Size()) ? r.Get(RecAckRecord::status) : 0;
    return true;
}

// The newer refusals' notices: kind 5 with system error, no media, media error.
int RecNoticeDetail(int code) {
    // A code outside this list gives -1, on which the callers post no notice. Code 65, for
    // example, gives detail 1, so PostNotice(5, 1) follows.
    switch (code) {
        case 1:
            return 0;
        case 65:
            return 1;
        case 66:
            return 2;
        default:
            return -1;
    }
}

}  // namespace

// Only the request goes out here. m_bRecording keeps its value until an answer or a push arrives,
// so it shows what the recorder reported and not what was asked.
void CDvrConnection::RecordOn() {
    ProtocolHeader h = ProtocolHeader::Make(cmd::REC_ON_REQ);
    DebugTrace("Send... REC_ON_REQ...\n");
    SendPacket(Sock(), h, nullptr, 0);
}

void CDvrConnection::RecordOff() {
    ProtocolHeader h = ProtocolHeader::Make(cmd::REC_OFF_REQ);
    DebugTrace("Send... REC_OFF_REQ...\n");
    SendPacket(Sock(), h, nullptr, 0);
}

bool CDvrConnection::RecvFn_RecOnAck(ProtocolHeader& h, PayloadSource& in) {
    // The older acceptance is itself the answer, so its payload is only read past, to leave the
    // stream at the next header.
    if (m_nGeneration == 0) {
        m_bRecording = 1;
        return in.Drain(h.PayloadSize());
    }
    DWORD status = 0;
    if (!ReadStatusWord(in, h, &status)) return false;
    // Any status other than the two accepted values clears the flag, even though the message is an
    // acceptance.
    m_bRecording = (status == RecAckRecord::kOn || status == RecAckRecord::kOnAlt) ? 1 : 0;
    return true;
}

bool CDvrConnection::RecvFn_RecOffAck(ProtocolHeader& h, PayloadSource& in) {
    if (m_nGeneration == 0) {
        m_bRecording = 0;
        return in.Drain(h.PayloadSize());
    }
    DWORD status = 0;
    if (!ReadStatusWord(in, h, &status)) return false;
    // The default is the reverse of the one in RecvFn_RecOnAck: unless one of the two off values
    // arrives, the recorder is taken to be still recording.
    m_bRecording = (status == RecAckRecord::kOff || status == RecAckRecord::kOffAlt) ? 0 : 1;
    return true;
}

bool CDvrConnection::RecvFn_RecOnNack(ProtocolHeader& h, PayloadSource& in) {
    const int code = ReadResultCode(in, h, "REC_ON_NACK");
    // An older refusal fixes the flag at the state the request wanted to leave. A newer one leaves
    // the flag alone and only tells the user.
    if (m_nGeneration == 0) {
        m_bRecording = 0;
        return true;
    }
    const int detail = RecNoticeDetail(code);
    if (detail >= 0) PostNotice(5, detail);
    return true;
}

bool CDvrConnection::RecvFn_RecOffNack(ProtocolHeader& h, PayloadSource& in) {
    const int code = ReadResultCode(in, h, "REC_OFF_NACK");
    if (m_nGeneration == 0) {
        m_bRecording = 1;
        return true;
    }
    const int detail = RecNoticeDetail(code);
    if (detail >= 0) PostNotice(5, detail);
    return true;
}

bool CDvrConnection::RecvFn_RecStatusOn(ProtocolHeader& h, PayloadSource& in) {
    m_bRecording = 1;
    return in.Drain(h.PayloadSize());
}

bool CDvrConnection::RecvFn_RecStatusOff(ProtocolHeader& h, PayloadSource& in) {
    m_bRecording = 0;
    return in.Drain(h.PayloadSize());
}
