// Record > Global > Privacy Region (family 3): one black rectangle per camera over its live picture,
// dragged on a grid of 4 x 4-pixel cells and kept in the record as its four cell bounds.
#pragma once

#include <array>

#include "setup/SetupPage.h"
#include "setup/schedule/PrivacyMaskCanvas.h"

inline constexpr UINT IDD_PRIVACY_REGION = 995;
inline constexpr UINT IDC_PRIVACY_CANVAS = 996;
inline constexpr UINT IDC_PRIVACY_SELECT_ALL = 480;
inline constexpr UINT IDC_PRIVACY_UNSELECT_ALL = 481;
inline constexpr UINT IDC_PRIVACY_PREV = 482;
inline constexpr UINT IDC_PRIVACY_TAB_FIRST = 550;
inline constexpr UINT_PTR kPrivacyRegionTimer = 21083;

// The canvas's place and the bounds line's strip by standard.
struct PrivacyRegionLayout {
    CRect canvas, textStrip;
};
PrivacyRegionLayout ComputePrivacyRegionLayout(bool pal);
// "LEFT: ... BOTTOM: ..." of a camera's bounds.
CString PrivacyBoundsText(const PrivacyBounds& b);

class CSetupPrivacyRegionPage : public CSetupPage {
public:
    CSetupPrivacyRegionPage();
    ~CSetupPrivacyRegionPage() override;

    void ShowCamera(int n);
    int CurrentCamera() const { return m_nCamera; }
    PrivacyBounds StoredBounds(int camera) const;
    bool Pal() const { return m_bPal; }

    CPrivacyMaskCanvas m_canvas;
    std::array<CSkinTextButton, 16> m_tab;
    CSkinTextButton m_btnSelectAll, m_btnUnselectAll, m_btnPrev;

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;

private:
    void StoreBounds(const PrivacyBounds& b);
    void GrabPicture();

    bool m_bPal = true;
    int m_nCamera = 0;
    int m_nChannels = 16;
    PrivacyRegionLayout m_layout;
};
