/*
 * Runs the socket layer over real loopback connections and checks both the return values and the
 * last error. Cases that need a peer open a listener on port 0, so the system picks a free port
 * and SockListen hands it back. The timed cases measure with a steady clock and compare against
 * bounds on both sides of the expected end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "platform/net/Socket.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono;

std::uint32_t Loopback() {
    std::uint32_t a = 0;
    SockParseIPv4("127.0.0.1", &a);
    return a;
}

// A connected pair over loopback. One thread is enough, because the kernel completes the handshake
// into the listener's queue before SockAccept is called. A test that closes a member itself must
// set it to INVALID_SOCKET, or the destructor would close the same descriptor number again.
struct Pair {
    SOCKET listener = INVALID_SOCKET, client = INVALID_SOCKET, server = INVALID_SOCKET;
    Pair() {
        int port = 0;
        listener = SockListen(0, 4, &port);
        client = SockCreateTcp();
        EXPECT_EQ(SockConnect(client, Loopback(), port, 2000), 0);
        server = SockAccept(listener);
    }
    ~Pair() {
        for (SOCKET s : {listener, client, server})
            if (s != INVALID_SOCKET) closesocket(s);
    }
};

TEST(Socket, ConnectToAPortNobodyListensOnIsRefused) {
    int port = 0;
    SOCKET l = SockListen(0, 1, &port);
    ASSERT_NE(l, INVALID_SOCKET);
    closesocket(l);  // the port is free again and nobody listens
    SOCKET s = SockCreateTcp();
    // Well inside the attempt's limit: the refusal ended it, not the limit.
    const int limit = ztest::TimeLimit(3000);
    const auto t0 = steady_clock::now();
    EXPECT_EQ(SockConnect(s, Loopback(), port, limit), WSAECONNREFUSED);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - t0).count(), limit / 3);
    closesocket(s);
}

// A listener whose queue is full drops new SYNs, so the connect can only end by its time limit.
TEST(Socket, ConnectEndsAtItsTimeLimit) {
    int port = 0;
    SOCKET l = SockListen(0, 0, &port);
    ASSERT_NE(l, INVALID_SOCKET);
    std::vector<SOCKET> fillers;
    int code = 0;
    steady_clock::duration took{};
    // The first connects may still succeed by filling the queue, so up to eight are tried, and
    // each socket stays open to hold its place. Only the last attempt's duration is left in took.
    for (int i = 0; i < 8 && code != WSAETIMEDOUT; ++i) {
        SOCKET s = SockCreateTcp();
        const auto t0 = steady_clock::now();
        code = SockConnect(s, Loopback(), port, 300);
        took = steady_clock::now() - t0;
        fillers.push_back(s);
    }
    EXPECT_EQ(code, WSAETIMEDOUT);
    // Lies 50 ms under the limit, so a wait that ends slightly early passes while one that gives
    // up at once does not.
    EXPECT_GE(duration_cast<milliseconds>(took).count(), 250);
    EXPECT_LT(duration_cast<milliseconds>(took).count(), ztest::TimeLimit(2000));
    for (SOCKET s : fillers) closesocket(s);
    closesocket(l);
}

TEST(Socket, CancellableConnectReachesAListenerOrIsRefused) {
    int port = 0;
    SOCKET l = SockListen(0, 4, &port);
    ASSERT_NE(l, INVALID_SOCKET);
    std::atomic<BYTE> abort{0};
    SOCKET s = SockCreateTcp();
    EXPECT_EQ(SockConnectCancellable(s, Loopback(), port, 2000, &abort), 0);
    EXPECT_FALSE(::fcntl(s, F_GETFL, 0) & O_NONBLOCK);  // the blocking mode is kept
    SOCKET a = SockAccept(l);
    EXPECT_NE(a, INVALID_SOCKET);
    closesocket(a);
    closesocket(s);
    closesocket(l);  // nobody listens on the port now

    s = SockCreateTcp();
    // Here the socket is non-blocking beforehand and no abort flag is passed; the refusal must
    // come back the same way.
    SockSetNonBlocking(s, true);
    const int limit = ztest::TimeLimit(2000);
    const auto t0 = steady_clock::now();
    EXPECT_EQ(SockConnectCancellable(s, Loopback(), port, limit, nullptr), WSAECONNREFUSED);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - t0).count(), limit / 2);
    closesocket(s);
}

// A listener with a full queue drops new SYNs: the attempt hangs until it is called off or times out.
TEST(Socket, CancellableConnectEndsPromptlyOnAbortOrAtItsLimit) {
    int port = 0;
    SOCKET l = SockListen(0, 0, &port);
    ASSERT_NE(l, INVALID_SOCKET);
    std::vector<SOCKET> fillers;
    int code = 0;
    for (int i = 0; i < 8 && code != WSAETIMEDOUT; ++i) {
        SOCKET s = SockCreateTcp();
        code = SockConnectCancellable(s, Loopback(), port, 300, nullptr);
        fillers.push_back(s);
    }
    // Stops the test if the queue never filled: the connect below would then succeed at once and
    // the abort would not be exercised.
    ASSERT_EQ(code, WSAETIMEDOUT);

    std::atomic<BYTE> abort{0};
    SOCKET s = SockCreateTcp();
    std::thread caller([&] {
        std::this_thread::sleep_for(milliseconds(200));
        // Set while the main thread is inside the connect, hence the atomic flag.
        abort = 1;
    });
    const auto t0 = steady_clock::now();
    EXPECT_EQ(SockConnectCancellable(s, Loopback(), port, ztest::TimeLimit(20000), &abort), WSAEINTR);
    const auto took = duration_cast<milliseconds>(steady_clock::now() - t0).count();
    caller.join();
    // Less than the 200 ms sleep, because the thread may begin sleeping before t0 is taken.
    EXPECT_GE(took, 150);
    EXPECT_LT(took, ztest::TimeLimit(1500));
    closesocket(s);
    for (SOCKET f : fillers) closesocket(f);
    closesocket(l);
}

TEST(Socket, BytesAvailableCountsWhatWasWritten) {
    Pair p;
    EXPECT_EQ(SockBytesAvailable(p.server), 0);
    const char data[] = "twelve bytes";
    ASSERT_EQ(SockSend(p.client, data, 12), 12);
    int avail = 0;
    // Data may arrive after the send has returned, so the count is polled. The lambda keeps the
    // last count in avail for the check that follows.
    ztest::WaitUntil([&] { return (avail = SockBytesAvailable(p.server)) >= 12; });
    EXPECT_EQ(avail, 12);
    EXPECT_EQ(SockBytesAvailable(INVALID_SOCKET), -1);
}

TEST(Socket, NonBlockingReceiveWouldBlockThenReadsThenSeesTheClose) {
    Pair p;
    ASSERT_NE(p.server, INVALID_SOCKET);
    ASSERT_EQ(SockSetNonBlocking(p.client, true), 0);
    char buf[8];
    EXPECT_EQ(SockRecv(p.client, buf, sizeof buf), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    // A timeout of 0 only polls: with nothing pending the event mask is empty.
    EXPECT_EQ(SockWaitEvents(p.client, FD_READ | FD_CLOSE, 0), 0);

    ASSERT_EQ(SockSend(p.server, "abc", 3), 3);
    EXPECT_EQ(SockWaitEvents(p.client, FD_READ | FD_CLOSE, 1000), FD_READ);
    SockShutdown(p.server, SD_SEND);
    // The close is reported while the data is still unread.
    EXPECT_EQ(SockWaitEvents(p.client, FD_READ | FD_CLOSE, 1000), FD_READ | FD_CLOSE);
    // The three buffered bytes come out first; only then does a receive return 0 for the end of
    // the stream.
    EXPECT_EQ(SockRecv(p.client, buf, sizeof buf), 3);
    EXPECT_EQ(SockRecv(p.client, buf, sizeof buf), 0);
}

TEST(Socket, SendToAClosedPeerFailsWithoutSignal) {
    Pair p;
    // Linger switched on with a time of 0 makes the close send a reset instead of an orderly end.
    linger lg{1, 0};
    setsockopt(p.server, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    closesocket(p.server);
    p.server = INVALID_SOCKET;
    std::this_thread::sleep_for(milliseconds(20));
    std::vector<char> big(1 << 16, 'x');
    int r = 0;
    // A send can be accepted into the local buffer before the reset is noticed, so several are
    // tried. The loop stops at the first failure, since a further send would report a broken pipe
    // and replace the error checked below.
    for (int i = 0; i < 10 && r != SOCKET_ERROR; ++i)
        r = SockSend(p.client, big.data(), static_cast<int>(big.size()));
    EXPECT_EQ(r, SOCKET_ERROR);  // the process is still alive: no SIGPIPE
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

TEST(Socket, KeepAliveSettingsReachTheSocket) {
    SOCKET s = SockCreateTcp();
    // The times go in as milliseconds, while the TCP options hold seconds: 3000 becomes 3 and 2000
    // becomes 2.
    ASSERT_EQ(SockSetKeepAlive(s, true, 3000, 2000), 0);
    int on = 0, idle = 0, intvl = 0;
    socklen_t len = sizeof(int);
    getsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &on, &len);
    getsockopt(s, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &len);
    getsockopt(s, IPPROTO_TCP, TCP_KEEPINTVL, &intvl, &len);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(idle, 3);
    EXPECT_EQ(intvl, 2);
    closesocket(s);
}

TEST(Socket, ResolvesNamesAndDottedAddresses) {
    std::uint32_t a = 0;
    ASSERT_TRUE(SockResolveIPv4("localhost", &a));
    EXPECT_EQ(SockFormatIPv4(a), "127.0.0.1");
    ASSERT_TRUE(SockResolveIPv4("10.0.0.5", &a));
    EXPECT_EQ(SockFormatIPv4(a), "10.0.0.5");
    // All four parts are required, although the classic inet_aton would accept this as 10.0.0.0.
    EXPECT_FALSE(SockParseIPv4("10.0.0", &a));
    EXPECT_FALSE(SockResolveIPv4("", &a));
    // The .invalid domain is reserved and is never registered, so the lookup has no address to
    // find.
    EXPECT_FALSE(SockResolveIPv4("no-such-host.invalid", &a));
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
}

TEST(Socket, ErrorsOnBadSockets) {
    char b;
    EXPECT_EQ(SockRecv(-1, &b, 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(closesocket(INVALID_SOCKET), SOCKET_ERROR);
}

}  // namespace
