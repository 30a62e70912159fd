/*
 * Keeps the on/off cells of a region grid, copies each change into a byte table the owner
 * supplies, and holds the picture beneath them. StoreCell finds the byte from the family, m_bPal
 * and m_nCamera, so these and the table must be set before cells change; setting them later
 * rewrites nothing. The table is not read back: a new cell starts off whatever its byte holds.
 * SetPicture copies the pixels and marks the tinted copy stale, and Tinted() renews it when asked.
 */
#include "ui/RegionGridModel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "records/ModelFamily.h"

int RegionCellIndex(int family, bool pal, int camera, int left, int top) {
    if (left < 0 || top < 0 || camera < 0) return -1;
    int cw = 0, ch = 0;
    switch (family) {
        case MF_K7000:
        case MF_M7000:
            cw = 33, ch = pal ? 32 : 36;
            break;
        case MF_S7000:
        case MF_VX3020:
        case MF_VX3020N:
            cw = 33, ch = 32;
            break;
        case MF_P7000:
            cw = 45, ch = 36;
            break;
        case MF_P6000:
            cw = 36, ch = 36;
            break;
        case MF_N2150:
        case MF_TW7000:
            // 16 columns by 12 rows a camera: camera 1 with corner (46, 48) gives 192 + 16 * 2 + 2
            // = 226.
            return 192 * camera + 16 * (top / 24) + left / 23;
        default:
            return -1;
    }
    // 11 columns by 9 rows a camera: with 33 x 32 cells, camera 1 and corner (66, 64) give 99 + 11
    // * 2 + 2 = 123. The column is not checked, so a left edge of 363 would land in the next row.
    return 99 * camera + 11 * (top / ch) + left / cw;
}

int RegionCameraBlock(int family) {
    if (family == MF_N2150 || family == MF_TW7000) return 192;
    // Camera 0 and corner (0, 0) give index 0 for a family with a rule, so a negative result means
    // there is none.
    return RegionCellIndex(family, false, 0, 0, 0) < 0 ? 0 : 99;
}

bool RegionCropsYuv(int family) {
    switch (family) {
        case MF_K7000:
        case MF_P6000:
        case MF_M7000:
        case MF_S7000:
        case MF_VX3020:
        case MF_VX3020N:
        case MF_TW7000:
            return true;
        default:
            return false;
    }
}

CRect MapPictureRect(const RECT& cell, int clientW, int clientH, int srcW, int srcH) {
    if (clientW <= 0 || clientH <= 0) return CRect(0, 0, 0, 0);
    // In 64 bits: a wide picture times a far edge overflows an int.
    auto scale = [](int v, int src, int client) { return static_cast<int>(std::int64_t(src) * v / client); };
    // On a client 363 wide over a picture 704 wide, a cell from 33 to 66 maps to 64 to 128. Edges
    // are scaled rather than widths, so cells that share an edge still share it after rounding.
    return CRect(scale(cell.left, srcW, clientW), scale(cell.top, srcH, clientH),
                 scale(cell.right, srcW, clientW), scale(cell.bottom, srcH, clientH));
}

namespace {

// Sixteen bytes at a time: in blocks of 48 bytes (16 pixels) each byte's offset stands still, so three
// vectors of what each lane loses and gains tint a block with saturating operations (a picture is
// tinted on every refresh tick).
using RegionLanes = BYTE __attribute__((vector_size(16)));

RegionLanes RegionPattern(int phase, bool blue) {
    RegionLanes v{};
    // phase * 16 + j is the byte's offset in the block, and every third offset from 0 is blue. In
    // phase 1, lane 2 is offset 18, so it gets 80 in the blue pattern and 0 in the other.
    for (int j = 0; j < 16; ++j) v[j] = ((phase * 16 + j) % 3 == 0) == blue ? 80 : 0;
    return v;
}

void RegionTint(const BYTE* src, BYTE* dst, std::size_t n) {
    static const RegionLanes kSub[3] = {RegionPattern(0, true), RegionPattern(1, true),
                                        RegionPattern(2, true)};
    static const RegionLanes kAdd[3] = {RegionPattern(0, false), RegionPattern(1, false),
                                        RegionPattern(2, false)};
    const std::size_t whole = n - n % 48;
    std::size_t i = 0;
    for (; i < whole; i += 48)
        for (int k = 0; k < 3; ++k) {
            RegionLanes v;
            std::memcpy(&v, src + i + 16 * k, 16);
            // Taking away the smaller of the two stops at 0: 50 loses 50, 200 loses 80. Unsigned
            // lanes would wrap otherwise.
            v -= v < kSub[k] ? v : kSub[k];
            // Zero minus 1 is 255 in each lane, so room is what a lane can still gain: 200 has 55
            // left and ends at 255, not 24.
            const RegionLanes room = RegionLanes{} - 1 - v;
            v += room < kAdd[k] ? room : kAdd[k];
            std::memcpy(dst + i + 16 * k, &v, 16);
        }
    // whole is a multiple of 48 and so of 3, which makes the first byte left over a blue one.
    for (; i + 2 < n; i += 3) {
        dst[i] = src[i] < 80 ? 0 : static_cast<BYTE>(src[i] - 80);
        dst[i + 1] = static_cast<BYTE>(std::min(src[i + 1] + 80, 255));
        dst[i + 2] = static_cast<BYTE>(std::min(src[i + 2] + 80, 255));
    }
    for (; i < n; ++i) dst[i] = src[i];  // a byte short of a pixel stays as it came
}

}  // namespace

void TintPicture(BYTE* p, std::size_t n) {
    RegionTint(p, p, n);
}

const RgbChannelTables& RegionTintTables() {
    static const RgbChannelTables tables = [] {
        RgbChannelTables t{};
        // These entries must give the same values as RegionTint, or the canvas and Tinted() would
        // show different colours.
        for (int v = 0; v < 256; ++v) {
            t.blue[v] = static_cast<BYTE>(v < 80 ? 0 : v - 80);
            t.green[v] = t.red[v] = static_cast<BYTE>(std::min(v + 80, 255));
        }
        return t;
    }();
    return tables;
}

CRegionGridModel::CRegionGridModel() : m_picture(kRegionPictureBytes), m_tinted(kRegionPictureBytes) {}

void CRegionGridModel::AddCell(int left, int top, int right, int bottom) {
    CGridItem c;
    c.m_rect = CRect(left, top, right, bottom);
    c.m_bOn = FALSE;
    // Added at the head, so where cells overlap ToggleAt finds the newest first, the one the
    // canvas draws last.
    m_cells.push_front(c);
}

void CRegionGridModel::StoreCell(const CGridItem& cell) {
    const int i = RegionCellIndex(m_nFamily, m_bPal != 0, m_nCamera, cell.m_rect.left, cell.m_rect.top);
    // A cell without a byte in the table still changes in the list; only the write is skipped.
    if (!m_pCellTable || i < 0 || static_cast<std::size_t>(i) >= m_nTableSize) return;
    m_pCellTable[i] = cell.m_bOn ? 1 : 0;
}

void CRegionGridModel::SelectAll() {
    for (CGridItem& c : m_cells) {
        c.m_bOn = TRUE;
        StoreCell(c);
    }
}

void CRegionGridModel::ClearAll() {
    for (CGridItem& c : m_cells) {
        c.m_bOn = FALSE;
        StoreCell(c);
    }
}

void CRegionGridModel::SetCellOnByRect(const RECT& rc) {
    for (CGridItem& c : m_cells)
        if (c.m_rect == CRect(rc)) {
            c.m_bOn = TRUE;
            StoreCell(c);
        }
}

void CRegionGridModel::SetCellOffByRect(const RECT& rc) {
    for (CGridItem& c : m_cells)
        if (c.m_rect == CRect(rc)) {
            c.m_bOn = FALSE;
            StoreCell(c);
        }
}

bool CRegionGridModel::IsCellOn(const RECT& rc) const {
    for (const CGridItem& c : m_cells)
        if (c.m_rect == CRect(rc)) return c.m_bOn != FALSE;
    return false;
}

bool CRegionGridModel::ToggleBand(const RECT& band) {
    CRect b(band);
    // A drag up or to the left gives a rectangle with negative sides, which would intersect
    // nothing.
    b.NormalizeRect();
    bool changed = false;
    for (CGridItem& c : m_cells) {
        CRect x;
        // A purely horizontal or vertical drag makes a band without area, so it toggles no cell.
        if (!x.IntersectRect(c.m_rect, b)) continue;
        c.m_bOn = c.m_bOn ? FALSE : TRUE;
        StoreCell(c);
        changed = true;
    }
    return changed;
}

bool CRegionGridModel::ToggleAt(CPoint pt) {
    for (CGridItem& c : m_cells) {
        if (!c.m_rect.PtInRect(pt)) continue;
        c.m_bOn = c.m_bOn ? FALSE : TRUE;
        StoreCell(c);
        return true;
    }
    return false;
}

bool CRegionGridModel::Press(CPoint from, CPoint to) {
    if (m_bReadOnly == 1) return false;
    if (from.x != to.x || from.y != to.y) return ToggleBand(CRect(from.x, from.y, to.x, to.y));
    return ToggleAt(from);
}

bool CRegionGridModel::SetPicture(const BYTE* pixels, BYTE yuvSource, int width, int height) {
    // The product is taken in 64 bits so that a huge size fails the test below instead of wrapping
    // to a small one.
    const std::int64_t bytes = std::int64_t(width) * height * 3;
    if (!pixels || width <= 0 || height <= 0 || bytes > std::int64_t(kRegionPictureBytes)) {
        // A refused picture also drops the previous one, since HasPicture() goes by the size.
        m_nWidth = m_nHeight = 0;
        return false;
    }
    m_bYuvSource = yuvSource;
    m_nWidth = width;
    m_nHeight = height;
    std::memcpy(m_picture.data(), pixels, static_cast<std::size_t>(bytes));
    m_bTintStale = true;
    ++m_nSerial;
    return true;
}

const BYTE* CRegionGridModel::Tinted() const {
    if (m_bTintStale) {
        RegionTint(m_picture.data(), m_tinted.data(), std::size_t(m_nWidth) * std::size_t(m_nHeight) * 3);
        m_bTintStale = false;
    }
    return m_tinted.data();
}

int CRegionGridModel::SourceWidth() const {
    // A picture no wider than the crop shows whole rather than nothing.
    if (m_bYuvSource == 1 && RegionCropsYuv(m_nFamily) && m_nWidth > 32) return m_nWidth - 32;
    return m_nWidth;
}
