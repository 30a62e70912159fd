// The PTZ pad of one recorder: mode keys Pan and Zoom, four direction keys held down for a move, the
// preset key that opens the preset panel or ends a learn sequence, and the close key.
#pragma once

#include <atomic>
#include <memory>
#include <span>

#include "devices/ptz/PtzHost.h"
#include "devices/ptz/PtzLogic.h"
#include "platform/resources/ResourceModule.h"
#include "platform/ui/DlgControls.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Wnd.h"
#include "protocol/DeviceWindows.h"
#include "ui/SkinButton.h"
#include "ui/SkinPainter.h"

inline constexpr UINT IDD_PTZ_CONTROL = 111;
inline constexpr UINT IDC_PTZ_PAN = 21460;
inline constexpr UINT IDC_PTZ_ZOOM = 21461;
inline constexpr UINT IDC_PTZ_CLOSE = 21462;
inline constexpr UINT IDC_PTZ_UP = 351;
inline constexpr UINT IDC_PTZ_DOWN = 352;
inline constexpr UINT IDC_PTZ_LEFT = 353;
inline constexpr UINT IDC_PTZ_RIGHT = 354;
inline constexpr UINT IDC_PTZ_PRESET_PAN = 21463;
inline constexpr UINT IDC_PTZ_PRESET_ZOOM = 21464;

// The client's pad: its own ids, and pictures from its resource library (in the bitmap table too).
inline constexpr UINT IDC_CPTZ_UP = 440;
inline constexpr UINT IDC_CPTZ_DOWN = 441;
inline constexpr UINT IDC_CPTZ_LEFT = 442;
inline constexpr UINT IDC_CPTZ_RIGHT = 443;
inline constexpr UINT IDC_CPTZ_PAN = 444;
inline constexpr UINT IDC_CPTZ_ZOOM = 445;
inline constexpr UINT IDC_CPTZ_CLOSE = 446;
inline constexpr UINT IDC_CPTZ_PRESET_PAN = 447;
inline constexpr UINT IDC_CPTZ_PRESET_ZOOM = 448;

// The pad's keys in each program, in the order Pan, Zoom, X, Up, Down, Left, Right, Preset Pan, Preset
// Zoom, and its background.
std::span<const DlgControl> PtzPadControlTable(PtzProgram program);
UINT PtzPadBackgroundOf(PtzProgram program);
// The pad's key code of a control id: 0 Up, 1 Down, 2 Left, 3 Right, 4 either preset key; -1 otherwise.
int PtzPadKeyOfControl(UINT id, PtzProgram program = PtzProgram::Zelkom);

class CPtzControlDlg : public CDialog, public CSkinPainter, public IPtzPad {
public:
    CPtzControlDlg(CWnd* pMain, std::shared_ptr<IPtzHost> host, int slot);
    // The client program's form, before Create: its ids, its pictures from `resources` (current while the
    // window is built), the alpha its main window gives, Pan, Zoom and X through the main window.
    void SetClientForm(HRESMODULE resources, int alpha);
    // Creates the modeless pad; it deletes itself when destroyed.
    BOOL Create();
    // The mode the client's main window switches the pad to (0 Pan, 1 Zoom).
    void SelectMode(int mode);

    // IPtzPad. EnableKeys and SetPresetKeysState may come from the receive thread: they keep the
    // values and the pad applies them on its own thread.
    void Focus() override;
    void Close() override;
    int ZoomMode() const override { return m_nPtzMode.load(); }
    void EnableKeys(unsigned keys, bool enabled) override;
    void SetPresetKeysState(int state) override;

    int m_nSlot;
    CSkinButton m_btnPan, m_btnZoom, m_btnClose, m_btnUp, m_btnDown, m_btnLeft, m_btnRight, m_btnPresetPan,
        m_btnPresetZoom;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override;
    void OnClose() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;
    void OnShowWindow(BOOL bShow, UINT nStatus) override;
    void OnWindowPosChanging(WINDOWPOS* pos) override;
    void PostNcDestroy() override;

private:
    void OnPan();
    void OnZoom();
    void OnModeKey(int mode);
    void OnCloseKey();
    void ApplyMode();
    void ApplyKeys();
    void OnSkinButtonState(HWND hButton, int action);

    CWnd* m_pMain;
    std::shared_ptr<IPtzHost> m_host;
    PtzProgram m_program = PtzProgram::Zelkom;
    HRESMODULE m_hResources = nullptr;
    int m_nAlpha = 200;
    CBitmap m_bmpBack;
    std::atomic<int> m_nPtzMode{0};
    // What the connection asked for last: -1 nothing yet.
    std::atomic<int> m_nWantDirection{-1}, m_nWantPreset{-1}, m_nWantPresetState{-1};
    bool m_bClosing = false;
};
