// Week schedule grid: 7 days by 24 hours, painted from one whole-grid picture per value and edited
// with clicks and rubber bands. Every change goes straight into the owner's 168-byte table.
#pragma once

#include <list>

#include "platform/resources/ResourceModule.h"
#include "platform/ui/Wnd.h"
#include "ui/GridItem.h"
#include "ui/SkinPainter.h"

class CScheduleGrid : public CWnd {
public:
    static constexpr int kTableSize = 7 * 24;
    CScheduleGrid() = default;
    // hModule NULL: the program's grid (mode 1 multi-state 0-8, else on/off). A module: the client's
    // grid, bitmaps loaded from that module (modes 3 and 4 multi-state 0-3, else on/off).
    void SetMode(HRESMODULE hModule, int nMode);
    void AddCell(int nLeft, int nTop, int nRight, int nBottom);
    BOOL DeleteAllCells();
    void SetAll();
    void ClearAll();
    void SetCellByRect(RECT rc, int nValue);
    void StoreCell(CGridItem& cell, int nValue);
    // Table index of a cell rectangle: (left / 50) * 24 + top / 15; -1 outside the table.
    static int CellIndex(const RECT& rc);
    static CRect CellRect(int nDay, int nHour) {
        return CRect(nDay * 50, nHour * 15, (nDay + 1) * 50, (nHour + 1) * 15);
    }
    const std::list<CGridItem>& Cells() const { return m_cells; }

    BYTE* m_pScheduleTable = nullptr;
    int m_nPaintValue = 0;
    BOOL m_bReadOnly = FALSE;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;

private:
    bool MultiState() const { return m_bClient ? (m_nMode == 3 || m_nMode == 4) : m_nMode == 1; }
    int MaxValue() const { return MultiState() ? (m_bClient ? 3 : 8) : 1; }
    void ApplyBand(const CRect& band);
    void ApplyClick(CPoint pt);

    std::list<CGridItem> m_cells;
    CBitmap m_bmp[9];
    int m_nMode = 0;
    bool m_bClient = false;
    bool m_bTracking = false;
    CPoint m_ptStart, m_ptNow;
};
