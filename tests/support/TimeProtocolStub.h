// A time server of the Time Protocol (RFC 868) on 127.0.0.1 and a free port, for the NTP page's tests:
// it answers whole, in two pieces, short, or never (until released).
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace ztest {

class TimeProtocolStub {
public:
    enum class Mode { Whole, Split, Short, Silent };
    // `seconds1900`: the answer, seconds since 1900. Split sends one byte, waits `splitDelayMs`, then three.
    TimeProtocolStub(Mode mode, std::uint32_t seconds1900, int splitDelayMs = 300);
    ~TimeProtocolStub();
    TimeProtocolStub(const TimeProtocolStub&) = delete;
    TimeProtocolStub& operator=(const TimeProtocolStub&) = delete;
    int Port() const { return m_port; }
    int Accepted() const { return m_accepted.load(); }
    // A silent stub closes the connections it holds.
    void Release() { m_release = true; }
    // A loopback port where nothing listens (it was free a moment ago).
    static int RefusedPort();

private:
    void Run();
    Mode m_mode;
    std::uint32_t m_value;
    int m_delayMs;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<int> m_accepted{0};
    std::atomic<bool> m_stop{false}, m_release{false};
    std::thread m_thread;
};

}  // namespace ztest
