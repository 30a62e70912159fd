// The preset panel of the PTZ pad: a number pad with Preset, Learn, Set, Call, Tour and OK, and the
// key that opens the dome camera's own menu.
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

inline constexpr UINT IDD_PTZ_PRESET = 991;
inline constexpr UINT IDC_PTZP_PRESET = 550;
inline constexpr UINT IDC_PTZP_LEARN = 551;
inline constexpr UINT IDC_PTZP_DOME_MENU = 552;
inline constexpr UINT IDC_PTZP_SET = 553;
inline constexpr UINT IDC_PTZP_CALL = 554;
inline constexpr UINT IDC_PTZP_OK = 555;
inline constexpr UINT IDC_PTZP_CLOSE = 556;
inline constexpr UINT IDC_PTZP_DIGIT_1 = 570;  // 570-578 the digits 1-9
inline constexpr UINT IDC_PTZP_DIGIT_0 = 579;
inline constexpr UINT IDC_PTZP_TOUR = 580;

// The digit of a key id: 1-9, 10 for the key 0, 0 for other ids.
int PtzPresetDigitOfControl(UINT id);

class CPtzPresetDlg : public CDialog, public CSkinPainter, public IPtzPresetPanel {
public:
    CPtzPresetDlg(CWnd* pMain, std::shared_ptr<IPtzHost> host, int slot, int panelMode);
    // The client program's form, before Create: pictures and texts from `resources` while the window is
    // built, the alpha its main window gives, Set held by its connection, Dome Menu for every account.
    void SetClientForm(HRESMODULE resources, int alpha);
    BOOL Create();

    void SetModeFocusRepaint(int panelMode) override;
    void Close() override;

    const PtzPresetPanelState& State() const { return m_state; }
    // The number field's rectangle.
    static CRect NumberRect() { return CRect(110, 173, 160, 193); }

    int m_nSlot;
    CSkinTextButton m_btnPreset, m_btnLearn, m_btnDomeMenu, m_btnSet, m_btnCall, m_btnOk;
    CSkinButton m_btnClose, m_btnDigit[10], m_btnTour;  // m_btnDigit[i]: the digit i + 1, [9] the 0

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override { HideAndClose(); }
    void OnClose() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;
    void OnWindowPosChanging(WINDOWPOS* pos) override;
    void PostNcDestroy() override;

private:
    void OnKey(PtzPresetKey key);
    void OnDigit(int digit);
    void OnOkKey();
    void OnDomeMenu();
    void ApplyLook();
    void HideAndClose();
    bool SetLocked() const;

    CWnd* m_pMain;
    std::shared_ptr<IPtzHost> m_host;
    PtzProgram m_program = PtzProgram::Zelkom;
    HRESMODULE m_hResources = nullptr;
    int m_nAlpha = 200;
    PtzPresetPanelState m_state;
    CBitmap m_bmpBack;
    CFont m_fontNumber;
};
