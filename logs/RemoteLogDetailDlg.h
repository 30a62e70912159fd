// The setup-change detail page of the 256-byte log (CRemoteLogDetailDlg_K7000, _P7000, _P6000 and
// _S7000: one class over the family's row): the entry's line again and what changed, Region for a
// changed motion area, Prev back to the list page it came from with the entry selected again.
#pragma once

#include "logs/SetupChangeDecoders.h"
#include "playback/RemotePanelDlg.h"
#include "ui/SkinButton.h"
#include "ui/SkinListCtrl.h"

inline constexpr UINT IDD_REMOTELOG_DETAIL = 997;
inline constexpr UINT IDC_REMOTELOG_DETAIL_LIST = 914;
inline constexpr UINT IDC_REMOTELOG_DETAIL_REGION = 480;
inline constexpr UINT IDC_REMOTELOG_DETAIL_PREV = 482;

// The list page a detail view returns to: 0 All, 1 Operation, 2 Archive.
PanelPage RemoteLogDetailSourceSlot(int source);
// What the decoders read of the panel's connection.
SetupChangeContext SetupChangeContextOf(const CRemotePanelDlg& panel);

class CRemoteLogDetailDlg : public CPanelPage {
public:
    CRemoteLogDetailDlg(CRemotePanelDlg* panel, const SetupChangeFamilyRow& row, int source, int record,
                        int item);
    // Nothing for model types without a detail page.
    static CPanelPage* Make(CRemotePanelDlg& panel, const PanelPageArgs& args);

    void OnRegion();
    void OnPrev();

    const char* ClassName() const { return m_row.detailClass; }
    CSkinListCtrl& List() { return m_list; }
    CSkinTextButton& RegionButton() { return m_btnRegion; }
    CSkinTextButton& PrevButton() { return m_btnPrev; }
    int Record() const { return m_nRecord; }
    int Item() const { return m_nItem; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

private:
    void FillDetailList();

    const SetupChangeFamilyRow& m_row;
    const int m_nSource, m_nRecord, m_nItem;
    CSkinListCtrl m_list;
    CSkinTextButton m_btnRegion, m_btnPrev;
    CBitmap m_bmpBack;
};
