/*
 * Holds a list of cell rectangles with values and copies stored values into the byte table behind
 * m_pScheduleTable. A mouse edit starts in OnLButtonDown and ends in OnLButtonUp, which picks
 * ApplyBand or ApplyClick; these write through StoreCell, as do the public setters, so list and
 * table change together. OnPaint reads only the list, and values already in the table are not
 * loaded back into it. SetMode fixes the value range and loads the pictures, so it has to run
 * before cells can be drawn.
 */
#include "ui/ScheduleGrid.h"

#include <cstdlib>

#include "ui/SkinSlider.h"
#include "resources/ResourceIds.h"

void CScheduleGrid::SetMode(HRESMODULE hModule, int nMode) {
    m_nMode = nMode;
    m_bClient = hModule != nullptr;
    for (CBitmap& b : m_bmp) b.DeleteObject();
    // The client's module is made current only while its bitmaps load; the previous one is put
    // back at the end.
    const HRESMODULE previous = m_bClient ? ResSetCurrentModule(hModule) : nullptr;
    if (MultiState()) {
        for (int v = 0; v <= MaxValue(); ++v) m_bmp[v].LoadBitmap(IDB_SCHEDULE_0 + static_cast<UINT>(v));
    } else {
        m_bmp[0].LoadBitmap(IDB_SCHEDULE_OFF);
        m_bmp[1].LoadBitmap(IDB_SCHEDULE_ON);
    }
    if (m_bClient) ResSetCurrentModule(previous);
}

void CScheduleGrid::AddCell(int l, int t, int r, int b) {
    CGridItem cell;
    cell.m_rect = CRect(l, t, r, b);
    cell.m_nValue = 0;
    // New cells go to the front, so where cells overlap ApplyClick meets the newest first.
    m_cells.push_front(cell);
}

BOOL CScheduleGrid::DeleteAllCells() {
    m_cells.clear();
    if (IsWindow()) Invalidate(FALSE);
    return TRUE;
}

int CScheduleGrid::CellIndex(const RECT& rc) {
    // Division truncates toward zero, so a left of -10 would otherwise count as day 0. In range,
    // left 100 and top 45 give 2 * 24 + 3 = 51.
    if (rc.left < 0 || rc.top < 0) return -1;
    const int i = (rc.left / 50) * 24 + rc.top / 15;
    return i < kTableSize ? i : -1;
}

void CScheduleGrid::StoreCell(CGridItem& cell, int nValue) {
    cell.m_nValue = nValue;
    // A cell outside the 7 x 24 table is never written past it.
    const int i = CellIndex(cell.m_rect);
    if (m_pScheduleTable && i >= 0) m_pScheduleTable[i] = static_cast<BYTE>(nValue & 0xFF);
}

void CScheduleGrid::SetAll() {
    for (CGridItem& c : m_cells) StoreCell(c, MultiState() ? m_nPaintValue : 1);
    if (IsWindow()) Invalidate(FALSE);
}

void CScheduleGrid::ClearAll() {
    for (CGridItem& c : m_cells) StoreCell(c, 0);
    if (m_pScheduleTable)
        for (int i = 0; i < kTableSize; ++i) m_pScheduleTable[i] = 0;
    if (IsWindow()) Invalidate(FALSE);
}

void CScheduleGrid::SetCellByRect(RECT rc, int nValue) {
    for (CGridItem& c : m_cells)
        if (c.m_rect == CRect(rc)) StoreCell(c, nValue);
    if (IsWindow()) Invalidate(FALSE);
}

void CScheduleGrid::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    COffscreenDC off(&dc, &rc);
    off.FillSolidRect(&rc, dc.GetBkColor());
    CSkinPainter::DrawSkinBitmap(&off, m_bmp[0], 0, 0, rc.Width(), rc.Height(), FALSE, 0);
    off.SetStretchBltMode(COLORONCOLOR);
    CDC src;
    src.CreateCompatibleDC(&off);
    for (const CGridItem& c : m_cells) {
        if (c.m_nValue < 0 || c.m_nValue > 8 || !m_bmp[c.m_nValue].GetSafeHandle()) continue;
        src.SelectObject(&m_bmp[c.m_nValue]);
        const CRect& r = c.m_rect;
        // Equal offsets on both sides make each cell cut its own patch out of the whole-grid
        // picture.
        off.StretchBlt(r.left, r.top, r.Width(), r.Height(), &src, r.left, r.top, r.Width(), r.Height(),
                       SRCCOPY);
    }
}

void CScheduleGrid::ApplyBand(const CRect& band) {
    CRect b = band;
    // Dragging up or left gives reversed edges, which must be swapped before intersecting.
    b.NormalizeRect();
    const int v = MultiState() ? m_nPaintValue : 1;
    for (CGridItem& c : m_cells) {
        CRect x;
        if (x.IntersectRect(c.m_rect, b)) StoreCell(c, v);
    }
}

// Changes only the first cell containing the point. In client modes 3 and 4 repeated clicks on a 0
// cell give 1, 2, 3, 0; the program's multi-state grid writes the paint value instead.
void CScheduleGrid::ApplyClick(CPoint pt) {
    for (CGridItem& c : m_cells) {
        if (!c.m_rect.PtInRect(pt)) continue;
        if (m_bClient) {
            // The client's grid steps through its values.
            StoreCell(c, c.m_nValue + 1 > MaxValue() ? 0 : c.m_nValue + 1);
        } else if (MultiState()) {
            StoreCell(c, m_nPaintValue > 8 ? 0 : m_nPaintValue);
        } else {
            StoreCell(c, c.m_nValue + 1 > 1 ? 0 : c.m_nValue + 1);
        }
        return;
    }
}

// The band runs from the press to the release; a release without movement is a click.
void CScheduleGrid::OnLButtonDown(UINT, CPoint point) {
    if (m_bReadOnly) return;
    m_bTracking = true;
    m_ptStart = m_ptNow = point;
    SetCapture();
    Default();
}

void CScheduleGrid::OnMouseMove(UINT, CPoint point) {
    if (m_bTracking) m_ptNow = point;
    Default();
}

void CScheduleGrid::OnLButtonUp(UINT, CPoint point) {
    if (m_bReadOnly) return;
    if (m_bTracking) {
        m_bTracking = false;
        if (GetCapture() == this) ReleaseCapture();
        m_ptNow = point;
        // One pixel of drift per axis still counts as a click: (10,10) to (11,11) reaches
        // ApplyClick, (10,10) to (12,12) ApplyBand.
        if (std::abs(m_ptNow.x - m_ptStart.x) > 1 || std::abs(m_ptNow.y - m_ptStart.y) > 1)
            ApplyBand(CRect(m_ptStart.x, m_ptStart.y, m_ptNow.x, m_ptNow.y));
        else
            ApplyClick(m_ptStart);
    }
    Invalidate(FALSE);
    Default();
}
