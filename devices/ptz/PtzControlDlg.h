// The PTZ pad of one recorder: mode keys Pan and Zoom, four direction keys held down for a move, the
// preset key that opens the preset panel or ends a learn sequence, and the close key.
#pragma once

#include <atomic>
#include <memory>

#include "devices/ptz/PtzHost.h"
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

// The pad's key code of a control id: 0 Up, 1 Down, 2 Left, 3 Right, 4 either preset key; -1 otherwise.
int PtzPadKeyOfControl(UINT id);

class CPtzControlDlg : public CDialog, public CSkinPainter, public IPtzPad {
public:
    CPtzControlDlg(CWnd* pMain, std::shared_ptr<IPtzHost> host, int slot);
    // Creates the modeless pad; it deletes itself when destroyed.
    BOOL Create();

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
    void ApplyMode();
    void ApplyKeys();
    void OnSkinButtonState(HWND hButton, int action);

    CWnd* m_pMain;
    std::shared_ptr<IPtzHost> m_host;
    CBitmap m_bmpBack;
    std::atomic<int> m_nPtzMode{0};
    // What the connection asked for last: -1 nothing yet.
    std::atomic<int> m_nWantDirection{-1}, m_nWantPreset{-1}, m_nWantPresetState{-1};
    bool m_bClosing = false;
};
