// How the client starts: its command line, and whether it runs as a player only (started from a CD,
// a removable or a network drive, or asked to), in which mode it connects to nothing and writes nothing.
#pragma once

#include <functional>
#include <string>

struct ClientStartOptions {
    bool playerOnly = false;  // --player-only
    bool version = false;     // --version
    bool help = false;        // --help
    std::string unknown;      // the first argument not understood
    // --connect HOST:PORT and --user ID: the recorder connected once the window is up (the password
    // comes from the environment, never from the command line every user can read).
    std::string connectHost;
    int connectPort = 0;
    std::string user = "admin";
};
ClientStartOptions ParseClientOptions(int argc, const char* const* argv);

enum class ClientDriveKind { Fixed, Removable, Optical, Network };

// The kind of drive that holds `path`: the mount of the table (/proc/self/mounts layout) whose mount
// point is the longest prefix of it, by its file-system type, or by `removable` of its device.
ClientDriveKind ClassifyClientDrive(const std::string& path, const std::string& mountsText,
                                    const std::function<bool(const std::string& device)>& removable);
// The kernel's removable flag of a block device ("/dev/sdb1": its disk's flag).
bool ClientBlockDeviceRemovable(const std::string& device);
// The drive of the running program, from this system's mount table.
ClientDriveKind ClientProgramDrive(const std::string& programPath);

constexpr bool ClientRunsPlayerOnly(const ClientStartOptions& o, ClientDriveKind drive) {
    return o.playerOnly || drive != ClientDriveKind::Fixed;
}
