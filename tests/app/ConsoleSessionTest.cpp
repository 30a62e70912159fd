/*
 * Runs the console session on a main window object that is never created on screen, and judges it
 * by its return values, its error texts and the lines it writes to a memory stream. Malformed
 * hosts and site names must be refused before a connection exists. One session logs in to a
 * simulated recorder, loses it and logs in again, which needs Qt events processed while the test
 * waits. The password file reader is tested by itself on a temporary file.
 */
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/ConsoleSession.h"
#include "platform/sys/Clock.h"
#include "protocol/ConnTestUtil.h"

using namespace conntest;

namespace {

// What the session wrote so far.
struct Capture {
    // The members are initialised in this order, and open_memstream takes the addresses of the
    // first two, so f has to stay last.
    char* buf = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&buf, &size);
    ~Capture() {
        // The close writes out what is pending and may still move the buffer, so it comes before
        // the free.
        std::fclose(f);
        std::free(buf);
    }
    std::string Text() {
        // buf and size are up to date only after a flush, and the next write can make them stale,
        // hence the copy returned.
        std::fflush(f);
        return std::string(buf, size);
    }
};

// Processes Qt events before each check, because the session's work on the Qt thread cannot go on
// while this thread just waits.
bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
    return WaitUntil(
        [&] {
            QCoreApplication::processEvents();
            return done();
        },
        ms);
}

}  // namespace

TEST(ConsoleSession, BadSiteArgumentsAreRefusedWithAReason) {
    ztest::TempDir dir;
    CCmsDlg dlg;
    dlg.m_prefs.m_strSaveRoot = dir.path().string().c_str();
    Capture out;
    CConsoleSession session(dlg, out.f);
    // In turn: no colon, port 0, a port above 65535, no host, a port with a letter after it, and
    // an empty port.
    const char* hosts[] = {"nohost", "h:0", "h:70000", ":80", "h:12x", "h:"};
    for (const char* h : hosts) {
        std::string error;
        EXPECT_FALSE(session.ConnectHost(h, "admin", "", &error)) << h;
        EXPECT_NE(error.find("host:port"), std::string::npos) << h;
    }
    const char* sites[] = {"group", "/site", "group/"};
    for (const char* s : sites) {
        std::string error;
        EXPECT_FALSE(session.ConnectRegistered(s, &error)) << s;
        EXPECT_NE(error.find("group/site"), std::string::npos) << s;
    }
    std::string error;
    EXPECT_FALSE(session.ConnectRegistered("Nowhere/Gate", &error));
    EXPECT_NE(error.find("no such site"), std::string::npos);
    // The address is well formed and the user name has 17 characters, one too many, so the name is
    // what gets refused.
    EXPECT_FALSE(session.ConnectHost("127.0.0.1:9", "seventeen-chars!!", "", &error));
    EXPECT_NE(error.find("longer than 16"), std::string::npos);
    EXPECT_EQ(dlg.m_conns.LiveConnectionCount(), 0);
}

// The session is the window's stand-in: a lost connection is released on the Qt thread and reconnected.
TEST(ConsoleSession, ReportsLoginLossAndReconnect) {
    CClockOverride fast(ClockMode::Scaled, 20.0);
    SimConfig sc;
    sc.password = "pw";
    CSimRecorder rec(sc);
    const int port = rec.Listen();
    ASSERT_GT(port, 0);
    const std::string host = "127.0.0.1:" + std::to_string(port);
    ztest::TempDir dir;
    CCmsDlg dlg;
    dlg.m_prefs.m_strSaveRoot = dir.path().string().c_str();
    Capture out;
    {
        CConsoleSession session(dlg, out.f);
        std::string error;
        ASSERT_TRUE(session.ConnectHost(host, "admin", "pw", &error)) << error;
        const std::string in = "slot 0: " + host + ": logged in, family 3, 16 channels";
        ASSERT_TRUE(PumpUntil([&] { return out.Text().find(in) != std::string::npos; })) << out.Text();

        rec.Stop();
        ASSERT_TRUE(PumpUntil([&] { return out.Text().find("lost, reconnecting") != std::string::npos; }))
            << out.Text();
        // The recorder returns on the same port, since the session reconnects to the address it
        // was given.
        ASSERT_EQ(rec.Listen(port), port);
        ASSERT_TRUE(PumpUntil([&] {
            const std::string t = out.Text();
            // The first login left the same line in the text, so the search for the second starts
            // at the loss.
            return t.find(in, t.find("lost, reconnecting")) != std::string::npos;
        })) << out.Text();
    }
    // The session has ended with its block, and its end must leave no connection and no poster
    // behind in the window object, which lives on.
    EXPECT_EQ(dlg.m_conns.LiveConnectionCount(), 0);
    EXPECT_EQ(dlg.m_pPoster, nullptr);
}

// The simulated site's password file: its first line, and refused while others may read or write it.
TEST(ConsoleSession, PasswordFileMustBeTheOwnersAlone) {
    namespace fs = std::filesystem;
    ztest::TempDir dir;
    const fs::path file = dir.path() / "sim-password";
    {
        std::FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("s3cret\nsecond line\n", f);
        std::fclose(f);
    }
    struct Case {
        fs::perms mode;
        bool ok;
    } cases[] = {
        {fs::perms::owner_read | fs::perms::owner_write, true},
        {fs::perms::owner_read, true},
        {fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read, false},
        {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read, false},
        {fs::perms::owner_read | fs::perms::group_write, false},
    };
    // Modes 0600 and 0400 pass; 0604, 0640 and 0420 each give others or the group one right and
    // are refused.
    for (const auto& c : cases) {
        fs::permissions(file, c.mode);
        std::string pw = "unchanged", error;
        EXPECT_EQ(ReadPrivatePasswordFile(file.string(), &pw, &error), c.ok) << static_cast<int>(c.mode);
        // A refusal leaves the caller's password as it was, and a success stops before the line
        // break.
        EXPECT_EQ(pw, c.ok ? "s3cret" : "unchanged");
        EXPECT_EQ(error.empty(), c.ok) << error;
    }
    std::string pw, error;
    EXPECT_FALSE(ReadPrivatePasswordFile((dir.path() / "missing").string(), &pw, &error));
    EXPECT_FALSE(error.empty());
}
