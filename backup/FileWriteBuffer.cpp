/*
 * Holds one unbroken run of pending bytes, m_held, that starts at file offset m_at; WriteAt
 * patches or extends the run, and Flush sends it out and empties it.
 */
#include "backup/FileWriteBuffer.h"

#include <algorithm>
#include <cstring>

void CFileWriteBuffer::Attach(FileHandle f) {
    m_f = f;
    m_at = 0;
    m_held.clear();
}

bool CFileWriteBuffer::WriteAt(const void* data, std::size_t n, std::uint64_t at) {
    if (!n) return true;
    if (m_f == kNoFile) return false;
    const auto* p = static_cast<const BYTE*>(data);
    const std::uint64_t end = m_at + m_held.size();
    // With 100 bytes held from offset 1000 and room left, 50 bytes at 1080 overwrite the last 20
    // and append 30; a write at 1101 would leave a gap, so it flushes first.
    if (!m_held.empty() && at >= m_at && at <= end && at - m_at + n <= m_capacity) {
        const auto off = static_cast<std::size_t>(at - m_at);
        const std::size_t over = std::min(n, m_held.size() - off);
        std::memcpy(m_held.data() + off, p, over);
        m_held.insert(m_held.end(), p + over, p + n);
        return true;
    }
    if (!Flush()) return false;
    // A block as large as the buffer gains nothing from it.
    if (n >= m_capacity) return FileWriteAt(m_f, p, n, at);
    if (m_held.capacity() < m_capacity) m_held.reserve(m_capacity);
    m_at = at;
    m_held.assign(p, p + n);
    return true;
}

bool CFileWriteBuffer::Flush() {
    if (m_held.empty()) return true;
    const bool ok = FileWriteAt(m_f, m_held.data(), m_held.size(), m_at);
    m_held.clear();
    return ok;
}
