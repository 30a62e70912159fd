// The drives a disk figure can be shown for: mounted local and network file systems.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DriveEntry {
    std::string mountPoint;
    bool optical = false;  // a CD or DVD: listed, but no figures
};

// The mount table's text (/proc/self/mounts layout) in order: local block devices and network file
// systems; pseudo file systems left out; octal escapes of names undone.
std::vector<DriveEntry> ParseMounts(const std::string& text);
std::vector<DriveEntry> ListDrives(const std::string& mountsPath = "/proc/self/mounts");

// Free and total megabytes of a drive; ok false when there are no figures (optical, failed query).
struct DiskFigures {
    bool ok = false;
    long long freeMB = 0, totalMB = 0, usedMB = 0;
    int percentUsed = 0;  // 0 when the total is 0
};
DiskFigures ComputeDiskFigures(std::uint64_t blockSize, std::uint64_t freeBlocks, std::uint64_t totalBlocks);
DiskFigures QueryDiskFigures(const DriveEntry& drive);
