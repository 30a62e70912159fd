/*
 * Checks how CMainRuntime borrows machine-wide state and returns it: master volume and mute,
 * decoder libraries, and the screen saver. The mixer tests hand the runtime a fake whose state
 * stays with the test, then compare the writes made while opening, changing and restoring. The
 * library test compares what was bound with the files beside the executable. The screen saver test
 * runs first without a session bus, then against a private one that records the calls.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/MainRuntime.h"
#include "platform/sys/DynLib.h"
#include "platform/sys/ScreenSaver.h"
#include "platform/sys/StandInScreenSaver.h"
#include "support/TestSupport.h"

namespace {

// A mixer whose state the test sets and reads; -1 values cannot be read.
struct StandInMixer : IMasterVolume {
    // Kept outside the mixer because the runtime owns the mixer and drops it on restore, while the
    // tests still read the state afterwards. Declare it before the runtime so that it outlives the
    // reference.
    struct State {
        bool open = true;
        int volume = 30000;
        int mute = 1;
        std::vector<std::string> writes;
    };
    explicit StandInMixer(State& s) : s(s) {}
    State& s;
    bool IsOpen() const override { return s.open; }
    int GetVolume() override { return s.volume; }
    bool SetVolume(DWORD v) override {
        s.writes.push_back("volume " + std::to_string(v));
        // An unreadable volume stays at -1 even after a write, though the write is still logged.
        if (s.volume >= 0) s.volume = int(v);
        return true;
    }
    int GetMuteState() override { return s.mute; }
    bool SetMute(DWORD m) override {
        // Only the low byte counts as the mute flag, so 0x100 would be logged as "mute 0".
        s.writes.push_back("mute " + std::to_string(m & 0xFF));
        if (s.mute >= 0) s.mute = (m & 0xFF) ? 1 : 0;
        return true;
    }
};

}  // namespace

TEST(MainRuntime, VolumeAndMuteAreGivenBackAsFound) {
    StandInMixer::State s;
    CMainRuntime rt;
    rt.OpenMixer(std::make_unique<StandInMixer>(s));
    EXPECT_EQ(s.mute, 0);  // the program runs unmuted
    EXPECT_FALSE(rt.IsMuted());
    EXPECT_TRUE(rt.HasMixer());
    EXPECT_TRUE(rt.SetVolume(40000));
    EXPECT_FALSE(rt.SetVolume(70000));
    EXPECT_FALSE(rt.SetVolume(-1));
    rt.SetMute(true);
    EXPECT_EQ(s.mute, 1);
    rt.SetMute(false);
    rt.RestoreMixer();
    EXPECT_EQ(s.volume, 30000);
    EXPECT_EQ(s.mute, 1);
    EXPECT_FALSE(rt.HasMixer());
    rt.RestoreMixer();  // a second end writes nothing more
    // Six writes: the unmute on opening, volume 40000, mute on, mute off, then volume 30000 and
    // mute 1 on restore. The rejected 70000 and -1 never reach the mixer.
    EXPECT_EQ(s.writes.size(), 6u);
}

TEST(MainRuntime, WhatCouldNotBeReadIsNotRestored) {
    struct Case {
        bool open;
        int volume, mute;
        std::vector<std::string> atEnd;
    };
    // Volume and mute are restored independently, and a readable value is written back even if
    // nothing changed it, as 12345 shows.
    const Case cases[] = {
        {true, -1, 0, {"mute 0"}},
        {true, 12345, -1, {"volume 12345"}},
        {true, -1, -1, {}},
        {false, 100, 1, {}},  // no mixer: nothing is touched, the sliders are off
    };
    for (const Case& c : cases) {
        StandInMixer::State s;
        s.open = c.open;
        s.volume = c.volume;
        s.mute = c.mute;
        CMainRuntime rt;
        rt.OpenMixer(std::make_unique<StandInMixer>(s));
        EXPECT_EQ(rt.HasMixer(), c.open);
        // Drops anything written while opening, so that atEnd is compared with the restore's
        // writes alone.
        s.writes.clear();
        rt.RestoreMixer();
        EXPECT_EQ(s.writes, c.atEnd);
    }
    StandInMixer::State none;
    none.open = false;
    CMainRuntime rt;
    rt.OpenMixer(std::make_unique<StandInMixer>(none));
    EXPECT_FALSE(rt.SetVolume(100));
    rt.SetMute(true);
    EXPECT_TRUE(rt.IsMuted());  // the button's state, with nothing written
    EXPECT_TRUE(none.writes.empty());
}

TEST(MainRuntime, TheSystemMixerOpensOrSaysThereIsNone) {
    CMainRuntime rt;
    rt.OpenMixer();
    if (!rt.HasMixer()) {
        EXPECT_EQ(rt.GetVolume(), -1);
        GTEST_SKIP() << "skipped: this machine has no ALSA master control";
    }
    const int v = rt.GetVolume();
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 65535);
    // Opening may have unmuted the real master control, so the test must hand it back. The checks
    // above are EXPECTs, so a failure there still reaches this line.
    rt.RestoreMixer();
}

TEST(MainRuntime, DecoderLibrariesByNameAndTheLinkedFour) {
    CMainRuntime rt;
    const int bound = rt.LoadDecoderLibraries();
    // Starts at the four linked libraries, which count as bound without a file; two files found
    // beside the executable would make it 6.
    int expected = 4;
    for (int i = 0; i < 4; ++i) {
        const bool present = std::filesystem::exists(std::filesystem::path(ExecutableDir()) /
                                                     LibraryFileName(kDecoderLibNames[i]));
        SCOPED_TRACE(kDecoderLibNames[i]);
        EXPECT_EQ(rt.IsDecoderLibBound(i), present);
        expected += present;
    }
    for (int i = 4; i < kDecoderLibs; ++i) {
        EXPECT_TRUE(rt.IsDecoderLibBound(i));
        // Linked entries have no handle, so a null handle alone does not mean unbound.
        EXPECT_EQ(rt.m_hDecoderLib[i], nullptr);
    }
    EXPECT_EQ(bound, expected);
    EXPECT_FALSE(rt.IsDecoderLibBound(-1));
    EXPECT_FALSE(rt.IsDecoderLibBound(kDecoderLibs));
    rt.FreeDecoderLibraries();
    for (HMODULE h : rt.m_hDecoderLib) EXPECT_EQ(h, nullptr);
}

TEST(MainRuntime, ScreenSaverIsHeldAndGivenBackNeverForcedOn) {
    {
        ztest::TempDir runtime;  // no session bus at all
        ztest::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", nullptr);
        // Clearing the address is not enough, since D-Bus clients can fall back to a socket in the
        // runtime directory; an empty one rules that out.
        ztest::ScopedEnv noRuntime("XDG_RUNTIME_DIR", runtime.path().c_str());
        CMainRuntime rt;
        rt.ScreenSaverOff();
        EXPECT_FALSE(rt.IsScreenSaverHeld());
        rt.ScreenSaverRestore();  // nothing to give back
        EXPECT_TRUE(GetScreenSaveActive());
    }
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "skipped under ThreadSanitizer: Qt's D-Bus threads are not instrumented";
#endif
    ztest::PrivateSessionBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "skipped: dbus-daemon could not be started";
    ztest::ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
    ztest::StandInScreenSaver saver(bus.address());
    ASSERT_TRUE(saver.registered());
    CMainRuntime rt;
    rt.ScreenSaverOff();
    EXPECT_TRUE(rt.IsScreenSaverHeld());
    EXPECT_FALSE(GetScreenSaveActive());
    rt.ScreenSaverOff();  // once only
    rt.ScreenSaverRestore();
    EXPECT_FALSE(rt.IsScreenSaverHeld());
    EXPECT_TRUE(GetScreenSaveActive());
    const auto calls = saver.calls();
    // Two calls prove that the repeated ScreenSaverOff sent no second Inhibit, so one UnInhibit is
    // enough to release it.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "Inhibit");
    EXPECT_EQ(calls[1].method, "UnInhibit");
}
