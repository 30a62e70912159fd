// The thin bar over the bottom of the screen area while a download runs: its progress as a
// percentage and a Stop button that asks the download's connection to stop.
#pragma once

#include "platform/ui/Gdi.h"
#include "platform/ui/Wnd.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"
#include "ui/SkinPainter.h"

inline constexpr UINT IDD_TRANSFER_BAR = 20378;
inline constexpr UINT IDC_TRANSFER_BAR_STOP = 913;
inline constexpr UINT IDC_TRANSFER_BAR_PROGRESS = 20375;
inline constexpr int kTransferBarHeight = 40;

// What the bar needs of the program: the slot's transfer stopped.
class ITransferBarHost {
public:
    virtual ~ITransferBarHost() = default;
    virtual void StopSlotTransfer(int slot) = 0;
};

struct TransferBarLayout {
    CRect back;      // the background, also where the bar drags
    CRect progress;  // the percent bar
    CRect stop;      // the Stop button
};
// The bar's rectangles for a screen area `width` pixels wide and a progress strip `progressHeight` high.
TransferBarLayout ComputeTransferBarLayout(int width, int progressHeight);
// Where the bar sits: over the bottom 40 pixels of the screen area.
CRect TransferBarRect(const CRect& screenArea);

class CTransferBarDlg : public CDialog, public CSkinPainter {
public:
    // `width`: the screen area's width, which the bar's layout follows.
    CTransferBarDlg(CWnd* pMain, ITransferBarHost& host, int slot, int width);
    BOOL Create();
    int Slot() const { return m_nSlot; }

    CSkinButton m_btnStop;
    CPercentBar m_progress;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Enter and Escape leave the bar as it is; only the transfer's end removes it.
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;

private:
    CWnd* m_pMain;
    ITransferBarHost& m_host;
    const int m_nSlot;
    TransferBarLayout m_layout;
    CBitmap m_bmpBack;
};
