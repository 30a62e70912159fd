// The client's command line and its player-only test.
#include "client/ClientStartup.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Mount-table fields escape blanks as octal (\040).
std::string ClientStartupUnescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A first digit of 0 to 3 keeps the result within one byte. "\040" gives 0*64 + 4*8 + 0 =
        // 32, a blank. A backslash with fewer than three characters after it is copied as it
        // stands.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3') {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The prefix must end at a path boundary: "/mnt/cd" holds "/mnt/cd/client" but not
// "/mnt/cdrom/client". The root is handled apart because its own slash is already that boundary.
bool ClientStartupUnder(const std::string& path, const std::string& mountPoint) {
    if (mountPoint == "/") return !path.empty() && path[0] == '/';
    return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

bool ClientStartupNetworkType(const std::string& type) {
    static const char* const kTypes[] = {
        "nfs",   "nfs4",  "cifs", "smb3",      "smbfs",      "sshfs",       "9p",          "afs",
        "ncpfs", "davfs", "ceph", "glusterfs", "fuse.sshfs", "fuse.davfs2", "fuse.rclone", "fuse.glusterfs"};
    for (const char* t : kTypes)
        if (type == t) return true;
    return false;
}

// A file that cannot be opened gives an empty text, which callers treat as no information.
std::string ClientStartupReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// "host:port" with a port of 1-65535.
bool ClientStartupHostPort(const std::string& text, ClientStartOptions* o) {
    const std::size_t colon = text.rfind(':');
    // Allows at most five digits after the last colon, so the sum below cannot overflow an int. In
    // "host:65535" the colon is at 4 and the size is 10, which just passes. The options are
    // written only once the whole text has been accepted.
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size() || colon + 6 < text.size())
        return false;
    int port = 0;
    for (std::size_t i = colon + 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        port = port * 10 + (text[i] - '0');
    }
    if (port < 1 || port > 65535) return false;
    o->connectHost = text.substr(0, colon);
    o->connectPort = port;
    return true;
}

}  // namespace

// A value is consumed only with its option. "--user" at the very end, or "--connect" with a bad
// address, is therefore reported as unknown, and the bad address is then looked at as an argument
// of its own.
ClientStartOptions ParseClientOptions(int argc, const char* const* argv) {
    ClientStartOptions o;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--player-only") == 0)
            o.playerOnly = true;
        else if (std::strcmp(argv[i], "--version") == 0)
            o.version = true;
        else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            o.help = true;
        else if (std::strcmp(argv[i], "--user") == 0 && i + 1 < argc)
            o.user = argv[++i];
        else if (std::strcmp(argv[i], "--connect") == 0 && i + 1 < argc &&
                 ClientStartupHostPort(argv[i + 1], &o))
            ++i;
        else if (o.unknown.empty())
            o.unknown = argv[i];
    }
    return o;
}

ClientDriveKind ClassifyClientDrive(const std::string& path, const std::string& mountsText,
                                    const std::function<bool(const std::string&)>& removable) {
    std::istringstream lines(mountsText);
    std::string line, bestDevice, bestType;
    std::size_t bestLength = 0;
    bool found = false;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string device, mountPoint, type;
        if (!(f >> device >> mountPoint >> type)) continue;
        // Unescaped only after the fields are split, since a restored blank would otherwise cut
        // the mount point in two.
        mountPoint = ClientStartupUnescape(mountPoint);
        // A later mount over the same point hides the earlier one.
        if (ClientStartupUnder(path, mountPoint) && (!found || mountPoint.size() >= bestLength)) {
            // For "/media/cd/client", the mount "/media/cd" with length 9 replaces "/" with length
            // 1, in whichever order the table lists them.
            found = true;
            bestLength = mountPoint.size();
            bestDevice = ClientStartupUnescape(device);
            bestType = type;
        }
    }
    if (!found) return ClientDriveKind::Fixed;
    // The file-system type is asked before the device, so a disc in a removable drive is reported
    // as optical.
    if (ClientStartupNetworkType(bestType)) return ClientDriveKind::Network;
    if (bestType == "iso9660" || bestType == "udf") return ClientDriveKind::Optical;
    if (bestDevice.compare(0, 5, "/dev/") == 0 && removable && removable(bestDevice))
        return ClientDriveKind::Removable;
    return ClientDriveKind::Fixed;
}

bool ClientBlockDeviceRemovable(const std::string& device) {
    const std::size_t slash = device.rfind('/');
    const std::string name = slash == std::string::npos ? device : device.substr(slash + 1);
    // Keeps the name a single component below /sys/class/block.
    if (name.empty() || name.find("..") != std::string::npos) return false;
    std::string flag = ClientStartupReadFile("/sys/class/block/" + name + "/removable");
    // The entry of "sdb1" is a link into its disk's directory, so ".." leads to the disk, which
    // holds the flag.
    if (flag.empty())
        flag = ClientStartupReadFile("/sys/class/block/" + name + "/../removable");  // a partition
    return !flag.empty() && flag[0] == '1';
}

// Needs an absolute path: a relative one lies under no mount point and counts as fixed, as does
// every path when the mount table cannot be read.
ClientDriveKind ClientProgramDrive(const std::string& programPath) {
    return ClassifyClientDrive(programPath, ClientStartupReadFile("/proc/self/mounts"),
                               ClientBlockDeviceRemovable);
}
