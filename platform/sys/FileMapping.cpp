/*
 * Holds pages in a memfd whose size Create fixes, maps them whole on the first MapView, and gives
 * both up in Close.
 */
#include "platform/sys/FileMapping.h"

#include <sys/mman.h>
#include <unistd.h>

bool CFileMapping::Create(std::size_t size) {
    Close();
    if (size == 0) return false;
    const int fd = memfd_create("picture", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = size;
    return true;
}

BYTE* CFileMapping::MapView() {
    // A failed mmap leaves m_view null, so the next call tries again.
    if (m_view || m_fd < 0) return m_view;
    void* p = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    m_view = p == MAP_FAILED ? nullptr : static_cast<BYTE*>(p);
    return m_view;
}

void CFileMapping::UnmapView() {
    if (m_view) munmap(m_view, m_size);
    m_view = nullptr;
}

void CFileMapping::Close() {
    // Must come first: munmap needs m_size.
    UnmapView();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_size = 0;
}
