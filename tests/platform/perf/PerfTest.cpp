#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/perf/Drives.h"
#include "platform/perf/NetPerfCounter.h"
#include "platform/perf/PdhQuery.h"

namespace {

// The process id in the name keeps test processes that run at the same time off each other's
// files. The same name within one process gives the same path.
std::filesystem::path TempFile(const char* name) {
    return std::filesystem::temp_directory_path() /
           (std::string("perf_") + std::to_string(::getpid()) + name);
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the next
// reading sees the whole text.
void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::trunc) << text;
}

// Stores v low byte first whatever the host's order: 288, or 0x120, becomes the bytes 0x20, 0x01,
// 0, 0. The vector is not grown, so four bytes must exist from at onwards.
void Put32(std::vector<BYTE>& b, size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
}

// One interface "eth0" with 0x11223344 bytes and 100 Mbit/s, laid out field by field.
std::vector<BYTE> Eth0Fixture() {
    // The parts add up to 288 bytes: header at 0, object at 88, two counter definitions of 40
    // bytes at 152 and 192, instance at 232, counter block at 272. Changing one size moves every
    // part after it and the lengths written below.
    std::vector<BYTE> b(88 + 64 + 80 + 40 + 16, 0);
    const BYTE sig[8] = {'P', 0, 'E', 0, 'R', 0, 'F', 0};
    std::copy(sig, sig + 8, b.begin());
    Put32(b, 8, 1);          // little endian
    Put32(b, 12, 1);         // version
    Put32(b, 16, 1);         // revision
    Put32(b, 20, 288);       // total length
    Put32(b, 24, 88);        // header length
    Put32(b, 28, 1);         // one object
    Put32(b, 88 + 0, 200);   // object total length
    Put32(b, 88 + 4, 144);   // definition length: object + two counters
    Put32(b, 88 + 8, 64);    // object header length
    Put32(b, 88 + 12, 510);  // network interface
    Put32(b, 88 + 32, 2);    // counters
    Put32(b, 88 + 40, 1);    // instances
    Put32(b, 152 + 0, 40);   // counter 388 at 4
    Put32(b, 152 + 4, 388);
    Put32(b, 152 + 32, 4);
    Put32(b, 152 + 36, 4);
    Put32(b, 192 + 0, 40);  // counter 520 at 8
    Put32(b, 192 + 4, 520);
    Put32(b, 192 + 32, 4);
    Put32(b, 192 + 36, 8);
    Put32(b, 232 + 0, 40);  // instance: 24 + "eth0\0" in UTF-16, padded to 8
    Put32(b, 232 + 16, 24);
    Put32(b, 232 + 20, 10);
    const BYTE name[10] = {'e', 0, 't', 0, 'h', 0, '0', 0, 0, 0};
    // The instance starts at 232 and gives its name offset as 24, so the name belongs at 256.
    std::copy(name, name + 10, b.begin() + 256);
    Put32(b, 272 + 0, 16);  // counter block
    // The offsets 4 and 8 in the counter definitions count from the start of this block, which
    // puts the values at 276 and 280. The last four bytes stay zero.
    Put32(b, 272 + 4, 0x11223344);
    Put32(b, 272 + 8, 100000000);
    return b;
}

}  // namespace

TEST(NetPerfBlock, LayoutMatchesTheHandWrittenBlockAndWalksBack) {
    const std::vector<BYTE> fixture = Eth0Fixture();
    // Compares whole vectors, so the padding and the unused fields must match too.
    EXPECT_EQ(BuildNetPerfBlock({{"eth0", 0x11223344, 100000000}}), fixture);

    DWORD offset = 0;
    std::vector<PerfInstance> inst;
    ASSERT_EQ(WalkPerfObject(fixture, 510, 388, &offset, &inst), 1);
    EXPECT_EQ(offset, 4u);
    ASSERT_EQ(inst.size(), 1u);
    EXPECT_EQ(std::string(inst[0].name), "eth0");
    std::uint32_t v = 0;
    // The walk gives the counter's offset once and a block position per instance; the read adds
    // the two, so offset must come from a walk for the same counter.
    ASSERT_TRUE(ReadPerfCounter32(fixture, inst[0], offset, &v));
    EXPECT_EQ(v, 0x11223344u);
    ASSERT_EQ(WalkPerfObject(fixture, 510, 520, &offset, &inst), 1);
    ASSERT_TRUE(ReadPerfCounter32(fixture, inst[0], offset, &v));
    EXPECT_EQ(v, 100000000u);
    EXPECT_EQ(WalkPerfObject(fixture, 511, 388, &offset, &inst), 0);   // another object: absent
    EXPECT_EQ(WalkPerfObject(fixture, 510, 999, &offset, &inst), -1);  // counter absent
}

TEST(NetPerfBlock, BrokenBlocksNeverReadPastTheirEnd) {
    const std::vector<BYTE> fixture = Eth0Fixture();
    // Every cut of the block, then every length and offset field set huge: no read outside (ASan
    // checks), and a cut block gives no counter value from past its end.
    for (size_t n = 0; n < fixture.size(); ++n) {
        std::vector<BYTE> cut(fixture.begin(), fixture.begin() + static_cast<long>(n));
        DWORD offset = 0;
        std::vector<PerfInstance> inst;
        if (WalkPerfObject(cut, 510, 388, &offset, &inst) != 1) continue;
        for (const PerfInstance& i : inst) {
            std::uint32_t v = 0;
            if (ReadPerfCounter32(cut, i, offset, &v)) {
                // The value takes four bytes and must end inside the cut. With n = 279 the counter
                // at 276 would end at 280, so the read has to refuse.
                EXPECT_LE(i.counterBlock + offset + 4, n);
            }
        }
    }
    for (size_t at : {20u, 24u, 28u, 88u, 92u, 96u, 120u, 128u, 152u, 188u, 232u, 248u, 272u}) {
        // A length of 0 could keep a walk on the same spot for ever, and a value near the top
        // wraps in 32 bits: 0xFFFFFFF0 + 16 is 0.
        for (DWORD huge : {0u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFF0u}) {
            std::vector<BYTE> bad = fixture;
            Put32(bad, at, huge);
            DWORD offset = 0;
            std::vector<PerfInstance> inst;
            if (WalkPerfObject(bad, 510, 388, &offset, &inst) == 1)
                for (const PerfInstance& i : inst) {
                    std::uint32_t v = 0;
                    // The result is ignored, because some altered fields may still leave a
                    // readable block. What counts is that the walk ends and no read leaves the
                    // vector.
                    ReadPerfCounter32(bad, i, offset, &v);
                }
        }
    }
}

TEST(NetPerfCounter, RatesAcrossWrapResetAndMissingData) {
    const auto dev = TempFile("netdev");
    const auto sys = TempFile("sysnet");
    std::filesystem::create_directories(sys / "eth0");
    WriteFile(sys / "eth0" / "speed", "1000\n");
    const auto netdev = [&](unsigned long long rx, unsigned long long tx) {
        char line[256];
        // Received bytes are the first number after the name and sent bytes the ninth, hence the
        // seven fields between the two.
        std::snprintf(line, sizeof line, "  eth0: %llu 10 0 0 0 0 0 0 %llu 10 0 0 0 0 0 0\n", rx, tx);
        WriteFile(dev, std::string(
                           "Inter-|   Receive\n face |bytes\n    lo: 999 1 0 0 0 0 0 0 999 1 0 0 0 0 0 0\n") +
                           line + "  wlan0: 5 1 0 0 0 0 0 0 5 1 0 0 0 0 0 0\n  bad: 1 2\n");
    };
    // Must run before the counter is constructed, since the list of interfaces is taken from this
    // file.
    netdev(1000, 500);
    CNetPerfCounter c(dev.string(), sys.string());
    ASSERT_EQ(c.Names().size(), 2u);  // loopback and the short line left out, file order kept
    EXPECT_EQ(std::string(c.Names()[0]), "eth0");
    EXPECT_EQ(std::string(c.Names()[1]), "wlan0");
    // The speed file gives megabits per second, so 1000 becomes 1000000000 bits. wlan0 has no such
    // file and reads 0.
    EXPECT_EQ(c.Bandwidths()[0], 1000000000u);
    EXPECT_EQ(c.Bandwidths()[1], 0u);

    struct Step {
        unsigned long long rx, tx;
        double rate;
    };
    // 64-bit counters: the block carries the low 32 bits of their sum.
    const Step steps[] = {
        {1000, 500, 0},      // first reading
        {3000, 1500, 3000},  // plain
        {0x7FFFFF00ull, 0, 0x7FFFFF00ull - 4500},
        {0xFFFFFE00ull, 0, 0x7FFFFF00ull},
        {0x100000100ull, 0, 0x300},  // the 32-bit sum wrapped
        {0x100000100ull, 0, 0},      // idle
        {100, 0, 0},                 // reset: went back
        {400, 100, 400},
    };
    // The expected rate is the growth of rx + tx since the step before, not divided by time: 4500
    // after 1500 gives 3000. Across the wrap, 0x100 - 0xFFFFFE00 in 32 bits is 0x300. The later
    // fall from 256 to 100 must give 0, not the huge difference that the same subtraction would
    // yield.
    for (const Step& s : steps) {
        netdev(s.rx, s.tx);
        EXPECT_DOUBLE_EQ(c.ReadRate(0), s.rate) << s.rx;
    }
    EXPECT_EQ(c.ReadRate(5), 0);
    EXPECT_EQ(c.ReadRate(-1), 0);
    // An interface that went away reads 0; a source that cannot be read 1.0.
    WriteFile(dev, "  wlan0: 5 1 0 0 0 0 0 0 5 1 0 0 0 0 0 0\n");
    EXPECT_EQ(c.ReadRate(0), 0);
    std::filesystem::remove(dev);
    EXPECT_EQ(c.ReadRate(0), 1.0);

    // No interface at all.
    WriteFile(dev, "Inter-|   Receive\n    lo: 999 1 0 0 0 0 0 0 999 1 0 0 0 0 0 0\n");
    CNetPerfCounter none(dev.string(), sys.string());
    EXPECT_TRUE(none.Names().empty());
    EXPECT_EQ(none.ReadRate(0), 0);
    EXPECT_EQ(none.GetLastRaw(0), 0);
    std::filesystem::remove(dev);
    std::filesystem::remove_all(sys);
}

TEST(PdhQuery, ProcessorLoadAndItsAverage) {
    const auto stat = TempFile("stat");
    // Busy time goes into the first field and idle time into the fourth. The cpu0 line after it
    // must not be mistaken for the total.
    const auto write = [&](unsigned long long busy, unsigned long long idle) {
        WriteFile(stat, "cpu  " + std::to_string(busy) + " 0 0 " + std::to_string(idle) +
                            " 0 0 0 0 0 0\ncpu0 1 2 3 4\nintr 5\n");
    };
    CPdhQuery q(stat.string());
    EXPECT_EQ(q.AddCounter(kProcessorTimePath), -1);  // not open
    ASSERT_TRUE(q.Open());
    EXPECT_EQ(q.AddCounter("\\Memory\\Available Bytes"), -1);
    const int id = q.AddCounter(kProcessorTimePath);
    ASSERT_EQ(id, 0);
    write(100, 100);
    ASSERT_TRUE(q.Collect());
    EXPECT_EQ(q.ReadCounter(id), kPdhReadFailed);  // one sample: no value yet
    EXPECT_EQ(q.ReadCounter(7), kPdhReadFailed);
    write(150, 150);  // 50%
    ASSERT_TRUE(q.Collect());
    EXPECT_EQ(q.ReadCounter(id), 50);
    // Busy grows by 90 and idle by 10 since the last sample, so the load is 90 of 100. The totals
    // since the start play no part.
    write(240, 160);  // 90%
    ASSERT_TRUE(q.Collect());
    EXPECT_EQ(q.ReadCounter(id), 90);
    write(250, 250);  // 10%
    ASSERT_TRUE(q.Collect());
    EXPECT_EQ(q.ReadCounter(id), 10);
    int lo = -1, hi = -1, mean = -1;
    ASSERT_TRUE(q.GetStatistics(id, &lo, &hi, &mean));
    EXPECT_EQ(lo, 10);  // between the ring's samples: 90, 10
    EXPECT_EQ(hi, 90);
    EXPECT_EQ(mean, 50);
    EXPECT_FALSE(q.GetStatistics(3, &lo, &hi, &mean));
    // No time passed, then an odd file, then none: failed readings.
    ASSERT_TRUE(q.Collect());
    // Two equal samples leave a total growth of 0 to divide by, so the value fails although the
    // collection itself succeeded.
    EXPECT_EQ(q.ReadCounter(id), kPdhReadFailed);
    WriteFile(stat, "cpu 1 2\n");
    EXPECT_FALSE(q.Collect());
    std::filesystem::remove(stat);
    EXPECT_FALSE(q.Collect());
}

TEST(Drives, MountTableAndFigures) {
    // Of the eight lines four remain: proc, tmpfs, the squashfs image and the broken line are
    // dropped, while network mounts stay. The table writes a space in a path as the octal escape
    // \040, which has to be turned back.
    const std::vector<DriveEntry> d = ParseMounts(
        "/dev/sda1 / ext4 rw 0 0\nproc /proc proc rw 0 0\ntmpfs /run tmpfs rw 0 0\n"
        "/dev/loop0 /snap/x squashfs ro 0 0\n/dev/sr0 /media/my\\040cd iso9660 ro 0 0\n"
        "srv:/export /mnt/nfs nfs4 rw 0 0\n//srv/share /mnt/smb cifs rw 0 0\nbroken\n");
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0].mountPoint, "/");
    EXPECT_EQ(d[1].mountPoint, "/media/my cd");
    EXPECT_TRUE(d[1].optical);
    EXPECT_EQ(d[2].mountPoint, "/mnt/nfs");
    EXPECT_EQ(d[3].mountPoint, "/mnt/smb");
    EXPECT_FALSE(QueryDiskFigures(d[1]).ok);
    EXPECT_FALSE(QueryDiskFigures({"/no/such/mount", false}).ok);
    EXPECT_TRUE(QueryDiskFigures({"/", false}).ok);

    // 256 units of 4096 bytes make one MB, so 786432 free units are 3072 MB and 1024 of 4096 MB
    // are used, which is 25 percent.
    const DiskFigures f = ComputeDiskFigures(4096, 262144 * 3, 262144 * 4);  // 3 of 4 GB free
    EXPECT_EQ(f.freeMB, 3072);
    EXPECT_EQ(f.totalMB, 4096);
    EXPECT_EQ(f.usedMB, 1024);
    EXPECT_EQ(f.percentUsed, 25);
    // An empty volume must not lead to a division by zero.
    EXPECT_EQ(ComputeDiskFigures(4096, 0, 0).percentUsed, 0);
}
