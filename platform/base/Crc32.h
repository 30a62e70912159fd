// The standard CRC-32 (IEEE 802.3, zlib): reflected polynomial 0xEDB88320, register inverted before and
// after.
#pragma once

#include <cstddef>
#include <cstdint>

// Continues from `crc` (0 to start); eight bytes a pass, then the rest.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t length);
