// Base of the setup window's three value pickers: a popup owned by the setup window, drawn in the
// nine-piece frame, that knows the page that opened it and the item type it hands back. Its
// PostNcDestroy reports (slider and number pickers), clears the window's pointer and deletes it.
#pragma once

#include "setup/SetupPopupRequests.h"
#include "ui/SkinLabel.h"
#include "ui/SkinPainter.h"

class CRemoteSetupDlg;
class CSetupPage;

// A value cell or picker row: a clickable label that keeps its last press point and tells its parent
// of a click (WM_COMMAND, code 0) when the button comes up.
class CSetupCell : public CSkinLabel {
public:
    CPoint PressPoint() const { return m_ptPress; }

protected:
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    // The wheel over a picker's row scrolls the picker.
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
};

class CSetupPopup : public CDialog, public CSkinPainter {
public:
    CSetupPopup(UINT nTemplate, CSetupPage* pOpener, int nItemType);
    // Records the setup window and creates the popup owned by it.
    BOOL Create(CRemoteSetupDlg* pSetup);
    const CSetupPage* Opener() const { return m_pOpener; }
    int ItemType() const { return m_nItemType; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void PostNcDestroy() override;
    // Called once as the picker goes, before the window forgets it.
    virtual void Report() {}
    // Places the picker under the pointer and makes it layered.
    void Place(const RECT& rcAnchor, int nAnchorX, int nAnchorY, int w, int h);
    // Rows drawn over the frame's centre, as background piece rectangles.
    virtual void DrawRows(CDC*) {}
    void DrawRowPieces(CDC* pDC, const CRect& left, const CRect& mid, const CRect& right);

    CSetupPage* m_pOpener;
    int m_nItemType;
    CRemoteSetupDlg* m_pSetup = nullptr;
    int m_nW = 0, m_nH = 0;
    CBitmap m_bmpFrame[9];
    CBitmap m_bmpRow[3];
};
