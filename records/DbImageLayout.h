// The newer generation's configuration image as the setup record sees it: which image layout a family
// uses, the image's capacity, and its block map onto the working record DvrDB (image offset, DvrDB
// offset, length). Also the image buffer itself, a record of the image's layout and capacity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "records/DbRecord.h"

// One run of a block map: Length bytes between image offset and DvrDB offset.
struct DbBlock {
    std::uint16_t image;
    std::uint16_t db;
    std::uint16_t length;
};

// ImageK7000, ImageP7000 or ImageP6000 for families 1/4/8/10, 2 and 3; nothing for the others.
std::optional<DbLayout> DbImageLayoutForFamily(int family);
std::span<const DbBlock> DbBlockMap(DbLayout image);
std::size_t DbImageCapacity(DbLayout image);  // 64,512, 64,512, 8,176
std::size_t DbMappedLength(DbLayout image);   // 10,692, 6,820, 6,992

// One family group's image buffer (the main window keeps three). It holds the last image taken in and the
// number of image bytes that came with it; bytes past that are zero, never an earlier recorder's.
class DvrDBImage : public DbRecord {
public:
    explicit DvrDBImage(DbLayout image);

    std::size_t Capacity() const { return Size(); }
    // Image bytes of the last reception (may exceed the capacity: the rest stays in the receive buffer).
    std::size_t ReceivedLength() const { return m_nReceived; }
    bool HasImage() const { return m_nReceived != 0; }

    // Takes in the image bytes of a payload whose CRC matched: min(length, capacity) bytes, zero after.
    void Store(const BYTE* image, std::size_t length);
    // Zeroes the buffer and drops the reception (the buffer then has nothing to send).
    void Forget();
    void Clear() { Forget(); }

private:
    std::size_t m_nReceived = 0;
};

// The main window's three buffers.
struct DbImageSet {
    DvrDBImage k7000{DbLayout::ImageK7000};
    DvrDBImage p7000{DbLayout::ImageP7000};
    DvrDBImage p6000{DbLayout::ImageP6000};

    DvrDBImage* ForFamily(int family);
};
