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
            return 192 * camera + 16 * (top / 24) + left / 23;
        default:
            return -1;
    }
    return 99 * camera + 11 * (top / ch) + left / cw;
}

int RegionCameraBlock(int family) {
    if (family == MF_N2150 || family == MF_TW7000) return 192;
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
    return CRect(scale(cell.left, srcW, clientW), scale(cell.top, srcH, clientH),
                 scale(cell.right, srcW, clientW), scale(cell.bottom, srcH, clientH));
}

void TintPicture(BYTE* p, std::size_t n) {
    for (std::size_t i = 0; i + 2 < n; i += 3) {
        p[i] = p[i] < 80 ? 0 : static_cast<BYTE>(p[i] - 80);
        p[i + 1] = static_cast<BYTE>(std::min(p[i + 1] + 80, 255));
        p[i + 2] = static_cast<BYTE>(std::min(p[i + 2] + 80, 255));
    }
}

CRegionGridModel::CRegionGridModel() : m_picture(kRegionPictureBytes), m_tinted(kRegionPictureBytes) {}

void CRegionGridModel::AddCell(int left, int top, int right, int bottom) {
    CGridItem c;
    c.m_rect = CRect(left, top, right, bottom);
    c.m_bOn = FALSE;
    m_cells.push_front(c);
}

void CRegionGridModel::StoreCell(const CGridItem& cell) {
    const int i = RegionCellIndex(m_nFamily, m_bPal != 0, m_nCamera, cell.m_rect.left, cell.m_rect.top);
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
    b.NormalizeRect();
    bool changed = false;
    for (CGridItem& c : m_cells) {
        CRect x;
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
    const std::int64_t bytes = std::int64_t(width) * height * 3;
    if (!pixels || width <= 0 || height <= 0 || bytes > std::int64_t(kRegionPictureBytes)) {
        m_nWidth = m_nHeight = 0;
        return false;
    }
    m_bYuvSource = yuvSource;
    m_nWidth = width;
    m_nHeight = height;
    std::memcpy(m_picture.data(), pixels, static_cast<std::size_t>(bytes));
    std::memcpy(m_tinted.data(), pixels, static_cast<std::size_t>(bytes));
    TintPicture(m_tinted.data(), static_cast<std::size_t>(bytes));
    ++m_nSerial;
    return true;
}

int CRegionGridModel::SourceWidth() const {
    // A picture no wider than the crop shows whole rather than nothing.
    if (m_bYuvSource == 1 && RegionCropsYuv(m_nFamily) && m_nWidth > 32) return m_nWidth - 32;
    return m_nWidth;
}
