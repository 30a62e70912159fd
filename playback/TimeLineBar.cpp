/*
 * Builds, styles and paints the parts that time line pages have in common, and tracks the mouse
 * drag on the bar. CreateTimeLineControls pairs a compile-time table with the page's own control
 * objects and returns the legend, which the page keeps and passes to PaintTimeLineBar on each
 * repaint. The painter calls back into the page for its marks, so the layering is settled here and
 * the marks' content there. TimeLineDrag holds only bar positions; turning them into times or a
 * new view is left to the page.
 */
#include "playback/TimeLineBar.h"

#include <algorithm>
#include <array>

#include "platform/resources/ResourceStrings.h"
#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr COLORREF kTimeLineSwatch[6] = {RGB(51, 110, 202), RGB(225, 94, 39),  RGB(77, 143, 23),
                                         RGB(214, 174, 26), RGB(167, 16, 158), RGB(215, 22, 66)};
constexpr COLORREF kTimeLineCaptionInk = RGB(90, 90, 120), kTimeLineValueInk = RGB(60, 60, 120);
constexpr COLORREF kTimeLineGrid = RGB(170, 178, 190);

// Play, Prev, labels 790-808, the date and time, the hour labels, the legend captions.
constexpr std::array<DlgControl, 35> kTimeLineControls = [] {
    // The row order is a contract with CreateTimeLineControls, which lists its control pointers in
    // the same sequence. The lambda runs at compile time, so writing a row past the array's end
    // would stop the build.
    std::array<DlgControl, 35> t{};
    int n = 0;
    t[n++] = {IDC_TIMELINE_PLAY,
              CtlClass::Button,
              {304, 396, 401, 418},
              IDB_SAVEDPOS_BUTTON,
              WS_VISIBLE | BS_PUSHBUTTON};
    t[n++] = {IDC_TIMELINE_PREV,
              CtlClass::Button,
              {2, 396, 99, 418},
              IDB_SAVEDPOS_BUTTON,
              WS_VISIBLE | BS_PUSHBUTTON};
    t[n++] = {IDC_TIMELINE_DATE_CAPTION, CtlClass::Static, {15, 9, 85, 23}, 0, WS_VISIBLE};
    t[n++] = {IDC_TIMELINE_TIME_CAPTION, CtlClass::Static, {15, 32, 85, 46}, 0, WS_VISIBLE};
    t[n++] = {IDC_TIMELINE_UNIT, CtlClass::Static, {32, 55, 102, 69}, 0, WS_VISIBLE};
    // Channel labels follow the 18 px pitch of the bar's rows: the first starts at y 75, the
    // sixteenth at 75 + 18 * 15 = 345.
    for (int c = 0; c < 16; ++c)
        t[n++] = {IDC_TIMELINE_CHANNEL_FIRST + static_cast<UINT>(c),
                  CtlClass::Static,
                  {32, 75 + 18 * c, 102, 89 + 18 * c},
                  0,
                  WS_VISIBLE};
    t[n++] = {
        IDC_TIMELINE_DATE, CtlClass::Static, {150, 8, 360, 22}, IDB_VALUE_LABEL, WS_VISIBLE | SS_NOTIFY};
    t[n++] = {
        IDC_TIMELINE_TIME, CtlClass::Static, {150, 31, 360, 45}, IDB_VALUE_LABEL, WS_VISIBLE | SS_NOTIFY};
    for (int k = 0; k < 4; ++k)
        t[n++] = {IDC_TIMELINE_HOUR_FIRST + static_cast<UINT>(k),
                  CtlClass::Static,
                  {109 + 72 * k, 54, 164 + 72 * k, 68},
                  0,
                  WS_VISIBLE};
    // Legend labels start without WS_VISIBLE and all on one rectangle; CreateTimeLineControls
    // moves and shows the ones the model type uses.
    for (int k = 0; k < 6; ++k)
        t[n++] = {
            IDC_TIMELINE_LEGEND_FIRST + static_cast<UINT>(k), CtlClass::Static, {0, 375, 57, 387}, 0, 0};
    return t;
}();

}  // namespace

// Does no range check: 3661 gives 01 : 01 : 01, and 86400 would give 24 : 00 : 00.
CString TimeLineClockText(int seconds) {
    CString s;
    s.Format("%02d : %02d : %02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
    return s;
}

// Maps a record kind to a swatch, which differ in two cases: kind 3 of type 6 takes swatch 4, and
// kind 1 of types 5 and 7 takes swatch 2. An index outside the table is clamped to its nearest
// end.
COLORREF TimeLineKindColour(int modelType, int kind) {
    int swatch = kind;
    if (modelType == 6 && kind == 3) swatch = 4;
    if ((modelType == 5 || modelType == 7) && kind == 1) swatch = 2;
    return kTimeLineSwatch[std::clamp(swatch, 0, 5)];
}

// The kind stored in an item is used directly as a swatch index when the legend is painted,
// without TimeLineKindColour. That is why the event entry of types 5 and 7 says 2, the swatch
// their kind 1 strips are drawn in.
std::vector<TimeLineLegendItem> TimeLineLegend(int modelType) {
    static constexpr UINT kCaptions[6] = {IDS_NORMAL_TL, IDS_ALARM,       IDS_MOTION,
                                          IDS_SCHEDULE,  IDS_AUDIO_EVENT, IDS_DURATION};
    std::vector<TimeLineLegendItem> out;
    if (modelType == 5 || modelType == 7) {
        out.push_back({0, 20, 0, "Continuous Recording"});
        out.push_back({2, 100, 0, "Event Recording"});
        return out;
    }
    const int shown = modelType == 6 ? 3 : 6;
    int x = 11;
    for (int k = 0; k < shown; ++k) {
        // Skipping leaves x where it is, so no gap appears: for type 3 the last entry moves up to
        // 11 + 4 * 69 = 287 instead of 356.
        if (modelType == 3 && k == 4) continue;  // no Audio Event there
        out.push_back({k, x, kCaptions[k], nullptr});
        x += 69;
    }
    return out;
}

// Month 2 and day 4 print as 03 and 05. Format 0 puts the year first, 1 the month, and any other
// value the day.
CString TimeLineDateText(int year, int month, int day, int dateFormat) {
    CString s;
    if (dateFormat == 0)
        s.Format("%04d - %02d - %02d", year, month + 1, day + 1);
    else if (dateFormat == 1)
        s.Format("%02d - %02d - %04d", month + 1, day + 1, year);
    else
        s.Format("%02d - %02d - %04d", day + 1, month + 1, year);
    return s;
}

std::vector<TimeLineLegendItem> CreateTimeLineControls(CWnd* page, const TimeLineControls& c, int modelType,
                                                       const CString& dateText) {
    // Pointers are matched to table rows by position. Changing the order here without changing the
    // table gives a control the id, rectangle and style of another.
    std::array<CWnd*, 35> controls{};
    int n = 0;
    controls[n++] = c.play;
    controls[n++] = c.prev;
    for (int k = 0; k < 19; ++k) controls[n++] = &c.captions[k];
    controls[n++] = c.date;
    controls[n++] = c.time;
    for (int k = 0; k < 4; ++k) controls[n++] = &c.hours[k];
    for (int k = 0; k < 6; ++k) controls[n++] = &c.legends[k];
    CreateDlgControls(page, kTimeLineControls, controls, SkinDlgControl);
    c.play->MoveWindow(&kTimeLineControls[0].rect);
    c.prev->MoveWindow(&kTimeLineControls[1].rect);
    const auto styleButton = [](CSkinTextButton& b) {
        b.SetCaptionFont(9, 0, 700, "Arial Bold");
        const COLORREF ink[4] = {RGB(255, 255, 255), RGB(98, 235, 241), RGB(98, 235, 241),
                                 RGB(179, 185, 190)};
        std::copy(std::begin(ink), std::end(ink), b.m_crCaption);
    };
    styleButton(*c.play);
    styleButton(*c.prev);
    c.play->SetCaption(0, LoadResString(IDS_PLAY), TRUE);
    c.prev->SetCaption(0, LoadResString(IDS_PREV), TRUE);
    for (int k = 0; k < 19; ++k)
        c.captions[k].SetStyle(kTimeLineCaptionInk, kTimeLineCaptionInk, 0, FALSE, TRUE, 9, "Arial Bold");
    c.captions[0].SetText(LoadResString(IDS_DATE));
    c.captions[1].SetText(LoadResString(IDS_TIME));
    c.captions[2].SetText(LoadResString(IDS_HOUR_MARK));
    // The first three captions are date, time and unit, so channel index 0 is caption 3 and its
    // text ends in 01.
    for (int ch = 0; ch < 16; ++ch) {
        CString t;
        t.Format("%s%02d", LoadResString(IDS_CH).c_str(), ch + 1);
        c.captions[3 + ch].SetText(t);
    }
    c.date->SetStyle(kTimeLineValueInk, kTimeLineValueInk, 0, FALSE, TRUE, 9, "Arial Bold");
    c.date->SetText(dateText);
    c.time->SetStyle(RGB(0, 210, 230), kTimeLineValueInk, 0, TRUE, TRUE, 9, "Arial Bold");
    for (int k = 0; k < 4; ++k)
        c.hours[k].SetStyle(RGB(132, 132, 132), RGB(132, 132, 132), 0, FALSE, TRUE, 9, "Arial Bold");
    // All six start hidden, and the loop below shows one per legend entry, so a model type with
    // fewer entries leaves no stray labels.
    for (int k = 0; k < 6; ++k) c.legends[k].ShowWindow(SW_HIDE);
    std::vector<TimeLineLegendItem> legend = TimeLineLegend(modelType);
    for (std::size_t i = 0; i < legend.size() && i < 6; ++i) {
        CSkinLabel& l = c.legends[i];
        const bool two = modelType == 5 || modelType == 7;
        // Apart from the two-entry legend, a label starts 11 px left of its swatch and is 57 wide,
        // which centres it under the 36 px swatch: a swatch at 80 spans 80 to 116, its label 69 to
        // 126.
        l.MoveWindow(two ? (i == 0 ? 0 : 90) : legend[i].x - 11, 375, two ? 69 : 57, 12);
        l.SetStyle(kTimeLineValueInk, kTimeLineValueInk, 0, FALSE, TRUE, 7, "Arial Bold");
        l.SetText(legend[i].caption ? LoadResString(legend[i].caption) : CString(legend[i].text));
        l.ShowWindow(SW_SHOW);
    }
    return legend;
}

// Hiding a label first makes Windows invalidate the page area beneath it, so the background is
// redrawn there and the old text does not show through the new one.
void ShowTimeLineHourLabels(CSkinLabel* hours, const TimeLineView& v) {
    for (int k = 0; k < 4; ++k) {
        hours[k].ShowWindow(SW_HIDE);
        hours[k].SetText(TimeLineHourLabel(TimeLineHourLabelTime(v, k)));
        hours[k].ShowWindow(SW_SHOW);
    }
}

// The right edge is excluded but the bottom edge still counts as the bar. A press outside sets
// start to -1, which makes the following Move and Up do nothing.
bool TimeLineDrag::Press(CPoint p) {
    if (p.x >= kTimeLineLeft && p.x < kTimeLineRight && p.y >= kTimeLineTop && p.y <= kTimeLineBottom) {
        start = std::clamp(static_cast<int>(p.x), kTimeLineLeft, kTimeLineRight - 1);
        x = -1;
        dragging = false;
        return true;
    }
    start = -1;
    return false;
}

// Answers true for any move while a press is held, even at an unchanged x. Coming back to the
// start clears dragging, and that repaint is what removes the rectangle.
bool TimeLineDrag::Move(CPoint p) {
    if (start < 0) return false;
    x = std::clamp(static_cast<int>(p.x), kTimeLineLeft, kTimeLineRight - 1);
    dragging = x != start;
    return true;
}

// Only the clamped x decides: the same x as the press is a click however far the pointer wandered
// in between, and a single pixel of difference is a zoom. `start` is left alone because the caller
// still needs it as the other end of the zoom.
TimeLineDrag::Release TimeLineDrag::Up(CPoint p, int* at) {
    if (start < 0) return Release::None;
    const int ux = std::clamp(static_cast<int>(p.x), kTimeLineLeft, kTimeLineRight - 1);
    if (at) *at = ux;
    const Release r = ux == start ? Release::Click : Release::Zoom;
    dragging = false;
    x = -1;
    return r;
}

void PaintTimeLineBar(CDC* pDC, int modelType, const std::vector<TimeLineStrip>& strips,
                      const std::vector<TimeLineLegendItem>& legend, const TimeLineDrag& drag,
                      const std::function<void(bool over)>& marks) {
    // The grid: four columns of 72 px with ticks every 12 px, sixteen rows of 18 px.
    for (int x = kTimeLineLeft; x <= kTimeLineRight; x += 12) {
        CPen pen(PS_SOLID, 1, kTimeLineGrid);
        CPen* old = pDC->SelectObject(&pen);
        // Lines stand 12 px apart and every sixth runs the full height: offset 144 is such a line,
        // offset 156 just a 4 px tick at the bottom.
        const bool major = (x - kTimeLineLeft) % 72 == 0;
        pDC->MoveTo(x, major ? kTimeLineTop : kTimeLineBottom - 4);
        pDC->LineTo(x, kTimeLineBottom);
        // The old pen goes back before `pen` leaves scope, since a GDI object must not be deleted
        // while it is selected into a device context.
        pDC->SelectObject(old);
    }
    // Marks drawn now cover the grid but are covered by the strips, so recordings stay visible on
    // top of them. The second call draws over the strips.
    if (marks) marks(false);
    for (const TimeLineStrip& s : strips) pDC->FillSolidRect(&s.rect, TimeLineKindColour(modelType, s.kind));
    if (marks) marks(true);
    if (drag.dragging && drag.start >= 0 && drag.x >= 0) {
        CPen pen(PS_SOLID, 2, kTimeLineDragColour);
        CPen* old = pDC->SelectObject(&pen);
        const int a = std::min(drag.start, drag.x), b = std::max(drag.start, drag.x);
        pDC->MoveTo(a, kTimeLineTop);
        pDC->LineTo(b, kTimeLineTop);
        pDC->LineTo(b, kTimeLineBottom);
        pDC->LineTo(a, kTimeLineBottom);
        pDC->LineTo(a, kTimeLineTop);
        pDC->SelectObject(old);
    }
    for (const TimeLineLegendItem& l : legend)
        pDC->FillSolidRect(l.x, 363, 36, 8, kTimeLineSwatch[std::clamp(l.kind, 0, 5)]);
}

// The selected second may lie outside the zoomed view. Left of it, the darker area starts at the
// bar's left edge and fills the whole bar; right of it, nothing is darkened. The cursor line
// appears only when its x falls on the bar.
void PaintTimeLineCursor(CDC* pDC, const TimeLineView& v, int selected, bool overStrips) {
    const int cursor = TimeLineX(v, selected);
    if (!overStrips) {
        if (cursor < kTimeLineRight) {
            const int from = std::max(cursor, kTimeLineLeft);
            pDC->FillSolidRect(from, kTimeLineTop, kTimeLineRight - from, kTimeLineBottom - kTimeLineTop,
                               kTimeLineAfterCursor);
        }
        return;
    }
    if (cursor >= kTimeLineLeft && cursor < kTimeLineRight) {
        CPen pen(PS_SOLID, 1, kTimeLineCursorColour);
        CPen* old = pDC->SelectObject(&pen);
        pDC->MoveTo(cursor, kTimeLineTop);
        pDC->LineTo(cursor, kTimeLineBottom);
        pDC->SelectObject(old);
    }
}
