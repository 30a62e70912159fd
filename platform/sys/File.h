// Small file calls over a descriptor, as the program's logs use them: open, reads and positioned
// writes that finish or fail (interrupted calls are taken up again), size, truncation, and a lock
// that keeps another process out while a log is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

enum class FileMode {
    Read,             // an existing file, read only
    ReadWriteCreate,  // read and write, made (mode 0644) when missing
    CreateNew,        // read and write, made here: fails when the name is in use
};

// kNoFile when the file cannot be opened. The handle is not inherited by started programs.
FileHandle FileOpen(const std::filesystem::path& path, FileMode mode);
void FileClose(FileHandle f);

// Takes the file for this handle alone without waiting; false when another handle holds it.
bool FileLockExclusive(FileHandle f);

// The next bytes from the file's position: their count, 0 at the end, -1 on an error.
long long FileRead(FileHandle f, void* data, std::size_t n);
// Exactly n bytes at `at`; false on an error or when the file ends first.
bool FileReadAt(FileHandle f, void* data, std::size_t n, std::uint64_t at);
// All n bytes at `at` (the file grows as needed); false on an error.
bool FileWriteAt(FileHandle f, const void* data, std::size_t n, std::uint64_t at);

bool FileSize(FileHandle f, std::uint64_t& size);
bool FileTruncate(FileHandle f, std::uint64_t size);
