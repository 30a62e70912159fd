/*
 * Runs the system wrappers against the real machine: a lock shared by two threads, a lock by name,
 * shared libraries, folders, disk figures and child processes. The tests share no objects; each
 * builds what it needs and checks the result of the call and, where there is one, its effect on
 * the disk. Those that create folders or files do so below a ztest::TempDir. The lock test needs
 * strict order between its threads, which two flags give it.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "support/TestSupport.h"
#include "platform/sys/CriticalSection.h"
#include "platform/sys/DynLib.h"
#include "platform/sys/Launch.h"
#include "platform/sys/SingleInstance.h"
#include "platform/sys/SysPaths.h"

namespace fs = std::filesystem;

namespace {

TEST(CriticalSection, IsRecursive) {
    CCriticalSection cs;
    // The owner sets entered once it is through every enter and then spins until the test sets
    // leave. Both are atomic because one thread writes while the other polls.
    std::atomic<bool> entered{false}, leave{false};
    std::thread owner([&] {
        CCsGuard a(cs);
        CCsGuard b(&cs);  // the same thread enters again without deadlock
        // A third level through the plain calls: this leave must undo one enter and not free the
        // section.
        EnterCriticalSection(&cs);
        LeaveCriticalSection(&cs);
        entered = true;
        while (!leave) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    if (!ztest::WaitUntil([&] { return entered.load(); })) {
        ADD_FAILURE() << "a thread that enters its own section again waits for itself";
        // Destroying a joinable std::thread calls std::terminate and joining would hang, so the
        // process ends without running destructors.
        std::_Exit(1);  // the owner can never be joined
    }
    // Still held twice by its owner: another thread stays out until the last leave.
    EXPECT_FALSE(cs.TryLock());
    leave = true;
    // After the join both guards are gone, so TryLock must succeed at once.
    owner.join();
    EXPECT_TRUE(cs.TryLock());
    cs.Unlock();
}

TEST(SingleInstance, SecondHolderIsRefusedUntilTheFirstReleases) {
    // A name of this process only: the runtime folder may be shared with a running program.
    const std::string name = "DUR_OZU-test-" + std::to_string(getpid());
    CSingleInstance first, second;
    ASSERT_TRUE(first.Acquire(name));
    EXPECT_FALSE(second.Acquire(name));
    first.Release();
    EXPECT_TRUE(second.Acquire(name));
    // A name with a slash would place the lock in another folder: Acquire fails and LockPath gives
    // an empty path.
    EXPECT_FALSE(CSingleInstance().Acquire("../escape"));
    EXPECT_EQ(CSingleInstance::LockPath("a/b"), "");
}

TEST(DynLib, DllNamesMapToSharedObjects) {
    EXPECT_EQ(LibraryFileName("H264_P7.Dll"), "libH264_P7.so");
    EXPECT_EQ(LibraryFileName("avcodec-53.dll"), "libavcodec-53.so");
    EXPECT_EQ(LibraryFileName("PdvrRes"), "libPdvrRes.so");
    EXPECT_EQ(LibraryFileName("../evil.dll"), "");
    EXPECT_EQ(LibraryFileName("/usr/lib/x.dll"), "");
}

TEST(DynLib, LoadsFromTheSearchPathAndBindsEntryPoints) {
    HMODULE z = LoadLibrary("z.dll");
    ASSERT_NE(z, nullptr);
    using CrcFn = unsigned long (*)(unsigned long, const unsigned char*, unsigned int);
    auto fn = reinterpret_cast<CrcFn>(GetProcAddress(z, "crc32"));
    ASSERT_NE(fn, nullptr);
    // 0xCBF43926 is the published CRC-32 check value of these nine digits, so a match proves the
    // right function was bound.
    EXPECT_EQ(fn(0, reinterpret_cast<const unsigned char*>("123456789"), 9), 0xCBF43926u);
    EXPECT_EQ(GetProcAddress(z, "no_such_entry"), nullptr);
    EXPECT_TRUE(FreeLibrary(z));
    EXPECT_EQ(LoadLibrary("no_such_decoder.dll"), nullptr);
}

TEST(SysPaths, CreatesNestedFoldersAndReportsDiskSpace) {
    ztest::TempDir tmp;
    const fs::path deep = tmp.path() / "Zelkom" / "Log" / "a b";
    EXPECT_TRUE(CreateDirectoryPath(deep));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(CreateDirectoryPath(deep));  // already there
    EXPECT_FALSE(CreateDirectoryPath(""));

    std::uint64_t freeB = 0, totalB = 0;
    ASSERT_TRUE(GetDiskSpace(deep, &freeB, &totalB));
    EXPECT_GT(totalB, 0u);
    EXPECT_LE(freeB, totalB);
    bool readOnly = true;
    // readOnly starts as true, so false shows that the call wrote it; the sizes may be null.
    ASSERT_TRUE(GetDiskSpace(deep, nullptr, nullptr, &readOnly));
    EXPECT_FALSE(readOnly);
    EXPECT_FALSE(GetDiskSpace(tmp.path() / "missing", &freeB, &totalB, &readOnly));
    // A read-only mount, where the machine has one, is reported as such.
    std::ifstream mounts("/proc/self/mounts");
    for (std::string dev, dir, type, opts; mounts >> dev >> dir >> type >> opts;) {
        mounts.ignore(256, '\n');
        // The mount table writes a space in a path as \040, so a folder with a backslash cannot be
        // used as it stands.
        if (opts.rfind("ro,", 0) != 0 || dir.find('\\') != std::string::npos) continue;
        if (GetDiskSpace(dir, nullptr, nullptr, &readOnly)) {
            EXPECT_TRUE(readOnly) << dir;
            break;
        }
    }
    DWORD spc, bps, freeC, totalC;
    ASSERT_TRUE(GetDiskFreeSpace(deep.c_str(), &spc, &bps, &freeC, &totalC));
    // Widened before multiplying: 8 * 512 * 2000000 is over 8 billion, too much for a DWORD. Whole
    // megabytes are compared.
    EXPECT_EQ(std::uint64_t(spc) * bps * totalC / 1048576, totalB / 1048576);
    EXPECT_FALSE(GetDiskFreeSpace((tmp.path() / "missing").c_str(), &spc, &bps, &freeC, &totalC));

    EXPECT_EQ(GetSpecialFolder(SpecialFolder::Home), ztest::TestHome());
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::Config), ztest::TestHome() / ".config");
}

// Arguments reach the program exactly as given: no shell ever sees them.
TEST(Launch, PassesArgumentsVerbatim) {
    ztest::TempDir tmp;
    // A shell would split this at the semicolon and run touch pwned.
    const fs::path odd = tmp.path() / "a b; touch pwned $(id) `id` 'q'";
    CProcess p = LaunchProgram("touch", {odd.string()});
    ASSERT_TRUE(p.Valid());
    EXPECT_EQ(p.Wait(5000), 0);
    EXPECT_TRUE(fs::exists(odd));
    EXPECT_FALSE(fs::exists(tmp.path() / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));

    EXPECT_FALSE(LaunchProgram("/no/such/program", {}).Valid());

    CProcess sleeper = LaunchProgram("sleep", {"30"});
    ASSERT_TRUE(sleeper.Valid());
    EXPECT_TRUE(sleeper.IsRunning());
    EXPECT_TRUE(sleeper.Terminate());
    // Asked without a wait, so Terminate must return after the process has ended.
    EXPECT_FALSE(sleeper.IsRunning());
}

TEST(Launch, OpensOnlyWebUrls) {
    EXPECT_FALSE(OpenUrl("file:///etc/passwd"));
    EXPECT_FALSE(OpenUrl("javascript:alert(1)"));
    EXPECT_FALSE(OpenUrl("http://"));
}

}  // namespace
