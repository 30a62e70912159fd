#include "protocol/DvrConnection.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <thread>
#include <vector>

#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Thread.h"
#include "protocol/CommandCodes.h"
#include "protocol/ConnMessages.h"
#include "protocol/SiteLogin.h"
#include "protocol/StopWait.h"
#include "protocol/Transport.h"

namespace {

std::atomic<DWORD> g_nextConnGen{1};

constexpr int kConnectLimitMs = 20000;  // what a blocking connect would wait at most
constexpr DWORD kHelloWatchSteps = 1200;

// The event channel mask an older recorder carries in header word 2.
DWORD OldEventValue(DWORD w2, DWORD w3) {
    const DWORD hi = w2 >> 16;
    const DWORD hiFull = hi | ((w3 & 0xFFFF) << 16);
    if (w2 & 0x8000) {
        const DWORD sel = (w2 >> 8) & 0xF;
        if (sel == 0) return w2 & 0xF;
        if (sel == 1) return hi ? hiFull : 0;
        return 0;
    }
    return hi ? hiFull : w2;
}

}  // namespace

CDvrConnection::CDvrConnection(IConnectionHost& host, const SiteLogin& login, int slot, HTREEITEM siteItem)
    : m_host(host), m_nConnGen(g_nextConnGen.fetch_add(1)) {
    m_site = login;
    m_nSlot = slot;
    m_hSiteItem = siteItem;
    std::memset(m_bCamConnected, 1, sizeof m_bCamConnected);
    std::memset(m_NetLive, 1, sizeof m_NetLive);
    std::memset(m_PresetRights, 1, sizeof m_PresetRights);
    // Zero pages on demand: a hundred idle connections do not touch 600 MB.
    m_pLiveBuf = static_cast<BYTE*>(std::calloc(1, kLiveBufSize));
    ++s_nLive;
}

CDvrConnection::~CDvrConnection() {
    std::free(m_pLiveBuf);
    const SOCKET s = m_hSocket.exchange(INVALID_SOCKET);
    if (s != INVALID_SOCKET) closesocket(s);
    --s_nLive;
}

bool CDvrConnection::StartThread(std::function<void()> body, std::atomic<DWORD>* idOut) {
    return m_host.StartWorker(std::move(body), idOut);
}

bool CDvrConnection::Start() {
    m_bAbortConnect = 0;
    return StartThread([this] { Thread_SockStart(); }, &m_nConnectThreadID);
}

void CDvrConnection::ConnectionEvent(const char* state, const char* detail, const char* extra, BOOL blink) {
    m_host.WriteConnectionEvent(m_site.host, state, detail, extra, blink);
}

void CDvrConnection::ProgramLog(int subKind) {
    m_host.WriteProgramLog(kProgramLogRecordSize, kLogKindRecorder, subKind, 0, m_site.user, m_site.host);
}

void CDvrConnection::SetSlotLost() {
    m_host.SetSlotState(m_nSlot, 2);
}

void CDvrConnection::Post(PostTarget target, UINT msg, WPARAM w, LPARAM l) {
    if (target == PostTarget::HealthCheck && !m_host.IsHealthCheckOpen()) return;
    m_host.Post(Id(), target, msg, w, l);
}

void CDvrConnection::FillSlotRecord() {
    ConnSlotRecord r = m_host.GetSlotRecord(m_nSlot);  // keeps the remembered live view
    r.state = 1;
    r.slot = m_nSlot;
    r.siteItem = m_hSiteItem;
    {
        CCsGuard g(m_csState);  // the rights handlers replace the password under it
        r.login = m_site;
    }
    m_host.SetSlotRecord(m_nSlot, r);
}

void CDvrConnection::LoadCameraNames() {
    char titles[kSiteCameraNames][kSiteCameraNameSize];
    std::memset(titles, 0, sizeof titles);
    m_host.FindSiteCameraNames(m_site.host, m_site.name, titles);
    CCsGuard g(m_csState);
    for (int i = 0; i < kMaxChannels; ++i) {
        titles[i][kSiteCameraNameSize - 1] = 0;
        CopyText(m_szCameraName[i], sizeof m_szCameraName[i], titles[i]);
        m_strCameraName[i] = m_szCameraName[i];
    }
}

// ---- connect ---------------------------------------------------------------------------------------

void CDvrConnection::Thread_SockStart() {
    DebugTrace("Thread_SockStart()... Start...%d\n", m_nSlot);
    IConnectionHost& main = m_host;
    const int slot = m_nSlot;
    HTREEITEM const item = m_hSiteItem;
    const DWORD gen = m_nConnGen;
    // A failure releases the slot through the main window; after the id is cleared the object may be
    // gone, so nothing of it is touched.
    auto failAndRelease = [&] {
        m_nConnectThreadID = 0;
        main.DisconnectSlot(slot, item, gen);
    };

    SOCKET s = SockCreateTcp();
    if (s == INVALID_SOCKET) {
        DebugTrace("socket Create ERROR\n");
        ConnectionEvent(ResLoadString(IDS_DISCONNECTED), ResLoadString(IDS_SOCKET_CREATION_ERROR), "", 1);
        failAndRelease();
        return;
    }
    SockSetKeepAlive(s, true, 3000, 2000);

    std::string host(m_site.host);
    const auto colon = host.find(':');
    if (colon != std::string::npos) host.resize(colon);
    std::uint32_t addr = 0xFFFFFFFFu;
    if (!SockParseIPv4(host, &addr) && !SockResolveIPv4(host, &addr)) addr = 0xFFFFFFFFu;

    // Non-blocking connect polled in short steps, so that a close sequence can call it off.
    SockSetNonBlocking(s, true);
    const int err = SockConnectCancellable(s, addr, m_site.port, kConnectLimitMs, &m_bAbortConnect);
    if (m_bAbortConnect) {
        closesocket(s);
        m_nConnectThreadID = 0;  // the close sequence is waiting for this
        return;
    }
    if (err != 0) {
        closesocket(s);
        CString detail;
        switch (err) {
            case WSAETIMEDOUT:
                detail = ResLoadString(IDS_TIME_OUT);
                break;
            case WSAECONNREFUSED:
                detail = ResLoadString(IDS_CONNECT_REFUSED);
                break;
            case WSAEADDRNOTAVAIL:
                detail = "Cannot assign requested address!";
                break;
            case WSAEHOSTUNREACH:
                detail = "No route to host!";
                break;
            default:
                detail.Format("Connect Error Code = %d", err);
                break;
        }
        ConnectionEvent(ResLoadString(IDS_DISCONNECTED), detail, ResLoadString(IDS_SYSTEM), 1);
        ProgramLog(kLogLoginFailed);
        failAndRelease();
        return;
    }

    m_hSocket = s;
    m_bStopRecv = 0;
    m_bStopHelloWatch = 0;
    if (!StartThread([this] { Thread_Connecting(); }, &m_nSockThreadID)) m_bStopRecv = 1;
    if (!StartThread([this] { Thread_HelloWatch(); }, &m_nHelloWatchThreadID)) m_bStopHelloWatch = 1;
    Sleep(10);

    ProtocolHeader h = ProtocolHeader::Make(cmd::HELLO, static_cast<int>(LoginRequestRecord::kSize));
    LoginRequestRecord login;
    login.SetText(LoginRequestRecord::user_id, m_site.user);
    login.SetText(LoginRequestRecord::password, m_site.password.data());
    DebugTrace("Send...HELLO...\n");
    SendPacket(s, h, login.Data(), login.Size());
    login.Clear();  // wipes the password
    m_nConnectThreadID = 0;
}

// ---- receive loop ----------------------------------------------------------------------------------

namespace {
using C = CDvrConnection;
// Every code the recorder sends, with its handler.
constexpr C::HandlerRow kHandlers[] = {
    {cmd::HELLO, &C::RecvFn_Hello},
    {cmd::HELLO_ADMIN, &C::RecvFn_HelloAdmin},
    {cmd::HELLO48_ACK, &C::RecvFn_Hello48Ack},
    {cmd::BYE, &C::RecvFn_Bye},
    {cmd::BYE48, &C::RecvFn_Bye48},
    {cmd::REC_STATUS, &C::RecvFn_RecStatus},
    {cmd::EVENT_STATUS, &C::RecvFn_EventStatus},
    {cmd::CAM_INFO_CHANGE, &C::RecvFn_CamInfoChange},
    {cmd::REBOOT_NACK, &C::RecvFn_RebootNack},
    {cmd::POWEROFF_NACK, &C::RecvFn_PowerOffNack},
    {cmd::FW_DATA_RX_DONE, &C::RecvFn_FwNotice},
    {cmd::FW_DATA_RX_FAIL, &C::RecvFn_FwNotice},
    {cmd::FW_UPDATE_DONE, &C::RecvFn_FwNotice},
    {cmd::FW_UPDATE_FAIL, &C::RecvFn_FwNotice},
    {cmd::PLAY_ABSTIME_CHANGE, &C::RecvFn_PlayAbsTimeChange},
    {cmd::DST_INFO, &C::RecvFn_DstInfo},
    {cmd::SYS_ETC_INFO, &C::RecvFn_SysEtcInfo},
    {cmd::NETLIVE_CH_CHANGE, &C::RecvFn_NetLiveChange},
    {cmd::RIGHT_PRESET_CHANGE, &C::RecvFn_RightPresetChange},
    {cmd::DB_CHANGE, &C::RecvFn_DbChange},
    {cmd::RIGHT_CHANGE, &C::RecvFn_RightChange},
    {cmd::RIGHT_CHANGE2, &C::RecvFn_RightChange2},
    {cmd::SYS_ETC_INFO_EX, &C::RecvFn_SysEtcInfoEx},
    {cmd::DVR_TIME_ACK, &C::RecvFn_DvrTimeAck},
    {cmd::DB_INIT_ACK, &C::RecvFn_Accept},
    {cmd::REBOOT_ACK, &C::RecvFn_Accept},
    {cmd::POWEROFF_ACK, &C::RecvFn_Accept},
    // Drained and traced until their features are built.
    {cmd::LIVE_CHANNEL_INFO, &C::RecvFn_Pending},
    {cmd::LIVE_DATA, &C::RecvFn_Pending},
    {cmd::LIVE_NACK, &C::RecvFn_Pending},
    {cmd::LIVE_STOP_ACK, &C::RecvFn_Pending},
    {cmd::LIVE_STOP_NACK, &C::RecvFn_Pending},
    {cmd::REC_ON_ACK, &C::RecvFn_Pending},
    {cmd::REC_ON_NACK, &C::RecvFn_Pending},
    {cmd::REC_OFF_ACK, &C::RecvFn_Pending},
    {cmd::REC_OFF_NACK, &C::RecvFn_Pending},
    {cmd::REC_STATUS_ON, &C::RecvFn_Pending},
    {cmd::REC_STATUS_OFF, &C::RecvFn_Pending},
    {cmd::PLAY_INFO_ACK, &C::RecvFn_Pending},
    {cmd::PLAY_INFO_NACK, &C::RecvFn_Pending},
    {cmd::PLAY_CHANNEL_INFO, &C::RecvFn_Pending},
    {cmd::PLAY_ON_ACK, &C::RecvFn_Pending},
    {cmd::PLAY_ON_NACK, &C::RecvFn_Pending},
    {cmd::PLAY_OFF_ACK, &C::RecvFn_Pending},
    {cmd::PLAY_OFF_NACK, &C::RecvFn_Pending},
    {cmd::PLAY_DATA_FINISH, &C::RecvFn_Pending},
    {cmd::TRANS_INFO_ACK, &C::RecvFn_Pending},
    {cmd::TRANS_INFO_NACK, &C::RecvFn_Pending},
    {cmd::TRANS_CHANNEL_INFO, &C::RecvFn_Pending},
    {cmd::TRANS_ON_ACK, &C::RecvFn_Pending},
    {cmd::TRANS_ON_NACK, &C::RecvFn_Pending},
    {cmd::TRANS_OFF_ACK, &C::RecvFn_Pending},
    {cmd::TRANS_OFF_NACK, &C::RecvFn_Pending},
    {cmd::DB_INFO_ACK, &C::RecvFn_Pending},
    {cmd::DB_INFO_NACK, &C::RecvFn_Pending},
    {cmd::DB_UPDATE_ACK, &C::RecvFn_Pending},
    {cmd::DB_UPDATE_NACK, &C::RecvFn_Pending},
    {cmd::DB_UPDATE_INFO, &C::RecvFn_Pending},
    {cmd::LOG_LIST_ACK, &C::RecvFn_Pending},
    {cmd::LOG_LIST_NACK, &C::RecvFn_Pending},
    {cmd::FW_UPDATE_ACK, &C::RecvFn_Pending},
    {cmd::FW_DATARX_ACK, &C::RecvFn_Pending},
    {cmd::FW_DATARX_NACK, &C::RecvFn_Pending},
    {cmd::FW_UPDATE_DONE_ACK, &C::RecvFn_Pending},
    {cmd::FW_UPDATE_DONE_NACK, &C::RecvFn_Pending},
    {cmd::FW_DATARX_FAIL, &C::RecvFn_Pending},
    {cmd::PLAY_INFO_MONTH_ACK, &C::RecvFn_Pending},
    {cmd::PLAY_INFO_MONTH_NACK, &C::RecvFn_Pending},
    {cmd::PLAY_INFO_DAY_ACK, &C::RecvFn_Pending},
    {cmd::PLAY_INFO_DAY_NACK, &C::RecvFn_Pending},
    {cmd::PLAY_DATA, &C::RecvFn_Pending},
    {cmd::PLAY_ON_FAIL, &C::RecvFn_Pending},
    {cmd::PLAY_ON_DONE, &C::RecvFn_Pending},
    {cmd::A_LISTEN_ACK, &C::RecvFn_Pending},
    {cmd::A_LISTEN_NACK, &C::RecvFn_Pending},
    {cmd::A_LISTEN_STOP_ACK, &C::RecvFn_Pending},
    {cmd::PTZ_CHANNEL_ACK, &C::RecvFn_Pending},
    {cmd::TRANS_INFO_MONTH_ACK, &C::RecvFn_Pending},
    {cmd::TRANS_INFO_MONTH_NACK, &C::RecvFn_Pending},
    {cmd::TRANS_INFO_DAY_ACK, &C::RecvFn_Pending},
    {cmd::TRANS_INFO_DAY_NACK, &C::RecvFn_Pending},
    {cmd::TRANS_ON_DATA, &C::RecvFn_Pending},
    {cmd::TRANS_ON_DONE, &C::RecvFn_Pending},
    {cmd::TRANS_ON_FAIL, &C::RecvFn_Pending},
    {cmd::TRANS_ON_RESTART, &C::RecvFn_Pending},
    {cmd::FW_UPDATE_NACK, &C::RecvFn_Pending},
    {cmd::LOG_DETAIL_INFO_ACK, &C::RecvFn_Pending},
    {cmd::LOG_DETAIL_INFO_NACK, &C::RecvFn_Pending},
    {cmd::LOG_INFO_ACK, &C::RecvFn_Pending},
    {cmd::LOG_INFO_NACK, &C::RecvFn_Pending},
    {cmd::SYSTEM_INFO_ACK, &C::RecvFn_Pending},
    {cmd::SYSTEM_INFO_NACK, &C::RecvFn_Pending},
    {cmd::STATUS_INFO_ACK, &C::RecvFn_Pending},
    {cmd::STATUS_INFO_NACK, &C::RecvFn_Pending},
    {cmd::EVENT_INFO_ACK, &C::RecvFn_Pending},
    {cmd::EVENT_INFO_NACK, &C::RecvFn_Pending},
    {cmd::EVENT_INFO_ACK_BYPG, &C::RecvFn_Pending},
    {cmd::EVENT_INFO_NACK_BYPG, &C::RecvFn_Pending},
    {cmd::DB_INIT_NACK, &C::RecvFn_Pending},
    {cmd::SEND_TEST_MAIL_ACK, &C::RecvFn_Pending},
    {cmd::SEND_TEST_MAIL_NACK, &C::RecvFn_Pending},
    {cmd::DB_UPDATABLE, &C::RecvFn_Pending},
    {cmd::SET_DB_UPDATABLE_ACK, &C::RecvFn_Pending},
    {cmd::SET_DB_UPDATABLE_NACK, &C::RecvFn_Pending},
};

// kHandlers by code, built once.
const std::array<C::RecvFn, cmd::kDispatchMax + 1>& HandlersByCode() {
    static const auto byCode = [] {
        std::array<C::RecvFn, cmd::kDispatchMax + 1> t{};
        for (const auto& r : kHandlers)
            if (r.code >= 1 && r.code <= cmd::kDispatchMax) t[static_cast<std::size_t>(r.code)] = r.fn;
        return t;
    }();
    return byCode;
}
}  // namespace

const CDvrConnection::HandlerRow* CDvrConnection::HandlerTable(int* count) {
    if (count) *count = static_cast<int>(std::size(kHandlers));
    return kHandlers;
}

CDvrConnection::RecvFn CDvrConnection::HandlerFor(int code) {
    if (code < 1 || code > cmd::kDispatchMax) return nullptr;
    return HandlersByCode()[static_cast<std::size_t>(code)];
}

bool CDvrConnection::Dispatch(ProtocolHeader& h, PayloadSource& in) {
    const int code = h.Command();
    const CommandInfo* info = (code >= 1 && code <= cmd::kDispatchMax) ? FindReceived(code) : nullptr;
    const RecvFn fn = (code >= 1 && code <= cmd::kDispatchMax) ? HandlerFor(code) : nullptr;
    if (!fn) return RecvFn_UnknownCommand(h, in);
    if (info && info->recvTrace) DebugTrace("%s", info->recvTrace);
    return (this->*fn)(h, in);
}

bool CDvrConnection::RecvFn_UnknownCommand(ProtocolHeader& h, PayloadSource& in) {
    return in.Drain(h.PayloadSize());
}

bool CDvrConnection::RecvFn_Accept(ProtocolHeader& h, PayloadSource& in) {
    // Acknowledgements carry nothing; a payload all the same is read so the stream stays in step.
    return h.PayloadSize() == 0 || in.Drain(h.PayloadSize());
}

bool CDvrConnection::RecvFn_Pending(ProtocolHeader& h, PayloadSource& in) {
    DebugTrace("CurID:%d, %s not handled, %d bytes drained\n", m_nSlot,
               CommandName(h.Command(), CmdDir::RecorderToPc), h.PayloadSize());
    return in.Drain(h.PayloadSize());
}

void CDvrConnection::Thread_Connecting() {
    DebugTrace("Thread_Connecting...Start...%d\n", m_nSlot);
    const SOCKET s = Sock();
    SocketPayload in(s);
    const CString stateText = ResLoadString(IDS_DISCONNECTED);
    // One message: header and handler. 0 on success, 1 header not read, 2 handler failed.
    auto readOne = [&]() -> int {
        BYTE raw[ProtocolHeader::kSize];
        if (!RecvExact(s, raw, sizeof raw)) return 1;
        ProtocolHeader h = ProtocolHeader::FromWire(raw);
        if (m_nGeneration == 0) m_nLastEventMask = OldEventValue(h.Word2(), h.Word3());
        m_nSubType = h.SubType();
        m_bAudioOn = h.AudioFlag() ? 1 : 0;
        if (h.CodeWord() == 0)
            DebugTrace("CurID:%d, Command:0, ... %d, CamID:%d, PayloadSize:%d\n", m_nSlot, h.Word2(),
                       h.CamID(), h.PayloadSize());
        m_nRxBytes += static_cast<DWORD>(h.PayloadSize() + 16);
        return Dispatch(h, in) ? 0 : 2;
    };
    auto handlerFailed = [&] {
        if (m_bQuietClose) return;
        SetSlotLost();
        ConnectionEvent(stateText, ResLoadString(IDS_RECEIVE_ERROR), "", 1);
    };

    while (m_bStopRecv != 1) {
        // The close sequence shuts the socket's receiving side, which ends this wait at once; the
        // time-out only bounds how long a missed wake-up could keep the thread.
        const long ev = SockWaitEvents(s, FD_READ | FD_CLOSE, 500);
        if (m_bStopRecv == 1) break;  // closing: nothing read now is an error or a loss
        if (ev == 0) continue;
        if (ev == SOCKET_ERROR) {
            SetSlotLost();
            ConnectionEvent(stateText, ResLoadString(IDS_SOCKET_ERROR), "", 1);
            break;
        }
        if (ev & FD_CLOSE) {
            // What the peer sent before it closed is still read and handled.
            bool failed = false;
            while (m_bStopRecv != 1) {
                if (SockBytesAvailable(s) < static_cast<int>(ProtocolHeader::kSize)) break;
                const int r = readOne();
                if (r == 2) {
                    handlerFailed();
                    failed = true;
                    break;
                }
                if (r == 1) break;
            }
            if (failed) break;
            if (m_bQuietClose) break;
            SetSlotLost();
            SockShutdown(s, SD_SEND);
            ConnectionEvent(stateText, "FD_CLOSE", ResLoadString(IDS_SYSTEM), 1);
            break;
        }
        if (!(ev & FD_READ)) continue;
        const int r = readOne();
        if (r != 0 && m_bStopRecv == 1) break;  // the close cut a read short
        if (r == 1) {
            ConnectionEvent(stateText, ResLoadString(IDS_RECEIVE_DELAY), "", 1);
            break;
        }
        if (r == 2) {
            handlerFailed();
            break;
        }
    }

    // The socket is shut down here and closed by the close sequence once every thread that sends on it
    // has stopped, so no sender can reach a descriptor the system has handed to someone else.
    SockShutdown(s, SD_BOTH);
    m_bStopRecv = 1;
    m_bAudioOn = 0;
    // Posted before the id is cleared: once the close sequence has seen the id at 0, this thread
    // posts nothing more, so the window and its poster may go.
    const int slot = m_nSlot;
    Post(PostTarget::Main, WM_CONN_CLOSED, static_cast<WPARAM>(slot), static_cast<LPARAM>(m_nConnGen));
    Post(PostTarget::HealthCheck, WM_CONN_STATE_CHANGED, static_cast<WPARAM>(slot), 0);
    DebugTrace("Thread_Connecting... Close...%d\n", slot);
    m_nSockThreadID = 0;
}

// ---- login -----------------------------------------------------------------------------------------

bool CDvrConnection::RecvFn_OldHello(ProtocolHeader& h, PayloadSource& in, int bAdmin) {
    m_bLoggedIn = 1;
    m_nGeneration = 0;
    m_nUserLevel = bAdmin ? 1 : 2;
    DebugTrace(bAdmin ? "CONNECT_ADMIN...%d\n" : "CONNECT_USER...%d\n", m_nSlot);
    m_bStopHelloWatch = 1;

    const int n = h.PayloadSize();
    int channels = 0;
    bool recording = false;
    {
        CCsGuard g(m_csState);
        std::memset(m_OldHello, 0, sizeof m_OldHello);
        if (n == static_cast<int>(OldHelloShortRecord::kSize)) {
            using S = OldHelloShortRecord;
            S r;
            if (!in.Read(r.Data(), static_cast<int>(r.Size()))) return false;
            channels = static_cast<int>(r.Get(S::channel_count));
            recording = r.Get(S::recording) == 1;
        } else {
            using L = OldHelloRecord;
            L r;
            // At most the record; anything longer is read past so the stream stays in step.
            if (!ReadPayloadInto(in, h, r.Data(), static_cast<int>(r.Size()))) return false;
            std::memcpy(m_OldHello, r.Data(), r.Size());
            for (int off : L::kWordOffsets) bo::WriteLE32(m_OldHello + off, bo::ReadBE32(r.Data() + off));
            for (int i = 0; i < L::kNames; ++i) std::ranges::copy(r.Span(L::name, i), m_szOldNames[i]);
            channels = static_cast<int>(r.Get(L::channel_count));
            recording = r.Get(L::recording) == 1;
        }
    }
    m_nChannelNum = std::clamp(channels, 1, kMaxChannels);
    m_bRecording = recording ? 1 : 0;
    m_nLoginState = 2;
    m_host.FillSiteChannels(m_nSlot, m_nChannelNum, m_hSiteItem);
    ProgramLog(kLogLogin);
    ConnectionEvent(ResLoadString(IDS_CONNECTED), "", m_site.user, 0);
    FillSlotRecord();
    Post(PostTarget::HealthCheck, WM_CONN_STATE_CHANGED, static_cast<WPARAM>(m_nSlot), 0);
    return true;
}

Hello48AckRecord CDvrConnection::LoginAnswer() const {
    Hello48AckRecord r;
    r.Load(m_hello_480, sizeof m_hello_480);
    return r;
}

void CDvrConnection::SetLoginFlags() {
    const LoginFlags f = LoginFlagsFor(TraitsOf(m_nModelFamily), LoginAnswer());
    m_bProductV11 = f.productV11;
    m_bProductV12 = f.productV12;
    m_bPanelEx = f.panelEx;
    m_bFuncB1 = f.funcB1;
    m_bFuncB3 = f.funcB3;
    m_bSubVariant = f.subVariant;
    m_bFuncB2 = f.funcB2;
    m_bFuncB3Setup = f.funcB3Setup;
    m_bNotVariant5 = f.notVariant5;
    m_bVariant5r2 = f.variant5r2;
    m_bFunc2B0 = f.func2B0;
    m_bFunc2B1 = f.func2B1;
    m_bFunc2B2 = f.func2B2;
    m_bFuncB4 = f.funcB4;
}

void CDvrConnection::BuildChannelStates() {
    const CString ch = ResLoadString(IDS_CH);
    const CString on = ResLoadString(IDS_CONNECTED), off = ResLoadString(IDS_DISCONNECTED);
    const int n = LoginAnswer().Get(Hello48AckRecord::channel_num);
    CCsGuard g(m_csState);
    for (int i = 0; i < kMaxChannels; ++i) {
        if (i >= n) {
            m_strChannelState[i].Empty();
            continue;
        }
        CString head;
        head.Format("%s%02d:", static_cast<const char*>(ch), i + 1);
        m_strChannelState[i].Format(" %s%s", static_cast<const char*>(head),
                                    static_cast<const char*>(m_bCamConnected[i] ? on : off));
    }
}

bool CDvrConnection::RecvFn_Hello48Ack(ProtocolHeader& h, PayloadSource& in) {
    using H = Hello48AckRecord;
    m_bLoggedIn = 1;
    m_nGeneration = 1;
    m_bStopHelloWatch = 1;
    const int n = h.PayloadSize();
    if (n > 0) {
        std::vector<BYTE> buf(static_cast<std::size_t>(n));
        if (!in.Read(buf.data(), n)) return false;
        if (n == static_cast<int>(H::kSize)) {
            H hello;
            hello.Load(buf.data(), buf.size());
            DWORD vers[H::kFirmCount];
            for (int i = 0; i < H::kFirmCount; ++i) vers[i] = hello.Get(H::FirmVer, i);
            if (const FamilyTraits* f = FamilyByProduct(hello.Get(H::product_number))) {
                m_nModelFamily = f->id;
                if (f->loginTrace) DebugTrace("%s", f->loginTrace);
            } else {
                DebugTrace("Unknown product...\n");
            }
            const std::span<const ComponentSlot> order = TraitsOf(m_nModelFamily).componentSlots;
            if (!order.empty()) {
                // The program's component slots; the others stay empty.
                const H answer = hello;
                DWORD from[H::kFirmCount];
                std::memcpy(from, vers, sizeof from);
                std::memset(vers, 0, sizeof vers);
                for (int i = 0; i < H::kFirmCount; ++i)
                    std::ranges::fill(hello.Span(H::FirmName, i), BYTE(0));
                for (const ComponentSlot& c : order) {
                    std::ranges::copy(answer.Span(H::FirmName, c.from),
                                      hello.Span(H::FirmName, c.slot).begin());
                    vers[c.slot] = from[c.from];
                }
            }
            // The version words are kept in host order.
            for (int i = 0; i < H::kFirmCount; ++i) bo::WriteLE32(hello.Span(H::FirmVer, i).data(), vers[i]);
            CCsGuard g(m_csState);
            std::memcpy(m_hello_480, hello.Data(), H::kSize);
            std::memcpy(m_FirmVer, vers, sizeof m_FirmVer);
        } else {
            DebugTrace("hello_480 size : %d, Payload size : %d\n", static_cast<int>(H::kSize), n);
        }
    }
    m_bQuietClose = 0;
    const int fam = m_nModelFamily;
    if (!TraitsOf(fam).acceptedAtLogin) {
        // The receive loop's end posts the one WM_CONN_CLOSED; the slot is not marked lost.
        m_bLoggedIn = 0;
        ConnectionEvent(ResLoadString(IDS_DISCONNECTED), ResLoadString(IDS_VERSION_MISMATCH), "", 1);
        m_bQuietClose = 1;
        return false;
    }
    LoadCameraNames();
    H hello = LoginAnswer();
    int ch = hello.Get(H::channel_num);
    if (ch != 4 && ch != 8 && ch != 16) ch = 16;
    hello.Set(H::channel_num, static_cast<BYTE>(ch));
    {
        CCsGuard g(m_csState);
        std::memcpy(m_hello_480, hello.Data(), H::kSize);
    }
    m_nChannelNum = ch;
    m_nLoginState = 2;
    ProgramLog(kLogLogin);
    ConnectionEvent(ResLoadString(IDS_CONNECTED), "", m_site.user, 0);
    SetLoginFlags();
    if (m_nKeepAliveThreadID == 0) {
        m_evKeepAliveStop.ResetEvent();
        m_bStopKeepAlive = 0;
        if (!StartThread([this] { Thread_KeepAlive(); }, &m_nKeepAliveThreadID)) m_bStopKeepAlive = 1;
    }
    FillSlotRecord();
    BuildChannelStates();
    Post(PostTarget::HealthCheck, WM_CONN_STATE_CHANGED, static_cast<WPARAM>(m_nSlot), 0);
    return true;
}

bool CDvrConnection::RecvFn_Bye(ProtocolHeader& h, PayloadSource& in) {
    m_bLoggedIn = 0;
    const int r = ReadResultCode(in, h, "RecvFn_Bye");
    if (r == kResultUnreadable) return false;
    ProgramLog(kLogLoginFailed);
    return true;
}

bool CDvrConnection::RecvFn_Bye48(ProtocolHeader& h, PayloadSource& in) {
    m_bStopHelloWatch = 1;
    m_bLoggedIn = 0;
    const int reason = ReadResultCode(in, h, "RecvFn_Bye48");
    if (reason == kResultUnreadable) return false;
    static const struct {
        int reason;
        UINT id;
    } kReasons[] = {{1, IDS_SYSTEM_ERROR_DOTS},  {2, IDS_SYSTEM_BUSY_DOTS},       {3, IDS_NETWORK_ERROR},
                    {33, IDS_PASSWORD_MISMATCH}, {34, IDS_LOGGED_USER},           {35, IDS_INVALID_ID},
                    {36, IDS_EXCEED_ID},         {37, IDS_NO_AUTHORITY_TO_ACCESS}};
    bool known = false;
    for (const auto& r : kReasons)
        if (r.reason == reason) {
            ConnectionEvent(ResLoadString(IDS_DISCONNECTED), ResLoadString(r.id), ResLoadString(IDS_SYSTEM),
                            1);
            known = true;
        }
    if (!known) DebugTrace("RecvFn_Bye48... %d\n", reason);
    ProgramLog(kLogLoginFailed);
    return true;
}

// ---- supervision -----------------------------------------------------------------------------------

void CDvrConnection::Thread_HelloWatch() {
    m_nHelloWatchTicks = 0;
    for (DWORD i = 0; i < kHelloWatchSteps && m_bStopHelloWatch != 1; ++i) {
        ++m_nHelloWatchTicks;
        Sleep(50);
    }
    const bool expired = m_nHelloWatchTicks >= kHelloWatchSteps && m_bStopHelloWatch != 1;
    IConnectionHost& main = m_host;
    const int slot = m_nSlot;
    HTREEITEM const item = m_hSiteItem;
    const DWORD gen = m_nConnGen;
    char host[sizeof m_site.host];
    std::memcpy(host, m_site.host, sizeof host);
    m_nHelloWatchThreadID = 0;  // first: the close sequence below must not wait for this thread
    if (expired) {
        main.WriteConnectionEvent(host, ResLoadString(IDS_DISCONNECTED), "No response to hello!",
                                  ResLoadString(IDS_SYSTEM), 1);
        main.DisconnectSlot(slot, item, gen);
    }
}

void CDvrConnection::Thread_KeepAlive() {
    while (m_bStopKeepAlive != 1) {
        ProtocolHeader h;
        h.SetCodeWord(0xFF80);
        const SOCKET s = Sock();
        if (s != INVALID_SOCKET && SendPacket(s, h, nullptr, 0)) ++m_nKeepAlivesSent;
        // 10 s to the next one; a stop sets the event. One wake-up per message rather than 200 polls
        // keeps a hundred idle connections cheap.
        if (m_bStopKeepAlive != 1) m_evKeepAliveStop.Wait(10000);
    }
    m_nKeepAliveThreadID = 0;
}

void CDvrConnection::StopKeepAlive() {
    StopAndWait(m_bStopKeepAlive, m_nKeepAliveThreadID, 50, &m_evKeepAliveStop);
}

bool CDvrConnection::StartTransferRate() {
    if (m_bRateStarted.exchange(1)) return false;
    m_bStopRate = 0;
    if (!StartThread([this] { Thread_TransferRate(); }, &m_nRateThreadID)) {
        m_bStopRate = 1;
        m_bRateStarted = 0;
        return false;
    }
    return true;
}

void CDvrConnection::Thread_TransferRate() {
    DebugTrace("Thread_TransferRate...Start...%d\n", m_nSlot);
    while (m_bStopRecv != 1 && m_bStopRate != 1) {
        const double rate = static_cast<double>(m_nRxBytes.exchange(0)) / 262144.0;
        {
            CCsGuard g(m_csState);
            m_strRate.Format("%5.2f Mbps", rate);
        }
        Post(PostTarget::HealthCheck, WM_TRANSFER_RATE, static_cast<WPARAM>(m_nSlot), 0);
        // Two seconds, in steps so that a stop is seen soon.
        for (int i = 0; i < 20 && m_bStopRecv != 1 && m_bStopRate != 1; ++i) Sleep(100);
    }
    m_bStopRate = 1;
    const int slot = m_nSlot;
    m_nRateThreadID = 0;
    DebugTrace("Thread_TransferRate... Close...%d\n", slot);
}

// ---- close -----------------------------------------------------------------------------------------

BOOL CDvrConnection::DestroyWindow() {
    if (m_bDestroyed.exchange(true)) return TRUE;
    // The connect thread is called off and waited for (unless this is it), so it never touches a
    // freed object or releases the slot afterwards.
    m_bAbortConnect = 1;
    if (GetCurrentThreadId() != m_nConnectThreadID.load()) WaitThreadIdCleared(m_nConnectThreadID, 10);

    if (m_host.GetSlotRecord(m_nSlot).state == 2)
        m_host.StartAutoConnect(m_nSlot);
    else
        m_host.ClearSlotRecord(m_nSlot);
    m_bLiveOn = 0;
    m_bRemotePlayOn = 0;
    m_bTransferOn = 0;
    m_bTalkOn = 0;
    if (m_bAudioOn) AudioOff();
    m_bRemoteSetupOpen = 0;
    m_bLiveRequestPending = 0;
    m_bPlayRequestPending = 0;

    StopKeepAlive();
    if (GetCurrentThreadId() != m_nHelloWatchThreadID.load())
        StopAndWait(m_bStopHelloWatch, m_nHelloWatchThreadID, 50);

    const SOCKET s = Sock();
    if (s != INVALID_SOCKET) {
        ProtocolHeader bye = ProtocolHeader::Make(cmd::BYE48);
        DebugTrace("Send...BYE48...\n");
        SendPacket(s, bye, nullptr, 0);
    }
    m_bStopRecv = 1;
    // Shutting the receiving side wakes the receive thread's wait at once; sending is done.
    if (s != INVALID_SOCKET) SockShutdown(s, SD_RECEIVE);
    for (int i = 0; i < 100 && m_nSockThreadID.load() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    while (m_nSockThreadID.load() != 0) {
        DebugTrace("m_nSockThreadID...%d %d\n", m_nSlot, static_cast<int>(m_bStopRecv.load()));
        Sleep(20);
        m_bStopRecv = 1;
    }
    // A login answer dispatched while the receive thread wound down may have started the keep-alive
    // again; now that nothing can start it, stop it once more before the object goes.
    StopKeepAlive();
    {
        CCsGuard g(m_csFrame);
        std::free(m_pLiveBuf);
        m_pLiveBuf = nullptr;
    }
    StopAndWait(m_bStopRate, m_nRateThreadID, 100);
    const SOCKET last = m_hSocket.exchange(INVALID_SOCKET);
    if (last != INVALID_SOCKET) {
        SockShutdown(last, SD_SEND);
        closesocket(last);
    }
    if (m_bLoggedIn) ProgramLog(kLogLogout);
    m_bLoggedIn = 0;
    DebugTrace("m_nSockThreadID...End...%d\n", m_nSlot);
    return TRUE;
}

void CDvrConnection::PostNcDestroy() {
    m_host.ClearSlotIf(m_nSlot, this);
}
