/*
 * Allocates, fills and frees the blocks and takes items off the queue's front; a block is built by
 * placement new in raw memory, so its deleter runs the destructor and releases the memory as two
 * separate steps.
 */
#include "records/FrameBlock.h"

#include <cstring>
#include <new>

void CFrameBlock::Free::operator()(CFrameBlock* b) const {
    if (!b) return;
    b->~CFrameBlock();
    ::operator delete(static_cast<void*>(b));
}

FrameBlockPtr CFrameBlock::Make(std::size_t size) {
    // Keeps the sum below from wrapping round to a small allocation that the memset would overrun.
    if (size > (static_cast<std::size_t>(-1) - sizeof(CFrameBlock) - 1)) return nullptr;
    void* raw = ::operator new(sizeof(CFrameBlock) + size + 1, std::nothrow);
    if (!raw) return nullptr;
    auto* block = new (raw) CFrameBlock(size);
    std::memset(block->Data(), 0, size + 1);
    return FrameBlockPtr(block);
}

FrameBlockPtr CFrameBlock::Copy(const BYTE* data, std::size_t size) {
    FrameBlockPtr block = Make(size);
    if (block && size) std::memcpy(block->Data(), data, size);
    return block;
}

FrameBlockPtr CFrameQueue::TakeOldest() {
    if (m_items.empty()) return nullptr;
    FrameBlockPtr item = std::move(m_items.front());
    m_items.pop_front();
    return item;
}
