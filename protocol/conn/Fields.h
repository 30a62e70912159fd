// Fixed-size fields of the recorder's records, shared by the rights and the setup handlers.
#pragma once

#include <sodium.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace conn {

// Buffers that held a password are wiped before they go back to the stack or the heap.
inline void Wipe(void* p, std::size_t n) {
    sodium_memzero(p, n);
}

// A fixed-size text field of a record, up to its first zero.
inline std::string Field(const void* p, std::size_t size) {
    const char* c = static_cast<const char*>(p);
    return std::string(c, strnlen(c, size));
}

}  // namespace conn
