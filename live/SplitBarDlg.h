// The split bars a full-screen screen shows at the bottom centre of its monitor: ten strip buttons
// (nine splits and "ESC") that appear while the mouse is in the band and hide four seconds after the
// last move there. The Multi bar sends its commands (the split is changed when the press returns), the
// Single bar posts them.
#pragma once

#include <array>

#include "platform/ui/Wnd.h"
#include "ui/SkinButton.h"

constexpr UINT WM_SPLITBAR_COMMAND = 0x525C;
constexpr UINT WM_SPLITBAR_SHOW = 0x525D;
constexpr UINT IDT_SPLITBAR_SHOW = 21028, IDT_SPLITBAR_HIDE = 21029;
constexpr int kSplitBarWidth = 347, kSplitBarHeight = 44;

class CSplitBarDlg : public CDialog {
public:
    static constexpr int kButtons = 10;

    // The bar's placement on a monitor: its top-left for a client of w x h.
    static POINT BarPlace(const RECT& monitor, int w, int h);

    void ShowSplitBar(bool bShow);
    // Hidden, then a topmost popup of the desktop at the bottom centre of the monitor, with alpha.
    void PlaceSplitBar(const RECT& monitor, BYTE alpha);
    int FirstId() const { return m_nFirstId; }
    CStripButton& Button(int i) { return m_btn[static_cast<std::size_t>(i)]; }

protected:
    CSplitBarDlg(UINT nTemplate, CWnd* pOwner, UINT firstId, const UINT (&bitmaps)[kButtons], bool bSend);
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CWnd* m_pOwnerScreen;
    UINT m_nFirstId;
    const UINT* m_pBitmaps;
    bool m_bSend;
    std::array<CStripButton, kButtons> m_btn;
    CBitmap m_bmpBack;
};

class CSplitBarMultiDlg : public CSplitBarDlg {
public:
    static constexpr UINT kTemplate = 107, kFirstId = 21390;
    explicit CSplitBarMultiDlg(CWnd* pOwner);
};

class CSplitBarSingleDlg : public CSplitBarDlg {
public:
    static constexpr UINT kTemplate = 21420, kFirstId = 21400;
    explicit CSplitBarSingleDlg(CWnd* pOwner);
};
