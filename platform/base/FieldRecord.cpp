/*
 * Turns raw field bytes into numbers and text and back, at an address the caller has already
 * worked out. The number pair shares one scheme of width and order, so a value reads back as
 * written, cut to the width. The text pair treats a slot as zero-padded, with no terminator when
 * the text fills it. The pointer must cover the whole width or slot.
 */
#include "platform/base/FieldRecord.h"

#include <sodium.h>

#include <algorithm>

#include "platform/base/ByteOrder.h"

std::uint32_t ReadFieldNum(const BYTE* p, int width, FieldOrder order) {
    switch (width) {
        case 1:
            return p[0];
        case 2: {
            if (order == FieldOrder::BE) return bo::ReadBE16(p);
            if (order == FieldOrder::LE) return bo::ReadLE16(p);
            // Host order goes through memcpy because a field may sit at an unaligned address.
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case 4: {
            if (order == FieldOrder::BE) return bo::ReadBE32(p);
            if (order == FieldOrder::LE) return bo::ReadLE32(p);
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        default:
            return 0;
    }
}

bool WriteFieldNum(BYTE* p, int width, FieldOrder order, std::uint32_t v) {
    switch (width) {
        case 1:
            p[0] = static_cast<BYTE>(v);
            return true;
        case 2: {
            // Only the low 16 bits are kept: 0x12345 is stored as 0x2345 and the call still
            // returns true.
            const auto h = static_cast<std::uint16_t>(v);
            if (order == FieldOrder::BE)
                bo::WriteBE16(p, h);
            else if (order == FieldOrder::LE)
                bo::WriteLE16(p, h);
            else
                std::memcpy(p, &h, 2);
            return true;
        }
        case 4:
            if (order == FieldOrder::BE)
                bo::WriteBE32(p, v);
            else if (order == FieldOrder::LE)
                bo::WriteLE32(p, v);
            else
                std::memcpy(p, &v, 4);
            return true;
        default:
            return false;
    }
}

CString ReadFieldText(const BYTE* p, int slot, int maxChars) {
    const char* c = reinterpret_cast<const char*>(p);
    const void* nul = std::memchr(c, 0, static_cast<std::size_t>(slot));
    const int n = nul ? static_cast<int>(static_cast<const char*>(nul) - c) : slot;
    // With slot 8, maxChars 5 and "ABCDEFG" stored, n is 7 and five characters are returned.
    return CString(c, std::min(n, maxChars ? maxChars : slot));
}

bool WriteFieldText(BYTE* p, int slot, int maxChars, const char* text) {
    const std::size_t len = text ? std::strlen(text) : 0;
    const std::size_t n = std::min<std::size_t>(len, static_cast<std::size_t>(maxChars));
    std::memset(p, 0, static_cast<std::size_t>(slot));
    if (n) std::memcpy(p, text, n);
    return n == len;
}

void WipeFieldBytes(void* p, std::size_t n) {
    sodium_memzero(p, n);
}
