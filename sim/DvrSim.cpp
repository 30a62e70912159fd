/*
 * Plays a recorder's network side: one thread polls the listeners, the connections and a wake
 * descriptor, cuts incoming bytes into messages, stores them and passes them to the handlers.
 * Other threads share the connection map, the message list and the handlers with it under m_m, and
 * write to the wake descriptor when the poll set has to change. Handlers are called with m_m
 * released, so they can send, stall or close from inside. Outgoing bytes go straight to the socket
 * while nothing is queued, otherwise through a queue per connection that the loop drains. Waiters
 * sleep on m_changed and test their condition again at each notice.
 */
#include "sim/DvrSim.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/net/Socket.h"
#include "platform/sys/Clock.h"
#include "records/CommandCodes.h"

// One accepted connection, guarded by m_m and owned by m_conns; a reference to it is dead once
// DropConn or CloseConnection has erased its id.
struct CDvrSim::Conn {
    int id = 0;
    int fd = -1;
    int port = 0;
    // Bytes received that do not yet make a whole message; a partial header or payload waits here
    // for the next read.
    std::vector<std::uint8_t> in;
    std::vector<std::uint8_t> out;
    // How much of `out` has been sent. WriteTo clears both when they meet, so an empty `out` means
    // that nothing is pending.
    std::size_t outOff = 0;
    bool stalled = false;
    bool closeWhenFlushed = false;
};

CDvrSim::CDvrSim(SimConfig config) : m_config(std::move(config)) {
    // Non-blocking, so neither a read of an already drained counter nor a write to a full one can
    // hang a thread.
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CDvrSim::~CDvrSim() {
    // The loop must have ended before the wake descriptor goes: Stop writes to it and the loop
    // polls it.
    Stop();
    if (m_wakeFd >= 0) ::close(m_wakeFd);
}

int CDvrSim::Listen(int port) {
    int bound = -1;
    const SOCKET s = SockListen(port, 128, &bound);
    if (s == INVALID_SOCKET) return -1;
    // AcceptAll accepts until nothing is left while it holds m_m; on a blocking listener the last
    // accept would hang with the lock.
    SockSetNonBlocking(s, true);
    std::lock_guard<std::mutex> g(m_m);
    m_listeners.push_back({s, bound});
    // True for the first port and again after Stop, whose join leaves the thread not joinable; a
    // running loop just has to take the new listener into its poll set.
    if (!m_thread.joinable()) {
        m_stop = false;
        m_thread = std::thread([this] { Loop(); });
    } else {
        Wake();
    }
    return bound;
}

// Must be called from a thread other than the loop's, since a thread cannot join itself. Messages,
// handlers and the id counter survive, so a later Listen carries on with them.
void CDvrSim::Stop() {
    {
        // The lock is given up before the join: the loop takes m_m in each round and would
        // otherwise never get to see m_stop.
        std::lock_guard<std::mutex> g(m_m);
        m_stop = true;
    }
    Wake();
    if (m_thread.joinable()) m_thread.join();
    std::lock_guard<std::mutex> g(m_m);
    for (const Listener& l : m_listeners) ::close(l.fd);
    m_listeners.clear();
    for (auto& [id, c] : m_conns) ::close(c->fd);
    m_conns.clear();
    m_changed.notify_all();
}

std::vector<int> CDvrSim::Ports() const {
    std::lock_guard<std::mutex> g(m_m);
    std::vector<int> ports;
    for (const Listener& l : m_listeners) ports.push_back(l.port);
    return ports;
}

void CDvrSim::SetHandler(int code, SimHandler handler) {
    std::lock_guard<std::mutex> g(m_m);
    if (handler)
        m_handlers[code] = std::move(handler);
    else
        m_handlers.erase(code);
}

void CDvrSim::SetConnectHandler(SimConnectHandler handler) {
    std::lock_guard<std::mutex> g(m_m);
    m_onConnect = std::move(handler);
}

std::vector<SimMessage> CDvrSim::Messages() const {
    std::lock_guard<std::mutex> g(m_m);
    // A copy, so the caller can walk it while the loop goes on appending.
    return m_messages;
}

std::size_t CDvrSim::MessageCount() const {
    std::lock_guard<std::mutex> g(m_m);
    return m_messages.size();
}

void CDvrSim::ClearMessages() {
    std::lock_guard<std::mutex> g(m_m);
    // Indexes start again at 0, so a `from` taken before this no longer fits.
    m_messages.clear();
}

std::optional<SimMessage> CDvrSim::WaitForMessage(int code, int timeoutMs, std::size_t from) {
    return WaitForMessage([code](const SimMessage& m) { return m.Command() == code; }, timeoutMs, from);
}

// `match` runs with m_m held and must not call back into this object, which would lock the same
// mutex twice.
std::optional<SimMessage> CDvrSim::WaitForMessage(const std::function<bool(const SimMessage&)>& match,
                                                  int timeoutMs, std::size_t from) {
    // One fixed end for all rounds, so messages that do not match cannot stretch the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lk(m_m);
    for (;;) {
        for (std::size_t i = from; i < m_messages.size(); ++i)
            if (match(m_messages[i])) return m_messages[i];
        if (m_changed.wait_until(lk, end) == std::cv_status::timeout) {
            // A last look after the timeout: a message may have come in just as the time ran out.
            for (std::size_t i = from; i < m_messages.size(); ++i)
                if (match(m_messages[i])) return m_messages[i];
            return std::nullopt;
        }
    }
}

std::vector<int> CDvrSim::Connections() const {
    std::lock_guard<std::mutex> g(m_m);
    std::vector<int> ids;
    for (const auto& [id, c] : m_conns) ids.push_back(id);
    return ids;
}

bool CDvrSim::WaitForConnections(std::size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lk(m_m);
    return m_changed.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_conns.size() >= count; });
}

bool CDvrSim::IsOpen(int conn) const {
    std::lock_guard<std::mutex> g(m_m);
    return m_conns.count(conn) != 0;
}

bool CDvrSim::WaitForClose(int conn, int timeoutMs) {
    std::unique_lock<std::mutex> lk(m_m);
    // An id that was never given out counts as closed, so waiting for it succeeds at once.
    return m_changed.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_conns.count(conn) == 0; });
}

bool CDvrSim::Send(int conn, const ProtocolHeader& header, const void* payload, std::size_t length) {
    if (length > 0 && !payload) return false;
    // Header and payload share one buffer and so one SendRaw call under the lock; messages sent
    // from several threads cannot mix. The header's payload size is not set here and has to agree
    // with `length`.
    std::vector<std::uint8_t> buf(ProtocolHeader::kSize + length);
    header.ToWire(buf.data());
    if (length) std::memcpy(buf.data() + ProtocolHeader::kSize, payload, length);
    return SendRaw(conn, buf.data(), buf.size());
}

// True means sent or queued, not received by the peer.
bool CDvrSim::SendRaw(int conn, const void* data, std::size_t length) {
    if (length > 0 && !data) return false;
    std::lock_guard<std::mutex> g(m_m);
    auto it = m_conns.find(conn);
    if (it == m_conns.end()) return false;
    Conn& c = *it->second;
    const auto* p = static_cast<const std::uint8_t*>(data);
    // With nothing queued the bytes go straight from the caller's buffer; only the rest is kept.
    if (c.out.empty() && !c.stalled && !c.closeWhenFlushed) {
        while (length > 0) {
            // The socket call takes an int, so a chunk is held to 2^30 bytes and the loop takes
            // the rest.
            const int n = SockSend(c.fd, p, static_cast<int>(std::min<std::size_t>(length, 1 << 30)));
            if (n <= 0) break;
            p += n;
            length -= static_cast<std::size_t>(n);
        }
        if (length == 0) return true;
    }
    // Goes behind what is already queued, which keeps the byte order of the stream.
    c.out.insert(c.out.end(), p, p + length);
    if (!c.stalled) WriteTo(c);
    // The loop asks for writability just for connections with a queue, so it has to rebuild its
    // poll set to see this one.
    if (c.outOff < c.out.size()) Wake();
    return true;
}

void CDvrSim::CloseConnection(int conn, bool reset) {
    std::lock_guard<std::mutex> g(m_m);
    auto it = m_conns.find(conn);
    if (it == m_conns.end()) return;
    const int fd = it->second->fd;
    if (reset) {
        // Lingering on with zero seconds turns the close into a reset that discards unsent data;
        // it must be set before the descriptor is closed.
        linger lg{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    } else {
        ::shutdown(fd, SHUT_RDWR);
    }
    ::close(fd);
    m_conns.erase(it);
    m_changed.notify_all();
    Wake();
}

void CDvrSim::CloseWhenFlushed(int conn) {
    std::lock_guard<std::mutex> g(m_m);
    auto it = m_conns.find(conn);
    if (it == m_conns.end()) return;
    Conn& c = *it->second;
    // Tried here first, so that a queue the socket can take at once closes without a turn of the
    // loop. With a stalled connection the queue, and so the close, waits until the stall is
    // lifted.
    if (!c.stalled) WriteTo(c);
    if (c.out.empty()) {
        ::shutdown(c.fd, SHUT_RDWR);
        DropConn(conn);
        return;
    }
    c.closeWhenFlushed = true;
    Wake();
}

void CDvrSim::Restart(int downMs) {
    {
        std::lock_guard<std::mutex> g(m_m);
        m_refuseUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(downMs);
        // The ids are copied first because DropConn erases from the map that would otherwise be
        // iterated.
        std::vector<int> ids;
        for (const auto& [id, c] : m_conns) ids.push_back(id);
        for (int id : ids) {
            Conn& c = *m_conns[id];
            if (!c.stalled) WriteTo(c);
            if (c.out.empty()) {
                ::shutdown(c.fd, SHUT_RDWR);
                DropConn(id);
            } else {
                c.closeWhenFlushed = true;
            }
        }
        Wake();
    }
    LogNote(std::to_string(CClock::NowMs()) + " restart: connections refused for " + std::to_string(downMs) +
            " ms");
}

void CDvrSim::LogNote(const std::string& text) {
    if (m_config.logPath.empty()) return;
    // A lock of its own, so slow file writes do not hold up senders and waiters on m_m.
    std::lock_guard<std::mutex> g(m_logLock);
    if (FILE* f = std::fopen(m_config.logPath.c_str(), "a")) {
        std::fprintf(f, "%s\n", text.c_str());
        std::fclose(f);
    }
}

void CDvrSim::Stall(int conn, bool on) {
    std::lock_guard<std::mutex> g(m_m);
    auto it = m_conns.find(conn);
    if (it == m_conns.end()) return;
    it->second->stalled = on;
    Wake();
}

void CDvrSim::LimitReceiveBuffer(int conn, int bytes) {
    std::lock_guard<std::mutex> g(m_m);
    auto it = m_conns.find(conn);
    if (it == m_conns.end()) return;
    ::setsockopt(it->second->fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

void CDvrSim::Wake() {
    if (m_wakeFd < 0) return;
    const std::uint64_t one = 1;
    // Wakes add up in one counter, so several before a poll end it once. A failed write is
    // ignored, as a full counter is readable anyway.
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
}

void CDvrSim::AcceptAll(const Listener& l) {
    for (;;) {
        const SOCKET s = SockAccept(l.fd);
        if (s == INVALID_SOCKET) return;
        // The connection is accepted and then closed, so the peer sees its connect succeed and
        // end, and the backlog does not fill.
        if (std::chrono::steady_clock::now() < m_refuseUntil) {
            // Still restarting: nothing answers.
            ::shutdown(s, SHUT_RDWR);
            ::close(s);
            continue;
        }
        SockSetNonBlocking(s, true);
        auto c = std::make_unique<Conn>();
        // Ids count up and are not reused, unlike descriptors, so an id kept after a close cannot
        // reach a newer connection.
        c->id = m_nextConn++;
        c->fd = s;
        c->port = l.port;
        m_conns[c->id] = std::move(c);
    }
}

void CDvrSim::ReadFrom(Conn& c, std::vector<SimMessage>& arrived) {
    std::uint8_t chunk[65536];
    bool closed = false;
    // At most 8 x 64 KB per turn, so one busy sender cannot starve the others; poll reports the
    // remaining bytes again in the next round.
    for (int round = 0; round < 8; ++round) {
        const int n = SockRecv(c.fd, chunk, sizeof chunk);
        if (n > 0) {
            c.in.insert(c.in.end(), chunk, chunk + n);
            continue;
        }
        // Only noted here: whole messages that came before the end are still cut out below.
        if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK) closed = true;
        break;
    }
    std::size_t off = 0;
    // With 150 bytes buffered and a 100-byte payload, the first message takes 16 + 100 = 116; the
    // other 34 stay if the next message needs more.
    while (c.in.size() - off >= ProtocolHeader::kSize) {
        const ProtocolHeader h = ProtocolHeader::FromWire(c.in.data() + off);
        const std::size_t need = ProtocolHeader::kSize + static_cast<std::size_t>(h.PayloadSize());
        if (c.in.size() - off < need) break;
        SimMessage m;
        m.conn = c.id;
        m.port = c.port;
        m.header = h;
        std::memcpy(m.wire.data(), c.in.data() + off, ProtocolHeader::kSize);
        m.payload.assign(c.in.begin() + static_cast<std::ptrdiff_t>(off + ProtocolHeader::kSize),
                         c.in.begin() + static_cast<std::ptrdiff_t>(off + need));
        m.atMs = CClock::NowMs();
        arrived.push_back(std::move(m));
        off += need;
    }
    c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(off));
    // Must come last, as it destroys `c`.
    if (closed) DropConn(c.id);
}

void CDvrSim::WriteTo(Conn& c) {
    while (c.outOff < c.out.size()) {
        const int n = SockSend(c.fd, c.out.data() + c.outOff, static_cast<int>(c.out.size() - c.outOff));
        if (n <= 0) break;
        c.outOff += static_cast<std::size_t>(n);
    }
    if (c.outOff == c.out.size()) {
        c.out.clear();
        c.outOff = 0;
    }
}

void CDvrSim::DropConn(int id) {
    auto it = m_conns.find(id);
    if (it == m_conns.end()) return;
    ::close(it->second->fd);
    m_conns.erase(it);
    m_changed.notify_all();
}

void CDvrSim::Record(std::vector<SimMessage>& arrived) {
    if (arrived.empty()) return;
    // Handlers are copied with their message's index and called after the lock is released;
    // SetHandler can then replace one without touching a call under way.
    std::vector<std::pair<SimHandler, std::size_t>> calls;
    {
        std::lock_guard<std::mutex> g(m_m);
        for (std::size_t i = 0; i < arrived.size(); ++i) {
            // Stored before its handler runs, so a waiter can return before the answer has been
            // sent.
            m_messages.push_back(arrived[i]);
            auto h = m_handlers.find(arrived[i].Command());
            if (h != m_handlers.end()) calls.emplace_back(h->second, i);
        }
        m_changed.notify_all();
    }
    if (!m_config.logPath.empty()) {
        std::lock_guard<std::mutex> g(m_logLock);
        if (FILE* f = std::fopen(m_config.logPath.c_str(), "a")) {
            for (const SimMessage& m : arrived) {
                // The payload's first 64 bytes in hex close the line, so a log shows what was asked.
                std::string hex;
                const std::size_t n = std::min<std::size_t>(m.payload.size(), 64);
                for (std::size_t k = 0; k < n; ++k) {
                    char b[3];
                    std::snprintf(b, sizeof b, "%02x", m.payload[k]);
                    hex += b;
                }
                std::fprintf(f, "%lld conn %d port %d %s code %d word 0x%04X payload %d %s\n",
                             static_cast<long long>(m.atMs), m.conn, m.port,
                             CommandName(m.Command(), CmdDir::PcToRecorder), m.Command(), m.header.CodeWord(),
                             m.header.PayloadSize(), hex.empty() ? "-" : hex.c_str());
            }
            std::fclose(f);
        }
    }
    for (auto& [handler, i] : calls) handler(*this, arrived[i]);
}

void CDvrSim::Loop() {
    std::vector<pollfd> fds;
    std::vector<int> ids;  // connection id per entry; 0 for the wake fd, -1 - index for listeners
    for (;;) {
        fds.clear();
        ids.clear();
        {
            std::lock_guard<std::mutex> g(m_m);
            if (m_stop) return;
            fds.push_back({m_wakeFd, POLLIN, 0});
            ids.push_back(0);
            for (std::size_t i = 0; i < m_listeners.size(); ++i) {
                fds.push_back({m_listeners[i].fd, POLLIN, 0});
                ids.push_back(-1 - static_cast<int>(i));
            }
            for (const auto& [id, c] : m_conns) {
                if (c->stalled) continue;
                // Writability is asked for only with bytes pending; an idle socket is nearly
                // always writable and would keep poll from waiting.
                const short ev = static_cast<short>(POLLIN | (c->outOff < c->out.size() ? POLLOUT : 0));
                fds.push_back({c->fd, ev, 0});
                ids.push_back(id);
            }
        }
        const int r = ::poll(fds.data(), fds.size(), 100);
        if (r < 0) continue;
        if (fds[0].revents & POLLIN) {
            std::uint64_t v;
            // Resets the counter to 0; otherwise the next poll would return at once.
            [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &v, sizeof v);
        }
        std::vector<SimMessage> arrived;
        std::vector<int> accepted;
        SimConnectHandler onConnect;
        {
            std::lock_guard<std::mutex> g(m_m);
            if (m_stop) return;
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                if (ids[i] < 0) {
                    // Undoes the coding of the poll entry: listener 2 was stored as -3, and -1 -
                    // (-3) gives 2.
                    const std::size_t li = static_cast<std::size_t>(-1 - ids[i]);
                    if (li < m_listeners.size()) {
                        // With 5 as the next id and two connections accepted, ids 5 and 6 are
                        // reported; refused ones take no id.
                        const int before = m_nextConn;
                        AcceptAll(m_listeners[li]);
                        for (int id = before; id < m_nextConn; ++id) accepted.push_back(id);
                    }
                    continue;
                }
                auto it = m_conns.find(ids[i]);
                // The lock was free during the poll, so the connection may have been closed or
                // stalled and its descriptor number given to another.
                if (it == m_conns.end() || it->second->fd != fds[i].fd || it->second->stalled) continue;
                Conn& c = *it->second;
                if (fds[i].revents & POLLOUT) WriteTo(c);
                if (c.closeWhenFlushed && c.out.empty()) {
                    ::shutdown(c.fd, SHUT_RDWR);
                    DropConn(c.id);
                    continue;
                }
                // Hangups and errors go through the read as well, which finds the end and drops
                // the connection.
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) ReadFrom(c, arrived);
            }
            if (!accepted.empty()) m_changed.notify_all();
            onConnect = m_onConnect;
        }
        // Runs before Record; a new connection is first polled in the next round, so its connect
        // handler comes before its message handlers.
        if (onConnect)
            for (int id : accepted) onConnect(*this, id);
        Record(arrived);
    }
}
