// The rows of the remote panel's Status Info and System Info pages, from the status answer or the kept
// login answer, the model type, the channel count and the site. Everything here is pure.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Types.h"

inline constexpr int kInfoColumns = 3;
using InfoRow = std::array<CString, kInfoColumns>;

// MByte below 1024, GByte below 1024 GByte, else TByte with two decimals (of the whole GByte).
CString InfoSizeText(std::uint64_t mb);

// A status answer of `len` bytes (the first 56 are read); `channels` the recorder's count (16 when the
// connection has gone).
std::vector<InfoRow> StatusInfoRows(const BYTE* answer, int len, int modelType, int channels);

// What the system page reads of the connection: the login answer (768 bytes), its version words in
// host order, the site.
struct SystemInfoInput {
    bool present = false;
    const BYTE* hello = nullptr;
    int helloLen = 0;
    const DWORD* firmVer = nullptr;  // 20 words
    int modelType = 0;
    CString siteKey, name;
    int port = 0;
};
std::vector<InfoRow> SystemInfoRows(const SystemInfoInput& in);
