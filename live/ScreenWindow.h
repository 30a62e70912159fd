// The screen window the Multi and Single screens (and the popups that show tiles) stand on: a child of
// the main window whose tiles are painted through one tile renderer, with the one-second frame-rate
// timer, the repaint requests counted for tests, the drag image of a dragged tile, full screen on a
// stored monitor with its split bar, and the smart display's thread. In full screen, Enter and Escape
// leave it and go on to the dialog; Alt+F4 is swallowed. The pages, groups and splits are the screen's
// view policy (live/ScreenPolicy.h), which the base reads; the tile model and which tile a point hits
// stay with each screen, and the base asks for them through the virtuals below.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

#include "live/ScreenPolicy.h"
#include "live/SmartDisplay.h"
#include "live/SplitBarDlg.h"
#include "live/TileRender.h"
#include "platform/base/Geometry.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Monitors.h"
#include "platform/ui/Wnd.h"

constexpr UINT IDT_FRAME_RATE = 21087;

// Whether two rectangles overlap (a tile outside the update area is not painted).
inline bool RectsMeet(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

class CScreenBase : public CDialog {
public:
    // `policy` is a member of the screen, read once the screen is constructed.
    CScreenBase(UINT nIDTemplate, int tiles, const CScreenPolicy& policy)
        : CDialog(nIDTemplate), m_tileSide(tiles), m_policy(policy) {}

    // ---- what each screen gives ----
    virtual void SetScreenRect(int left, int top, int right, int bottom, int border, COLORREF colour) = 0;
    virtual void PaintTiles(CDC* pDC, const RECT& update) = 0;
    virtual void LeaveFullScreen() = 0;

    // The split shown, its pages and the bar's splits.
    const CScreenPolicy& Policy() const { return m_policy; }
    // The full-screen bar's buttons (also driven by tests): a split button chooses the policy's split
    // for it, every other command leaves full screen.
    LRESULT OnSplitBarCommand(WPARAM id, LPARAM);

    // ---- drawing state the loops read ----
    // The main window's draw mode (1 YUV; refused while surfaces fail) and OSD mode.
    void SetDrawYuv(BYTE bYuv) { m_bDrawYuv = m_tileSide.SetDrawYuv(bYuv != 0) && bYuv ? 1 : 0; }
    void SetOsdMode(int mode) { m_nOsdMode = mode; }
    // The font the OSD texts are drawn in; GetOsdFont reports it, so the loops place the icons behind
    // the rate text and fit the titles by the font actually drawn.
    void SetOsdFont(int pointSize, int weight, const char* face) {
        m_tileSide.Osd().SetOsdFont(pointSize, weight, face);
    }
    CTileRenderer& Renderer() { return m_tileSide; }
    const CTileRenderer& Tiles() const { return m_tileSide; }
    CTileRenderer& Tiles() { return m_tileSide; }
    // The one-tile flag; every loop clears it when it starts.
    std::atomic<BYTE> m_bChannelFull{0};

    int Border() const { return m_nBorder.load(); }
    COLORREF Colour() const { return m_crBack.load(); }
    int RepaintCount(bool erase) const { return erase ? m_nErasePaints.load() : m_nPlainPaints.load(); }
    bool IsDragging() const { return m_bDragging.load(); }

    // ---- full screen: the monitors come from the main window ----
    void SetMonitorInfos(const MONITORINFOEX in[4]);
    bool IsFullScreen() const { return m_bFullScreen.load(); }
    // The split bar while full screen lasts, else null.
    CSplitBarDlg* SplitBarWindow() const { return m_pSplitBar.get(); }

    // ---- the smart display ----
    bool IsSmartDisplayOn() const { return m_pSmartDisplay != nullptr; }
    // Serial of the running smart display, 0 none.
    DWORD SmartDisplaySerial() const { return m_pSmartDisplay ? m_pSmartDisplay->Serial() : 0; }
    // Its thread posts to this window: it ends before the window goes.
    BOOL DestroyWindow() override;
    // In full screen, Enter and Escape leave it (and go on); Alt+F4 is swallowed.
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    // A posted view change of the smart display; SmartViewCurrent says whether to make it.
    virtual LRESULT OnSmartDisplayView(WPARAM serial, LPARAM what) = 0;
    // The split bar's button `button` chose `mode`.
    virtual void ChooseBarSplit(int mode, int button) = 0;
    // The child window in the owner; the stand-in pictures are read from beside the program.
    BOOL CreateChild(CWnd* pOwner, UINT nIDTemplate);
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPaint() override;
    void OnRButtonUp(UINT nFlags, CPoint point) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Any thread may ask; the window paints on its own.
    void RepaintAll(bool erase);
    // One tile's rectangle painted again without erase (null: only counted).
    void RepaintRect(const RECT* rc);

    // ---- tile drag ----
    // The drag starts on the tile in `rc`; with a window, its image (drawn by `paint` inside a frame)
    // follows the mouse. False when the image could not be made: then there is no drag.
    bool BeginTileDrag(CPoint point, const RECT& rc, const std::function<void(CDC*, const RECT&)>& paint);
    void MoveTileDrag(CPoint point);
    void EndTileDrag();
    // Where the dragged picture's centre lies when the mouse is at `point`.
    POINT DropPoint(CPoint point) const {
        return POINT{point.x - m_ptHotspot.x + m_szDragImage.cx / 2,
                     point.y - m_ptHotspot.y + m_szDragImage.cy / 2};
    }

    // ---- full screen ----
    // The window becomes a popup on `target` with the split bar `Bar` at the bottom; `windowed` is
    // where it goes back to.
    template <class Bar>
    void OpenFullScreen(const RECT& target, const RECT& windowed, COLORREF colour) {
        if (m_bFullScreen) return;
        m_rcWindowed = windowed;
        m_nBarFirstId = Bar::kFirstId;
        if (IsWindow()) {
            ModifyStyle(WS_CHILD, WS_POPUP, 0);
            SetParent(CWnd::FromHandle(GetDesktopWindow()));
            m_pSplitBar = std::make_unique<Bar>(this);
            PlaceSplitBar(target, Bar::kTemplate);
        }
        SetScreenRect(target.left, target.top, target.right, target.bottom, m_nBorder, colour);
        m_bFullScreen = true;
        if (IsWindow()) SetFocus();
    }
    // Back into `main` where it was, the bar gone.
    void CloseFullScreen(CWnd* main, COLORREF colour);
    // In full screen, the bar shows while the mouse is in its band at the bottom centre of `screen`.
    void ShowSplitBarNear(CPoint point, const RECT& screen);
    // The bar shown or hidden, then the focus back on the screen.
    LRESULT OnSplitBarShow(WPARAM show, LPARAM);
    // Destroys a split bar left over and the window; each screen's destructor calls it first.
    void CloseScreen();
    const MONITORINFOEX& Monitor(int m) const { return m_monitors[m >= 0 && m < 4 ? m : 0]; }

    // ---- the smart display ----
    // Whether a posted change names the smart display that runs now.
    bool SmartViewCurrent(WPARAM serial) const {
        return m_pSmartDisplay && m_pSmartDisplay->Serial() == serial && m_pSmartDisplay->Running();
    }
    // Ends a running smart display's thread; false when none ran.
    bool StopSmartThread();

    CTileRenderer m_tileSide;
    std::atomic<BYTE> m_bDrawYuv{1};
    std::atomic<int> m_nOsdMode{0};
    std::atomic<int> m_nBorder{1};
    std::atomic<COLORREF> m_crBack{0x969696};
    std::atomic<int> m_nErasePaints{0}, m_nPlainPaints{0};
    CWnd* m_pOwnerWnd = nullptr;
    std::unique_ptr<CSmartDisplay> m_pSmartDisplay;

private:
    void PlaceSplitBar(const RECT& target, UINT barTemplate);

    const CScreenPolicy& m_policy;

    // Drag (GUI thread).
    std::atomic<bool> m_bDragging{false};
    POINT m_ptHotspot{};
    SIZE m_szDragImage{};
    CCriticalSection m_csDrag;
    CImageList m_dragImages;
    // Full screen (GUI thread).
    std::atomic<bool> m_bFullScreen{false};
    RECT m_rcWindowed{};
    RECT m_rcSplitBar{};
    UINT m_nBarFirstId = 0;
    std::unique_ptr<CSplitBarDlg> m_pSplitBar;
    MONITORINFOEX m_monitors[4] = {};
};

// A screen as the decode loops and the smart display see it: `Tiles` is the screen's interface
// (IMultiScreen, ISingleScreen), whose tile calls that every screen answers alike are answered here.
template <class Tiles>
class CScreenWindow : public CScreenBase, public Tiles, public ISmartDisplayScreen {
public:
    using CScreenBase::CScreenBase;

    void GetDrawMode(BYTE* bYuv) const override { *bYuv = m_bDrawYuv.load(); }
    void GetOsdMode(int* mode) const override { *mode = m_nOsdMode.load(); }
    void GetOsdFont(int* pointSize, int* weight, char* faceName) const override {
        m_tileSide.Osd().GetOsdFont(pointSize, weight, faceName);
    }
    int GetTileFps(int tile) const override { return m_tileSide.Fps(tile); }
    void CountTileFrame(int tile) override { m_tileSide.CountFrame(tile); }
    void SetTileOsdText(int tile, const char* nameText, const char* rateText, int nameLength, int rateLength,
                        COLORREF nameColour, COLORREF rateColour) override {
        m_tileSide.SetOsdText(tile, nameText, rateText, nameLength, rateLength, nameColour, rateColour);
    }
    void SetTileAudioIcon(int tile, int kind, int x, BOOL) override {
        m_tileSide.SetAudioIcon(tile, kind, x);
    }
    void SetChannelFull(BYTE full) override { m_bChannelFull = full; }
    void Repaint(bool erase) override { RepaintAll(erase); }
    void PostSmartView(DWORD serial, LPARAM what) override {
        PostMessage(WM_SMART_DISPLAY_VIEW, serial, what);
    }
};
