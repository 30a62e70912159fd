#include "playback/SearchTimeLineDlg.h"

#include <algorithm>
#include <array>
#include <ctime>

#include "platform/resources/ResourceStrings.h"
#include "playback/CalendarMath.h"
#include "playback/EventListDlg.h"
#include "playback/SliderPopupDlg.h"
#include "records/CommandCodes.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr COLORREF kTimeLineSwatch[6] = {RGB(51, 110, 202), RGB(225, 94, 39),  RGB(77, 143, 23),
                                         RGB(214, 174, 26), RGB(167, 16, 158), RGB(215, 22, 66)};
constexpr COLORREF kTimeLineCaptionInk = RGB(90, 90, 120), kTimeLineValueInk = RGB(60, 60, 120);
constexpr COLORREF kTimeLineGrid = RGB(170, 178, 190);

// Play, Prev, labels 790-808, the date and time, the hour labels, the legend captions.
constexpr std::array<DlgControl, 35> kTimeLineControls = [] {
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
    for (int k = 0; k < 6; ++k)
        t[n++] = {
            IDC_TIMELINE_LEGEND_FIRST + static_cast<UINT>(k), CtlClass::Static, {0, 375, 57, 387}, 0, 0};
    return t;
}();

}  // namespace

CString TimeLineClockText(int seconds) {
    CString s;
    s.Format("%02d : %02d : %02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
    return s;
}

COLORREF TimeLineKindColour(int modelType, int kind) {
    int swatch = kind;
    if (modelType == 6 && kind == 3) swatch = 4;
    if ((modelType == 5 || modelType == 7) && kind == 1) swatch = 2;
    return kTimeLineSwatch[std::clamp(swatch, 0, 5)];
}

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
        if (modelType == 3 && k == 4) continue;  // no Audio Event there
        out.push_back({k, x, kCaptions[k], nullptr});
        x += 69;
    }
    return out;
}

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

CSearchTimeLineDlg::CSearchTimeLineDlg(CRemotePanelDlg* panel, int year, int month, int day)
    : CSearchTimeLineDlg(panel, PanelPage::SearchTimeLine, year, month, day) {}

CSearchTimeLineDlg::CSearchTimeLineDlg(CRemotePanelDlg* panel, PanelPage slot, int year, int month, int day)
    : CPanelPage(panel, slot), m_nYear(year), m_nMonth(month), m_nDay(day) {}

CPanelPage* CSearchTimeLineDlg::Make(CRemotePanelDlg& panel, const PanelPageArgs& a) {
    return new CSearchTimeLineDlg(&panel, a.year, a.month, a.day);
}

BOOL CSearchTimeLineDlg::OnInitDialog() {
    CPanelPage::OnInitDialog();
    CRemotePanelDlg& p = *Panel();
    IRemotePanelHost* host = p.Host();
    const int type = p.ModelType();
    m_bmpBack.LoadBitmap(IDB_LOCALSETUP_GLOBAL_BG);
    std::array<CWnd*, 35> controls{};
    int n = 0;
    controls[n++] = &m_btnPlay;
    controls[n++] = &m_btnPrev;
    for (CSkinLabel& l : m_lblCaption) controls[n++] = &l;
    controls[n++] = &m_lblDate;
    controls[n++] = &m_lblTime;
    for (CSkinLabel& l : m_lblHour) controls[n++] = &l;
    for (CSkinLabel& l : m_lblLegend) controls[n++] = &l;
    CreateDlgControls(this, kTimeLineControls, controls, SkinDlgControl);
    m_btnPlay.MoveWindow(&kTimeLineControls[0].rect);
    m_btnPrev.MoveWindow(&kTimeLineControls[1].rect);
    const auto styleButton = [](CSkinTextButton& b) {
        b.SetCaptionFont(9, 0, 700, "Arial Bold");
        const COLORREF c[4] = {RGB(255, 255, 255), RGB(98, 235, 241), RGB(98, 235, 241), RGB(179, 185, 190)};
        std::copy(std::begin(c), std::end(c), b.m_crCaption);
    };
    styleButton(m_btnPlay);
    styleButton(m_btnPrev);
    m_btnPlay.SetCaption(0, LoadResString(IDS_PLAY), TRUE);
    m_btnPrev.SetCaption(0, LoadResString(IDS_PREV), TRUE);
    for (CSkinLabel& l : m_lblCaption)
        l.SetStyle(kTimeLineCaptionInk, kTimeLineCaptionInk, 0, FALSE, TRUE, 9, "Arial Bold");
    m_lblCaption[0].SetText(LoadResString(IDS_DATE));
    m_lblCaption[1].SetText(LoadResString(IDS_TIME));
    m_lblCaption[2].SetText(LoadResString(IDS_HOUR_MARK));
    for (int c = 0; c < 16; ++c) {
        CString t;
        t.Format("%s%02d", LoadResString(IDS_CH).c_str(), c + 1);
        m_lblCaption[3 + c].SetText(t);
    }
    m_lblDate.SetStyle(kTimeLineValueInk, kTimeLineValueInk, 0, FALSE, TRUE, 9, "Arial Bold");
    m_lblDate.SetText(TimeLineDateText(m_nYear, m_nMonth, m_nDay, host ? host->DateFormat() : 0));
    m_lblTime.SetStyle(RGB(0, 210, 230), kTimeLineValueInk, 0, TRUE, TRUE, 9, "Arial Bold");
    for (CSkinLabel& l : m_lblHour)
        l.SetStyle(RGB(132, 132, 132), RGB(132, 132, 132), 0, FALSE, TRUE, 9, "Arial Bold");
    for (CSkinLabel& l : m_lblLegend) l.ShowWindow(SW_HIDE);
    m_legend = TimeLineLegend(type);
    for (std::size_t i = 0; i < m_legend.size() && i < 6; ++i) {
        CSkinLabel& l = m_lblLegend[i];
        const bool two = type == 5 || type == 7;
        l.MoveWindow(two ? (i == 0 ? 0 : 90) : m_legend[i].x - 11, 375, two ? 69 : 57, 12);
        l.SetStyle(kTimeLineValueInk, kTimeLineValueInk, 0, FALSE, TRUE, 7, "Arial Bold");
        l.SetText(m_legend[i].caption ? LoadResString(m_legend[i].caption) : CString(m_legend[i].text));
        l.ShowWindow(SW_SHOW);
    }

    const PanelScreens screens = host ? host->PlayScreens() : PanelScreens{};
    if (screens.singleMode)
        m_btnPlay.ShowWindow(SW_HIDE);
    else
        m_btnPlay.EnableButton(EventPlayAvailable(screens, host && host->ConnInfo().present) ? TRUE : FALSE);
    const PlayOrigin o = host ? host->GetPlayOrigin() : PlayOrigin{};
    m_nSelected = 0;
    if (o.active)
        m_nSelected = static_cast<int>(static_cast<std::int32_t>(o.start) < 0 ? 0 : o.start % 86400);
    m_lblTime.SetText(TimeLineClockText(m_nSelected));
    Relayout();
    return TRUE;
}

void CSearchTimeLineDlg::Relayout() {
    int count = 0;
    const int type = Panel()->ModelType();
    const std::vector<BYTE> recs = Panel()->DayRecords(type == 6, &count);
    count = std::clamp(count, 0, static_cast<int>(recs.size() / (type == 6 ? 12 : 24)));
    m_strips = ComputeTimeLineStrips(type, recs.data(), count, Panel()->m_dwChannelMask, m_view, m_nYear,
                                     m_nMonth, m_nDay);
    UpdateHourLabels();
    Invalidate();
}

void CSearchTimeLineDlg::UpdateHourLabels() {
    for (int k = 0; k < 4; ++k) {
        m_lblHour[k].ShowWindow(SW_HIDE);
        m_lblHour[k].SetText(TimeLineHourLabel(TimeLineHourLabelTime(m_view, k)));
        m_lblHour[k].ShowWindow(SW_SHOW);
    }
}

void CSearchTimeLineDlg::SetSelected(int seconds) {
    m_nSelected = std::clamp(seconds, 0, kTimeLineDay);
    m_lblTime.SetText(TimeLineClockText(m_nSelected));
    Invalidate();
}

void CSearchTimeLineDlg::OnSliderPick(int, int hour, int minute, int second) {
    SetSelected(std::clamp(hour, 0, 23) * 3600 + std::clamp(minute, 0, 59) * 60 + std::clamp(second, 0, 59));
}

BOOL CSearchTimeLineDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 403, 417, TRUE, 0);
    // The grid: four columns of 72 px with ticks every 12 px, sixteen rows of 18 px.
    for (int x = kTimeLineLeft; x <= kTimeLineRight; x += 12) {
        CPen pen(PS_SOLID, 1, kTimeLineGrid);
        CPen* old = pDC->SelectObject(&pen);
        const bool major = (x - kTimeLineLeft) % 72 == 0;
        pDC->MoveTo(x, major ? kTimeLineTop : kTimeLineBottom - 4);
        pDC->LineTo(x, kTimeLineBottom);
        pDC->SelectObject(old);
    }
    PaintMarks(pDC, false);
    const int type = Panel()->ModelType();
    for (const TimeLineStrip& s : m_strips) pDC->FillSolidRect(&s.rect, TimeLineKindColour(type, s.kind));
    PaintMarks(pDC, true);
    if (m_bDragging && m_nDragStart >= 0 && m_nDragX >= 0) {
        CPen pen(PS_SOLID, 2, kTimeLineDragColour);
        CPen* old = pDC->SelectObject(&pen);
        const int a = std::min(m_nDragStart, m_nDragX), b = std::max(m_nDragStart, m_nDragX);
        pDC->MoveTo(a, kTimeLineTop);
        pDC->LineTo(b, kTimeLineTop);
        pDC->LineTo(b, kTimeLineBottom);
        pDC->LineTo(a, kTimeLineBottom);
        pDC->LineTo(a, kTimeLineTop);
        pDC->SelectObject(old);
    }
    for (const TimeLineLegendItem& l : m_legend)
        pDC->FillSolidRect(l.x, 363, 36, 8, kTimeLineSwatch[std::clamp(l.kind, 0, 5)]);
    return TRUE;
}

void CSearchTimeLineDlg::PaintMarks(CDC* pDC, bool overStrips) {
    const int cursor = TimeLineX(m_view, m_nSelected);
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

void CSearchTimeLineDlg::OnBarClick(int x) {
    SetSelected(TimeLinePick(m_view, x));
}

void CSearchTimeLineDlg::OnArrow(bool right) {
    SetSelected(TimeLineArrow(m_view, m_nSelected, right));
}

void CSearchTimeLineDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    Panel()->ClosePopups();
    if (point.x >= kTimeLineLeft && point.x < kTimeLineRight && point.y >= kTimeLineTop &&
        point.y <= kTimeLineBottom) {
        m_nDragStart = std::clamp(static_cast<int>(point.x), kTimeLineLeft, kTimeLineRight - 1);
        m_nDragX = -1;
        m_bDragging = false;
        SetCapture();
        CPanelPage::OnLButtonDown(nFlags, point);
        return;
    }
    m_nDragStart = -1;
}

void CSearchTimeLineDlg::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_nDragStart >= 0 && (nFlags & MK_LBUTTON)) {
        m_nDragX = std::clamp(static_cast<int>(point.x), kTimeLineLeft, kTimeLineRight - 1);
        m_bDragging = m_nDragX != m_nDragStart;
        Invalidate();
    } else {
        Panel()->ClosePopups();
    }
    CPanelPage::OnMouseMove(nFlags, point);
}

void CSearchTimeLineDlg::OnLButtonUp(UINT nFlags, CPoint point) {
    if (m_nDragStart < 0) return CPanelPage::OnLButtonUp(nFlags, point);
    ReleaseCapture();
    const int x = std::clamp(static_cast<int>(point.x), kTimeLineLeft, kTimeLineRight - 1);
    if (x == m_nDragStart) {
        OnBarClick(x);
    } else {
        m_view = TimeLineZoomIn(m_view, m_nDragStart, x);
        Relayout();
    }
    m_bDragging = false;
    m_nDragX = -1;
    Invalidate();
}

void CSearchTimeLineDlg::OnRButtonUp(UINT nFlags, CPoint point) {
    const TimeLineView before = m_view;
    m_view = TimeLineZoomOut(m_view);
    if (!(before == m_view)) Relayout();
    CPanelPage::OnRButtonUp(nFlags, point);
}

BOOL CSearchTimeLineDlg::OnMouseWheel(UINT, short zDelta, CPoint) {
    if (TimeLinePan(m_view, zDelta)) Relayout();
    return TRUE;
}

BOOL CSearchTimeLineDlg::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_LEFT || pMsg->wParam == VK_RIGHT))
        OnArrow(pMsg->wParam == VK_RIGHT);
    return CPanelPage::PreTranslateMessage(pMsg);
}

void CSearchTimeLineDlg::OpenTimePopup() {
    if (Panel()->Waiting()) return;
    SliderPopupItems items;
    items.count = 3;
    items.value[0] = m_nSelected / 3600;
    items.value[1] = m_nSelected % 3600 / 60;
    items.value[2] = m_nSelected % 60;
    m_lblTime.GetWindowRect(&items.anchor);
    items.clickX = (items.anchor.right - items.anchor.left) / 2;
    items.clickY = (items.anchor.bottom - items.anchor.top) / 2;
    items.width = 358;
    Panel()->ShowSliderPopup(this, 3, items);
}

void CSearchTimeLineDlg::OnPlay() {
    CRemotePanelDlg& p = *Panel();
    p.ClosePopups();
    IRemotePanelHost* host = p.Host();
    const int sel = std::min(m_nSelected, kTimeLineDay - 1);
    const DWORD t = static_cast<DWORD>(
        CalendarSeconds({m_nYear, m_nMonth, m_nDay, sel / 3600, sel % 3600 / 60, sel % 60}));
    if (p.SendPanelRequest(DayTimeLinePlayReq(p.m_dwChannelMask, t), false, false) && host) {
        PlayOrigin o;
        o.active = 1;
        o.originPage = PlayOrigin::kDayTimeLine;
        o.start = t;
        o.mask = p.m_dwChannelMask;
        host->SetPlayOrigin(o, 0, 0);
    }
    p.Close();
}

void CSearchTimeLineDlg::OnPrev() {
    CRemotePanelDlg& p = *Panel();
    p.ClosePopups();
    p.PostOpenPage(PanelPage::SearchCalendar);  // the calendar there is, or a new one; this page goes
}

BOOL CSearchTimeLineDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case IDC_TIMELINE_PLAY:
            OnPlay();
            return TRUE;
        case IDC_TIMELINE_PREV:
            OnPrev();
            return TRUE;
        case IDC_TIMELINE_TIME:
            OpenTimePopup();
            return TRUE;
        case IDC_TIMELINE_DATE:
            Panel()->ClosePopups();
            return TRUE;
        default:
            return CPanelPage::OnCommand(wParam, lParam);
    }
}
