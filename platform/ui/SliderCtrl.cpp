/*
 * Wraps a QSlider as a track bar and turns its signals into scroll messages for the parent. Create
 * connects the signals after the base class Create has succeeded, because SL needs the widget to
 * exist. Range, position and step sizes live in the QSlider itself.
 */
#include "platform/ui/SliderCtrl.h"

#include <QSlider>
#include <utility>

#include "platform/ui/WndPrivate.h"

static QSlider* SL(const CWnd* w) {
    return static_cast<QSlider*>(w->GetWidget());
}

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT nID) {
    if (!CWnd::Create("SLIDER", "", style | WS_CHILD, rect, parent, nID)) return FALSE;
    auto* s = SL(this);
    const HWND self = m_hWnd;
    // The lambda keeps the handle instead of the object and looks it up at each signal, so it does
    // nothing once the handle no longer leads to a slider.
    auto scroll = [self](UINT code) {
        auto* p = dynamic_cast<CSliderCtrl*>(CWnd::FromHandle(self));
        if (!p || p->m_bQuiet || !p->GetParent()) return;
        const UINT msg = (p->GetStyle() & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
        // The low word carries the scroll code and the high word the position; the handle in
        // lParam lets a parent tell several sliders apart.
        p->GetParent()->SendMessage(msg, MAKEWPARAM(static_cast<int>(code), p->GetPos()),
                                    reinterpret_cast<LPARAM>(self));
    };
    QObject::connect(s, &QSlider::sliderMoved, s, [scroll](int) { scroll(TB_THUMBTRACK); });
    // Other actions, such as SliderMove during a drag, send nothing from here; the drag is
    // reported through sliderMoved.
    QObject::connect(s, &QSlider::actionTriggered, s, [scroll, s](int action) {
        if (action == QAbstractSlider::SliderSingleStepAdd)
            scroll(SB_LINERIGHT);
        else if (action == QAbstractSlider::SliderSingleStepSub)
            scroll(SB_LINELEFT);
        else if (action == QAbstractSlider::SliderPageStepAdd)
            scroll(SB_PAGERIGHT);
        else if (action == QAbstractSlider::SliderPageStepSub)
            scroll(SB_PAGELEFT);
        (void)s;
    });
    QObject::connect(s, &QSlider::sliderReleased, s, [scroll] { scroll(TB_ENDTRACK); });
    return TRUE;
}

QWidget* CSliderCtrl::CreateWidget(QWidget* parent) {
    auto* s = new QSlider((m_dwStyle & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
    s->setTickPosition((m_dwStyle & TBS_NOTICKS) ? QSlider::NoTicks : QSlider::TicksBelow);
    return s;
}

void CSliderCtrl::SetRange(int nMin, int nMax, BOOL) {
    // Qt emits sliderMoved when the value is changed in code while the handle is held down. The
    // flag keeps that from reaching the parent as a user's scroll; SetPos does the same.
    m_bQuiet = true;
    SL(this)->setRange(nMin, nMax);
    m_bQuiet = false;
}

void CSliderCtrl::GetRange(int& nMin, int& nMax) const {
    nMin = SL(this)->minimum(), nMax = SL(this)->maximum();
}
int CSliderCtrl::GetPos() const {
    return SL(this)->value();
}

void CSliderCtrl::SetPos(int nPos) {
    m_bQuiet = true;
    SL(this)->setValue(nPos);
    m_bQuiet = false;
}

void CSliderCtrl::SetTicFreq(int n) {
    SL(this)->setTickInterval(n);
}
int CSliderCtrl::SetPageSize(int n) {
    return std::exchange(n, (SL(this)->setPageStep(n), SL(this)->pageStep()));
}
int CSliderCtrl::SetLineSize(int n) {
    return std::exchange(n, (SL(this)->setSingleStep(n), SL(this)->singleStep()));
}
