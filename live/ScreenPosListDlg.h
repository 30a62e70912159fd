// The list of a site's saved screen positions, newest first: pick one (OK) or delete rows.
#pragma once

#include <array>

#include "live/ScreenPositions.h"
#include "platform/base/CString.h"
#include "platform/ui/Wnd.h"
#include "ui/SkinButton.h"
#include "ui/SkinListCtrl.h"
#include "ui/SkinPainter.h"

class CScreenPositions;

// The split text a list row shows for a Multi screen's split mode.
const char* ScreenPosSplitText(int splitMode);
// A row's date and time columns in the date format (0 y-m-d, 1 m-d-y, 2 d-m-y), local time.
void ScreenPosTimeTexts(DWORD time, int dateFormat, CString* date, CString* clock);

class CScreenPosListDlg : public CDialog, public CSkinPainter {
public:
    static constexpr UINT IDC_POS_LIST = 914, IDC_POS_OK = 481, IDC_POS_CANCEL = 482, IDC_POS_DELETE = 480;

    CScreenPosListDlg(CWnd* pParent, BYTE alpha, const ScreenPosInfo list[kScreenPosPerSite],
                      const CScreenPositions* store, int dateFormat);

    void SetListColumns(int count, int w1, int w2, int w3, int w4, int w5, int w6);
    void SetListItem(int column, const char* text);

    int Chosen() const { return m_nChosen; }
    const ScreenPosInfo& Entry(int i) const { return m_list[static_cast<std::size_t>(i)]; }
    int Rows() const { return m_lstPos.GetItemCount(); }
    void ChooseRow(int row);
    void OnDelete();

    CSkinListCtrl m_lstPos;
    CSkinTextButton m_btnOk, m_btnCancel, m_btnDelete;

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    BYTE m_nAlpha;
    std::array<ScreenPosInfo, kScreenPosPerSite> m_list;
    const CScreenPositions* m_pStore;
    int m_nDateFormat;
    int m_nChosen = -1;
    CBitmap m_bmpBack;
};
