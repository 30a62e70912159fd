// What every day page of a time line shares besides the view model: its controls (Play, Prev, the
// captions, date, time, hour labels and legend) placed and styled from one table, the bar's painting
// (grid, strips, marks, drag rectangle, legend swatches) and the press-drag-release of a zoom.
#pragma once

#include <functional>
#include <vector>

#include "playback/ListPopupDlg.h"
#include "playback/TimeLineView.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDC_TIMELINE_PLAY = 482;
inline constexpr UINT IDC_TIMELINE_PREV = 483;
inline constexpr UINT IDC_TIMELINE_DATE_CAPTION = 790;
inline constexpr UINT IDC_TIMELINE_TIME_CAPTION = 791;
inline constexpr UINT IDC_TIMELINE_UNIT = 792;
inline constexpr UINT IDC_TIMELINE_CHANNEL_FIRST = 793;  // 793-808
inline constexpr UINT IDC_TIMELINE_DATE = 815;
inline constexpr UINT IDC_TIMELINE_TIME = 816;
inline constexpr UINT IDC_TIMELINE_HOUR_FIRST = 820;    // 820-823
inline constexpr UINT IDC_TIMELINE_LEGEND_FIRST = 824;  // 824-829

// The strip colour of a kind index by model type (families 5/7 draw their event kind green).
COLORREF TimeLineKindColour(int modelType, int kind);
// The legend: which kind indexes show, with their swatch x and caption.
struct TimeLineLegendItem {
    int kind = 0, x = 0;
    UINT caption = 0;  // IDS_, 0 for the two texts of model types 5 and 7
    const char* text = nullptr;
};
std::vector<TimeLineLegendItem> TimeLineLegend(int modelType);
// "%04d - %02d - %02d" by date format (month and day as indexes).
CString TimeLineDateText(int year, int month, int day, int dateFormat);
// "%02d : %02d : %02d" of a second of the day.
CString TimeLineClockText(int seconds);
inline constexpr COLORREF kTimeLineCursorColour = RGB(0, 255, 255), kTimeLineDragColour = RGB(255, 0, 0);
inline constexpr COLORREF kTimeLineAfterCursor = RGB(38, 44, 54);

// The page's controls, in the table's order.
struct TimeLineControls {
    CSkinTextButton* play = nullptr;
    CSkinTextButton* prev = nullptr;
    CSkinLabel* captions = nullptr;  // 19: date, time, unit, channels 1-16
    CSkinLabel* date = nullptr;
    CPopupLabel* time = nullptr;
    CSkinLabel* hours = nullptr;    // 4
    CSkinLabel* legends = nullptr;  // 6
};
// Creates and styles them for the model type; returns the legend shown.
std::vector<TimeLineLegendItem> CreateTimeLineControls(CWnd* page, const TimeLineControls& c, int modelType,
                                                       const CString& dateText);
void ShowTimeLineHourLabels(CSkinLabel* hours, const TimeLineView& v);

// A press on the bar, its drag and its release: a click picks, a drag zooms.
struct TimeLineDrag {
    int start = -1, x = -1;
    bool dragging = false;
    // False when the press lies outside the bar (nothing starts).
    bool Press(CPoint p);
    // True when the rectangle changed (repaint).
    bool Move(CPoint p);
    enum class Release { None, Click, Zoom };
    // What the release at p does; `at` gets the release's x on the bar.
    Release Up(CPoint p, int* at);
};

// Grid, the marks under the strips, the strips, the marks over them, the drag rectangle and the legend
// swatches; `marks(over)` paints the page's own marks.
void PaintTimeLineBar(CDC* pDC, int modelType, const std::vector<TimeLineStrip>& strips,
                      const std::vector<TimeLineLegendItem>& legend, const TimeLineDrag& drag,
                      const std::function<void(bool over)>& marks);
// The selected second's marks: the darker bar after it, the cursor line over the strips.
void PaintTimeLineCursor(CDC* pDC, const TimeLineView& v, int selected, bool overStrips);
