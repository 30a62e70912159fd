/*
 * Computes the pickers' geometry and reads typed numbers, with no window or shared state involved.
 * The layout functions limit the row count first, then derive the height and the rectangles from
 * it. Rows are 21 pixels high and start 5 pixels down, under the frame's top edge, so the height
 * they return is the content height that PopupPlacement and PopupFramePieces extend by 10.
 */
#include "setup/SetupPopupRequests.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

// With a cell at left 300, top 200, a click at (20, 8) and a 100 by 21 picker, x is 300 + 20 - 50
// + 1 = 271 and y is 209; the bottom is 209 + 21 + 10 = 240.
CRect PopupPlacement(const RECT& rcAnchor, int nAnchorX, int nAnchorY, int w, int h) {
    const int x = rcAnchor.left + nAnchorX - w / 2 + 1;
    const int y = rcAnchor.top + nAnchorY + 1;
    return CRect(x, y, x + w, y + h + 10);
}

std::array<CRect, 9> PopupFramePieces(int w, int h) {
    return {CRect(0, 0, 5, 5),          CRect(5, 0, w - 5, 5),          CRect(w - 5, 0, w, 5),
            CRect(0, 5, 5, h + 5),      CRect(5, 5, w - 5, h + 5),      CRect(w - 5, 5, w, h + 5),
            CRect(0, h + 5, 5, h + 10), CRect(5, h + 5, w - 5, h + 10), CRect(w - 5, h + 5, w, h + 10)};
}

SetupListPopupLayout ComputeSetupListPopupLayout(int nCount, int nWidth, bool bFourColumns) {
    SetupListPopupLayout l;
    l.count = std::clamp(nCount, 0, kListPopupMaxCount);
    const int w = nWidth;
    if (bFourColumns) {
        // Four columns hold the 31 labels' worth of rows at most: eight rows.
        l.visible = std::min(l.count, kListPopupRows);
        l.scrolls = l.count > l.visible;
        // Rounds up so that a partly filled last row counts: 31 entries give 34 / 4 = 8 rows, a
        // height of 168.
        const int rows = (l.visible + 3) / 4;
        l.height = 21 * rows;
        // The 13 pixels are two 5-pixel edges and three 1-pixel gaps. A width of 413 gives columns
        // of 100 starting at 5, 106, 207 and 308, the last ending at 408, 5 short of the edge.
        const int cw = (w - 13) / 4;
        for (int i = 0; i < l.visible; ++i) {
            const int r = i / 4, c = i % 4;
            const int top = 5 + 21 * r, bottom = top + 21;
            const int x0 = (cw + 1) * c + 5, x1 = x0 + cw;
            l.rows.push_back(
                {CRect(x0, top, x0 + 5, bottom), CRect(x0 + 5, top, x1 - 6, bottom),
                 CRect(x1 - 6, top, x1, bottom),
                 CRect((cw + 1) * c + 13, 9 + 21 * r, (cw + 1) * c + 13 + cw - 16, 9 + 21 * r + 14)});
        }
        return l;
    }
    l.visible = std::min(l.count, kListPopupRows);
    l.scrolls = l.count > l.visible;
    l.height = 21 * l.visible;
    for (int i = 0; i < l.visible; ++i) {
        const int top = 5 + 21 * i, bottom = top + 21;
        l.rows.push_back({CRect(5, top, 10, bottom), CRect(10, top, w - 11, bottom),
                          CRect(w - 11, top, w - 5, bottom),
                          CRect(w / 4, 9 + 21 * i, w / 4 + 5 * w / 8, 9 + 21 * i + 14)});
    }
    return l;
}

int ClampListScroll(int nFirst, int nCount, int nVisible) {
    // With 40 entries and 31 visible the first entry stays within 0 to 9. The inner max keeps the
    // upper bound from going below 0 for a short list, which std::clamp does not allow.
    return std::clamp(nFirst, 0, std::max(0, nCount - nVisible));
}

SetupSliderPopupLayout ComputeSetupSliderPopupLayout(int nRows, int nWidth, bool bTimeMode) {
    SetupSliderPopupLayout l;
    l.rows = std::clamp(nRows, 1, bTimeMode ? 3 : 1);
    l.height = 21 * l.rows;
    const int w = nWidth;
    for (int i = 0; i < l.rows; ++i) {
        const int top = 5 + 21 * i, bottom = top + 21;
        SetupSliderPopupLayout::Row r;
        if (bTimeMode) {
            // Two strips of three pieces, one behind the name and one behind the slider and value.
            // DrawRows takes the pieces in threes, so keep the number a multiple of three.
            r.back = {CRect(5, top, 10, bottom),      CRect(10, top, 65, bottom),
                      CRect(65, top, 71, bottom),     CRect(73, top, 78, bottom),
                      CRect(78, top, w - 11, bottom), CRect(w - 11, top, w - 5, bottom)};
            r.name = CRect(18, 9 + 21 * i, 18 + 44, 9 + 21 * i + 14);
            r.value = CRect(313, 9 + 21 * i, 313 + 32, 9 + 21 * i + 14);
            r.slider = CRect(110, 10 + 21 * i, 110 + 190, 10 + 21 * i + 9);
        } else {
            r.back = {CRect(5, top, 10, bottom), CRect(10, top, w - 11, bottom),
                      CRect(w - 11, top, w - 5, bottom)};
            r.value = CRect(278, 9 + 21 * i, 278 + 37, 9 + 21 * i + 14);
            r.slider = CRect(40, 10 + 21 * i, 40 + 190, 10 + 21 * i + 9);
        }
        l.row.push_back(r);
    }
    if (!bTimeMode) {
        l.minus = CRect(20, 9, 40, 23);
        l.plus = CRect(243, 9, 263, 23);
    }
    return l;
}

int ReadNumberText(const char* text) {
    if (!text) return 0;
    // strtol sets errno on overflow but does not clear it, so an older ERANGE would turn a good
    // number into 0. Reading stops at the first non-digit: "12ab" gives 12.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || v > INT_MAX || v < INT_MIN) return 0;
    return static_cast<int>(v);
}

// For a range of 1 to 60 and a last valid 10, "75" gives 10 and so does empty text, which reads as
// 0. If the range includes 0, empty text is accepted as 0.
NumberPick ApplyNumberText(const char* text, int nMin, int nMax, int nLastValid) {
    const int v = ReadNumberText(text);
    if (v >= nMin && v <= nMax) return {v, v};
    return {nLastValid, nLastValid};
}
