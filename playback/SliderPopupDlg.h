// The slider popup: one to three sliders (hours, minutes, seconds) below the pressed time field. Its
// values go to the page that opened it whenever it goes, for whatever reason.
#pragma once

#include "playback/ListPopupDlg.h"
#include "playback/PopupOwner.h"
#include "ui/SkinSlider.h"

inline constexpr UINT IDD_SLIDER_POPUP = 241;
inline constexpr UINT IDC_POPUP_SLIDER_FIRST = 510;  // 510-512

struct SliderPopupItems {
    int count = 0;  // 1-3
    int value[3] = {};
    RECT anchor{};
    int clickX = 0, clickY = 0;
    int width = 0;
};

struct SliderPopupLayout {
    bool refused = false;
    CRect window;
    int height = 0;
    CRect unit[3], value[3], slider[3];
    CRect piece[3][6];  // two background areas of three pieces per row
    int count = 0;
};
SliderPopupLayout ComputeSliderPopupLayout(const SliderPopupItems& items, const RECT& workArea);

class CSliderPopupDlg : public CDialog, public CSkinPainter {
public:
    CSliderPopupDlg(IPopupOwner* owner, CWnd* opener, int id, const SliderPopupItems& items,
                    const RECT& workArea);
    BOOL Create();
    const SliderPopupLayout& Layout() const { return m_layout; }
    int Value(int row) const { return row >= 0 && row < 3 ? m_nValue[row] : 0; }
    CSkinLabel m_lblUnit[3], m_lblValue[3];
    CSkinSlider m_slider[3];

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnClose() override;
    void PostNcDestroy() override;

private:
    IPopupOwner* m_pOwner;
    CWnd* m_pOpener;
    int m_nId;
    SliderPopupItems m_items;
    SliderPopupLayout m_layout;
    int m_nValue[3] = {};
    CBitmap m_bmpFrame[9], m_bmpRow[3];
};

// Creates and shows a slider popup on the anchor's monitor; nullptr when it could not.
CSliderPopupDlg* OpenSliderPopup(IPopupOwner* owner, CWnd* opener, int id, const SliderPopupItems& items);
