// The fragments of an older list answer (intervals to play or transfer, the log list), gathered until
// the last one. One table per connection; its own lock lets a request empty it while the receive
// thread adds to it.
#pragma once

#include <vector>

#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"

class CFragmentTable {
public:
    static constexpr int kMaxFragments = 6000;

    // Drops whatever was gathered (a new request starts from nothing).
    void Clear();
    // Adds one fragment. Past kMaxFragments the answer is marked lost; false then.
    bool Add(const BYTE* data, int size);
    // The gathered answer, concatenated, and the table emptied. False when fragments were lost: the
    // answer is dropped whole rather than handed over with a hole.
    bool Take(std::vector<BYTE>* out);
    int Count() const;

private:
    mutable CCriticalSection m_cs;
    std::vector<std::vector<BYTE>> m_fragments;
    bool m_bLost = false;
};
