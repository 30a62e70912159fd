// The list picker: up to 31 choices in a column or four columns under the pointer; a longer list (up to
// 100 entries) scrolls with the wheel. A click reports the entry's index and closes the picker.
#pragma once

#include "setup/SetupPopup.h"

inline constexpr UINT IDD_SETUP_LIST_POPUP = 187;
inline constexpr UINT IDC_LIST_POPUP_FIRST = 790;  // 790-820

class CSetupListPopup : public CSetupPopup {
public:
    CSetupListPopup(CSetupPage* pOpener, int nItemType, const ListPopupRequest& req, BOOL bFourColumns);
    const SetupListPopupLayout& Layout() const { return m_layout; }
    int FirstShown() const { return m_nFirst; }
    // Scrolls by rows (a long list only).
    void Scroll(int nRows);
    CSetupCell m_label[kListPopupRows];

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawRows(CDC* pDC) override;

private:
    void ShowTexts();
    ListPopupRequest m_req;
    BOOL m_bFourColumns;
    SetupListPopupLayout m_layout;
    int m_nFirst = 0;
};
