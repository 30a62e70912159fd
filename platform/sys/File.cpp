/*
 * Wraps POSIX descriptor calls for opening, locking, reading, writing and resizing files. Loops
 * repeat calls that a signal interrupted, and failures come back as kNoFile, false or a negative
 * count. The positioned reads and writes leave the descriptor's own offset alone, while FileRead
 * advances it.
 */
#include "platform/sys/File.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

FileHandle FileOpen(const std::filesystem::path& path, FileMode mode) {
    // A mode other than these two adds O_EXCL, so opening fails if the file already exists.
    const int flags = mode == FileMode::Read              ? O_RDONLY
                      : mode == FileMode::ReadWriteCreate ? O_RDWR | O_CREAT
                                                          : O_RDWR | O_CREAT | O_EXCL;
    int fd;
    do fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    return fd < 0 ? kNoFile : fd;
}

void FileClose(FileHandle f) {
    if (f >= 0) ::close(f);
}

bool FileLockExclusive(FileHandle f) {
    // LOCK_NB makes this fail at once instead of waiting when another open of the file holds the
    // lock.
    return f >= 0 && ::flock(f, LOCK_EX | LOCK_NB) == 0;
}

long long FileRead(FileHandle f, void* data, std::size_t n) {
    ssize_t r;
    do r = ::read(f, data, n);
    while (r < 0 && errno == EINTR);
    return r;
}

bool FileReadAt(FileHandle f, void* data, std::size_t n, std::uint64_t at) {
    auto* p = static_cast<unsigned char*>(data);
    while (n > 0) {
        const ssize_t r = ::pread(f, p, n, static_cast<off_t>(at));
        if (r < 0 && errno == EINTR) continue;
        // Zero means the file ended before n bytes were read; data may then be partly filled.
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
        at += static_cast<std::uint64_t>(r);
    }
    return true;
}

bool FileWriteAt(FileHandle f, const void* data, std::size_t n, std::uint64_t at) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        // A call may write less than asked: if 1000 of 4096 bytes go out, the next round writes
        // 3096 at offset at + 1000.
        const ssize_t w = ::pwrite(f, p, n, static_cast<off_t>(at));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
        at += static_cast<std::uint64_t>(w);
    }
    return true;
}

bool FileSize(FileHandle f, std::uint64_t& size) {
    struct stat st {};
    if (::fstat(f, &st) != 0) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool FileTruncate(FileHandle f, std::uint64_t size) {
    int r;
    // A size beyond the current end extends the file with zero bytes.
    do r = ::ftruncate(f, static_cast<off_t>(size));
    while (r < 0 && errno == EINTR);
    return r == 0;
}
