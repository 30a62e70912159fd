/*
 * Finds the user's folders through Qt and the environment, makes directories, and reads disk
 * figures with statvfs. GetDiskFreeSpace restates the byte counts of GetDiskSpace in Win32 cluster
 * units. Failures come back as an empty path or false.
 */
#include "platform/sys/SysPaths.h"

#include <sys/statvfs.h>

#include <QStandardPaths>
#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

fs::path GetSpecialFolder(SpecialFolder which) {
    switch (which) {
        case SpecialFolder::Home: {
            const QString h = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
            if (!h.isEmpty()) return fs::path(h.toStdString());
            const char* env = std::getenv("HOME");
            return env ? fs::path(env) : fs::path();
        }
        case SpecialFolder::Config: {
            const QString c = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
            return c.isEmpty() ? fs::path() : fs::path(c.toStdString());
        }
        case SpecialFolder::Runtime: {
            const char* xdg = std::getenv("XDG_RUNTIME_DIR");
            // A variable that is unset, empty or names no folder falls back to the configuration
            // folder, which may itself be empty.
            if (xdg && *xdg && fs::is_directory(xdg)) return fs::path(xdg);
            return GetSpecialFolder(SpecialFolder::Config);
        }
    }
    return {};
}

bool CreateDirectoryPath(const fs::path& dir) {
    if (dir.empty()) return false;
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The folder itself is tested because create_directories also returns false when the folder
    // was already there.
    return fs::is_directory(dir, ec);
}

bool GetDiskSpace(const fs::path& path, std::uint64_t* freeBytes, std::uint64_t* totalBytes, bool* readOnly) {
    struct statvfs st {};
    if (path.empty() || statvfs(path.c_str(), &st) != 0) return false;
    // Block counts are in units of f_frsize; widening first keeps the product from overflowing 32
    // bits. f_bavail leaves out blocks reserved for root.
    if (freeBytes) *freeBytes = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
    if (totalBytes) *totalBytes = static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize;
    if (readOnly) *readOnly = (st.f_flag & ST_RDONLY) != 0;
    return true;
}

BOOL GetDiskFreeSpace(const char* rootPath, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                      DWORD* freeClusters, DWORD* totalClusters) {
    std::uint64_t freeB = 0, totalB = 0;
    if (!rootPath || !GetDiskSpace(rootPath, &freeB, &totalB)) return FALSE;
    constexpr std::uint64_t kCluster = 1 << 20;
    // 100 GiB gives 102400 clusters, and 1.5 MiB rounds down to 1. Counts beyond 32 bits stick at
    // the maximum instead of wrapping to a small number.
    auto clamp = [](std::uint64_t v) { return static_cast<DWORD>(v > 0xFFFFFFFFu ? 0xFFFFFFFFu : v); };
    if (sectorsPerCluster) *sectorsPerCluster = 2048;
    if (bytesPerSector) *bytesPerSector = 512;
    if (freeClusters) *freeClusters = clamp(freeB / kCluster);
    if (totalClusters) *totalClusters = clamp(totalB / kCluster);
    return TRUE;
}
