// What a page tells a value picker (the entries or values, where it was clicked, how wide the picker
// is) and the pickers' geometry as pure functions: placement under the pointer, the nine-piece frame,
// the rows, and the number picker's rule for typed text.
#pragma once

#include <array>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "platform/ui/Gdi.h"

inline constexpr int kListPopupRows = 31;       // labels of the list picker
inline constexpr int kListPopupMaxCount = 100;  // entries a request holds; more are cut

// The list and number pickers' request. The number picker shows texts[0].
struct ListPopupRequest {
    std::vector<CString> texts;
    RECT rcAnchor{};                 // screen rectangle of the clicked cell
    int nAnchorX = 0, nAnchorY = 0;  // the click inside it
    int nWidth = 100;
};

// The slider picker's request: value mode (a value between a minimum and a maximum) or time mode
// (hours, minutes, seconds in up to three rows).
struct SliderPopupRequest {
    int nRows = 1;
    int nVal1 = 0, nVal2 = 0, nVal3 = 0;  // value mode: value, minimum, maximum
    RECT rcAnchor{};
    int nAnchorX = 0, nAnchorY = 0;
    int nWidth = 328;
};

// The picker of width w and content height h placed with its top centre one pixel below and right of
// the pointer; the window is h + 10 high.
CRect PopupPlacement(const RECT& rcAnchor, int nAnchorX, int nAnchorY, int w, int h);
// The nine frame pieces in bitmap order (corners as they are, the rest stretched).
std::array<CRect, 9> PopupFramePieces(int w, int h);

// The list picker: the entries shown (at most 31 rows' worth, scrolled), each row's background and
// label rectangles, and the height.
struct SetupListPopupLayout {
    int count = 0;    // entries in the request, at most 100
    int visible = 0;  // rows shown at once
    int height = 0;   // content height h
    bool scrolls = false;
    struct Row {
        CRect left, mid, right;  // background pieces
        CRect label;
    };
    std::vector<Row> rows;  // one per visible row
};
SetupListPopupLayout ComputeSetupListPopupLayout(int nCount, int nWidth, bool bFourColumns);
// The first entry shown for a scroll position; it keeps a full list in view.
int ClampListScroll(int nFirst, int nCount, int nVisible);

// The slider picker: rows, names, value labels and sliders by mode.
struct SetupSliderPopupLayout {
    int rows = 1;
    int height = 21;
    struct Row {
        CRect name, value, slider;
        std::vector<CRect> back;  // background pieces, in draw order (cap, middle, cap ...)
    };
    std::vector<Row> row;
    CRect minus, plus;  // value mode only
};
SetupSliderPopupLayout ComputeSetupSliderPopupLayout(int nRows, int nWidth, bool bTimeMode);

// The number picker's edit: the integer that typed text reads as (non-numeric or empty: 0, overflow: 0).
int ReadNumberText(const char* text);
// After a change: the value kept and the new last valid value.
struct NumberPick {
    int value;
    int lastValid;
};
NumberPick ApplyNumberText(const char* text, int nMin, int nMax, int nLastValid);
