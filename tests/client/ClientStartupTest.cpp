// The client's command line and the player-only test over mount tables written by hand.
#include <gtest/gtest.h>

#include <set>

#include "client/ClientStartup.h"

TEST(ClientStartup, CommandLine) {
    const char* argv[] = {"client", "--player-only", "--bogus", "--version"};
    const ClientStartOptions o = ParseClientOptions(4, argv);
    EXPECT_TRUE(o.playerOnly);
    EXPECT_TRUE(o.version);
    EXPECT_EQ(o.unknown, "--bogus");
    EXPECT_FALSE(ParseClientOptions(1, argv).playerOnly);
}

TEST(ClientStartup, TheDriveOfTheProgramDecidesPlayerOnly) {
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
    EXPECT_TRUE(ClientRunsPlayerOnly(ClientStartOptions{}, ClientDriveKind::Network));
    ClientStartOptions asked;
    asked.playerOnly = true;
    EXPECT_TRUE(ClientRunsPlayerOnly(asked, ClientDriveKind::Fixed));
    EXPECT_FALSE(ClientBlockDeviceRemovable("../../etc/passwd"));
}
