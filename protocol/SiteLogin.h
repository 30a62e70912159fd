// The login of one site as it travels from the site registry to the slot record, the connection and
// the reconnect object.
#pragma once

#include <cstddef>
#include <cstring>

// Copies `src` into a fixed field of `size` bytes: cut to size - 1, zero-filled.
inline void CopyText(char* dst, std::size_t size, const char* src) {
    if (!dst || size == 0) return;
    std::memset(dst, 0, size);
    if (src) std::memcpy(dst, src, strnlen(src, size - 1));
}
