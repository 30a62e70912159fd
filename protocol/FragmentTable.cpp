/*
 * Add copies fragments in arrival order under the lock, and Take joins them or, after a loss,
 * hands over nothing; either way the table is empty and usable again.
 */
#include "protocol/FragmentTable.h"

void CFragmentTable::Clear() {
    CCsGuard g(m_cs);
    m_fragments.clear();
    m_bLost = false;
}

bool CFragmentTable::Add(const BYTE* data, int size) {
    CCsGuard g(m_cs);
    if (static_cast<int>(m_fragments.size()) >= kMaxFragments) {
        m_bLost = true;
        return false;
    }
    // A zero or negative size still adds an empty fragment, which counts towards kMaxFragments.
    m_fragments.emplace_back(data, data + (size > 0 ? size : 0));
    return true;
}

bool CFragmentTable::Take(std::vector<BYTE>* out) {
    CCsGuard g(m_cs);
    out->clear();
    const bool whole = !m_bLost;
    if (whole) {
        std::size_t n = 0;
        for (const auto& f : m_fragments) n += f.size();
        out->reserve(n);
        for (const auto& f : m_fragments) out->insert(out->end(), f.begin(), f.end());
    }
    m_fragments.clear();
    m_bLost = false;
    return whole;
}

int CFragmentTable::Count() const {
    CCsGuard g(m_cs);
    return static_cast<int>(m_fragments.size());
}
