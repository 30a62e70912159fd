/*
 * Keeps a table of on and off cells for sixteen cameras and turns mouse presses and stored bounds
 * into one rectangular mask. SetPal sizes the table, SetCamera picks the block the other methods
 * work on, and ShowBounds or Press fills it. UpdateBounds reads the cells back as bounds, while
 * MaskRects turns them into rectangles.
 */
#include "setup/schedule/PrivacyMaskModel.h"

#include <algorithm>
#include <cstring>

void CPrivacyMaskModel::SetPal(bool pal) {
    m_nRows = pal ? 73 : 61;
    m_table.assign(static_cast<std::size_t>(16 * m_nRows * kPrivacyCols), 0);
}

// The range check belongs here because CellAt does none: a column of 89 would read the first cell
// of the next row.
bool CPrivacyMaskModel::IsOn(int row, int col) const {
    if (row < 0 || row >= m_nRows || col < 0 || col >= kPrivacyCols) return false;
    return CellAt(row, col) != 0;
}

void CPrivacyMaskModel::ClearAll() {
    // Clears the current camera's block only. For camera 2 on PAL it starts at byte 2 * 73 * 89 =
    // 12994 and covers 6497 bytes.
    std::memset(&Cell(0, 0), 0, static_cast<std::size_t>(m_nRows * kPrivacyCols));
}

void CPrivacyMaskModel::ShowBounds(const PrivacyBounds& b) {
    ClearAll();
    // Without this return, four zeros would turn on cell (0, 0), because bounds include their last
    // column and row.
    if (b.Empty()) return;
    // Bounds from the record may lie outside the grid or be crossed: only cells inside are touched.
    const int l = std::max(b.left, 0), r = std::min(b.right, kPrivacyCols - 1);
    const int t = std::max(b.top, 0), bo = std::min(b.bottom, m_nRows - 1);
    for (int y = t; y <= bo; ++y)
        for (int x = l; x <= r; ++x) Cell(y, x) = 1;
}

void CPrivacyMaskModel::SetCellsInRect(const RECT& rc) {
    CRect b(rc);
    b.NormalizeRect();
    for (int y = 0; y < m_nRows; ++y)
        for (int x = 0; x < kPrivacyCols; ++x) {
            const int cl = x * kPrivacyCell, ct = y * kPrivacyCell;
            // A cell cut by an edge stays off: a rectangle from x = 2 to 12 takes columns 1 and 2,
            // not column 0.
            if (cl >= b.left && ct >= b.top && cl + kPrivacyCell <= b.right && ct + kPrivacyCell <= b.bottom)
                Cell(y, x) = 1;
        }
}

PrivacyBounds CPrivacyMaskModel::Press(CPoint from, CPoint to) {
    ClearAll();
    if (from.x != to.x || from.y != to.y) {
        CRect b(from.x, from.y, to.x, to.y);
        b.NormalizeRect();
        // Cells overlapping the band with a positive area.
        const int l = std::max(0, b.left / kPrivacyCell), t = std::max(0, b.top / kPrivacyCell);
        // The band's right edge is exclusive, hence the - 1: a band from x = 4 to 8 covers column
        // 1 only, and one from 3 to 9 covers columns 0 to 2.
        const int r = std::min(kPrivacyCols - 1, (b.right - 1) / kPrivacyCell);
        const int bo = std::min(m_nRows - 1, (b.bottom - 1) / kPrivacyCell);
        // Integer division rounds towards zero, so a band wholly left of or above the canvas would
        // otherwise still reach column or row 0.
        if (b.right > 0 && b.bottom > 0)
            for (int y = t; y <= bo; ++y)
                for (int x = l; x <= r; ++x) Cell(y, x) = 1;
    } else if (from.x >= 0 && from.y >= 0) {
        const int x = from.x / kPrivacyCell, y = from.y / kPrivacyCell;
        if (x < kPrivacyCols && y < m_nRows) Cell(y, x) = Cell(y, x) ? 0 : 1;
    }
    return UpdateBounds();
}

// The first on cell from the top gives left and top, the last from the bottom gives right and
// bottom. Two corners are enough only while the on cells form one filled rectangle.
PrivacyBounds CPrivacyMaskModel::UpdateBounds() {
    PrivacyBounds b;
    bool found = false;
    for (int y = 0; y < m_nRows && !found; ++y)
        for (int x = 0; x < kPrivacyCols; ++x)
            if (CellAt(y, x)) {
                b.left = x, b.top = y, found = true;
                break;
            }
    // No cell on: four zeros, as a cleared mask.
    if (!found) return PrivacyBounds{};
    found = false;
    for (int y = m_nRows - 1; y >= 0 && !found; --y)
        for (int x = kPrivacyCols - 1; x >= 0; --x)
            if (CellAt(y, x)) {
                b.right = x, b.bottom = y, found = true;
                break;
            }
    if (b.left == b.right || b.top == b.bottom) {
        ClearAll();
        return PrivacyBounds{};
    }
    return b;
}

std::vector<CRect> CPrivacyMaskModel::MaskRects() const {
    std::vector<CRect> out;
    std::vector<std::pair<int, int>> prev, runs;
    std::size_t firstOfPrev = 0;
    for (int y = 0; y <= m_nRows; ++y) {
        runs.clear();
        if (y < m_nRows)
            for (int x = 0; x < kPrivacyCols;) {
                if (!CellAt(y, x)) {
                    ++x;
                    continue;
                }
                const int s = x;
                while (x < kPrivacyCols && CellAt(y, x)) ++x;
                runs.emplace_back(s, x);
            }
        // Runs are half-open column pairs. Run (2, 5) on row 3 gives the rectangle 8, 12, 20, 16;
        // the same run on row 4 moves its bottom to 20.
        if (y > 0 && runs == prev && y < m_nRows) {
            // The same runs as the row above: those rectangles grow by a row.
            for (std::size_t i = firstOfPrev; i < out.size(); ++i) out[i].bottom += kPrivacyCell;
            continue;
        }
        firstOfPrev = out.size();
        for (const auto& [s, e] : runs)
            out.emplace_back(s * kPrivacyCell, y * kPrivacyCell, e * kPrivacyCell, (y + 1) * kPrivacyCell);
        prev = runs;
    }
    return out;
}
