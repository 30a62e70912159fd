#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "app/WindowRoutes.h"
#include "support/UiTestSupport.h"

namespace {

// A window that keeps what it was sent.
struct Sink : CWnd {
    Sink() { CreateEx(0, nullptr, "sink", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0); }
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
        if (m >= 0x400) got.push_back({m, w, l});
        return CWnd::WindowProc(m, w, l);
    }
    struct Msg {
        UINT m;
        WPARAM w;
        LPARAM l;
    };
    std::vector<Msg> got;
};

}  // namespace

// Main goes to the main window; a recorder's window takes only its own slot's posts; a program-wide
// window takes them whatever the slot; anything without a window is dropped.
TEST(WindowRoutes, EachTargetReachesItsOwnWindowOnly) {
    Sink main, panel3, panel4, setup3, health;
    CWindowRoutes r;
    r.SetMain(main.m_hWnd);
    r.Register(PostTarget::RemotePanel, 3, panel3.m_hWnd);
    r.Register(PostTarget::RemotePanel, 4, panel4.m_hWnd);
    r.Register(PostTarget::RemoteSetup, 3, setup3.m_hWnd);
    r.Register(PostTarget::HealthCheck, 7, health.m_hWnd);
    struct Case {
        PostTarget target;
        int slot;
        Sink* to;
    } cases[] = {
        {PostTarget::Main, 3, &main},
        {PostTarget::Main, -1, &main},
        {PostTarget::RemotePanel, 3, &panel3},
        {PostTarget::RemotePanel, 4, &panel4},
        {PostTarget::RemotePanel, 5, nullptr},
        {PostTarget::RemoteSetup, 3, &setup3},
        {PostTarget::RemoteSetup, 4, nullptr},
        {PostTarget::PtzWindow, 3, nullptr},
        {PostTarget::RemotePanelSub, 3, nullptr},
        {PostTarget::HealthCheck, 0, &health},
        {PostTarget::HealthCheck, -1, &health},
        {PostTarget::SearchWindow, 3, nullptr},
    };
    UINT msg = 0x5300;
    for (const auto& c : cases) {
        EXPECT_EQ(r.Post(c.target, c.slot, ++msg, 11, 22), c.to != nullptr) << msg;
    }
    ztest::Pump();
    msg = 0x5300;
    for (const auto& c : cases) {
        ++msg;
        for (Sink* s : {&main, &panel3, &panel4, &setup3, &health}) {
            const bool got = std::any_of(s->got.begin(), s->got.end(), [&](const Sink::Msg& m) {
                return m.m == msg && m.w == 11 && m.l == 22;
            });
            EXPECT_EQ(got, s == c.to) << "message " << std::hex << msg;
        }
    }
}

// A closing window unregisters only itself, never the window that has taken its place; a window that
// has gone without unregistering takes nothing.
TEST(WindowRoutes, LaterWindowsReplaceAndGoneWindowsTakeNothing) {
    Sink first, second;
    CWindowRoutes r;
    r.Register(PostTarget::PtzWindow, 2, first.m_hWnd);
    r.Register(PostTarget::PtzWindow, 2, second.m_hWnd);
    r.Unregister(PostTarget::PtzWindow, 2, first.m_hWnd);
    EXPECT_EQ(r.Find(PostTarget::PtzWindow, 2), second.m_hWnd);
    r.Register(PostTarget::FwUpgrade, 2, second.m_hWnd);
    r.UnregisterWindow(second.m_hWnd);
    EXPECT_EQ(r.Find(PostTarget::PtzWindow, 2), nullptr);
    EXPECT_EQ(r.Find(PostTarget::FwUpgrade, 2), nullptr);

    HWND gone;
    {
        Sink s;
        gone = s.m_hWnd;
        r.Register(PostTarget::OldSetupPage, 1, gone);
    }
    EXPECT_FALSE(r.Post(PostTarget::OldSetupPage, 1, 0x5301, 0, 0));
    r.Register(PostTarget::Main, 1, first.m_hWnd);  // Main is only ever the main window
    EXPECT_EQ(r.Find(PostTarget::Main, 1), nullptr);
}

// Connection threads post while the user-interface thread opens and closes windows: every post to a
// registered window arrives, in order.
TEST(WindowRoutes, PostsFromManyThreadsWhileWindowsComeAndGo) {
    Sink main, panel;
    CWindowRoutes r;
    r.SetMain(main.m_hWnd);
    constexpr int kThreads = 4, kEach = 300;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                r.Post(PostTarget::Main, t, 0x5400, static_cast<WPARAM>(t), i);
                r.Post(PostTarget::RemotePanel, t, 0x5401, static_cast<WPARAM>(t), i);
            }
        });
    std::thread churn([&] {
        while (!stop) {
            r.Register(PostTarget::RemotePanel, 1, panel.m_hWnd);
            r.Unregister(PostTarget::RemotePanel, 1, panel.m_hWnd);
        }
    });
    for (auto& th : threads) th.join();
    stop = true;
    churn.join();
    ASSERT_TRUE(ztest::PumpUntil([&] { return main.got.size() == size_t{kThreads * kEach}; }));
    std::vector<LPARAM> next(kThreads, 0);
    for (const auto& m : main.got) {
        ASSERT_EQ(m.m, 0x5400u);
        EXPECT_EQ(m.l, next[m.w]++);
    }
}
