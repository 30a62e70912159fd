/*
 * Runs the list picker from request to answer. The constructor trims the request and computes the
 * layout, OnInitDialog creates the labels at those places, and m_nFirst says which entry stands in
 * the first one. Scrolling only changes m_nFirst and rewrites the texts; a click adds the label's
 * row to m_nFirst and reports that index to the setup window.
 */
#include "setup/SetupListPopup.h"

#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

CSetupListPopup::CSetupListPopup(CSetupPage* pOpener, int nItemType, const ListPopupRequest& req,
                                 BOOL bFourColumns)
    : CSetupPopup(IDD_SETUP_LIST_POPUP, pOpener, nItemType), m_req(req), m_bFourColumns(bFourColumns) {
    // The cut comes before the layout, so the count that scrolling and clicks are checked against
    // matches the texts kept.
    if (m_req.texts.size() > static_cast<std::size_t>(kListPopupMaxCount))
        m_req.texts.resize(static_cast<std::size_t>(kListPopupMaxCount));
    m_layout = ComputeSetupListPopupLayout(static_cast<int>(m_req.texts.size()), m_req.nWidth,
                                           bFourColumns != FALSE);
}

BOOL CSetupListPopup::OnInitDialog() {
    CSetupPopup::OnInitDialog();
    for (int i = 0; i < kListPopupRows; ++i) {
        const bool shown = i < m_layout.visible;
        // Labels past the visible count are created too, with a placeholder rectangle, and stay
        // hidden.
        const CRect rc = shown ? m_layout.rows[static_cast<std::size_t>(i)].label : CRect(0, 0, 10, 14);
        m_label[i].Create("", WS_CHILD | SS_NOTIFY, rc, this, IDC_LIST_POPUP_FIRST + static_cast<UINT>(i));
        m_label[i].SetBitmap(0, IDB_VALUE_LABEL);
        m_label[i].SetStyle(0xE6D200, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
        m_label[i].MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
        m_label[i].ShowWindow(shown ? SW_SHOW : SW_HIDE);
    }
    ShowTexts();
    Place(m_req.rcAnchor, m_req.nAnchorX, m_req.nAnchorY, m_req.nWidth, m_layout.height);
    return TRUE;
}

void CSetupListPopup::ShowTexts() {
    for (int i = 0; i < m_layout.visible; ++i) {
        const std::size_t e = static_cast<std::size_t>(m_nFirst + i);
        m_label[i].SetText(e < m_req.texts.size() ? m_req.texts[e].c_str() : "");
    }
}

void CSetupListPopup::Scroll(int nRows) {
    if (!m_layout.scrolls) return;
    const int first = ClampListScroll(m_nFirst + nRows, m_layout.count, m_layout.visible);
    if (first == m_nFirst) return;
    m_nFirst = first;
    ShowTexts();
}

BOOL CSetupListPopup::OnMouseWheel(UINT, short zDelta, CPoint) {
    Scroll(zDelta > 0 ? -3 : 3);
    return TRUE;
}

LRESULT CSetupListPopup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSEWHEEL) {
        // The wheel delta is the signed high word: -120 arrives as 65416 and would scroll the
        // wrong way without the cast.
        Scroll(static_cast<short>(HIWORD(wParam)) > 0 ? -3 : 3);
        return TRUE;
    }
    return CSetupPopup::WindowProc(message, wParam, lParam);
}

BOOL CSetupListPopup::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (id >= IDC_LIST_POPUP_FIRST && id < IDC_LIST_POPUP_FIRST + kListPopupRows) {
        const int row = static_cast<int>(id - IDC_LIST_POPUP_FIRST);
        const int index = m_nFirst + row;
        // Only an entry that is shown is reported.
        if (row < m_layout.visible && index < m_layout.count) {
            // What the report needs is copied out first, since no member may be relied on once the
            // window is destroyed. The picker closes before the report, so the page's handler runs
            // with it already gone.
            CRemoteSetupDlg* setup = m_pSetup;
            CSetupPage* opener = m_pOpener;
            const int item = m_nItemType;
            DestroyWindow();
            if (setup) setup->OnListPopupResult(opener, item, index);
        }
        return TRUE;
    }
    return CSetupPopup::OnCommand(wParam, lParam);
}

void CSetupListPopup::DrawRows(CDC* pDC) {
    for (const SetupListPopupLayout::Row& r : m_layout.rows) DrawRowPieces(pDC, r.left, r.mid, r.right);
}
