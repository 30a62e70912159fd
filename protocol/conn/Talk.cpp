// Talk to the recorder (the protocol's "audio listen": the recorder listens): the request and its
// stop, the answers, the talk object's life on this connection, and two refusals of configuration
// commands that share the notices, and the e-mail setup's test mail.

#include <new>

#include "media/AudioMikeThread.h"
#include "platform/base/DebugTrace.h"
#include "platform/sys/Clock.h"
#include "records/CommandCodes.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"

namespace {

// Each encoded chunk as one TALK_AUDIO message on the connection's socket.
class CTalkSender final : public ITalkSender {
public:
    // Keeps a reference to the connection's socket variable, not a copy of its value, so each send
    // uses the socket as it is then. The connection must therefore outlive this object.
    explicit CTalkSender(std::atomic<SOCKET>& socket) : m_socket(socket) {}
    bool SendTalkAudio(const BYTE* data, int size) override {
        const SOCKET s = m_socket.load();
        // The socket is loaded once, so the value checked is the value sent on. A chunk above
        // kMaxPayload is refused, not split, because each chunk goes out as a single message
        // marked as its last fragment.
        if (s == INVALID_SOCKET || size <= 0 || size > ProtocolHeader::kMaxPayload) return false;
        ProtocolHeader h = ProtocolHeader::Make(cmd::TALK_AUDIO, size);
        h.SetSubType(0);
        h.SetLastFragment(true);
        return SendPacket(s, h, data, size);
    }

private:
    std::atomic<SOCKET>& m_socket;
};

void ListenNotice(CDvrConnection& c, int kind, int detail) {
    c.Post(PostTarget::Main, WM_ERROR_NOTICE, 0, NoticeParam(c.m_nSlot, kind, detail));
}

}  // namespace

namespace {
// These two are shared by all connections, so a request on one slot also holds back the next one
// on another slot. The flag is needed because 0 is a valid tick count: without it, a first request
// at tick 1500 would look too soon.
std::atomic<DWORD> g_lastTalkRequest{0};
std::atomic<bool> g_anyTalkRequest{false};
constexpr DWORD kTalkRequestSpacingMs = 2000;
}  // namespace

void CDvrConnection::ResetTalkMenuStampForTests() {
    g_anyTalkRequest = false;
}

// A toggle: for the two families below it switches talk, for other families the audio. m_bTalkOn
// is set only once the talk object exists, so a repeat before the recorder's acceptance is treated
// as another start and meets the spacing check.
CDvrConnection::TalkMenuResult CDvrConnection::TalkMenuCommand() {
    if (m_nGeneration != 1) return TalkMenuResult::kNone;
    const int family = m_nModelFamily;
    if (family == MF_K7000 || family == MF_M7000) {
        if (LoginAnswer().Get(Hello48AckRecord::account) != 0) return TalkMenuResult::kNone;
        if (m_bTalkOn) {
            StopTalk();
            return TalkMenuResult::kStopped;
        }
        const DWORD now = GetTickCount();
        // Unsigned subtraction stays right when the tick count wraps: last 0xFFFFFF00 and now
        // 0x00000100 give 512 ms, which is under 2000 and so too soon.
        if (g_anyTalkRequest && now - g_lastTalkRequest.load() < kTalkRequestSpacingMs)
            return TalkMenuResult::kTooSoon;
        g_lastTalkRequest = now;
        g_anyTalkRequest = true;
        StartTalk();
        return TalkMenuResult::kStarted;
    }
    if (m_bAudioOn) {
        AudioOff();
        return TalkMenuResult::kAudioOff;
    }
    AudioOn();
    return TalkMenuResult::kAudioOn;
}

// Only asks: m_bTalkOn stays 0 until CreateTalkObject succeeds.
void CDvrConnection::StartTalk() {
    if (!m_host.HasAudioOut() || m_nGeneration != 1) return;
    DebugTrace("Send... A_LISTEN_REQ...\n");
    SendCommand(Sock(), cmd::A_LISTEN_REQ, nullptr, 0);
}

void CDvrConnection::StopTalk() {
    if (m_host.HasAudioOut()) {
        CCsGuard g(m_csTalk);
        // The stop request goes out only while a talk object exists, and before the object is
        // destroyed. The lock keeps CreateTalkObject from putting in a new one meanwhile.
        if (m_pAudioMike) {
            DebugTrace("Send... A_LISTEN_STOP_REQ...\n");
            SendCommand(Sock(), cmd::A_LISTEN_STOP_REQ, nullptr, 0);
            m_pAudioMike->DestroyWindow();
            delete m_pAudioMike;
            m_pAudioMike = nullptr;
        }
    }
    m_bTalkOn = 0;
}

// True only when this call made a new object; false can also mean that talk is already running.
bool CDvrConnection::CreateTalkObject() {
    CCsGuard g(m_csTalk);
    // A second acceptance leaves the running object alone: a new one would orphan it, still sending.
    if (m_pAudioMike) return false;
    // CloseTalk sets m_bTalkClosed under this same lock, so an acceptance handled after the close
    // cannot bring a talk object back.
    if (m_bTalkClosed || !m_host.HasAudioOut() || Sock() == INVALID_SOCKET) return false;
    // The sender is made once and kept for later talks. The talk object gets only a raw pointer to
    // it, so the sender must live longer than the object.
    if (!m_pTalkSender) m_pTalkSender = std::make_shared<CTalkSender>(m_hSocket);
    m_pAudioMike = new (std::nothrow) CAudioMikeThread(nullptr, m_pTalkSender.get());
    if (!m_pAudioMike) return false;
    m_bTalkOn = 1;
    return true;
}

// Ends talk on this side only: unlike StopTalk, it sends the recorder nothing.
void CDvrConnection::DestroyTalkObject() {
    CCsGuard g(m_csTalk);
    if (m_pAudioMike) {
        m_pAudioMike->DestroyWindow();
        delete m_pAudioMike;
        m_pAudioMike = nullptr;
    }
    m_bTalkOn = 0;
}

void CDvrConnection::CloseTalk() {
    if (m_bTalkOn) StopTalk();
    CCsGuard g(m_csTalk);
    m_bTalkClosed = true;
    // Catches an object that StopTalk did not remove, such as one created after the m_bTalkOn
    // check above.
    if (m_pAudioMike) {
        m_pAudioMike->DestroyWindow();
        delete m_pAudioMike;
        m_pAudioMike = nullptr;
    }
    m_bTalkOn = 0;
}

bool CDvrConnection::RecvFn_AListenAck(ProtocolHeader& h, PayloadSource& in) {
    // The payload is not used but must be read off, or the next header would be read from the
    // middle of it.
    if (h.PayloadSize() > 0 && !in.Drain(h.PayloadSize())) return false;
    Post(PostTarget::Main, WM_LISTEN_STARTED, static_cast<WPARAM>(m_nSlot), static_cast<LPARAM>(m_nConnGen));
    return true;
}

bool CDvrConnection::RecvFn_AListenStopAck(ProtocolHeader& h, PayloadSource& in) {
    return h.PayloadSize() == 0 || in.Drain(h.PayloadSize());
}

// Looks the code up in the table: 55, for example, posts WM_LISTEN_STOPPED and then notice 12 with
// detail 1, while 54 posts only its notice. An unlisted code is just traced, and the connection
// carries on.
bool CDvrConnection::RecvFn_AListenNack(ProtocolHeader& h, PayloadSource& in) {
    const int r = ReadResultCode(in, h, "RecvFn_AListenNack");
    if (r == kResultUnreadable) return false;
    struct Row {
        int code;
        bool stops;
        int kind, detail;
    };
    static constexpr Row kRows[] = {{1, false, 6, 0},   {2, true, 6, 1},   {53, true, 6, 4},
                                    {54, false, 12, 0}, {55, true, 12, 1}, {98, true, 6, 6}};
    for (const Row& row : kRows) {
        if (row.code != r) continue;
        if (row.stops) {
            Post(PostTarget::Main, WM_LISTEN_STOPPED, static_cast<WPARAM>(m_nSlot),
                 static_cast<LPARAM>(m_nConnGen));
            // Yields the time slice only; it does not wait for the main window to handle the stop.
            Sleep(0);
        }
        ListenNotice(*this, row.kind, row.detail);
        return true;
    }
    DebugTrace("A_LISTEN_NACK... %d\n", r);
    return true;
}

bool CDvrConnection::RecvFn_DBInitNack(ProtocolHeader& h, PayloadSource& in) {
    const int r = ReadResultCode(in, h, "RecvFn_DBInitNack");
    if (r == kResultUnreadable) return false;
    // Codes 1 and 2 become details 0 and 1 of notice kind 6.
    if (r == 1 || r == 2)
        ListenNotice(*this, 6, r - 1);
    else if (r == 97)
        ListenNotice(*this, 7, 3);
    else
        DebugTrace("DB_INIT_NACK... %d\n", r);
    return true;
}

// ---- The e-mail setup's test mail ------------------------------------------------------------------

bool CDvrConnection::SendTestMail(const BYTE* block, int length) {
    // The block goes out exactly as given, so any length other than the fixed size is refused
    // before anything is sent.
    if (!block || length != kTestMailBlockSize) return false;
    const SOCKET s = Sock();
    if (s == INVALID_SOCKET) return false;
    ProtocolHeader h = ProtocolHeader::Make(cmd::SEND_TEST_MAIL_REQ, length);
    DebugTrace("Send... SEND_TEST_MAIL_REQ...\n");
    return SendPacket(s, h, block, length);
}

// The answers go to the main window, which shows them in the slot's setup window while one is open: the
// main window's notices are dropped then, so a refusal would look like success.
bool CDvrConnection::RecvFn_SendTestMailAck(ProtocolHeader& h, PayloadSource& in) {
    if (!RecvFn_Accept(h, in)) return false;
    // Acceptance and refusal share this message; only the last parameter tells them apart.
    Post(PostTarget::Main, WM_TEST_MAIL_RESULT, TestMailResultWParam(m_nSlot, m_nConnGen), kTestMailAccepted);
    return true;
}

bool CDvrConnection::RecvFn_SendTestMailNack(ProtocolHeader& h, PayloadSource& in) {
    const int r = ReadResultCode(in, h, "RecvFn_SendTestMailNack");
    if (r == kResultUnreadable) return false;
    // A refusal without its code is still a refusal: it is shown with code 0.
    const std::int32_t code = r == kResultNoPayload ? 0 : r;
    DebugTrace("SEND_TEST_MAIL_NACK... %d\n", code);
    Post(PostTarget::Main, WM_TEST_MAIL_RESULT, TestMailResultWParam(m_nSlot, m_nConnGen),
         static_cast<LPARAM>(code));
    return true;
}
