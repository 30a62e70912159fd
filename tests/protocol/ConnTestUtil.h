// A main window with captured messages and its logs in a temporary folder, for the connection tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/CmsDlg.h"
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
    // With `autoClose` the captured WM_CONN_CLOSED is handled as the main window would, on a
    // thread of its own (the user-interface thread's stand-in).
    void Post(PostTarget t, UINT msg, WPARAM w, LPARAM l) override {
        std::lock_guard<std::mutex> g(m);
        all.push_back({t, msg, w, l});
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
    std::vector<Posted> all;
};

inline bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

struct MainFixture {
    ztest::TempDir dir;
    CCmsDlg dlg;
    CapturePoster poster;
    MainFixture() {
        dlg.m_strSaveRoot = dir.path().string().c_str();
        dlg.OpenEventLog();
        dlg.m_pPoster = &poster;
    }
    ~MainFixture() { dlg.DisconnectAll(); }
    std::vector<ConnEventRecord> Events() {
        std::vector<ConnEventRecord> e;
        dlg.ReadConnectionEvents(e);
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

}  // namespace conntest
