// The connection's threads: connect and log in, the receive loop, the hello watch, the keep-alive and
// the transfer rate.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/base/DebugTrace.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/sys/Clock.h"
#include "records/CommandCodes.h"
#include "protocol/ConnMessages.h"
#include "protocol/DvrConnection.h"
#include "protocol/StopWait.h"
#include "protocol/Transport.h"
#include "resources/ResourceIds.h"

namespace {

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
        ConnectionEvent(LoadResString(IDS_DISCONNECTED), LoadResString(IDS_SOCKET_CREATION_ERROR), "", 1);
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
                detail = LoadResString(IDS_TIME_OUT);
                break;
            case WSAECONNREFUSED:
                detail = LoadResString(IDS_CONNECT_REFUSED);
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
        ConnectionEvent(LoadResString(IDS_DISCONNECTED), detail, LoadResString(IDS_SYSTEM), 1);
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

void CDvrConnection::Thread_Connecting() {
    DebugTrace("Thread_Connecting...Start...%d\n", m_nSlot);
    const SOCKET s = Sock();
    SocketPayload in(s);
    const CString stateText = LoadResString(IDS_DISCONNECTED);
    // One message: header and handler. 0 on success, 1 header not read, 2 handler failed, 4 the peer
    // closed inside the header; with `now`, 3 when no byte of a header is there yet (or the socket has
    // ended: the wait tells which).
    auto readOne = [&](bool now) -> int {
        BYTE raw[ProtocolHeader::kSize];
        int got = 0;
        if (now) {
            got = SockRecvNow(s, raw, sizeof raw);
            if (got <= 0) return 3;
        }
        // Whichever read saw the first bytes, a close before the rest is the peer's, not a delay.
        if (got < static_cast<int>(sizeof raw) &&
            !RecvExact(s, raw + got, static_cast<int>(sizeof raw) - got)) {
            const long ev = SockWaitEvents(s, FD_CLOSE, 0);
            return ev != SOCKET_ERROR && (ev & FD_CLOSE) ? 4 : 1;
        }
        ProtocolHeader h = ProtocolHeader::FromWire(raw);
        if (m_nGeneration == 0)
            ShowEventMask(m_nLastEventMask = OldEventValue(h.Word2(), h.Word3()), h.CamID());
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
        ConnectionEvent(stateText, LoadResString(IDS_RECEIVE_ERROR), "", 1);
    };

    // The peer has gone and what it sent before is handled.
    auto peerClosed = [&] {
        if (m_bQuietClose) return;
        SetSlotLost();
        SockShutdown(s, SD_SEND);
        ConnectionEvent(stateText, "FD_CLOSE", LoadResString(IDS_SYSTEM), 1);
    };
    // After a message, the next: at once when it is there, else when the socket is ready.
    auto afterRead = [&](int r) -> bool {  // false: the loop ends
        if (r != 0 && m_bStopRecv == 1) return false;  // the close cut a read short
        if (r == 4) {
            peerClosed();
            return false;
        }
        if (r == 1) {
            ConnectionEvent(stateText, LoadResString(IDS_RECEIVE_DELAY), "", 1);
            return false;
        }
        if (r == 2) {
            handlerFailed();
            return false;
        }
        return true;
    };

    while (m_bStopRecv != 1) {
        // A stream of messages is read without a wait before each; the wait is for a quiet socket.
        const int ready = readOne(true);
        if (ready != 3) {
            if (!afterRead(ready)) break;
            continue;
        }
        // The close sequence shuts the socket's receiving side, which ends this wait at once; the
        // time-out only bounds how long a missed wake-up could keep the thread.
        const long ev = SockWaitEvents(s, FD_READ | FD_CLOSE, 500);
        if (m_bStopRecv == 1) break;  // closing: nothing read now is an error or a loss
        if (ev == 0) continue;
        if (ev == SOCKET_ERROR) {
            SetSlotLost();
            ConnectionEvent(stateText, LoadResString(IDS_SOCKET_ERROR), "", 1);
            break;
        }
        if (ev & FD_CLOSE) {
            // What the peer sent before it closed is still read and handled.
            bool failed = false;
            while (m_bStopRecv != 1) {
                if (SockBytesAvailable(s) < static_cast<int>(ProtocolHeader::kSize)) break;
                const int r = readOne(false);
                if (r == 2) {
                    handlerFailed();
                    failed = true;
                    break;
                }
                if (r == 1 || r == 4) break;
            }
            if (!failed) peerClosed();
            break;
        }
        if (!(ev & FD_READ)) continue;
        if (!afterRead(readOne(false))) break;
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
        main.WriteConnectionEvent(host, LoadResString(IDS_DISCONNECTED), "No response to hello!",
                                  LoadResString(IDS_SYSTEM), 1);
        main.DisconnectSlot(slot, item, gen);
    }
}

void CDvrConnection::Thread_KeepAlive() {
    auto raise = [](std::atomic<std::int64_t>& worst, std::int64_t v) {
        std::int64_t w = worst.load();
        while (v > w && !worst.compare_exchange_weak(w, v)) {
        }
    };
    while (m_bStopKeepAlive != 1) {
        ProtocolHeader h;
        h.SetCodeWord(0xFF80);
        const SOCKET s = Sock();
        const std::int64_t before = CClock::NowNs();
        if (s != INVALID_SOCKET && SendPacket(s, h, nullptr, 0)) {
            const std::int64_t after = CClock::NowNs();
            raise(m_nKeepAliveSendNs, after - before);
            m_nKeepAliveAtNs = after;
            ++m_nKeepAlivesSent;
        }
        // 10 s to the next one; a stop sets the event. One wake-up per message rather than 200 polls
        // keeps a hundred idle connections cheap.
        if (m_bStopKeepAlive == 1) break;
        const std::int64_t waitFrom = CClock::NowNs();
        if (m_evKeepAliveStop.Wait(10000) == WAIT_TIMEOUT)
            raise(m_nKeepAliveWakeLateNs, CClock::NowNs() - waitFrom - 10000000000LL);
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
