// One heap block per queued frame or audio packet, and the sentinel-headed queue that holds them.
//
// A block is one allocation: a small head, the bytes, and one zeroed byte behind them, so a reader that
// looks one byte past the data (the K7000 loop does) finds 0 and stays inside the block. The queue keeps
// the count convention of the decode and audio loops: two leading entries that are not items, so a fresh
// queue counts 2 and a loop takes the oldest item only once the count reaches 4.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>

#include "platform/base/Types.h"

// Aligned so that the data behind the head suits any field a layout copies out.
class alignas(std::max_align_t) CFrameBlock {
public:
    struct Free {
        void operator()(CFrameBlock* b) const;
    };
    using Ptr = std::unique_ptr<CFrameBlock, Free>;

    // A block of `size` bytes, zero-filled, with the zero byte behind; null when it cannot be had.
    static Ptr Make(std::size_t size);
    // A block holding a copy of [data, data + size).
    static Ptr Copy(const BYTE* data, std::size_t size);

    BYTE* Data() { return reinterpret_cast<BYTE*>(this + 1); }
    const BYTE* Data() const { return reinterpret_cast<const BYTE*>(this + 1); }
    std::size_t Size() const { return m_size; }

private:
    explicit CFrameBlock(std::size_t size) : m_size(size) {}
    std::size_t m_size;
};

using FrameBlockPtr = CFrameBlock::Ptr;

// The list of a decode or audio object. Callers hold the object's queue lock around every call.
class CFrameQueue {
public:
    static constexpr int kSentinels = 2;

    // Items plus the two sentinels.
    int GetCount() const { return static_cast<int>(m_items.size()) + kSentinels; }
    int ItemCount() const { return static_cast<int>(m_items.size()); }
    void AddTail(FrameBlockPtr item) { m_items.push_back(std::move(item)); }
    // The entry at index 2, the oldest item; null when there is none.
    FrameBlockPtr TakeOldest();
    void Clear() { m_items.clear(); }

private:
    std::deque<FrameBlockPtr> m_items;
};
