/*
 * Builds the drive list from a mount table and works out usage for one drive. ListDrives hands the
 * table's text to ParseMounts; QueryDiskFigures later asks statvfs about one entry's mount point
 * and leaves the arithmetic to ComputeDiskFigures. Nothing is kept between calls.
 */
#include "platform/perf/Drives.h"

#include <sys/statvfs.h>

#include <fstream>
#include <sstream>

namespace {

std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A backslash and three octal digits make one byte: \040 gives 4 * 8 = 32, a space. The
        // first digit stops at 3 so the value fits a byte.
        if (s[i] == '\\' && i + 3 < s.size() + 0 && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
            s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

bool IsNetworkType(const std::string& t) {
    static const char* const kTypes[] = {"nfs",   "nfs4", "cifs", "smb3",      "smbfs",
                                         "ncpfs", "afs",  "9p",   "fuse.sshfs"};
    for (const char* k : kTypes)
        if (t == k) return true;
    return false;
}

}  // namespace

std::vector<DriveEntry> ParseMounts(const std::string& text) {
    std::vector<DriveEntry> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string device, mountPoint, type;
        if (!(f >> device >> mountPoint >> type)) continue;
        const bool optical = type == "iso9660" || type == "udf";
        const bool local = device.rfind("/dev/", 0) == 0 && device.rfind("/dev/loop", 0) != 0;
        if (!local && !IsNetworkType(type)) continue;
        // Unescaped only after the split at white space, so a mount point containing a space stays
        // one field.
        out.push_back({Unescape(mountPoint), optical});
    }
    return out;
}

std::vector<DriveEntry> ListDrives(const std::string& mountsPath) {
    std::ifstream f(mountsPath);
    if (!f) return {};
    std::stringstream ss;
    ss << f.rdbuf();
    return ParseMounts(ss.str());
}

DiskFigures ComputeDiskFigures(std::uint64_t blockSize, std::uint64_t freeBlocks, std::uint64_t totalBlocks) {
    DiskFigures d;
    d.ok = true;
    // Doubles keep the product from overflowing 64 bits. With 4096-byte blocks, 256000 free of
    // 1024000 give 1000 MB free of 4000, 75 percent used.
    d.freeMB =
        static_cast<long long>(static_cast<double>(blockSize) * static_cast<double>(freeBlocks) / 1048576.0);
    d.totalMB =
        static_cast<long long>(static_cast<double>(blockSize) * static_cast<double>(totalBlocks) / 1048576.0);
    d.usedMB = d.totalMB - d.freeMB;
    d.percentUsed = d.totalMB > 0 ? static_cast<int>(d.usedMB * 100 / d.totalMB) : 0;
    return d;
}

DiskFigures QueryDiskFigures(const DriveEntry& drive) {
    if (drive.optical) return {};
    struct statvfs st {};
    if (::statvfs(drive.mountPoint.c_str(), &st) != 0) return {};
    // f_bavail excludes blocks reserved for root, so those count as used.
    return ComputeDiskFigures(st.f_frsize ? st.f_frsize : st.f_bsize, st.f_bavail, st.f_blocks);
}
