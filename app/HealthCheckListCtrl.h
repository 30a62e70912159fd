// The health check's site list: owner-drawn rows with the status cell coloured by the connection, and
// a drop-down over a detail cell of the focused row with every value behind its summary; the chosen
// entry becomes the cell's text.
#pragma once

#include <vector>

#include "platform/ui/ListCtrl.h"
#include "ui/SkinListCtrl.h"

// What the list needs of its window: the row table and the connections behind the rows.
class IHealthListOwner {
public:
    virtual ~IHealthListOwner() = default;
    virtual bool RowConnected(int row) const = 0;
    // A detail cell's entries; empty when the row has no connection or it has gone.
    virtual std::vector<CString> CellEntries(int row, int column) const = 0;
    // The chosen entry, written into the cell.
    virtual void CellChosen(int row, int column, const CString& text) = 0;
};

class CHealthCheckListCtrl : public CListCtrl {
public:
    CHealthCheckListCtrl();
    // Only the column count and the colour take effect: the row font is always the 9-point skin font.
    void SetSkin(int nColumns, COLORREF crText, BOOL bBold, int nFontHeight, const CString& strFace);
    void SetTextColor(COLORREF crText) { m_crText = crText; }
    void SetOwnerRows(IHealthListOwner* owner) { m_pOwner = owner; }

    // Row and column under a client point; false outside the rows.
    bool CellAt(CPoint point, int* row, int* column) const;
    // Opens the drop-down over (row, column); false when nothing can be shown.
    bool ShowCellList(int row, int column, const std::vector<CString>& entries);
    // The open drop-down, or null.
    CComboBox* CellList() const;
    void CloseCellList();
    void OnEndLabelEdit(const NMLVDISPINFO& info);

protected:
    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) override;
    void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::vector<int> ColumnWidths() const;
    COLORREF m_crText;
    CFont m_font;
    int m_nColumns = 0;
    IHealthListOwner* m_pOwner = nullptr;
    HWND m_hCellList = nullptr;
};
