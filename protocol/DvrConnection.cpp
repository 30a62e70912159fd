/*
 * Sets up and tears down the connection with one recorder, and routes each message that arrives
 * from it to a member function. Start hands the connecting to a worker thread, so the caller does
 * not wait for the network. Dispatch turns the command code of a header into a handler through a
 * table, and that handler takes the payload off the same stream. The threads are steered by shared
 * atomic stop flags and thread ids, an id of 0 meaning that the thread has gone. DestroyWindow
 * relies on them to end the threads before it gives up the buffer and the socket they use.
 */
#include "protocol/DvrConnection.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/base/DebugTrace.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Thread.h"
#include "platform/sys/ZeroPages.h"
#include "records/CommandCodes.h"
#include "protocol/ConnMessages.h"
#include "protocol/StopWait.h"
#include "protocol/Transport.h"

namespace {

// Atomic, so connections made on different threads still draw different numbers: fetch_add returns
// the value before the increment, which gives the first connection 1 and the second 2.
std::atomic<DWORD> g_nextConnGen{1};

}  // namespace

// Only fills in the object: no thread runs and no socket exists until Start is called.
CDvrConnection::CDvrConnection(IConnectionHost& host, const SiteLogin& login, int slot, HTREEITEM siteItem)
    : m_host(host), m_nConnGen(g_nextConnGen.fetch_add(1)) {
    m_site = login;
    m_nSlot = slot;
    m_hSiteItem = siteItem;
    // memset writes the value 1 into every byte, so these flags read as 1 only while their
    // elements are one byte wide; a two-byte element would read 0x0101.
    std::memset(m_bCamConnected, 1, sizeof m_bCamConnected);
    std::memset(m_NetLive, 1, sizeof m_NetLive);
    std::memset(m_PresetRights, 1, sizeof m_PresetRights);
    // Zero pages on demand: a hundred idle connections do not touch 600 MB, however many came before.
    m_pLiveBuf = AllocZeroPages(kLiveBufSize);
    ++s_nLive;
}

// Also covers an object that never went through DestroyWindow, which is why it repeats some of the
// steps taken there.
CDvrConnection::~CDvrConnection() {
    CloseTalk();
    EndTransferOnClose();  // writers it still owns (a connection never closed)
    FreeZeroPages(m_pLiveBuf, kLiveBufSize);
    // Taking the handle out by exchange means that only one party closes it: after DestroyWindow
    // this yields INVALID_SOCKET and nothing is closed twice.
    const SOCKET s = m_hSocket.exchange(INVALID_SOCKET);
    if (s != INVALID_SOCKET) closesocket(s);
    --s_nLive;
}

// The close sequence later waits on the id behind idOut to learn that the thread has ended, so it
// has to be a member that lives as long as this object.
bool CDvrConnection::StartThread(std::function<void()> body, std::atomic<DWORD>* idOut) {
    return m_host.StartWorker(std::move(body), idOut);
}

// The abort flag is cleared before the thread exists, so a later close can raise it without Start
// wiping it out. True means that the worker was started, not that the recorder was reached.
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

// State 2 marks a lost connection. DestroyWindow reads it back to choose a reconnect over clearing
// the slot, so it must be set before the close begins.
void CDvrConnection::SetSlotLost() {
    m_host.SetSlotState(m_nSlot, 2);
}

void CDvrConnection::Post(PostTarget target, UINT msg, WPARAM w, LPARAM l) {
    if (target == PostTarget::HealthCheck && !m_host.IsHealthCheckOpen()) return;
    m_host.Post(Id(), target, msg, w, l);
}

// Reads the slot's record, changes four fields and writes it back, so the other fields survive.
// m_csState is held only for copying the login, and neither call into the host is made under it.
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
    // The answers of the features: live video, recording, play, transfer, setup, logs, firmware, sound, PTZ.
    {cmd::LIVE_CHANNEL_INFO, &C::RecvFn_LiveChannelInfo},
    {cmd::LIVE_DATA, &C::RecvFn_LiveData},
    {cmd::LIVE_NACK, &C::RecvFn_LiveNack},
    {cmd::LIVE_STOP_ACK, &C::RecvFn_Accept},
    {cmd::LIVE_STOP_NACK, &C::RecvFn_LiveStopNack},
    {cmd::REC_ON_ACK, &C::RecvFn_RecOnAck},
    {cmd::REC_ON_NACK, &C::RecvFn_RecOnNack},
    {cmd::REC_OFF_ACK, &C::RecvFn_RecOffAck},
    {cmd::REC_OFF_NACK, &C::RecvFn_RecOffNack},
    {cmd::REC_STATUS_ON, &C::RecvFn_RecStatusOn},
    {cmd::REC_STATUS_OFF, &C::RecvFn_RecStatusOff},
    {cmd::PLAY_INFO_ACK, &C::RecvFn_PlayInfoAck},
    {cmd::PLAY_INFO_NACK, &C::RecvFn_PlayInfoNack},
    {cmd::PLAY_CHANNEL_INFO, &C::RecvFn_PlayChannelInfo},
    {cmd::PLAY_ON_ACK, &C::RecvFn_PlayOnAck},
    {cmd::PLAY_ON_NACK, &C::RecvFn_PlayOnNack},
    {cmd::PLAY_OFF_ACK, &C::RecvFn_Accept},
    {cmd::PLAY_OFF_NACK, &C::RecvFn_PlayOffNack},
    {cmd::PLAY_DATA_FINISH, &C::RecvFn_PlayDataFinish},
    {cmd::TRANS_INFO_ACK, &C::RecvFn_TransInfoAck},
    {cmd::TRANS_INFO_NACK, &C::RecvFn_TransInfoNack},
    {cmd::TRANS_CHANNEL_INFO, &C::RecvFn_TransChannelInfo},
    {cmd::TRANS_ON_ACK, &C::RecvFn_TransOnAck},
    {cmd::TRANS_ON_NACK, &C::RecvFn_TransOnNack},
    {cmd::TRANS_OFF_ACK, &C::RecvFn_TransOffAck},
    {cmd::TRANS_OFF_NACK, &C::RecvFn_TransOffNack},
    {cmd::DB_INFO_ACK, &C::RecvFn_DbInfoAck},
    {cmd::DB_INFO_NACK, &C::RecvFn_DBInfoNack},
    {cmd::DB_UPDATE_ACK, &C::RecvFn_DbUpdateAck},
    {cmd::DB_UPDATE_NACK, &C::RecvFn_DBUpdateNack},
    {cmd::DB_UPDATE_INFO, &C::RecvFn_Pending},
    {cmd::LOG_LIST_ACK, &C::RecvFn_LogListAck},
    {cmd::LOG_LIST_NACK, &C::RecvFn_LogListNack},
    {cmd::FW_UPDATE_ACK, &C::RecvFn_FwUpdateAck},
    {cmd::FW_DATARX_ACK, &C::RecvFn_FwDataRxAck},
    {cmd::FW_DATARX_NACK, &C::RecvFn_FwDataRxNack},
    {cmd::FW_UPDATE_DONE_ACK, &C::RecvFn_FwUpdateDoneAck},
    {cmd::FW_UPDATE_DONE_NACK, &C::RecvFn_FwUpdateDoneNack},
    {cmd::FW_DATARX_FAIL, &C::RecvFn_FwDataRxFail},
    {cmd::PLAY_INFO_MONTH_ACK, &C::RecvFn_PlayInfoMonthAck},
    {cmd::PLAY_INFO_MONTH_NACK, &C::RecvFn_PlayInfoMonthNack},
    {cmd::PLAY_INFO_DAY_ACK, &C::RecvFn_PlayInfoDayAck},
    {cmd::PLAY_INFO_DAY_NACK, &C::RecvFn_PlayInfoDayNack},
    {cmd::PLAY_DATA, &C::RecvFn_PlayData},
    {cmd::PLAY_ON_FAIL, &C::RecvFn_PlayOnFail},
    {cmd::PLAY_ON_DONE, &C::RecvFn_PlayOnDone},
    {cmd::A_LISTEN_ACK, &C::RecvFn_AListenAck},
    {cmd::A_LISTEN_NACK, &C::RecvFn_AListenNack},
    {cmd::A_LISTEN_STOP_ACK, &C::RecvFn_AListenStopAck},
    {cmd::PTZ_CHANNEL_ACK, &C::OnPtzChannelAck},
    {cmd::TRANS_INFO_MONTH_ACK, &C::RecvFn_TransInfoMonthAck},
    {cmd::TRANS_INFO_MONTH_NACK, &C::RecvFn_TransInfoMonthNack},
    {cmd::TRANS_INFO_DAY_ACK, &C::RecvFn_TransInfoDayAck},
    {cmd::TRANS_INFO_DAY_NACK, &C::RecvFn_TransInfoDayNack},
    {cmd::TRANS_ON_DATA, &C::RecvFn_TransOnData},
    {cmd::TRANS_ON_DONE, &C::RecvFn_TransOnDone},
    {cmd::TRANS_ON_FAIL, &C::RecvFn_TransOnFail},
    {cmd::TRANS_ON_RESTART, &C::RecvFn_TransOnRestart},
    {cmd::FW_UPDATE_NACK, &C::RecvFn_FwUpdateNack},
    {cmd::LOG_DETAIL_INFO_ACK, &C::RecvFn_LogInfoAck},
    {cmd::LOG_DETAIL_INFO_NACK, &C::RecvFn_LogInfoNack},
    {cmd::LOG_INFO_ACK, &C::RecvFn_LogInfoAck},
    {cmd::LOG_INFO_NACK, &C::RecvFn_LogInfoNack},
    {cmd::SYSTEM_INFO_ACK, &C::RecvFn_SystemInfoAck},
    {cmd::SYSTEM_INFO_NACK, &C::RecvFn_SystemInfoNack},
    {cmd::STATUS_INFO_ACK, &C::RecvFn_StatusInfoAck},
    {cmd::STATUS_INFO_NACK, &C::RecvFn_StatusInfoNack},
    {cmd::EVENT_INFO_ACK, &C::RecvFn_EventInfoAck},
    {cmd::EVENT_INFO_NACK, &C::RecvFn_EventInfoNack},
    {cmd::EVENT_INFO_ACK_BYPG, &C::RecvFn_EventInfoAckByPage},
    {cmd::EVENT_INFO_NACK_BYPG, &C::RecvFn_EventInfoNackByPage},
    {cmd::DB_INIT_NACK, &C::RecvFn_DBInitNack},
    {cmd::SEND_TEST_MAIL_ACK, &C::RecvFn_SendTestMailAck},
    {cmd::SEND_TEST_MAIL_NACK, &C::RecvFn_SendTestMailNack},
    {cmd::DB_UPDATABLE, &C::RecvFn_DbUpdatable},
    {cmd::SET_DB_UPDATABLE_ACK, &C::RecvFn_SetDbUpdatableAck},
    {cmd::SET_DB_UPDATABLE_NACK, &C::RecvFn_SetDBUpdatableNack},
};

// kHandlers by code, built once.
const std::array<C::RecvFn, cmd::kDispatchMax + 1>& HandlersByCode() {
    // A function-local static is initialised once even when several threads arrive together. The
    // array has kDispatchMax + 1 entries so that a code is its own index; entry 0 stays unused.
    static const auto byCode = [] {
        std::array<C::RecvFn, cmd::kDispatchMax + 1> t{};
        // Codes without a row keep the null pointer from the value initialisation, which Dispatch
        // takes as unknown. A code outside the range is left out, and if a code had two rows the
        // later one would win.
        for (const auto& r : kHandlers)
            if (r.code >= 1 && r.code <= cmd::kDispatchMax) t[static_cast<std::size_t>(r.code)] = r.fn;
        return t;
    }();
    return byCode;
}
}  // namespace

// count may be null when the caller wants only the rows.
const CDvrConnection::HandlerRow* CDvrConnection::HandlerTable(int* count) {
    if (count) *count = static_cast<int>(std::size(kHandlers));
    return kHandlers;
}

// The code comes from a received header and is used as an array index, so the range test has to
// come first.
CDvrConnection::RecvFn CDvrConnection::HandlerFor(int code) {
    if (code < 1 || code > cmd::kDispatchMax) return nullptr;
    return HandlersByCode()[static_cast<std::size_t>(code)];
}

// A code that is out of range or has no row ends up in the same place, with its payload drained,
// so a message this program does not know does not by itself end the connection.
bool CDvrConnection::Dispatch(ProtocolHeader& h, PayloadSource& in) {
    const int code = h.Command();
    const CommandInfo* info = (code >= 1 && code <= cmd::kDispatchMax) ? FindReceived(code) : nullptr;
    const RecvFn fn = (code >= 1 && code <= cmd::kDispatchMax) ? HandlerFor(code) : nullptr;
    if (!fn) return RecvFn_UnknownCommand(h, in);
    // The text goes through "%s" so that a percent sign in it is printed, not taken as a format.
    if (info && info->recvTrace) DebugTrace("%s", info->recvTrace);
    return (this->*fn)(h, in);
}

// The payload must be consumed even though nobody wants it: if 40 bytes were left unread, the loop
// would take them for the next header. The result of the drain decides whether the connection goes
// on.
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

// ---- close -----------------------------------------------------------------------------------------

BOOL CDvrConnection::DestroyWindow() {
    // The exchange lets one caller through. A second call returns TRUE at once, possibly while the
    // first is still closing, so TRUE does not tell that the close is finished.
    if (m_bDestroyed.exchange(true)) return TRUE;
    // The connect thread is called off and waited for (unless this is it), so it never touches a
    // freed object or releases the slot afterwards.
    m_bAbortConnect = 1;
    if (GetCurrentThreadId() != m_nConnectThreadID.load()) WaitThreadIdCleared(m_nConnectThreadID, 10);

    if (m_bRemotePlayOn) RemotePlayStop();
    // Live video ends first, remembering what a lost connection showed for the reconnect.
    if (m_bLiveOn || m_bLiveRequestPending || m_nScreenIdx > 0) LiveStop();
    StopVideoThreads(StopDrain::kNone);
    StopAudioThread();
    CloseDeviceWindows();
    ClosePanelOnClose();

    // Runs after LiveStop, so the live view to restore is already remembered when the reconnect is
    // arranged. Any state other than 2 is an ordinary close, and the slot's record is cleared.
    if (m_host.GetSlotRecord(m_nSlot).state == 2)
        m_host.StartAutoConnect(m_nSlot);
    else
        m_host.ClearSlotRecord(m_nSlot);
    // These flags are cleared only now because the steps above test them to decide what has to be
    // stopped.
    m_bLiveOn = 0;
    m_bRemotePlayOn = 0;
    m_bTransferOn = 0;
    CloseTalk();  // talk ends here, well before the socket closes
    if (m_bAudioOn) AudioOff();
    StopEMapLiveViewOf(m_host.UseEMapLive().get(), m_nSlot);
    m_bRemoteSetupOpen = 0;
    m_bLiveRequestPending = 0;
    m_bPlayRequestPending = 0;

    StopKeepAlive();
    // The close can run on the hello-watch thread itself, which would otherwise wait for its own
    // end.
    if (GetCurrentThreadId() != m_nHelloWatchThreadID.load())
        StopAndWait(m_bStopHelloWatch, m_nHelloWatchThreadID, 50);

    // The handle is only copied here; it stays in m_hSocket until the receive thread has gone,
    // since closing it earlier could pull it from under a running receive.
    const SOCKET s = Sock();
    if (s != INVALID_SOCKET) {
        ProtocolHeader bye = ProtocolHeader::Make(cmd::BYE48);
        DebugTrace("Send...BYE48...\n");
        SendPacket(s, bye, nullptr, 0);
    }
    // Raised before the shutdown, so the receive thread finds the flag already set when it wakes.
    m_bStopRecv = 1;
    // Shutting the receiving side wakes the receive thread's wait at once; sending is done.
    if (s != INVALID_SOCKET) SockShutdown(s, SD_RECEIVE);
    // Two-stage wait: up to 100 naps of 100 microseconds, at least 10 ms in all, catch a thread
    // that ends quickly; after that the loop below polls every 20 ms with no time limit. The
    // receive thread must not run this close, as it would wait for itself.
    for (int i = 0; i < 100 && m_nSockThreadID.load() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    while (m_nSockThreadID.load() != 0) {
        DebugTrace("m_nSockThreadID...%d %d\n", m_nSlot, static_cast<int>(m_bStopRecv.load()));
        Sleep(20);
        // Set again in each round, so that a 0 stored from elsewhere meanwhile cannot keep the
        // thread running.
        m_bStopRecv = 1;
    }
    // A login answer dispatched while the receive thread wound down may have started the keep-alive
    // again; now that nothing can start it, stop it once more before the object goes.
    StopKeepAlive();
    // Comes after the receive thread's end because that thread queues fragments on the writers
    // released here.
    EndTransferOnClose();
    {
        // Freed and set to null under one hold of the frame lock, so code that takes this lock
        // sees either the whole buffer or null, not a freed pointer.
        CCsGuard g(m_csFrame);
        FreeZeroPages(m_pLiveBuf, kLiveBufSize);
        m_pLiveBuf = nullptr;
    }
    StopAndWait(m_bStopRate, m_nRateThreadID, 100);
    const SOCKET last = m_hSocket.exchange(INVALID_SOCKET);
    if (last != INVALID_SOCKET) {
        SockShutdown(last, SD_SEND);
        closesocket(last);
    }
    // A logout is logged only for a connection that got as far as a login, and clearing the flag
    // afterwards keeps it to one entry.
    if (m_bLoggedIn) ProgramLog(kLogLogout);
    m_bLoggedIn = 0;
    DebugTrace("m_nSockThreadID...End...%d\n", m_nSlot);
    return TRUE;
}

// `this` goes along for the comparison: if a newer connection already occupies the slot, its
// pointer stays.
void CDvrConnection::PostNcDestroy() {
    m_host.ClearSlotIf(m_nSlot, this);
}
