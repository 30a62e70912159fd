// A connection's one table of answer fragments: the log list and the play and transfer information
// answers arrive in several messages, each kept as a copy until the last one, then joined in arrival
// order. One answer is collected at a time; the request that expects it empties the table first.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/base/Types.h"

class FragmentTable {
public:
    static constexpr int kEntries = 6000;
    // The joined answer's limit (the remote panel's answer buffer): a recorder cannot make the
    // program hold more than this for one answer.
    static constexpr std::size_t kMaxTotal = 16588800;

    // Every entry's size 0 and its copy freed.
    void Clear() {
        std::lock_guard<std::mutex> g(m_m);
        m_parts.clear();
        m_parts.shrink_to_fit();
        m_total = 0;
        m_bOverflow = false;
    }
    // Keeps a copy of one fragment. Past 6,000 entries or kMaxTotal bytes the answer is marked
    // overflowed and nothing more is kept; Join then gives nothing.
    void Add(const BYTE* data, std::size_t n) {
        std::lock_guard<std::mutex> g(m_m);
        if (m_bOverflow) return;
        if (static_cast<int>(m_parts.size()) >= kEntries || n > kMaxTotal - m_total) {
            m_bOverflow = true;
            m_parts.clear();
            m_total = 0;
            return;
        }
        m_parts.emplace_back(data, data + n);
        m_total += n;
    }
    int Count() const {
        std::lock_guard<std::mutex> g(m_m);
        return static_cast<int>(m_parts.size());
    }
    std::size_t TotalSize() const {
        std::lock_guard<std::mutex> g(m_m);
        return m_total;
    }
    bool Overflowed() const {
        std::lock_guard<std::mutex> g(m_m);
        return m_bOverflow;
    }
    // The stored fragments joined in order; the table is empty afterwards. False (and nothing) when the
    // answer overflowed the table.
    bool Join(std::vector<BYTE>& out) {
        std::lock_guard<std::mutex> g(m_m);
        out.clear();
        const bool ok = !m_bOverflow;
        if (ok) {
            out.reserve(m_total);
            for (const auto& p : m_parts) out.insert(out.end(), p.begin(), p.end());
        }
        m_parts.clear();
        m_parts.shrink_to_fit();
        m_total = 0;
        m_bOverflow = false;
        return ok;
    }

private:
    mutable std::mutex m_m;
    std::vector<std::vector<BYTE>> m_parts;
    std::size_t m_total = 0;
    bool m_bOverflow = false;
};
