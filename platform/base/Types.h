// The basic Win-style types the system is written in.
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using CHAR = char;
using UCHAR = unsigned char;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using COLORREF = std::uint32_t;  // 0x00BBGGRR
using LPCSTR = const char*;
using LPSTR = char*;
using LPVOID = void*;
using LPCVOID = const void*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Red sits in the lowest byte, so RGB(1, 2, 3) gives 0x00030201. Each part is masked first: 256
// becomes 0 and cannot spill into the next colour.
constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// The 64-bit parameter takes pointer-sized WPARAM and LPARAM values with their low bits intact;
// both word helpers ignore everything above bit 31.
constexpr WORD LOWORD(std::uint64_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(std::uint64_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(std::uint64_t v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(std::uint64_t v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
constexpr WORD MAKEWORD(int lo, int hi) { return static_cast<WORD>((lo & 0xFF) | ((hi & 0xFF) << 8)); }
// MAKELONG(0x5678, 0x1234) gives 0x12345678. The mask keeps a negative lo out of the high word.
constexpr DWORD MAKELONG(int lo, int hi) { return static_cast<DWORD>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)); }
// Passing through the unsigned DWORD zero-extends into a 64-bit LPARAM: lo = 0 with hi = 0xFFFF
// gives 0xFFFF0000, not a negative number.
constexpr LPARAM MAKELPARAM(int lo, int hi) { return static_cast<LPARAM>(MAKELONG(lo, hi)); }
