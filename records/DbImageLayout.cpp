/*
 * Ties a recorder family to its image layout, and each layout to a fixed table of blocks that
 * places image bytes in the working record. A family number picks the layout, and the layout then
 * selects the table, the buffer size and, through DbImageSet, the buffer holding the last image.
 * The tables are plain data, which DbRecord.cpp inverts to find where a working field lies in an
 * image. Row order matters, since a later row takes over an image byte that an earlier row also
 * names.
 */
#include "records/DbImageLayout.h"

#include <algorithm>
#include <cstring>

#include "records/ModelFamily.h"

namespace {

// Rows follow image order but leave small holes, such as image 9174..9175, that no row copies.
// Working byte 5632 lies at image 4524, so 5640 lies at 4532.
constexpr DbBlock kMapK7000[] = {
    {0, 0, 4516},        {4516, 4516, 8},     {4524, 5632, 584},  {5108, 6536, 16},   {5124, 6552, 4},
    {5128, 6556, 4},     {5132, 6280, 256},   {5388, 6560, 32},   {5420, 6749, 1},    {5421, 11492, 1},
    {5422, 11493, 1},    {5423, 11494, 1},    {5424, 6752, 3650}, {9074, 10402, 100}, {9176, 10504, 928},
    {10104, 11496, 4},   {10108, 11500, 58},  {10168, 11560, 4},  {10172, 11564, 16}, {10188, 11580, 4},
    {10192, 11456, 16},  {10208, 11472, 16},  {10224, 11584, 1},  {10228, 11588, 1},  {10229, 11589, 1},
    {10230, 11590, 1},   {10232, 11592, 1},   {10233, 11593, 1},  {10236, 11596, 12}, {10248, 11608, 4},
    {10252, 11612, 16},  {10268, 11628, 16},  {10284, 11644, 1},  {10285, 11645, 1},  {10286, 11646, 1},
    {10288, 11648, 192}, {10480, 11840, 128}, {10608, 12169, 1},  {10609, 12172, 1},  {10610, 12173, 1},
    {10612, 12176, 80},
};

// Image order is not record order here: image 6464..6471 goes back to 4516..4523 after earlier
// rows have reached 6535.
constexpr DbBlock kMapP7000[] = {
    {0, 0, 4516},       {4516, 4524, 1},   {4517, 4525, 1},    {4518, 4526, 1},   {4519, 4527, 1},
    {4520, 4528, 64},   {4584, 4592, 16},  {4600, 4608, 1024}, {5624, 5632, 584}, {6208, 6280, 256},
    {6464, 4516, 8},    {6472, 6592, 156}, {6628, 6552, 4},    {6632, 6748, 1},   {6636, 6560, 32},
    {6668, 10504, 128}, {6796, 11432, 24},
};

// Image bytes 4453..4455 are read twice (to 4453..4455 and to 11489..11491); the later rows win on the
// way back.
constexpr DbBlock kMapP6000[] = {
    {0, 0, 4516},      {4452, 4452, 1},    {4453, 11489, 1},   {4454, 11490, 1},  {4455, 11491, 1},
    {4516, 12168, 1},  {4517, 4525, 1},    {4518, 4526, 1},    {4519, 4527, 1},   {4520, 4528, 64},
    {4584, 4592, 16},  {4600, 4608, 1024}, {5624, 5632, 584},  {6208, 6216, 64},  {6272, 6280, 256},
    {6528, 4516, 8},   {6536, 6552, 4},    {6540, 6560, 32},   {6572, 11432, 24}, {6596, 6536, 16},
    {6612, 6749, 1},   {6613, 6750, 1},    {6616, 10504, 128}, {6744, 11456, 16}, {6760, 11472, 16},
    {6776, 11564, 16}, {6792, 11968, 196}, {6988, 12164, 4},
};

// Takes the largest block end, so the result does not depend on which row stands last; an empty
// map gives 0. For kMapK7000 it is 10612 + 80 = 10692.
std::size_t MapEnd(std::span<const DbBlock> map) {
    std::size_t end = 0;
    for (const DbBlock& b : map) end = std::max<std::size_t>(end, b.image + b.length);
    return end;
}

}  // namespace

std::optional<DbLayout> DbImageLayoutForFamily(int family) {
    switch (family) {
        case MF_K7000:
        case MF_M7000:
        case MF_VX3020N:
        case MF_TW7000:
            return DbLayout::ImageK7000;
        case MF_P7000:
            return DbLayout::ImageP7000;
        case MF_P6000:
            return DbLayout::ImageP6000;
        default:
            return std::nullopt;
    }
}

std::span<const DbBlock> DbBlockMap(DbLayout image) {
    switch (image) {
        case DbLayout::ImageK7000:
            return kMapK7000;
        case DbLayout::ImageP7000:
            return kMapP7000;
        case DbLayout::ImageP6000:
            return kMapP6000;
        default:
            return {};
    }
}

std::size_t DbImageCapacity(DbLayout image) {
    switch (image) {
        case DbLayout::ImageK7000:
        case DbLayout::ImageP7000:
            return 64512;
        case DbLayout::ImageP6000:
            return 8176;
        default:
            return 0;
    }
}

std::size_t DbMappedLength(DbLayout image) {
    return MapEnd(DbBlockMap(image));
}

DvrDBImage::DvrDBImage(DbLayout image) : DbRecord(image, DbImageCapacity(image)) {}

// The buffer is zeroed first, so the source must not point into it. That also puts the record back
// in network order, the state the incoming bytes are taken to be in. With 70000 bytes for
// ImageK7000, 64512 are copied and m_nReceived becomes 70000.
void DvrDBImage::Store(const BYTE* image, std::size_t length) {
    DbRecord::Clear();
    const std::size_t n = std::min(length, Capacity());
    if (n) std::memcpy(Bytes(), image, n);
    m_nReceived = length;
}

// The base Clear is named explicitly because DvrDBImage::Clear calls Forget, and an unqualified
// call would recurse without end.
void DvrDBImage::Forget() {
    DbRecord::Clear();
    m_nReceived = 0;
}

// The pointer refers to a member of this set, so it must not outlive the set. Null means the
// family has no image layout.
DvrDBImage* DbImageSet::ForFamily(int family) {
    const auto layout = DbImageLayoutForFamily(family);
    if (!layout) return nullptr;
    return *layout == DbLayout::ImageK7000 ? &k7000 : *layout == DbLayout::ImageP7000 ? &p7000 : &p6000;
}
