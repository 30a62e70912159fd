#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <algorithm>

#include "platform/sys/StandInScreenSaver.h"
#include "support/TestSupport.h"
#include "platform/sys/ScreenSaver.h"

using ztest::ScopedEnv;

TEST(ScreenSaver, InhibitAndUnInhibitReachTheServiceWithTheCookie) {
#ifdef __SANITIZE_THREAD__
    // Qt's D-Bus thread hands events over through locks that ThreadSanitizer cannot see.
    GTEST_SKIP() << "skipped under ThreadSanitizer: Qt's D-Bus threads are not instrumented";
#endif
    ztest::PrivateSessionBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "skipped: dbus-daemon could not be started";
    ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());

    {
        // A bus without the service: refused at once, nothing held.
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(SetScreenSaveActive(FALSE));
        // Below the call's 3 s limit: only a refusal ends it that soon.
        EXPECT_LT(t.elapsed(), std::min<qint64>(ztest::TimeLimit(2500), 2900));
        EXPECT_TRUE(GetScreenSaveActive());
    }

    ztest::StandInScreenSaver service(bus.address());
    ASSERT_TRUE(service.registered());

    EXPECT_TRUE(SetScreenSaveActive(FALSE));
    EXPECT_FALSE(GetScreenSaveActive());
    EXPECT_TRUE(SetScreenSaveActive(FALSE));  // already off: no second inhibit
    auto calls = service.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "Inhibit");
    EXPECT_FALSE(calls[0].app.empty());
    EXPECT_FALSE(calls[0].reason.empty());

    EXPECT_TRUE(SetScreenSaveActive(TRUE));
    EXPECT_TRUE(GetScreenSaveActive());
    // Given back as found: a second "on" has no inhibit to end and switches nothing on.
    EXPECT_TRUE(SetScreenSaveActive(TRUE));
    calls = service.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].method, "UnInhibit");
    EXPECT_EQ(calls[1].cookie, calls[0].cookie);
    // The same connection holds the inhibit from start to end (desktops drop it with the connection).
    EXPECT_EQ(calls[1].sender, calls[0].sender);

    // A second round takes a new cookie and gives back that one.
    EXPECT_TRUE(SetScreenSaveActive(FALSE));
    EXPECT_TRUE(SetScreenSaveActive(TRUE));
    calls = service.calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_NE(calls[2].cookie, calls[0].cookie);
    EXPECT_EQ(calls[3].cookie, calls[2].cookie);
}

TEST(ScreenSaver, NoSessionBusIsTracedNotFatal) {
    ztest::TempDir runtime;  // no "bus" socket in it
    ScopedEnv a("DBUS_SESSION_BUS_ADDRESS", nullptr);
    ScopedEnv r("XDG_RUNTIME_DIR", runtime.path().c_str());
    EXPECT_FALSE(SetScreenSaveActive(FALSE));
    EXPECT_TRUE(GetScreenSaveActive());
    EXPECT_TRUE(SetScreenSaveActive(TRUE));  // nothing held, nothing to give back
    EXPECT_TRUE(GetScreenSaveActive());
}
