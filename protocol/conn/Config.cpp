// The newer generation's configuration record exchange: the request, the answer in fragments into the
// main window's record, the edited record sent back and the recorder's verdicts; the relay block; the
// reboot request; and the web setup page of the families that have no record exchange.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "records/CommandCodes.h"
#include "protocol/ConnMessages.h"
#include "protocol/DbImage.h"
#include "protocol/DeviceWindows.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"
#include "records/DvrDB.h"

namespace {

// Runs the setup session of a connection from request to verdict. RequestDbInfo sends the request,
// the answer's fragments gather in m_DbRecvBuf until the last one is decoded into the main
// window's record, and SendDbUpdate builds the edited record and sends it back. m_bRemoteSetupOpen
// marks the session and the relay commands as pending; the recorder's ack or nack clears it, as
// does a refused record. m_csDb guards the receive buffer, the decoded record and the relay
// blocks, and is released before a packet goes out. Outcomes reach the user through PostNotice,
// which posts to the main window.
constexpr UINT WM_OPEN_REMOTE_SETUP_MSG = 0x5226;

bool IsWebSetupFamily(int family) {
    return family == MF_S7000 || family == MF_N2150 || family == MF_VX3020;
}

// A host part the browser may be given: a dotted IPv4 address or a host name of letters, digits, '-'
// and '.', with no empty label and no label that starts or ends with '-'.
bool IsHostName(const std::string& h) {
    // 253 characters for the name and 63 for a label are the DNS limits.
    if (h.empty() || h.size() > 253) return false;
    std::size_t start = 0;
    // The bound is <= so that a trailing dot is caught: for "dvr." the second round starts at 4,
    // the string's length, finds an empty label and refuses the name.
    while (start <= h.size()) {
        const std::size_t dot = h.find('.', start);
        const std::size_t end = dot == std::string::npos ? h.size() : dot;
        if (end == start || end - start > 63) return false;
        if (h[start] == '-' || h[end - 1] == '-') return false;
        for (std::size_t i = start; i < end; ++i) {
            // The cast matters: isalnum is undefined for negative values, which a plain char above
            // 127 can give.
            const unsigned char ch = static_cast<unsigned char>(h[i]);
            if (!std::isalnum(ch) && ch != '-') return false;
        }
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return true;
}

}  // namespace

// bError only selects the window message and does not prove a failure: the newer generation's
// update success is posted with true as well.
void CDvrConnection::PostNotice(bool bError, int kind, int detail) {
    Post(PostTarget::Main, bError ? WM_ERROR_NOTICE : WM_STATUS_NOTICE, 0,
         NoticeParam(m_nSlot, kind, detail));
}

// The order of the tests matters: the web setup families are sorted out first, whatever their
// generation, and the older generation next, so only recorders with the record exchange get past
// both.
void CDvrConnection::RequestDbInfo() {
    if (IsWebSetupFamily(m_nModelFamily)) {
        OpenWebSetup();
        return;
    }
    if (m_nGeneration == 0) {  // the older records have their own start
        StartRemoteSetup();
        return;
    }
    if (m_host.IsRemoteSetupActive()) return;
    m_bRemoteSetupOpen = 1;
    {
        // Emptied before the request leaves, so that fragments of an earlier, unfinished answer
        // cannot end up in front of the new ones.
        CCsGuard g(m_csDb);
        m_DbRecvBuf.Reset();
    }
    // Set before sending, because the receive thread may handle the answer before SendPacket
    // returns, and an answer that finds this flag at 0 is drained.
    m_bDbAnswerAwaited = 1;
    ProtocolHeader h = ProtocolHeader::Make(cmd::DB_INFO_REQ);
    DebugTrace("Send...DB_INFO_REQ...\n");
    SendPacket(Sock(), h, nullptr, 0);
}

bool CDvrConnection::WebSetupRunning() {
    return m_hWebSetupProcess.IsRunning();
}

void CDvrConnection::OpenWebSetup() {
    IDeviceWindows* w = m_host.DeviceWindows();
    // Both the error display and the browser start fall back to the host's own routine when there
    // is no device window factory.
    auto showError = [&] { w ? w->ShowRemoteSetupError() : m_host.ShowRemoteSetupError(); };
    // The connection's rule for the host: the site key up to its first ':'.
    std::string host(m_site.host);
    // "dvr:8080" becomes "dvr"; the port in the URL comes from the login answer instead.
    if (const auto colon = host.find(':'); colon != std::string::npos) host.resize(colon);
    if (!IsHostName(host)) {
        DebugTrace("OpenWebSetup...the site's host is no address or host name\n");
        showError();
        return;
    }
    char key[17] = {};
    unsigned port = 0;
    {
        // Key and port are copied out under the state lock, which is released before the browser
        // is started.
        CCsGuard g(m_csState);
        const Hello48AckRecord hello = LoginAnswer();
        const auto k = hello.Span(Hello48AckRecord::web_key);
        // Each byte becomes two lower-case digits, so 0x0A gives "0a". The size 3 leaves room for
        // the terminator, which the next round overwrites; eight bytes fill 16 characters and the
        // last zero lands in key[16].
        for (std::size_t i = 0; i < 8; ++i) std::snprintf(key + 2 * i, 3, "%02x", k[i]);
        port = hello.Get(Hello48AckRecord::web_port);
    }
    char url[256];
    std::snprintf(url, sizeof url, "http://%s:%u/webdb/webdb.cgi?key=%s", host.c_str(), port, key);
    CProcess launcher;
    const bool started = w ? w->OpenWebSetup(url, &launcher) : OpenUrl(url);
    if (!started) {
        DebugTrace("OpenWebSetup...the browser could not be started\n");
        showError();
        return;
    }
    // Kept for WebSetupRunning and for CloseDeviceWindows, which terminates a launcher still
    // running. When OpenUrl was used, launcher was never filled in.
    m_hWebSetupProcess = launcher;
}

// ---- DB_INFO_ACK ----------------------------------------------------------------------------------

bool CDvrConnection::RecvFn_DbInfoAck(ProtocolHeader& h, PayloadSource& in) {
    const int n = h.PayloadSize();
    if (m_nGeneration == 0) {
        std::vector<BYTE> payload(static_cast<std::size_t>(n));
        if (n > 0 && !in.Read(payload.data(), n)) return false;
        OnOldDbInfo(payload.data(), payload.size());
        return true;
    }
    // An answer nobody asked for is read past: it must not replace a record another window edits.
    if (!m_bDbAnswerAwaited) {
        DebugTrace("RecvFn_DbInfoAck...not requested, %d bytes drained\n", n);
        return in.Drain(n);
    }
    {
        CCsGuard g(m_csDb);
        // Without room for the fragment its bytes are still drained, so the next header is read
        // from the right place in the stream.
        BYTE* dst = m_DbRecvBuf.Reserve(static_cast<std::size_t>(n));
        if (!(dst ? in.Read(dst, n) : in.Drain(n))) return false;
    }
    if (!h.LastFragment()) return true;
    m_bDbAnswerAwaited = 0;

    DvrDB* db = m_host.MainDvrDB();
    DbImageSet* images = m_host.MainDbImages();
    // Stays NotReceived when the main window has no record or images, so that case takes the same
    // refusal path as a bad record.
    DbImageResult r = DbImageResult::NotReceived;
    if (db && images) {
        CCsGuard g(m_csDb);
        r = ReceiveDbInfo(m_nModelFamily, m_DbRecvBuf, *images, *db);
    }
    if (r == DbImageResult::BadCrc) {
        PostNotice(true, 9, 0);
        m_bRemoteSetupOpen = 0;
        return true;
    }
    if (r != DbImageResult::Ok) {
        DebugTrace("RecvFn_DbInfoAck...refused: %s\n", DbImageResultText(r));
        PostNotice(true, 6, 3);  // "Data error!"
        m_bRemoteSetupOpen = 0;
        return true;
    }
    // m_bRemoteSetupOpen stays 1 here: the session goes on in the setup window until an update is
    // answered or refused.
    Post(PostTarget::Main, WM_OPEN_REMOTE_SETUP_MSG, static_cast<WPARAM>(m_nSlot), 0);
    return true;
}

// Ends the request whatever the code: an unlisted result is only traced, yet the flags are
// cleared. Only an unreadable payload leaves them alone and returns false.
bool CDvrConnection::RecvFn_DBInfoNack(ProtocolHeader& h, PayloadSource& in) {
    const int result = ReadResultCode(in, h, "RecvFn_DBInfoNack");
    if (result == kResultUnreadable) return false;
    m_bDbAnswerAwaited = 0;
    switch (result) {
        case 1:
            PostNotice(true, 6, 0);
            break;
        case 2:
            PostNotice(true, 6, 1);
            break;
        case 83:
            PostNotice(true, 4, 0);
            break;
        case 86:
            PostNotice(true, 6, 3);
            break;
        default:
            DebugTrace("RecvFn_DBInfoNack... %d\n", result);
            break;
    }
    m_bRemoteSetupOpen = 0;
    m_bDbRequested = 0;
    return true;
}

// ---- DB_UPDATE_REQ and its answers ------------------------------------------------------------------

void CDvrConnection::SendDbUpdate() {
    if (m_nGeneration == 0) {
        OnRemoteSetupCommand(0);
        return;
    }
    DvrDB* db = m_host.MainDvrDB();
    DbImageSet* images = m_host.MainDbImages();
    std::vector<BYTE> payload;
    DbImageResult r = DbImageResult::NotReceived;
    if (db && images) {
        // The lock covers only the building of payload, a local copy. The send comes after it,
        // since a stalled peer can hold SendPacket for up to kSendStallLimitMs.
        CCsGuard g(m_csDb);
        r = BuildDbUpdate(m_nModelFamily, *images, *db, m_DbRecvBuf.Data(), m_DbRecvBuf.Length(), payload);
    }
    if (r != DbImageResult::Ok) {
        DebugTrace("SendDbUpdate...refused: %s\n", DbImageResultText(r));
        PostNotice(true, 6, 3);
        m_bRemoteSetupOpen = 0;
        return;
    }
    m_bRemoteSetupOpen = 1;  // until the recorder's verdict, also for a retry
    ProtocolHeader h = ProtocolHeader::Make(cmd::DB_UPDATE_REQ, static_cast<int>(payload.size()));
    DebugTrace("Send...DB_UPDATE_REQ...\n");
    SendPacket(Sock(), h, payload.data(), static_cast<int>(payload.size()));
}

bool CDvrConnection::RecvFn_DbUpdateAck(ProtocolHeader& h, PayloadSource& in) {
    if (h.PayloadSize() > 0 && !in.Drain(h.PayloadSize())) return false;
    if (m_nGeneration == 0)
        PostNotice(false, 2, 0);  // "OSD updating success."
    else
        PostNotice(true, 10, 0);  // "Remote setup updating success!"
    m_bRemoteSetupOpen = 0;
    return true;
}

// The same number means different notices by generation: 512 posts kind 3 for the older one and
// kind 7 with detail 1 for the newer. A code without a notice still ends the session.
bool CDvrConnection::RecvFn_DBUpdateNack(ProtocolHeader& h, PayloadSource& in) {
    const int result = ReadResultCode(in, h, "RecvFn_DBUpdateNack");
    if (result == kResultUnreadable) return false;
    if (m_nGeneration == 0) {
        switch (result) {
            case 512:
                DebugTrace("Crc32 Error \n");
                PostNotice(false, 3, 0);
                break;
            case 513:
                DebugTrace("Rec doing... \n");
                PostNotice(false, 4, 0);
                break;
            case 514:
                DebugTrace("Menu operating... \n");
                PostNotice(false, 5, 0);
                break;
            default:
                break;
        }
    } else {
        switch (result) {
            case 1:
            case 97:
                PostNotice(true, 7, 0);
                break;
            case 512:
                PostNotice(true, 7, 1);
                break;
            case 51:
                PostNotice(true, 7, 2);
                break;
            default:
                DebugTrace("RecvFn_DBUpdateNack... %d\n", result);
                break;
        }
    }
    m_bRemoteSetupOpen = 0;
    return true;
}

// ---- Relay controls ---------------------------------------------------------------------------------

bool CDvrConnection::RecvFn_DbUpdatable(ProtocolHeader& h, PayloadSource& in) {
    std::vector<BYTE> b(kDbUpdatableSize);
    const int n = h.PayloadSize();
    // Read into a local buffer before m_csDb is taken, so waiting for the network does not hold up
    // the setup code.
    if (!ReadPayloadInto(in, h, b.data(), kDbUpdatableSize)) return false;
    if (n != kDbUpdatableSize) {
        DebugTrace("RecvFn_DbUpdatable...size %d dropped\n", n);
        return true;
    }
    const int family = m_nModelFamily;
    CCsGuard g(m_csDb);
    // The family decides which block is kept; for any other family the report is read and
    // discarded.
    if (family == MF_M7000) {
        std::memcpy(m_DbUpdatable, b.data(), b.size());
        m_nDbUpdatableState = b[0];
    } else if (family == MF_VX3020N || family == MF_TW7000) {
        std::memcpy(m_DbUpdatableEx, b.data(), b.size());
        // The first four bytes are the states of items 0 to 3, the range SetDbUpdatableItem
        // accepts.
        for (int i = 0; i < 4; ++i) m_nDbUpdatableStateEx[i] = b[static_cast<std::size_t>(i)];
    }
    return true;
}

// Flips the relay setting in byte 0 and returns the rest of the block as last received. A reported
// 1 sends 2, and any other non-zero state sends 1; at 0, as when nothing has been reported,
// nothing is sent.
void CDvrConnection::SetDbUpdatable() {
    std::vector<BYTE> block;
    {
        CCsGuard g(m_csDb);
        const BYTE state = m_nDbUpdatableState;
        if (state == 0) return;
        // From the last reported state: a repeated request sends the same setting.
        m_DbUpdatable[0] = state == 1 ? 2 : 1;
        block.assign(m_DbUpdatable, m_DbUpdatable + kDbUpdatableSize);
    }
    // Set before sending: the answer may be handled before SendPacket returns.
    m_bRemoteSetupOpen = 1;
    ProtocolHeader h = ProtocolHeader::Make(cmd::SET_DB_UPDATABLE, kDbUpdatableSize);
    DebugTrace("Send...SET_DB_UPDATABLE...\n");
    SendPacket(Sock(), h, block.data(), kDbUpdatableSize);
}

// Changes one byte and sends the whole block: with item 2 reported as 1, byte 2 becomes 2 and the
// other bytes go out as they stand, including an earlier change not yet reported back.
void CDvrConnection::SetDbUpdatableItem(int item) {
    if (item < 0 || item > 3) return;
    {
        CCsGuard g(m_csDb);
        const BYTE state = m_nDbUpdatableStateEx[item];
        if (state == 0) return;
        m_DbUpdatableEx[item] = state == 1 ? 2 : 1;
    }
    SetDbUpdatableEx();
}

void CDvrConnection::SetDbUpdatableEx() {
    std::vector<BYTE> block;
    {
        CCsGuard g(m_csDb);
        block.assign(m_DbUpdatableEx, m_DbUpdatableEx + kDbUpdatableSize);
    }
    // Set before sending: the answer may be handled before SendPacket returns.
    m_bRemoteSetupOpen = 1;
    ProtocolHeader h = ProtocolHeader::Make(cmd::SET_DB_UPDATABLE_EX, kDbUpdatableSize);
    DebugTrace("Send...SET_DB_UPDATABLE_EX...\n");
    SendPacket(Sock(), h, block.data(), kDbUpdatableSize);
}

// The ack does not touch the stored states; they change only when RecvFn_DbUpdatable takes in a
// new report.
bool CDvrConnection::RecvFn_SetDbUpdatableAck(ProtocolHeader& h, PayloadSource& in) {
    if (h.PayloadSize() > 0 && !in.Drain(h.PayloadSize())) return false;
    m_bRemoteSetupOpen = 0;
    return true;
}

// Groups the codes as the newer generation's update nack does, but under notice kind 21.
bool CDvrConnection::RecvFn_SetDBUpdatableNack(ProtocolHeader& h, PayloadSource& in) {
    const int result = ReadResultCode(in, h, "RecvFn_SetDBUpdatableNack");
    if (result == kResultUnreadable) return false;
    m_bRemoteSetupOpen = 0;
    switch (result) {
        case 1:
        case 97:
            PostNotice(true, 21, 0);
            break;
        case 512:
            PostNotice(true, 21, 1);
            break;
        case 51:
            PostNotice(true, 21, 2);
            break;
        default:
            DebugTrace("RecvFn_DBUpdateNack... %d\n", result);
            break;
    }
    return true;
}

// Sends nothing to the recorder, only a notice to the main window; the packet itself is sent by
// Reboot.
void CDvrConnection::RequestReboot() {
    PostNotice(true, 20, 0);
}
