// The dome camera's menu panel: Sel and Prev walk the camera's own on-screen menu, X leaves it.
#pragma once

#include <memory>

#include "devices/ptz/PtzHost.h"
#include "devices/ptz/PtzLogic.h"
#include "platform/resources/ResourceModule.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Wnd.h"
#include "protocol/DeviceWindows.h"
#include "ui/SkinButton.h"
#include "ui/SkinPainter.h"

inline constexpr UINT IDD_DOME_MENU = 994;
inline constexpr UINT IDC_DOME_SEL = 357;
inline constexpr UINT IDC_DOME_PREV = 358;
inline constexpr UINT IDC_DOME_CLOSE = 359;

class CDomeMenuDlg : public CDialog, public CSkinPainter, public IDomeMenuPanel {
public:
    CDomeMenuDlg(CWnd* pMain, std::shared_ptr<IPtzHost> host, int slot);
    // The client program's form, before Create: pictures from `resources` while the window is built, and
    // the alpha its main window gives.
    void SetClientForm(HRESMODULE resources, int alpha);
    BOOL Create();

    void FocusRepaint() override;
    void Close() override;

    int m_nSlot;
    CSkinButton m_btnSel, m_btnPrev, m_btnClose;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnClose() override { DestroyWindow(); }
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;
    void OnWindowPosChanging(WINDOWPOS* pos) override;
    void PostNcDestroy() override;

private:
    void OnLeave();

    CWnd* m_pMain;
    std::shared_ptr<IPtzHost> m_host;
    PtzProgram m_program = PtzProgram::Zelkom;
    HRESMODULE m_hResources = nullptr;
    int m_nAlpha = 200;
    CBitmap m_bmpBack;
};
