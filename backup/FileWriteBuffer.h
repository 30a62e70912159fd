// A write-back buffer over one file's positioned writes: a write that lands inside or right after the
// bytes held joins them, and they reach the file in one write when the buffer is full, when a write
// lands elsewhere, or at Flush. Later writes win over earlier ones exactly as unbuffered, so the file
// ends with the same bytes; a failed write shows at the call that sent it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/Types.h"
#include "platform/sys/File.h"

class CFileWriteBuffer {
public:
    explicit CFileWriteBuffer(std::size_t capacity) : m_capacity(capacity) {}
    CFileWriteBuffer(const CFileWriteBuffer&) = delete;
    CFileWriteBuffer& operator=(const CFileWriteBuffer&) = delete;

    // Starts on another file; what was held for the previous one is dropped, so flush it first.
    void Attach(FileHandle f);
    FileHandle Handle() const { return m_f; }
    bool WriteAt(const void* data, std::size_t n, std::uint64_t at);
    bool Flush();

private:
    FileHandle m_f = kNoFile;
    const std::size_t m_capacity;
    std::uint64_t m_at = 0;  // file offset of m_held[0]
    std::vector<BYTE> m_held;
};
