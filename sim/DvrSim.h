// The simulated recorder: listens on 127.0.0.1, reads and writes framed messages, records every message
// it receives, answers through per-command handlers and injects faults on demand.
//
// One poll loop thread serves all listening ports and connections of a recorder, so a recorder carries
// many connections cheaply; several recorders can run in one process. Handlers run on the loop thread
// and must not block; they answer with Send(), which only queues.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "records/ProtocolHeader.h"

struct SimConfig {
    int family = 3;      // ModelFamily 1-10
    int generation = 1;  // 0 older, 1 newer
    int channels = 16;
    std::string user = "admin";
    std::string password;
    std::string logPath;  // every received message is appended here as one line when set
};

struct SimMessage {
    int conn = 0;           // connection id
    int port = 0;           // the listening port the connection came in on
    ProtocolHeader header;  // host order
    // The header's 16 bytes as they came, for tests that hold a sender's bytes to a fixture.
    std::array<std::uint8_t, ProtocolHeader::kSize> wire{};
    std::vector<std::uint8_t> payload;
    std::int64_t atMs = 0;  // drivable-clock time of arrival
    int Command() const { return header.Command(); }
};

class CDvrSim;
using SimHandler = std::function<void(CDvrSim& sim, const SimMessage& msg)>;
using SimConnectHandler = std::function<void(CDvrSim& sim, int conn)>;

class CDvrSim {
public:
    explicit CDvrSim(SimConfig config = {});
    ~CDvrSim();
    CDvrSim(const CDvrSim&) = delete;
    CDvrSim& operator=(const CDvrSim&) = delete;

    // Opens one more listening port (0 picks a free one) and starts the loop if needed. The bound
    // port, or -1.
    int Listen(int port = 0);
    // Closes every port and connection and ends the loop.
    void Stop();
    std::vector<int> Ports() const;
    const SimConfig& Config() const { return m_config; }

    // The handler of one command code (null removes it); messages are recorded whether or not a
    // handler is set. The connect handler runs for each accepted connection.
    void SetHandler(int code, SimHandler handler);
    void SetConnectHandler(SimConnectHandler handler);

    // Received messages, in arrival order.
    std::vector<SimMessage> Messages() const;
    std::size_t MessageCount() const;
    void ClearMessages();
    // The first recorded message with index >= `from` that has `code` (or satisfies `match`), waiting
    // up to `timeoutMs` of real time for it.
    std::optional<SimMessage> WaitForMessage(int code, int timeoutMs = 5000, std::size_t from = 0);
    std::optional<SimMessage> WaitForMessage(const std::function<bool(const SimMessage&)>& match,
                                             int timeoutMs = 5000, std::size_t from = 0);

    // Connections: ids of the open ones, waiting for a count, and whether one is still open.
    std::vector<int> Connections() const;
    bool WaitForConnections(std::size_t count, int timeoutMs = 5000);
    bool IsOpen(int conn) const;
    bool WaitForClose(int conn, int timeoutMs = 5000);

    // Sends one message (header in host order, written big-endian) or raw bytes on a connection.
    bool Send(int conn, const ProtocolHeader& header, const void* payload = nullptr, std::size_t length = 0);
    bool SendRaw(int conn, const void* data, std::size_t length);

    // Faults: close a connection (with `reset`, abortively), or stop reading and writing on it until
    // the stall is lifted (what it would send stays queued).
    void CloseConnection(int conn, bool reset = false);
    void Stall(int conn, bool on);
    // Keeps the connection's receive buffer at about `bytes`, so that a peer that writes while it is
    // stalled soon has to wait.
    void LimitReceiveBuffer(int conn, int bytes);
    // Closes the connection once what is queued for it has been sent.
    void CloseWhenFlushed(int conn);
    // A restart: every connection closes once its queue is sent, and for `downMs` a connection that
    // comes in is closed at once; then the recorder takes connections again. Noted in the log.
    void Restart(int downMs);
    // Appends one line of text to the log, when there is one.
    void LogNote(const std::string& text);

private:
    struct Conn;
    struct Listener {
        int fd;
        int port;
    };

    void Loop();
    void Wake();
    void AcceptAll(const Listener& l);
    void ReadFrom(Conn& c, std::vector<SimMessage>& arrived);
    void WriteTo(Conn& c);
    void Record(std::vector<SimMessage>& arrived);
    void DropConn(int id);

    const SimConfig m_config;
    mutable std::mutex m_m;
    std::condition_variable m_changed;  // a message arrived or a connection came or went
    std::vector<Listener> m_listeners;
    std::map<int, std::unique_ptr<Conn>> m_conns;
    std::vector<SimMessage> m_messages;
    std::map<int, SimHandler> m_handlers;
    SimConnectHandler m_onConnect;
    int m_nextConn = 1;
    std::chrono::steady_clock::time_point m_refuseUntil{};  // connections closed on arrival until then
    int m_wakeFd = -1;
    bool m_stop = false;
    std::thread m_thread;
    std::mutex m_logLock;
};
