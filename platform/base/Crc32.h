// The standard CRC-32 (IEEE 802.3, zlib): reflected polynomial 0xEDB88320, register inverted before and
// after.
#pragma once

#include <cstddef>
#include <cstdint>

// Continues from `crc` (0 to start). Long runs are folded by carry-less multiplication where the
// processor has it; the rest goes eight bytes a pass through tables, then byte by byte.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t length);
// The same by the tables alone: what Crc32 takes on a processor without carry-less multiplication.
std::uint32_t Crc32Tables(std::uint32_t crc, const void* data, std::size_t length);
