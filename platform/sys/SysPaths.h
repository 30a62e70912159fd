// Directories, free disk space and the user's special folders.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/base/Types.h"

enum class SpecialFolder {
    Home,     // the user's home folder
    Config,   // the user's configuration folder (XDG)
    Runtime,  // the user's runtime folder (XDG), else the configuration folder
};

std::filesystem::path GetSpecialFolder(SpecialFolder which);

// Creates `dir` with every missing parent; true when it exists as a folder afterwards.
bool CreateDirectoryPath(const std::filesystem::path& dir);

// Free space (for the calling user) and total size of the file system that holds `path`, and
// whether that file system is mounted read-only.
bool GetDiskSpace(const std::filesystem::path& path, std::uint64_t* freeBytes, std::uint64_t* totalBytes,
                  bool* readOnly = nullptr);

// The Win32 form: bytes = sectors per cluster x bytes per sector x clusters. Clusters are reported as
// 1 MiB units (2048 sectors of 512 bytes) so that large disks fit the 32-bit counts.
BOOL GetDiskFreeSpace(const char* rootPath, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                      DWORD* freeClusters, DWORD* totalClusters);
