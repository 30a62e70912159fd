/*
 * Offers Winsock-style calls over POSIX IPv4 TCP sockets. A failing system call usually passes its
 * errno through Fail, which translates it and keeps it as the calling thread's last error for
 * WSAGetLastError. The two connect calls differ: they return the translated code itself, 0 on
 * success. Name lookup, connecting and SockWaitEvents also report their wait to the clock, while
 * accept, send and receive do not.
 */
#include "platform/net/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/sys/Clock.h"

namespace {

// One value per thread, so a failure in one thread cannot overwrite the code another is about to
// read.
thread_local int t_lastError = 0;

// Takes the errno value as an argument so that a caller can save it before a cleanup call changes
// errno.
int Fail(int err) {
    t_lastError = WsaErrorFromErrno(err);
    return SOCKET_ERROR;
}

// Socket waits are outside the drivable clock; a thread that waited here starts its next sleep
// chain from the current time.
void NoteExternalWait() {
    zclock::BreakChain();
}

}  // namespace

int WSAGetLastError() {
    return t_lastError;
}
void WSASetLastError(int code) {
    t_lastError = code;
}

int WsaErrorFromErrno(int err) {
    switch (err) {
        case 0:
            return 0;
        case EINTR:
            return WSAEINTR;
        case EBADF:
            // A closed or invalid descriptor is reported like a descriptor that is not a socket.
            return WSAENOTSOCK;
        case EACCES:
            return WSAEACCES;
        case EFAULT:
            return WSAEFAULT;
        case EINVAL:
            return WSAEINVAL;
        case EMFILE:
        case ENFILE:
            return WSAEMFILE;
#if EAGAIN != EWOULDBLOCK
        // Compiled only where the two values differ; equal case labels would not build.
        case EWOULDBLOCK:
#endif
        case EAGAIN:
            return WSAEWOULDBLOCK;
        case EINPROGRESS:
            return WSAEINPROGRESS;
        case EALREADY:
            return WSAEALREADY;
        case ENOTSOCK:
            return WSAENOTSOCK;
        case EMSGSIZE:
            return WSAEMSGSIZE;
        case EADDRINUSE:
            return WSAEADDRINUSE;
        case EADDRNOTAVAIL:
            return WSAEADDRNOTAVAIL;
        case ENETDOWN:
            return WSAENETDOWN;
        case ENETUNREACH:
            return WSAENETUNREACH;
        case ECONNABORTED:
            return WSAECONNABORTED;
        case ECONNRESET:
        // Sending to a peer that has gone gives EPIPE, which callers see as a reset connection.
        case EPIPE:
            return WSAECONNRESET;
        case ENOBUFS:
        case ENOMEM:
            return WSAENOBUFS;
        case EISCONN:
            return WSAEISCONN;
        case ENOTCONN:
            return WSAENOTCONN;
        case ESHUTDOWN:
            return WSAESHUTDOWN;
        case ETIMEDOUT:
            return WSAETIMEDOUT;
        case ECONNREFUSED:
            return WSAECONNREFUSED;
        case EHOSTUNREACH:
        case EHOSTDOWN:
            return WSAEHOSTUNREACH;
        default:
            // An unlisted errno stays distinguishable and nonzero: 2 becomes 10002.
            return 10000 + err;
    }
}

SOCKET SockCreateTcp() {
    // Close-on-exec keeps the descriptor from leaking into programs the process starts.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return Fail(errno);
    return s;
}

int closesocket(SOCKET s) {
    if (s < 0) {
        t_lastError = WSAENOTSOCK;
        return SOCKET_ERROR;
    }
    return ::close(s) == 0 ? 0 : Fail(errno);
}

int SockShutdown(SOCKET s, int how) {
    // A value other than SD_RECEIVE or SD_SEND shuts down both directions.
    const int h = how == SD_RECEIVE ? SHUT_RD : how == SD_SEND ? SHUT_WR : SHUT_RDWR;
    return ::shutdown(s, h) == 0 ? 0 : Fail(errno);
}

int SockSetNonBlocking(SOCKET s, bool nonBlocking) {
    const int flags = ::fcntl(s, F_GETFL, 0);
    if (flags < 0) return Fail(errno);
    const int want = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (want != flags && ::fcntl(s, F_SETFL, want) < 0) return Fail(errno);
    return 0;
}

int SockSetKeepAlive(SOCKET s, bool on, DWORD timeMs, DWORD intervalMs) {
    int v = on ? 1 : 0;
    if (::setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &v, sizeof v) != 0) return Fail(errno);
    // Switching off leaves the two timings as they were.
    if (!on) return 0;
    // The kernel counts in whole seconds; round up so that 2,000 ms stays 2 s and 1 ms becomes 1 s.
    int idle = static_cast<int>((timeMs + 999) / 1000);
    int intvl = static_cast<int>((intervalMs + 999) / 1000);
    // 0 ms still rounds to 0, which the kernel refuses, so one second is the floor.
    if (idle < 1) idle = 1;
    if (intvl < 1) intvl = 1;
    if (::setsockopt(s, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) != 0) return Fail(errno);
    if (::setsockopt(s, IPPROTO_TCP, TCP_KEEPINTVL, &intvl, sizeof intvl) != 0) return Fail(errno);
    return 0;
}

// Accepts only a full dotted quad. A null addrNetOrder just tests the text, and a failure leaves
// the last error alone, which lets SockResolveIPv4 use this as a first try.
bool SockParseIPv4(const std::string& text, std::uint32_t* addrNetOrder) {
    in_addr a{};
    if (::inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
    if (addrNetOrder) *addrNetOrder = a.s_addr;
    return true;
}

std::string SockFormatIPv4(std::uint32_t addrNetOrder) {
    // Network order puts the first octet at the lowest address, so reading the bytes in memory
    // order works on either host byte order.
    const auto* b = reinterpret_cast<const unsigned char*>(&addrNetOrder);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
           std::to_string(b[3]);
}

bool SockResolveIPv4(const std::string& host, std::uint32_t* addrNetOrder) {
    if (host.empty()) {
        t_lastError = WSAHOST_NOT_FOUND;
        return false;
    }
    // A literal address returns here, with no lookup and no wait to report.
    if (SockParseIPv4(host, addrNetOrder)) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &res);
    NoteExternalWait();
    if (rc != 0 || !res) {
        t_lastError = WSAHOST_NOT_FOUND;
        return false;
    }
    bool ok = false;
    // The first IPv4 entry wins; the others are not tried.
    for (addrinfo* ai = res; ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in sin{};
            std::memcpy(&sin, ai->ai_addr, sizeof sin);
            if (addrNetOrder) *addrNetOrder = sin.sin_addr.s_addr;
            ok = true;
            break;
        }
    }
    ::freeaddrinfo(res);
    if (!ok) t_lastError = WSAHOST_NOT_FOUND;
    return ok;
}

// With timeoutMs above 0 the wait is bounded, whatever mode the socket is in. With 0 or less the
// socket's own mode decides: a blocking one waits in connect, a non-blocking one returns at once,
// normally with WSAEINPROGRESS. The socket stays open on failure and remains the caller's to
// close.
int SockConnect(SOCKET s, std::uint32_t addrNetOrder, int port, int timeoutMs) {
    if (port < 0 || port > 65535) {
        t_lastError = WSAEADDRNOTAVAIL;
        return t_lastError;
    }
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(static_cast<std::uint16_t>(port));
    sin.sin_addr.s_addr = addrNetOrder;

    const int flags = ::fcntl(s, F_GETFL, 0);
    if (flags < 0) {
        Fail(errno);
        return t_lastError;
    }
    const bool wasBlocking = !(flags & O_NONBLOCK);
    if (timeoutMs > 0 && wasBlocking) ::fcntl(s, F_SETFL, flags | O_NONBLOCK);

    int err = 0;
    if (::connect(s, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0) {
        err = errno;
        if (timeoutMs > 0 && err == EINPROGRESS) {
            // A fixed deadline on the steady clock: every pass polls only for what is left, so
            // signals do not lengthen the wait and changes of the wall clock do not matter.
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            for (;;) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    end - std::chrono::steady_clock::now());
                if (left.count() <= 0) {
                    err = ETIMEDOUT;
                    break;
                }
                pollfd p{s, POLLOUT, 0};
                const int r = ::poll(&p, 1, static_cast<int>(left.count()));
                if (r < 0 && errno == EINTR) continue;
                if (r < 0) {
                    err = errno;
                    break;
                }
                if (r == 0) {
                    err = ETIMEDOUT;
                    break;
                }
                // Writable means the attempt has ended, not that it succeeded. SO_ERROR holds the
                // outcome and overwrites EINPROGRESS in err, with 0 for a connection.
                socklen_t len = sizeof err;
                if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
                break;
            }
        }
    }
    NoteExternalWait();
    // The outcome is already in err, so whatever this call does to errno is harmless.
    if (timeoutMs > 0 && wasBlocking) ::fcntl(s, F_SETFL, flags);
    t_lastError = WsaErrorFromErrno(err);
    return t_lastError;
}

// Starts a non-blocking connect and waits in short steps, looking at the abort flag between them.
// A set flag gives WSAEINTR, but a connect that finishes at once is reported as it is. A null
// abort means the wait cannot be cancelled.
int SockConnectCancellable(SOCKET s, std::uint32_t addrNetOrder, int port, int limitMs,
                           const std::atomic<BYTE>* abort) {
    constexpr int kStepMs = 50;
    const auto aborted = [abort] { return abort && abort->load() != 0; };
    const int flags = ::fcntl(s, F_GETFL, 0);
    if (flags < 0) {
        Fail(errno);
        return t_lastError;
    }
    const bool wasBlocking = !(flags & O_NONBLOCK);
    if (wasBlocking) ::fcntl(s, F_SETFL, flags | O_NONBLOCK);

    // Timeout 0 makes SockConnect skip its own polling and leave the mode set above untouched.
    int err = SockConnect(s, addrNetOrder, port, 0);
    if (err == WSAEWOULDBLOCK || err == WSAEINPROGRESS) {
        // Stands as the result if the loop runs out. The limit is rounded up to whole steps: 120
        // ms allows three polls, at 0, 50 and 100, so up to 150 ms.
        err = WSAETIMEDOUT;
        for (int waited = 0; waited < limitMs; waited += kStepMs) {
            if (aborted()) {
                err = WSAEINTR;
                break;
            }
            pollfd p{s, POLLOUT, 0};
            const int r = ::poll(&p, 1, kStepMs);
            if (r > 0) {
                int soErr = 0;
                socklen_t len = sizeof soErr;
                if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &soErr, &len) != 0) soErr = errno;
                err = WsaErrorFromErrno(soErr);
                break;
            }
        }
        // Catches a flag raised during the last step, after the loop's final look at it.
        if (err == WSAETIMEDOUT && aborted()) err = WSAEINTR;
        NoteExternalWait();
    }
    if (wasBlocking) ::fcntl(s, F_SETFL, flags);
    // Replaces the in-progress code that SockConnect left behind.
    t_lastError = err;
    return err;
}

// 0 means nothing is waiting to be read, which is also the case when the peer has closed; -1 means
// the query failed.
int SockBytesAvailable(SOCKET s) {
    int avail = 0;
    if (::ioctl(s, FIONREAD, &avail) != 0) {
        Fail(errno);
        return -1;
    }
    return avail;
}

// May send less than length, so the caller must continue from the returned count.
int SockSend(SOCKET s, const void* data, int length) {
    if (length < 0 || (!data && length > 0)) {
        t_lastError = WSAEFAULT;
        return SOCKET_ERROR;
    }
    for (;;) {
        // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE, which ends the
        // process by default.
        const ssize_t n = ::send(s, data, static_cast<size_t>(length), MSG_NOSIGNAL);
        if (n >= 0) return static_cast<int>(n);
        // EINTR is reported only when no byte was taken, so repeating the call cannot send data
        // twice.
        if (errno == EINTR) continue;
        return Fail(errno);
    }
}

// Shared by both receive calls, which differ only in flags. For a nonzero length, a return of 0
// means the peer has closed its sending side.
static int RecvWith(SOCKET s, void* buffer, int length, int flags) {
    if (length < 0 || (!buffer && length > 0)) {
        t_lastError = WSAEFAULT;
        return SOCKET_ERROR;
    }
    for (;;) {
        const ssize_t n = ::recv(s, buffer, static_cast<size_t>(length), flags);
        if (n >= 0) return static_cast<int>(n);
        if (errno == EINTR) continue;
        return Fail(errno);
    }
}

int SockRecv(SOCKET s, void* buffer, int length) {
    return RecvWith(s, buffer, length, 0);
}

int SockRecvNow(SOCKET s, void* buffer, int length) {
    // The flag applies to this call alone and leaves the socket's mode unchanged; with no data the
    // result is SOCKET_ERROR and WSAEWOULDBLOCK.
    return RecvWith(s, buffer, length, MSG_DONTWAIT);
}

long SockWaitEvents(SOCKET s, long interest, int timeoutMs) {
    short want = 0;
    // A close by the peer shows up as readability or POLLRDHUP, so FD_CLOSE alone also needs both.
    if (interest & (FD_READ | FD_CLOSE)) want |= POLLIN | POLLRDHUP;
    if (interest & FD_WRITE) want |= POLLOUT;
    pollfd p{s, want, 0};
    int r;
    do r = ::poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
    while (r < 0 && errno == EINTR);
    NoteExternalWait();
    if (r < 0) return Fail(errno);
    if (r == 0) return 0;
    if (p.revents & POLLNVAL) {
        t_lastError = WSAENOTSOCK;
        return SOCKET_ERROR;
    }
    long ev = 0;
    // poll reports POLLHUP and POLLERR even when they were not requested.
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) ev |= FD_CLOSE;
    if (p.revents & POLLIN) ev |= FD_READ;
    if (p.revents & POLLOUT) ev |= FD_WRITE;
    // FD_CLOSE passes whether asked for or not, other events only if asked for. With interest
    // FD_CLOSE and only data waiting, FD_READ is dropped and the result is 0, as after a timeout.
    return ev & (interest | FD_CLOSE);
}

SOCKET SockListen(int port, int backlog, int* boundPort, bool loopbackOnly) {
    const SOCKET s = SockCreateTcp();
    if (s < 0) return INVALID_SOCKET;
    int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    // Port 0, or one out of range, lets the kernel choose; boundPort is how the caller learns
    // which.
    sin.sin_port = htons(static_cast<std::uint16_t>(port < 0 || port > 65535 ? 0 : port));
    sin.sin_addr.s_addr = htonl(loopbackOnly ? INADDR_LOOPBACK : INADDR_ANY);
    if (::bind(s, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0 || ::listen(s, backlog) != 0) {
        // Saved first, because close may change errno.
        const int err = errno;
        ::close(s);
        Fail(err);
        return INVALID_SOCKET;
    }
    if (boundPort) *boundPort = SockLocalPort(s);
    return s;
}

SOCKET SockAccept(SOCKET listener, std::uint32_t* peerAddrNetOrder, int* peerPort) {
    sockaddr_in sin{};
    socklen_t len = sizeof sin;
    int s;
    // The accepted socket does not inherit close-on-exec from the listener, so it is requested
    // here.
    do s = ::accept4(listener, reinterpret_cast<sockaddr*>(&sin), &len, SOCK_CLOEXEC);
    while (s < 0 && errno == EINTR);
    if (s < 0) return Fail(errno);
    if (peerAddrNetOrder) *peerAddrNetOrder = sin.sin_addr.s_addr;
    if (peerPort) *peerPort = ntohs(sin.sin_port);
    return s;
}

// Returns the port in host order. A failure gives -1 and leaves the last error unchanged.
int SockLocalPort(SOCKET s) {
    sockaddr_in sin{};
    socklen_t len = sizeof sin;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&sin), &len) != 0) return -1;
    return ntohs(sin.sin_port);
}
