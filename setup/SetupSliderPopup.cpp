/*
 * Lets the user set one bounded value or a time with sliders, and keeps the current result in m_a,
 * m_b and m_c. The constructor works out the layout from the request, and OnInitDialog builds the
 * controls from it. Slider moves arrive through WindowProc and the "-" and "+" clicks through
 * OnCommand; both paths update the label and the kept value together. Report hands the three
 * values to the setup window when the picker is destroyed.
 */
#include "setup/SetupSliderPopup.h"

#include <algorithm>
#include <cstdio>

#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

namespace {
CString Number(int v) {
    char buf[16];
    // The longest int, -2147483648, takes 12 bytes with its terminator, so 16 are enough.
    std::snprintf(buf, sizeof buf, "%d", v);
    return buf;
}
}  // namespace

CSetupSliderPopup::CSetupSliderPopup(CSetupPage* pOpener, int nItemType, const SliderPopupRequest& req,
                                     BOOL bTimeMode)
    : CSetupPopup(IDD_SETUP_SLIDER_POPUP, pOpener, nItemType),
      m_req(req),
      m_bTimeMode(bTimeMode),
      m_layout(ComputeSetupSliderPopupLayout(req.nRows, req.nWidth, bTimeMode != FALSE)),
      m_a(req.nVal1),
      m_b(req.nVal2),
      m_c(req.nVal3) {
    // SetRange and std::clamp need the bounds in order. m_b and m_c were copied before the swap,
    // so the report returns the bounds as the page gave them: a request of 5, 10, 1 runs from 1 to
    // 10 but reports 5, 10, 1.
    if (!m_bTimeMode && m_req.nVal2 > m_req.nVal3) std::swap(m_req.nVal2, m_req.nVal3);
}

BOOL CSetupSliderPopup::OnInitDialog() {
    CSetupPopup::OnInitDialog();
    constexpr UINT kNames[3] = {IDS_HOUR_MARK, IDS_MINUTE_MARK, IDS_SECOND_MARK};
    const int vals[3] = {m_req.nVal1, m_req.nVal2, m_req.nVal3};
    for (int i = 0; i < 3; ++i) {
        // Controls are created for three rows whatever the layout holds; those without a row get a
        // dummy rectangle and stay hidden.
        const bool row = i < m_layout.rows;
        const SetupSliderPopupLayout::Row* r = row ? &m_layout.row[static_cast<std::size_t>(i)] : nullptr;
        const CRect hidden(0, 0, 10, 10);
        m_name[i].Create("", WS_CHILD, r ? r->name : hidden, this,
                         IDC_SLIDER_POPUP_NAME + static_cast<UINT>(i));
        m_name[i].SetBitmap(0, IDB_VALUE_LABEL);
        m_name[i].SetStyle(0x783C3C, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
        m_name[i].SetText(LoadResString(kNames[i]).c_str());
        m_name[i].ShowWindow(row && m_bTimeMode ? SW_SHOW : SW_HIDE);
        m_value[i].Create("", WS_CHILD, r ? r->value : hidden, this,
                          IDC_SLIDER_POPUP_VALUE + static_cast<UINT>(i));
        m_value[i].SetBitmap(0, IDB_VALUE_LABEL);
        m_value[i].SetStyle(0x783C3C, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
        m_value[i].ShowWindow(row ? SW_SHOW : SW_HIDE);
        m_slider[i].Create("", WS_CHILD, r ? r->slider : hidden, this,
                           IDC_SLIDER_POPUP_SLIDER + static_cast<UINT>(i));
        m_slider[i].SetChannelBitmap(IDB_SETUP_SLIDER, IDB_SETUP_SLIDER_FILL, FALSE, 0xFF000000, 0, 0);
        m_slider[i].SetDrawFocusRect(TRUE, FALSE);
        m_slider[i].SetMargin(0, 0, 0, 0);
        if (m_bTimeMode)
            m_slider[i].SetRange(0, i == 0 ? 23 : 59, FALSE);
        else
            m_slider[i].SetRange(m_req.nVal2, m_req.nVal3, FALSE);
        // In value mode the second and third values are bounds, not positions, so the sliders take
        // nVal1.
        m_slider[i].SetPos(m_bTimeMode ? vals[i] : m_req.nVal1);
        // The text is read back from the slider, so the label shows the position it really holds.
        m_value[i].SetText(Number(m_slider[i].m_nPos).c_str());
        m_slider[i].Show(row ? TRUE : FALSE);
    }
    if (!m_bTimeMode) m_a = m_slider[0].m_nPos;
    const CRect minus = m_bTimeMode ? CRect(0, 0, 10, 10) : m_layout.minus;
    const CRect plus = m_bTimeMode ? CRect(0, 0, 10, 10) : m_layout.plus;
    m_minus.Create("", WS_CHILD | SS_NOTIFY, minus, this, IDC_SLIDER_POPUP_MINUS);
    m_plus.Create("", WS_CHILD | SS_NOTIFY, plus, this, IDC_SLIDER_POPUP_PLUS);
    for (CSetupCell* b : {&m_minus, &m_plus}) {
        b->SetBitmap(0, IDB_VALUE_LABEL);
        b->SetStyle(0xE6D200, 0x783C3C, 0x783C3C, TRUE, TRUE, 9, "Arial Bold");
        b->ShowWindow(m_bTimeMode ? SW_HIDE : SW_SHOW);
    }
    m_minus.SetText("-");
    m_plus.SetText("+");
    Place(m_req.rcAnchor, m_req.nAnchorX, m_req.nAnchorY, m_req.nWidth, m_layout.height);
    return TRUE;
}

void CSetupSliderPopup::OnSliderMoved(int k, int nPos) {
    // Ignores ids outside the visible rows. In a two-row time picker the third value therefore
    // stays as requested and is reported unchanged.
    if (k < 0 || k >= m_layout.rows) return;
    m_value[k].SetText(Number(nPos).c_str());
    (k == 0 ? m_a : k == 1 ? m_b : m_c) = nPos;
}

void CSetupSliderPopup::Step(int nDelta) {
    if (m_bTimeMode) return;
    // Starts from the slider's own position, so steps continue from a drag. At the end of the
    // range nothing moves: in 1 to 10, "+" at 10 stays 10.
    const int v = std::clamp(m_slider[0].m_nPos + nDelta, m_req.nVal2, m_req.nVal3);
    m_value[0].SetText(Number(v).c_str());
    m_slider[0].SetPos(v);
    m_a = v;
}

BOOL CSetupSliderPopup::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // CSetupCell sends this command when the button comes up over "-" or "+"; the name and value
    // cells send theirs too, and those go on to the base class.
    if (id == IDC_SLIDER_POPUP_MINUS || id == IDC_SLIDER_POPUP_PLUS) {
        Step(id == IDC_SLIDER_POPUP_MINUS ? -1 : 1);
        return TRUE;
    }
    return CSetupPopup::OnCommand(wParam, lParam);
}

LRESULT CSetupSliderPopup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SLIDER_MOVE) {
        // wParam carries the slider's control id, so 511 gives index 1, the minutes in time mode.
        const int k = static_cast<int>(wParam) - static_cast<int>(IDC_SLIDER_POPUP_SLIDER);
        OnSliderMoved(k, static_cast<int>(lParam));
        return 0;
    }
    return CSetupPopup::WindowProc(message, wParam, lParam);
}

void CSetupSliderPopup::DrawRows(CDC* pDC) {
    // A time row has six pieces and draws two strips; a value row has three and draws one.
    for (const SetupSliderPopupLayout::Row& r : m_layout.row)
        for (std::size_t i = 0; i + 3 <= r.back.size(); i += 3)
            DrawRowPieces(pDC, r.back[i], r.back[i + 1], r.back[i + 2]);
}

void CSetupSliderPopup::Report() {
    // In value mode the second and third values are the request's untouched bounds; in time mode
    // they are minutes and seconds. Without a Create call there is no setup window to report to.
    if (m_pSetup) m_pSetup->OnSliderPopupResult(m_pOpener, m_nItemType, m_a, m_b, m_c);
}
