/*
 * Keeps the number in one edit control within a range while the user types, and hands it to the
 * setup window. Each change goes through ApplyNumberText, which returns the number to show and the
 * fallback for the next invalid text; the edit is rewritten when its text differs from that
 * number. Setting the text raises EN_CHANGE again, so m_bRewriting is held around each
 * SetWindowText.
 */
#include "setup/SetupNumberPopup.h"

#include <algorithm>
#include <cstdio>

#include "setup/RemoteSetupDlg.h"

// Bounds passed in reverse are swapped, so 10 and 1 become 1 to 10. The lower bound is the
// fallback until a valid value is seen.
CSetupNumberPopup::CSetupNumberPopup(CSetupPage* pOpener, int nItemType, const ListPopupRequest& req,
                                     int nMin, int nMax)
    : CSetupPopup(IDD_SETUP_NUMBER_POPUP, pOpener, nItemType),
      m_req(req),
      m_nMin(std::min(nMin, nMax)),
      m_nMax(std::max(nMin, nMax)),
      m_nLastValid(m_nMin) {}

BOOL CSetupNumberPopup::OnInitDialog() {
    CSetupPopup::OnInitDialog();
    const int h = 21;
    const int w = m_req.nWidth;
    const CString shown = m_req.texts.empty() ? CString() : m_req.texts[0];
    // The value it opens with is the report unless the user changes it.
    m_nValue = ReadNumberText(shown.c_str());
    // An opening value outside the range stays in m_nValue but never becomes the fallback.
    if (m_nValue >= m_nMin && m_nValue <= m_nMax) m_nLastValid = m_nValue;
    m_bRewriting = true;
    m_edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(5, 5, w - 5, 5 + h), this,
                  IDC_NUMBER_POPUP_EDIT);
    m_edit.SetWindowText(shown.c_str());
    m_bRewriting = false;
    Place(m_req.rcAnchor, m_req.nAnchorX, m_req.nAnchorY, w, h);
    m_edit.SetFocus();
    return TRUE;
}

void CSetupNumberPopup::OnEditChange() {
    if (m_bRewriting) return;
    CString text;
    m_edit.GetWindowText(text);
    const NumberPick p = ApplyNumberText(text.c_str(), m_nMin, m_nMax, m_nLastValid);
    m_nValue = p.value;
    m_nLastValid = p.lastValid;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", m_nValue);
    if (text != buf) {
        m_bRewriting = true;
        m_edit.SetWindowText(buf);
        m_bRewriting = false;
    }
}

BOOL CSetupNumberPopup::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_NUMBER_POPUP_EDIT) {
        if (HIWORD(wParam) == EN_CHANGE) OnEditChange();
        return TRUE;
    }
    return CSetupPopup::OnCommand(wParam, lParam);
}

void CSetupNumberPopup::Report() {
    // The value shown is the one in force, focus lost or not.
    if (m_pSetup) m_pSetup->OnNumberPopupResult(m_pOpener, m_nItemType, m_nValue);
}
