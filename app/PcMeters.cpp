/*
 * Draws small scrolling graphs of processor load and network rate. Start, which needs an existing
 * window, sizes the history and sets a one-second timer; each tick adds a value, updates the
 * caption and invalidates the control, and OnPaint redraws everything from the history.
 */
#include "app/PcMeters.h"

#include "ui/SkinSlider.h"

void CMeterGraph::PreSubclassWindow() {
    LOGFONT lf{};
    // If the stock font is not available, lf stays zeroed and the font is created with default
    // attributes.
    if (auto* f = dynamic_cast<CFont*>(GetStockObject(DEFAULT_GUI_FONT))) f->GetLogFont(&lf);
    m_font.CreateFontIndirect(&lf);
}

void CMeterGraph::AllocateHistory() {
    CRect rc;
    GetClientRect(&rc);
    // One point per step plus one: a width of 100 with a step of 2 gives 51. The size is fixed
    // here, and Append keeps it by dropping the oldest point.
    m_history.assign(static_cast<size_t>(std::max(0, rc.Width()) / m_nStep + 1), Point{});
}

void CMeterGraph::Append(double value) {
    // Before AllocateHistory there is nothing to erase, so the value is ignored.
    if (m_history.empty()) return;
    m_history.erase(m_history.begin());
    m_history.push_back({value, 1});
}

void CMeterGraph::OnTimer(UINT_PTR nId) {
    if (nId == kMeterTimer)
        Tick();
    else
        CStatic::OnTimer(nId);
}

void CMeterGraph::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    COffscreenDC mem(&dc, &rc);
    mem.FillSolidRect(&rc, RGB(0, 0, 0));

    CPen grid(PS_SOLID, 1, RGB(0, 130, 66));
    CPen* oldPen = mem.SelectObject(&grid);
    // Each paint moves the vertical lines one pixel left, and after 0 they start again at m_nCell.
    if (--m_nGridX < 0) m_nGridX = m_nCell;
    if (m_nGridX > m_nCell) m_nGridX = 0;
    for (int x = m_nGridX; x < rc.right; x += m_nCell) {
        mem.MoveTo(x, rc.top);
        mem.LineTo(x, rc.bottom);
    }
    for (int y = rc.bottom - 1 - m_nGridY; y >= rc.top; y -= HorizontalGridStep()) {
        mem.MoveTo(rc.left, y);
        mem.LineTo(rc.right, y);
    }

    CPen data(PS_SOLID, 1, RGB(0, 255, 0));
    mem.SelectObject(&data);
    const size_t n = static_cast<size_t>(rc.Width() / m_nStep);
    std::vector<POINT> pts;
    pts.push_back({rc.left, rc.bottom});
    // Scale gives a fraction of the height: 0.25 in a graph 100 pixels high lies 25 above the
    // bottom.
    for (size_t k = 0; k < n && k < m_history.size(); ++k)
        pts.push_back({rc.left + m_nStep * static_cast<LONG>(k),
                       static_cast<LONG>(rc.bottom - rc.Height() * Scale(m_history[k].value))});
    mem.Polyline(pts.data(), static_cast<int>(pts.size()));
    // Puts the original pen back, so neither local pen is still selected when it is destroyed.
    mem.SelectObject(oldPen);

    LOGFONT lf{};
    m_font.GetLogFont(&lf);
    CFont* oldFont = mem.SelectObject(&m_font);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(RGB(0, 255, 255));
    mem.TextOut(m_nCell / 2, rc.bottom - m_nCell / 2 + lf.lfHeight, m_strCaption);
    mem.SelectObject(oldFont);
}

CCpuMeter::~CCpuMeter() {
    m_query.Close();
}

void CCpuMeter::Start() {
    AllocateHistory();
    m_query.Open();
    m_nCounter = m_query.AddCounter(kProcessorTimePath);
    SetTimer(kMeterTimer, 1000);
}

void CCpuMeter::OnDestroy() {
    // The timer goes first, so that no tick reads a closed query.
    KillTimer(kMeterTimer);
    m_query.Close();
    CStatic::OnDestroy();
}

void CCpuMeter::Tick() {
    double plotted = 0;
    if (m_query.Collect()) {
        const int v = m_query.ReadCounter(m_nCounter);
        if (v != kPdhReadFailed) {
            int lo = 0, hi = 0, mean = 0;
            // The caption shows the mean while the graph plots the current reading; if the
            // statistics fail, the previous caption stays.
            if (m_query.GetStatistics(m_nCounter, &lo, &hi, &mean)) m_strCaption.Format("CPU %d%%", mean);
            plotted = v;
        }
        // A failed reading plots 0, like a failed collection.
    }
    Append(plotted);
    Invalidate(FALSE);
}

void CNetRateGraph::Start() {
    AllocateHistory();
    SetTimer(kMeterTimer, 1000);
}

void CNetRateGraph::Tick() {
    const double rate = m_counter.ReadRate(m_nInterface);
    m_counter.GetLastRaw(m_nInterface);
    if (!m_history.empty()) m_history.erase(m_history.begin());
    // Starts from the previous maximum, so the peak survives after its point has scrolled out.
    for (const Point& p : m_history) m_dMax = std::max(m_dMax, p.value);
    m_history.push_back({rate, 1});
    m_dMax = std::max(m_dMax, rate);
    m_strCaption.Format("%.1f KB/sec : Max %.1f KB/sec", rate / 1024, m_dMax / 1024);
    Invalidate(FALSE);
}
