/*
 * Converts between the list of map icons and the e-map file layout, a fixed-size header block of
 * icon records followed directly by the raw picture bytes. On load, one buffer of file bytes feeds
 * both the icon reader and the picture extractor. On save, a header is built from the icons and
 * either written with the picture as a new file or laid over the start of an existing one. The
 * fixed header size is what lets the two parts be read and replaced independently.
 */
#include "devices/emap/EMapFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/ByteOrder.h"

// Records not filled stay zero, so their used byte reads as empty.
std::vector<BYTE> BuildEMapHeader(const std::list<CGridItem>& icons) {
    std::vector<BYTE> block(kEMapHeaderSize, 0);
    bo::WriteLE32(block.data(), kEMapHeaderSize);
    int n = 0;
    for (const CGridItem& icon : icons) {
        // Icons beyond the limit are left out; the front of the list is kept.
        if (n == kEMapMaxIcons) break;
        // Records follow the 4-byte size field, so the third icon starts at 4 + 2 * kSize.
        BYTE* r = block.data() + 4 + n++ * EMapIconRecord::kSize;
        r[EMapIconRecord::kUsed] = 1;
        r[EMapIconRecord::kSelected] = icon.m_bOn ? 1 : 0;
        bo::WriteLE32(r + EMapIconRecord::kLeft, static_cast<std::uint32_t>(icon.m_rect.left));
        bo::WriteLE32(r + EMapIconRecord::kTop, static_cast<std::uint32_t>(icon.m_rect.top));
        bo::WriteLE32(r + EMapIconRecord::kRight, static_cast<std::uint32_t>(icon.m_rect.right));
        bo::WriteLE32(r + EMapIconRecord::kBottom, static_cast<std::uint32_t>(icon.m_rect.bottom));
        bo::WriteLE32(r + EMapIconRecord::kDirection, static_cast<std::uint32_t>(icon.m_nDirection));
        bo::WriteLE32(r + EMapIconRecord::kChannel, static_cast<std::uint32_t>(icon.m_nIndex));
        bo::WriteLE32(r + EMapIconRecord::kPort, static_cast<std::uint32_t>(icon.m_nValue));
        // One byte short of the field, so the zeroed last byte always ends the string.
        const std::size_t len =
            std::min<std::size_t>(icon.m_strText.str().size(), EMapIconRecord::kAddressSize - 1);
        std::memcpy(r + EMapIconRecord::kAddress, icon.m_strText.c_str(), len);
    }
    return block;
}

namespace {
// The cast restores the sign: a stored 0xFFFFFFFF comes back as -1.
int EMapFileReadInt(const BYTE* r, int offset) {
    return static_cast<int>(bo::ReadLE32(r + offset));
}
// Clamps v into [lo, hi] without overflow for any 32-bit v.
int EMapFileClampInt(int v, int lo, int hi) {
    return std::max(lo, std::min(v, hi));
}
}  // namespace

std::list<CGridItem> ReadEMapIcons(const BYTE* data, std::size_t size) {
    // A short file reads as if zero-filled to the block's size.
    std::vector<BYTE> block(kEMapHeaderSize, 0);
    // Null data leaves the block all zero, which gives an empty list.
    if (data) std::memcpy(block.data(), data, std::min<std::size_t>(size, kEMapHeaderSize));
    std::list<CGridItem> icons;
    for (int i = 0; i < kEMapMaxIcons; ++i) {
        const BYTE* r = block.data() + 4 + i * EMapIconRecord::kSize;
        if (r[EMapIconRecord::kUsed] != 1) continue;
        const int direction = EMapFileReadInt(r, EMapIconRecord::kDirection);
        const int channel = EMapFileReadInt(r, EMapIconRecord::kChannel);
        // Both index image lists and channel masks: anything else cannot be drawn or linked.
        if (direction < 0 || direction > 7 || channel < 0 || channel > 15) continue;
        CGridItem icon;
        // Only left and top are taken from the record; right and bottom are rebuilt from the icon
        // size, so a damaged rectangle cannot change it.
        const int left = EMapFileClampInt(EMapFileReadInt(r, EMapIconRecord::kLeft), kEMapArea.left,
                                          kEMapArea.right - kEMapIconWidth);
        const int top = EMapFileClampInt(EMapFileReadInt(r, EMapIconRecord::kTop), kEMapArea.top,
                                         kEMapArea.bottom - kEMapIconHeight);
        icon.m_rect = CRect(left, top, left + kEMapIconWidth, top + kEMapIconHeight);
        icon.m_nDirection = direction;
        icon.m_nIndex = channel;
        icon.m_nValue = EMapFileReadInt(r, EMapIconRecord::kPort);
        const char* text = reinterpret_cast<const char*>(r + EMapIconRecord::kAddress);
        icon.m_strText = CString(text, static_cast<int>(strnlen(text, EMapIconRecord::kAddressSize - 1)));
        if (r[EMapIconRecord::kSelected] == 1) {
            // At most one icon stays selected: the last accepted record marked so wins.
            for (CGridItem& other : icons) other.m_bOn = FALSE;
            icon.m_bOn = TRUE;
        }
        // Reverses the order: records A, B, C become the list C, B, A.
        icons.push_front(icon);
    }
    return icons;
}

std::vector<BYTE> EMapPictureBytes(const BYTE* data, std::size_t size) {
    // A file of exactly the header size has no picture; ten bytes more give a ten-byte picture.
    if (!data || size <= static_cast<std::size_t>(kEMapHeaderSize)) return {};
    return std::vector<BYTE>(data + kEMapHeaderSize, data + size);
}

// Shifts the rectangle rather than cropping it. Only an axis that sticks out is rebuilt at the
// standard icon size; the other keeps its values.
CRect ClampEMapIconRect(const CRect& rc, const CRect& area) {
    CRect r = rc;
    if (r.left < area.left) {
        r.left = area.left;
        r.right = r.left + kEMapIconWidth;
    } else if (r.right > area.right) {
        r.right = area.right;
        r.left = r.right - kEMapIconWidth;
    }
    if (r.top < area.top) {
        r.top = area.top;
        r.bottom = r.top + kEMapIconHeight;
    } else if (r.bottom > area.bottom) {
        r.bottom = area.bottom;
        r.top = r.bottom - kEMapIconHeight;
    }
    return r;
}

namespace {
bool EMapFileWriteAll(std::FILE* f, const std::vector<BYTE>& bytes) {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}
}  // namespace

bool WriteNewEMapFile(const char* path, const std::vector<BYTE>& header, const std::vector<BYTE>& picture) {
    if (!path || !*path) return false;
    // Everything goes to a temporary name first, so a failed write leaves whatever is at the path
    // untouched.
    const std::string tmp = std::string(path) + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = EMapFileWriteAll(f, header) && EMapFileWriteAll(f, picture);
    // The call stands left of && so that it runs even after a failed write; likewise fclose below,
    // which must always release the handle.
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (ok && std::rename(tmp.c_str(), path) == 0) return true;
    std::remove(tmp.c_str());
    return false;
}

bool RewriteEMapHeader(const char* path, const std::vector<BYTE>& header) {
    if (!path || !*path) return false;
    std::FILE* f = std::fopen(path, "r+b");  // existing files only, never truncated
    if (!f) return false;
    // Overwrites from offset 0, so the header must be exactly kEMapHeaderSize long for the picture
    // behind it to stay intact.
    bool ok = EMapFileWriteAll(f, header);
    // Buffered bytes may only reach the disk here, so a failed close counts as a failed write.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

// On failure out is left empty, never partly filled.
bool ReadEMapFileBytes(const char* path, std::vector<BYTE>& out, std::size_t maxBytes) {
    out.clear();
    if (!path || !*path) return false;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::vector<BYTE> bytes;
    BYTE buf[65536];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, f);
        if (n == 0) break;
        // Tested before appending: exactly maxBytes is accepted, one byte more fails.
        if (bytes.size() + n > maxBytes) {
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), buf, buf + n);
    }
    // A zero read means either end of file or an error; this tells them apart.
    if (std::ferror(f)) ok = false;
    std::fclose(f);
    if (ok) out = std::move(bytes);
    return ok;
}
