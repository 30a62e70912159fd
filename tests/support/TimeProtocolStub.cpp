/*
 * Answers connections with a four-byte time value from its own thread: whole, in two parts, cut
 * short, or not at all. The listener is opened before the thread starts, since Run waits on it;
 * the destructor sets the flags and joins the thread before closing it.
 */
#include "TimeProtocolStub.h"

#include <chrono>
#include <vector>

#include "platform/net/Socket.h"

namespace ztest {

TimeProtocolStub::TimeProtocolStub(Mode mode, std::uint32_t seconds1900, int splitDelayMs)
    : m_mode(mode), m_value(seconds1900), m_delayMs(splitDelayMs) {
    m_listener = SockListen(0, 8, &m_port, true);
    m_thread = std::thread([this] { Run(); });
}

TimeProtocolStub::~TimeProtocolStub() {
    m_stop = true;
    m_release = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_listener != INVALID_SOCKET) closesocket(m_listener);
}

// Opens a listener to be given a port and closes it at once, so that nothing listens there.
int TimeProtocolStub::RefusedPort() {
    int port = 0;
    const SOCKET s = SockListen(0, 1, &port, true);
    if (s != INVALID_SOCKET) closesocket(s);
    return port;
}

void TimeProtocolStub::Run() {
    // The value goes out high byte first: 0x01020304 is sent as 01 02 03 04.
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(m_value >> 24),
                               static_cast<std::uint8_t>(m_value >> 16),
                               static_cast<std::uint8_t>(m_value >> 8), static_cast<std::uint8_t>(m_value)};
    std::vector<SOCKET> held;
    while (!m_stop) {
        if (m_release) {
            for (SOCKET s : held) closesocket(s);
            held.clear();
        }
        // The 20 ms wait bounds how long a stop or release goes unnoticed.
        if (m_listener == INVALID_SOCKET || SockWaitEvents(m_listener, FD_READ, 20) <= 0) continue;
        const SOCKET c = SockAccept(m_listener);
        if (c == INVALID_SOCKET) continue;
        ++m_accepted;
        switch (m_mode) {
            case Mode::Whole:
                SockSend(c, b, 4);
                break;
            case Mode::Split:
                SockSend(c, b, 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
                SockSend(c, b + 1, 3);
                break;
            case Mode::Short:
                SockSend(c, b, 2);
                break;
            case Mode::Silent:
                // The connection stays open unanswered until m_release is set; continue skips the
                // close below. Once released, new connections are closed at once.
                if (!m_release) {
                    held.push_back(c);
                    continue;
                }
                break;
        }
        closesocket(c);
    }
    for (SOCKET s : held) closesocket(s);
}

}  // namespace ztest
