// Slider: the track bar, reporting through WM_HSCROLL / WM_VSCROLL.
#pragma once

#include "platform/ui/Wnd.h"

// Leaves range and position to the Qt widget, so Create must succeed before the other calls. The
// quiet flag separates changes made in code from the user's own.
class CSliderCtrl : public CWnd {
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
    void GetRange(int& nMin, int& nMax) const;
    int GetPos() const;
    void SetPos(int nPos);
    void SetTicFreq(int nFreq);
    int SetPageSize(int nSize);
    int SetLineSize(int nSize);

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    bool m_bQuiet = false;
};
