// An anonymous, memory-backed file mapping: made with its size, then mapped whole into a view that
// reads and writes. Pages are taken from the system only when touched, so a mapping that is made but
// never drawn into costs address space, not memory.
#pragma once

#include <cstddef>

#include "platform/base/Types.h"

class CFileMapping {
public:
    CFileMapping() = default;
    ~CFileMapping() { Close(); }
    CFileMapping(const CFileMapping&) = delete;
    CFileMapping& operator=(const CFileMapping&) = delete;

    // False when the mapping cannot be made (size 0 included); an earlier one is closed first.
    bool Create(std::size_t size);
    // The whole mapping, read-write; the same view on every call; null when none can be made.
    BYTE* MapView();
    void UnmapView();
    // Unmaps and closes.
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    explicit operator bool() const { return IsOpen(); }
    std::size_t Size() const { return m_size; }
    BYTE* View() const { return m_view; }

private:
    int m_fd = -1;
    std::size_t m_size = 0;
    BYTE* m_view = nullptr;
};
