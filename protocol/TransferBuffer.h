// The one buffer in which a transfer's frames are gathered, and which connection holds it: one
// transfer runs at a time in the whole program. The main window keeps it.
#pragma once

#include <cstdlib>
#include <mutex>

#include "platform/base/Types.h"

class CTransferBuffer {
public:
    static constexpr int kSize = 6371328;
    CTransferBuffer() = default;
    CTransferBuffer(const CTransferBuffer&) = delete;
    CTransferBuffer& operator=(const CTransferBuffer&) = delete;
    ~CTransferBuffer() { std::free(m_p); }

    // The buffer for `owner`, or null while another holder has it.
    BYTE* Acquire(const void* owner) {
        std::lock_guard<std::mutex> g(m_m);
        if (m_owner && m_owner != owner) return nullptr;
        if (!m_p) m_p = static_cast<BYTE*>(std::calloc(1, kSize));
        if (m_p) m_owner = owner;
        return m_p;
    }
    void Release(const void* owner) {
        std::lock_guard<std::mutex> g(m_m);
        if (m_owner == owner) m_owner = nullptr;
    }
    bool IsActive() const {
        std::lock_guard<std::mutex> g(m_m);
        return m_owner != nullptr;
    }
    const void* Owner() const {
        std::lock_guard<std::mutex> g(m_m);
        return m_owner;
    }

private:
    mutable std::mutex m_m;
    BYTE* m_p = nullptr;
    const void* m_owner = nullptr;
};
