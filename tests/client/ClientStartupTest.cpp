// The client's command line and the player-only test over mount tables written by hand.
#include <gtest/gtest.h>

#include <set>

#include "client/ClientStartup.h"

// Checks how the client decides its way of starting. ParseClientOptions turns the arguments into
// options, ClassifyClientDrive finds the kind of drive from mount-table text, and
// ClientRunsPlayerOnly combines the two. The mount text and the removable test are passed in, so
// the drive cases need no real devices.
TEST(ClientStartup, CommandLine) {
    const char* argv[] = {"client", "--player-only", "--bogus", "--version"};
    const ClientStartOptions o = ParseClientOptions(4, argv);
    EXPECT_TRUE(o.playerOnly);
    EXPECT_TRUE(o.version);
    EXPECT_EQ(o.unknown, "--bogus");
    // A count of 1 covers the program name alone, so the options after it are not read.
    EXPECT_FALSE(ParseClientOptions(1, argv).playerOnly);
}

TEST(ClientStartup, ConnectTakesHostAndPort) {
    // Ports run from 1 to 65535, and a refused value leaves both host and port unset. Ten digits
    // are refused even though they amount to 2000.
    const struct {
        const char* arg;
        const char* host;
        int port;
    } cases[] = {{"127.0.0.1:2000", "127.0.0.1", 2000},
                 {"dvr.example:65535", "dvr.example", 65535},
                 {"dvr:0", "", 0},
                 {"dvr:65536", "", 0},
                 {":2000", "", 0},
                 {"dvr:", "", 0},
                 {"dvr:20a0", "", 0},
                 {"dvr:0000002000", "", 0}};
    for (const auto& c : cases) {
        const char* argv[] = {"client", "--connect", c.arg, "--user", "op"};
        // --user follows the value, so reading "op" proves that a refused value is still used up.
        const ClientStartOptions o = ParseClientOptions(5, argv);
        EXPECT_EQ(o.connectHost, c.host) << c.arg;
        EXPECT_EQ(o.connectPort, c.port) << c.arg;
        EXPECT_EQ(o.user, "op") << c.arg;
        // A value that is not host:port is reported, never taken as another option.
        EXPECT_EQ(o.unknown, c.port ? "" : "--connect") << c.arg;
    }
}

TEST(ClientStartup, TheDriveOfTheProgramDecidesPlayerOnly) {
    // The lines have the form of /proc/mounts, where a space in a path is written as \040.
    const std::string mounts =
        "/dev/nvme0n1p2 / ext4 rw 0 0\n"
        "proc /proc proc rw 0 0\n"
        "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
        "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
        "server:/export /mnt/share nfs4 rw 0 0\n"
        "//nas/video /mnt/nas cifs rw 0 0\n"
        "/dev/sdc1 /mnt/data ext4 rw 0 0\n"
        "tmpfs /mnt/share/local tmpfs rw 0 0\n";
    const std::set<std::string> removable = {"/dev/sdb1"};
    const auto isRemovable = [&](const std::string& d) { return removable.count(d) != 0; };
    // The longest mount point holding the path decides: /mnt/share/local is tmpfs inside an NFS
    // share and counts as Fixed. Matches end at a path separator, so "usb stickx" falls back to
    // the root mount.
    const std::pair<const char*, ClientDriveKind> cases[] = {
        {"/opt/client/client", ClientDriveKind::Fixed},
        {"/media/usb stick/client", ClientDriveKind::Removable},
        {"/media/usb stickx/client", ClientDriveKind::Fixed},
        {"/media/cdrom/bin/client", ClientDriveKind::Optical},
        {"/mnt/share/client", ClientDriveKind::Network},
        {"/mnt/share/local/client", ClientDriveKind::Fixed},
        {"/mnt/nas/client", ClientDriveKind::Network},
        {"/mnt/data/client", ClientDriveKind::Fixed},
    };
    for (auto [path, kind] : cases) EXPECT_EQ(ClassifyClientDrive(path, mounts, isRemovable), kind) << path;
    EXPECT_EQ(ClassifyClientDrive("/x", "", isRemovable), ClientDriveKind::Fixed);

    EXPECT_FALSE(ClientRunsPlayerOnly(ClientStartOptions{}, ClientDriveKind::Fixed));
    // A network drive is enough by itself; on a fixed drive the option has to ask for it.
    EXPECT_TRUE(ClientRunsPlayerOnly(ClientStartOptions{}, ClientDriveKind::Network));
    ClientStartOptions asked;
    asked.playerOnly = true;
    EXPECT_TRUE(ClientRunsPlayerOnly(asked, ClientDriveKind::Fixed));
    // A device name that climbs out of its folder is answered with false.
    EXPECT_FALSE(ClientBlockDeviceRemovable("../../etc/passwd"));
}
