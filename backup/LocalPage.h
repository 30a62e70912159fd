// What every content page of the local search window shares: its place at the right of the window,
// the page background, the key filter, and leaving the window's slot when it goes.
#pragma once

#include "backup/LocalSearchDlg.h"
#include "ui/SkinButton.h"

inline constexpr int kLocalPageX = 197, kLocalPageY = 83, kLocalPageW = 403, kLocalPageH = 417;

// The page buttons' look: strip 2258, "Arial Bold" 9 points, the centred caption.
void StyleLocalPageButton(CSkinTextButton& b, UINT caption);
// "%04d-%02d-%02d %02d:%02d:%02d" by date format 0, 1 (month first), 2 (day first) with `gap` blanks
// between date and time; a negative time counts as 0; another format gives "".
CString FormatLocalTime(long long t, int dateFormat, int gap);

class CLocalPage : public CDialog, public CSkinPainter {
public:
    CLocalPage(CLocalSearchDlg* owner, UINT templateId);
    BOOL Create();
    CLocalSearchDlg* Owner() const { return m_pOwner; }
    // Picks of the popups the page opened.
    virtual void OnListPick(int /*listId*/, int /*index*/) {}
    virtual void OnSliderPick(int /*id*/, int /*v1*/, int /*v2*/, int /*v3*/) {}

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnClose() override { DestroyWindow(); }
    void PostNcDestroy() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    CLocalSearchDlg* m_pOwner;
    UINT m_nTemplate;
    CBitmap m_bmpBack;
};
