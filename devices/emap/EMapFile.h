// The e-map file (".cef"): a fixed block of 100 icon records followed by the background picture's own
// bytes, so a map opens on another PC without the picture file it was made from. Building and reading
// the block are functions of bytes; the file calls around them are the only ones that touch the disk.
#pragma once

#include <cstddef>
#include <list>
#include <vector>

#include "platform/base/Geometry.h"
#include "platform/base/Types.h"
#include "ui/GridItem.h"

inline constexpr int kEMapHeaderSize = 29204;
inline constexpr int kEMapMaxIcons = 100;
inline constexpr int kEMapIconWidth = 21;
inline constexpr int kEMapIconHeight = 22;
// The map area of the e-map window, client coordinates.
inline const CRect kEMapArea{124, 27, 641, 438};

// One record of the icon table, all integers little-endian.
struct EMapIconRecord {
    static constexpr int kSize = 292;
    static constexpr int kUsed = 0;
    static constexpr int kSelected = 1;
    static constexpr int kLeft = 4;
    static constexpr int kTop = 8;
    static constexpr int kRight = 12;
    static constexpr int kBottom = 16;
    static constexpr int kDirection = 20;
    static constexpr int kChannel = 24;
    static constexpr int kPort = 28;
    static constexpr int kAddress = 32;
    static constexpr int kAddressSize = 260;
};
static_assert(4 + kEMapMaxIcons * EMapIconRecord::kSize == kEMapHeaderSize);

// The header block of `icons` in list order (the front icon is record 0); icons past 100 are left out,
// addresses are cut to 259 bytes so each stays terminated.
std::vector<BYTE> BuildEMapHeader(const std::list<CGridItem>& icons);

// The icon list of a file's bytes (any length: missing records count as empty). Each used record goes
// to the front, so the list runs in the reverse of file order; the last selected record is the only
// selected icon. Records whose direction or channel is out of range are skipped, and each rectangle is
// brought inside the map area at the icon's size.
std::list<CGridItem> ReadEMapIcons(const BYTE* data, std::size_t size);

// The picture part of a file's bytes: everything behind the header block (empty when there is none).
std::vector<BYTE> EMapPictureBytes(const BYTE* data, std::size_t size);

// An icon rectangle moved by a drag, put back inside `area` flush with the edge it crossed.
CRect ClampEMapIconRect(const CRect& rc, const CRect& area = kEMapArea);

// The disk side. A new file is written whole under a temporary name beside it and then renamed, so a
// failed write leaves nothing behind; a bound file has only its header block rewritten in place (it
// must exist). Reading takes the whole file, refusing one past maxBytes.
inline constexpr std::size_t kEMapMaxFileBytes = 256u << 20;
bool WriteNewEMapFile(const char* path, const std::vector<BYTE>& header, const std::vector<BYTE>& picture);
bool RewriteEMapHeader(const char* path, const std::vector<BYTE>& header);
bool ReadEMapFileBytes(const char* path, std::vector<BYTE>& out, std::size_t maxBytes = kEMapMaxFileBytes);
