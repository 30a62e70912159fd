// The WinSock stand-in: TCP sockets over POSIX with the error codes the connection code branches on.
// Calls that fail return SOCKET_ERROR (or INVALID_SOCKET) and leave the code in WSAGetLastError().
// Sends never raise SIGPIPE.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/base/Types.h"

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAHOST_NOT_FOUND = 11001;

constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;

// Network events reported by SockWaitEvents.
constexpr long FD_READ = 0x01;
constexpr long FD_WRITE = 0x02;
constexpr long FD_CLOSE = 0x20;

int WSAGetLastError();
void WSASetLastError(int code);
// The WSA code for an errno value.
int WsaErrorFromErrno(int err);

// A TCP socket (AF_INET, SOCK_STREAM), blocking, close-on-exec.
SOCKET SockCreateTcp();
int closesocket(SOCKET s);
int SockShutdown(SOCKET s, int how);
int SockSetNonBlocking(SOCKET s, bool nonBlocking);

// TCP keep-alive: on/off, idle time before the first probe and the interval between probes.
int SockSetKeepAlive(SOCKET s, bool on, DWORD timeMs, DWORD intervalMs);

// Resolves `host` (a name or a dotted address) to its first IPv4 address, network order.
bool SockResolveIPv4(const std::string& host, std::uint32_t* addrNetOrder);
// Parses a dotted IPv4 address (inet_addr); false when `text` is not one.
bool SockParseIPv4(const std::string& text, std::uint32_t* addrNetOrder);
// "a.b.c.d" for a network-order address.
std::string SockFormatIPv4(std::uint32_t addrNetOrder);

// Connects to addr:port within `timeoutMs` of real time (0: the system's own limit). The socket's
// blocking mode is kept. 0 on success, else the WSA code (WSAETIMEDOUT, WSAECONNREFUSED ...), which
// is also left in WSAGetLastError().
int SockConnect(SOCKET s, std::uint32_t addrNetOrder, int port, int timeoutMs);
// Like SockConnect, but waits in short steps so another thread can call the attempt off: gives up
// with WSAETIMEDOUT after `limitMs`, or with WSAEINTR soon after *abort (if given) turns non-zero.
// The socket's blocking mode is kept. 0 on success, else the WSA code, also in WSAGetLastError().
int SockConnectCancellable(SOCKET s, std::uint32_t addrNetOrder, int port, int limitMs,
                           const std::atomic<BYTE>* abort);

// The number of bytes that can be read at once (FIONREAD), or -1 on error.
int SockBytesAvailable(SOCKET s);

// send/recv: the byte count, or SOCKET_ERROR with WSAEWOULDBLOCK when a non-blocking socket has no
// room or no data; recv gives 0 when the peer has closed its end.
int SockSend(SOCKET s, const void* data, int length);
int SockRecv(SOCKET s, void* buffer, int length);
// recv that never waits, whatever the socket's blocking mode: what is there now, WSAEWOULDBLOCK when
// nothing is.
int SockRecvNow(SOCKET s, void* buffer, int length);

// Waits up to `timeoutMs` of real time (-1: no limit) for the events of `interest` (FD_READ, FD_WRITE,
// FD_CLOSE). The events that hold, 0 on time-out, SOCKET_ERROR on failure. With FD_READ or FD_CLOSE
// asked for, FD_CLOSE is reported as soon as the peer has closed its end, even while unread data
// remains; a broken connection always reports FD_CLOSE.
long SockWaitEvents(SOCKET s, long interest, int timeoutMs);

// A listening socket on 127.0.0.1 (or any address with `loopbackOnly` false). Port 0 picks a free
// port; *boundPort receives the port in use.
SOCKET SockListen(int port, int backlog, int* boundPort, bool loopbackOnly = true);
// Accepts one connection (blocking unless the listener is non-blocking); peer address optional.
SOCKET SockAccept(SOCKET listener, std::uint32_t* peerAddrNetOrder = nullptr, int* peerPort = nullptr);
// The local port of a bound socket, or -1.
int SockLocalPort(SOCKET s);
