// The remote panel's channel page: a row per recorder channel with a check box and an On / Off pair
// that edit the panel's channel mask, which every later search, play and backup request reads. The
// Search and Backup menus each have one (two slots, one behaviour).
#pragma once

#include "playback/RemotePanelDlg.h"
#include "ui/SkinButton.h"
#include "ui/SkinCheckButton.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDD_SEARCH_CHANNEL = 981;
inline constexpr UINT IDC_CHANNEL_SELECT_ALL = 480;
inline constexpr UINT IDC_CHANNEL_UNSELECT_ALL = 481;
inline constexpr UINT IDC_CHANNEL_CHECK_FIRST = 490;    // 490-505
inline constexpr UINT IDC_CHANNEL_ON_FIRST = 550;       // 550-565
inline constexpr UINT IDC_CHANNEL_OFF_FIRST = 570;      // 570-585
inline constexpr UINT IDC_CHANNEL_CAPTION_FIRST = 790;  // 790-805
inline constexpr int kChannelPageRows = 16;

// The mask after On (or Off) in `row`: that row, and every other checked row when `row` is checked
// itself; rows at or past `rows` are never touched.
DWORD ChannelMaskAfter(DWORD mask, DWORD checked, int row, bool on, int rows);
// Rows shown: the recorder's channel count (0-16), 16 without a connection.
int ChannelPageRows(const PanelConnInfo& conn);

class CSearchChannelDlg : public CPanelPage {
public:
    explicit CSearchChannelDlg(CRemotePanelDlg* panel, PanelPage slot = PanelPage::SearchChannel);
    static CPanelPage* Make(CRemotePanelDlg& panel, const PanelPageArgs& args);

    void OnSelectAll(bool checked);
    void OnChannel(int row, bool on);
    int Rows() const { return m_nRows; }
    DWORD CheckedMask() const;
    CSkinCheckButton& CheckBox(int c) { return m_chk[c]; }
    CSkinTextButton& OnButton(int c) { return m_btnOn[c]; }
    CSkinTextButton& OffButton(int c) { return m_btnOff[c]; }
    CSkinTextButton& SelectAllButton() { return m_btnSelect[0]; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

private:
    void ShowRows();

    CSkinTextButton m_btnSelect[2];
    CSkinCheckButton m_chk[kChannelPageRows];
    CSkinTextButton m_btnOn[kChannelPageRows], m_btnOff[kChannelPageRows];
    CSkinLabel m_lblCaption[kChannelPageRows];
    CBitmap m_bmpBack;
    int m_nRows = kChannelPageRows;
};
