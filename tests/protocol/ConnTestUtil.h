// A main window with captured messages and its logs in a temporary folder, for the connection tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "platform/base/ByteOrder.h"
#include "platform/sys/Clock.h"
#include "protocol/ConnMessages.h"
#include "protocol/DvrConnection.h"
#include "sim/SimRecorder.h"
#include "support/TestSupport.h"

namespace conntest {

struct Posted {
    PostTarget target;
    UINT msg;
    WPARAM w;
    LPARAM l;
};

class CapturePoster : public IWindowPoster {
public:
    void Post(PostTarget t, UINT msg, WPARAM w, LPARAM l) override {
        std::lock_guard<std::mutex> g(m);
        all.push_back({t, msg, w, l});
        changed.notify_all();
    }
    std::vector<Posted> Take() {
        std::lock_guard<std::mutex> g(m);
        return all;
    }
    int Count(UINT msg) {
        std::lock_guard<std::mutex> g(m);
        int n = 0;
        for (const auto& p : all) n += p.msg == msg;
        return n;
    }
    std::mutex m;
    std::condition_variable changed;
    std::vector<Posted> all;
};

// The user-interface thread's stand-in: handles each WM_CONN_CLOSED the poster captures, in order, on
// a thread of its own, as the main window does. Stops (and joins) before the window goes.
class ConnClosedPump {
public:
    ConnClosedPump(CapturePoster& p, CCmsDlg& dlg) : m_p(p), m_dlg(dlg), m_t([this] { Run(); }) {}
    ~ConnClosedPump() {
        if (CClock::Mode() == ClockMode::Manual)
            CClock::SetScaled(1000);  // a close it runs waits on the clock
        Stop();
    }
    void Stop() {
        {
            std::lock_guard<std::mutex> g(m_p.m);
            m_stop = true;
            m_p.changed.notify_all();
        }
        if (m_t.joinable()) m_t.join();
    }
    int Handled() const { return m_handled.load(); }

private:
    void Run() {
        std::size_t next = 0;
        std::unique_lock<std::mutex> g(m_p.m);
        for (;;) {
            m_p.changed.wait(g, [&] { return m_stop || next < m_p.all.size(); });
            if (m_stop) return;
            const Posted p = m_p.all[next++];
            if (p.msg != WM_CONN_CLOSED) continue;
            g.unlock();
            m_dlg.OnConnClosed(p.w, p.l);
            ++m_handled;
            g.lock();
        }
    }
    CapturePoster& m_p;
    CCmsDlg& m_dlg;
    bool m_stop = false;
    std::atomic<int> m_handled{0};
    std::thread m_t;
};

inline bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
    return ztest::WaitUntil(done, ms);
}

// Advances the manual clock `stepMs` at a time until `done` holds. Before each step it waits (up to a
// second of real time) until at least `asleep` threads sleep on the clock again and `settled` holds
// (threads that do not sleep on the clock, such as a recorder's loop, catching up), so that virtual
// time never runs ahead of threads a loaded machine starves. *stepStart is then the virtual time
// before the last step: what made `done` true happened in (*stepStart, now].
inline bool StepUntil(const std::function<bool()>& done, std::int64_t stepMs, int asleep,
                      std::int64_t* stepStart = nullptr, const std::function<bool()>& settled = {},
                      int realTimeoutMs = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realTimeoutMs);
    std::int64_t before = CClock::NowMs();
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        const auto settle = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!done() && (CClock::BlockedWaiters() < asleep || (settled && !settled())) &&
               std::chrono::steady_clock::now() < settle)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (done()) break;
        before = CClock::NowMs();
        CClock::Advance(stepMs);
    }
    if (stepStart) *stepStart = before;
    return true;
}

struct MainFixture {
    ztest::TempDir dir;
    CapturePoster poster;  // outlives the window, whose threads post to it until DisconnectAll
    CCmsDlg dlg;
    MainFixture() {
        dlg.App().Prefs().m_strSaveRoot = dir.path().string().c_str();
        dlg.App().Logs().OpenEventLog();
        dlg.App().SetPoster(&poster);
    }
    ~MainFixture() {
        // A test that stopped half-way in the manual mode: the close sequence waits on the clock.
        if (CClock::Mode() == ClockMode::Manual) CClock::SetScaled(1000);
        dlg.App().Connections().DisconnectAll();
    }
    std::vector<ConnEventRecord> Events() {
        std::vector<ConnEventRecord> e;
        dlg.App().Logs().ReadConnectionEvents(e);
        return e;
    }
    bool HasEvent(const char* state, const char* detail) {
        for (const auto& e : Events())
            if (std::string(e.state) == state && std::string(e.detail) == detail) return true;
        return false;
    }
    // Handles every WM_CONN_CLOSED posted so far as the main window does.
    void PumpConnClosed() {
        for (const auto& p : poster.Take())
            if (p.msg == WM_CONN_CLOSED) dlg.OnConnClosed(p.w, p.l);
    }
};

// A recorder of `family` and `generation` whose account is admin / pw.
inline SimConfig AdminRecorder(int family, int generation) {
    SimConfig sc;
    sc.family = family;
    sc.generation = generation;
    sc.user = "admin";
    sc.password = "pw";
    return sc;
}

// True once connection `c` has handled every message the recorder sent it before on `conn`: a play
// time pushed behind them comes back. `mark` makes each call's time its own.
inline bool SyncWithRecorder(CSimRecorder& rec, int conn, CDvrConnection* c, std::uint32_t& mark) {
    ++mark;
    std::array<std::uint8_t, 8> t{};
    bo::WriteBE32(t.data(), 0x5EC0000u + mark);
    if (!rec.PushPlayAbsTime(t, conn)) return false;
    return WaitUntil([&] {
        CCsGuard g(c->m_csState);
        return std::memcmp(c->m_PlayAbsTime, t.data(), 8) == 0;
    });
}

}  // namespace conntest
