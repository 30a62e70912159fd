/*
 * Packs a frame and its header records into one queue block and unpacks it again. PartsOf alone
 * says which records a layout has; the head size, the writer and the reader all consult it, and
 * writer and reader must walk the parts in the same order. The block stores no mark of its layout,
 * so a reader has to pass the layout the item was made with.
 */
#include "records/FrameQueueItem.h"

#include <cstring>

#include "records/ModelFamily.h"

namespace {

struct LayoutParts {
    bool prefix, info, p7000;
};

LayoutParts PartsOf(FrameItemLayout layout) {
    switch (layout) {
        case FrameItemLayout::kOlder:
            return {true, false, false};
        case FrameItemLayout::kMain:
        case FrameItemLayout::kP6000:
            return {false, true, false};
        case FrameItemLayout::kS7000:
            return {true, true, false};
        case FrameItemLayout::kP7000:
            return {true, false, true};
    }
    // Reached only by a value outside the enum, which then counts as a head of just the protocol
    // header.
    return {false, false, false};
}

struct FamilyLayout {
    int family;
    FrameItemLayout layout;
};
constexpr FamilyLayout kFamilyLayouts[] = {
    {MF_K7000, FrameItemLayout::kMain},   {MF_M7000, FrameItemLayout::kMain},
    {MF_VX3020N, FrameItemLayout::kMain}, {MF_TW7000, FrameItemLayout::kMain},
    {MF_S7000, FrameItemLayout::kS7000},  {MF_N2150, FrameItemLayout::kS7000},
    {MF_VX3020, FrameItemLayout::kS7000}, {MF_P7000, FrameItemLayout::kP7000},
    {MF_P6000, FrameItemLayout::kP6000},
};

}  // namespace

bool FrameItemLayoutFor(int generation, int family, FrameItemLayout* out) {
    if (generation == 0) {
        *out = FrameItemLayout::kOlder;
        return true;
    }
    // Every non-zero generation is looked up by family alone; on a miss *out stays untouched.
    for (const FamilyLayout& f : kFamilyLayouts)
        if (f.family == family) {
            *out = f.layout;
            return true;
        }
    return false;
}

std::size_t FrameItemHeadSize(FrameItemLayout layout) {
    const LayoutParts p = PartsOf(layout);
    // For kP7000 this gives 12 + 0 + 56 + ProtocolHeader::kSize.
    return (p.prefix ? sizeof(FramePrefix) : 0) + (p.info ? sizeof(FrameInfo) : 0) +
           (p.p7000 ? sizeof(P7000FrameInfo) : 0) + ProtocolHeader::kSize;
}

FrameBlockPtr MakeFrameItem(FrameItemLayout layout, const FrameItemParts& parts, const BYTE* data,
                            std::size_t size) {
    const LayoutParts p = PartsOf(layout);
    FrameBlockPtr item = CFrameBlock::Make(FrameItemHeadSize(layout) + size);
    if (!item) return nullptr;
    BYTE* at = item->Data();
    auto put = [&at](const void* part, std::size_t n) {
        std::memcpy(at, part, n);
        at += n;
    };
    if (p.prefix) put(&parts.prefix, sizeof(FramePrefix));
    if (p.info) put(&parts.info, sizeof(FrameInfo));
    if (p.p7000) put(&parts.p7000, sizeof(P7000FrameInfo));
    put(parts.header.w, ProtocolHeader::kSize);
    // Skipped for an empty frame, so `data` may be null when `size` is 0.
    if (size) put(data, size);
    return item;
}

bool ReadFrameItem(FrameItemLayout layout, const CFrameBlock& item, FrameItemView* out) {
    const std::size_t head = FrameItemHeadSize(layout);
    // Has to come before the copies, which check no bounds themselves; on failure *out keeps its
    // old contents.
    if (item.Size() < head) return false;
    const LayoutParts p = PartsOf(layout);
    const BYTE* at = item.Data();
    auto get = [&at](void* part, std::size_t n) {
        std::memcpy(part, at, n);
        at += n;
    };
    *out = FrameItemView{};
    if (p.prefix) get(&out->parts.prefix, sizeof(FramePrefix));
    if (p.info) get(&out->parts.info, sizeof(FrameInfo));
    if (p.p7000) get(&out->parts.p7000, sizeof(P7000FrameInfo));
    get(out->parts.header.w, ProtocolHeader::kSize);
    // Points into the item's block rather than at a copy, so the view's data is valid only while
    // the block lives. The size leaves out the zero byte behind the data.
    out->data = at;
    out->size = item.Size() - head;
    return true;
}
