// The privacy editor's grid without a window: 89 columns of 4 x 4-pixel cells, 73 rows (PAL) or 61
// (NTSC), one camera's mask as one rectangle of on cells, read back as its four bounds.
#pragma once

#include <vector>

#include "platform/base/Geometry.h"
#include "platform/base/Types.h"

inline constexpr int kPrivacyCols = 89;
inline constexpr int kPrivacyCell = 4;

// Columns LEFT..RIGHT and rows TOP..BOTTOM, the last covered ones included; all four 0: no mask.
struct PrivacyBounds {
    int left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const PrivacyBounds&) const = default;
    bool Empty() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
};

class CPrivacyMaskModel {
public:
    CPrivacyMaskModel() { SetPal(true); }
    // Rebuilds the table of 16 camera blocks, every cell off.
    void SetPal(bool pal);
    int Rows() const { return m_nRows; }
    bool Pal() const { return m_nRows == 73; }

    void SetCamera(int camera) { m_nCamera = camera < 0 ? 0 : camera > 15 ? 15 : camera; }
    int Camera() const { return m_nCamera; }

    bool IsOn(int row, int col) const;
    void ClearAll();
    // The camera's stored mask: clears, then turns on the columns and rows of the bounds that lie in
    // the grid.
    void ShowBounds(const PrivacyBounds& b);
    // Every cell lying wholly inside the rectangle (canvas pixels) on.
    void SetCellsInRect(const RECT& rc);
    // A press at `from` released at `to`: the mask is cleared, a band turns on every cell it overlaps
    // with a positive area, a click toggles the cell under it; returns the new bounds.
    PrivacyBounds Press(CPoint from, CPoint to);
    // The bounds of the camera's on cells; a mask narrower than two columns or rows, or none, is
    // cleared and reads as all zeros.
    PrivacyBounds UpdateBounds();
    // The camera's on cells as rectangles of canvas pixels: runs of a row, rows of the same runs merged.
    std::vector<CRect> MaskRects() const;

private:
    BYTE& Cell(int row, int col) {
        return m_table[static_cast<std::size_t>((m_nCamera * m_nRows + row) * kPrivacyCols + col)];
    }
    BYTE CellAt(int row, int col) const {
        return m_table[static_cast<std::size_t>((m_nCamera * m_nRows + row) * kPrivacyCols + col)];
    }

    int m_nRows = 73;
    int m_nCamera = 0;
    std::vector<BYTE> m_table;
};
