// The small bar over the video window while a downloaded recording plays: slow reverse and slow forward
// at half speed. The main window shows one at a time; the player's end takes it away.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Wnd.h"
#include "ui/SkinButton.h"
#include "ui/SkinPainter.h"

inline constexpr UINT IDD_BOOKMARK_BAR = 1010;
inline constexpr UINT IDC_BOOKMARK_SLOW_BACKWARD = 1011, IDC_BOOKMARK_SLOW_FORWARD = 1012;
inline constexpr int kBookmarkBarWidth = 162, kBookmarkBarHeight = 54;
// Its top-left from the main window's client origin.
inline constexpr POINT kBookmarkBarOffset = {295, 606};

class CBookmarkBarDlg;

class IBookmarkBarHost {
public:
    virtual ~IBookmarkBarHost() = default;
    // The local player's mode change; false when no player runs.
    virtual bool SetLocalPlayMode(int mode) = 0;
    // The video window's rectangle on the screen: a dragged bar keeps inside it.
    virtual CRect VideoArea() const = 0;
    // The bar has gone (it deletes itself after this).
    virtual void BookmarkBarGone(CBookmarkBarDlg* bar) = 0;
};

// A dragged bar's top-left: an edge within 20 pixels of the area's matching edge, or past it, snaps
// onto it.
void SnapBookmarkBar(const CRect& area, int* x, int* y, int cx, int cy);

class CBookmarkBarDlg : public CDialog, public CSkinPainter {
public:
    // playBar: the show message's flag; only 1 (the player's) lets the buttons act.
    CBookmarkBarDlg(CWnd* main, IBookmarkBarHost* host, BYTE alpha, int playBar);
    // Creates the modeless bar at its place over the main window; it deletes itself when destroyed.
    BOOL Create();
    // 1: slow reverse shown pressed, 2: slow forward, 0: both released.
    void ShowPressed(int button);
    // The button shown pressed, as ShowPressed takes it.
    int Pressed() const;

    CSkinButton m_btnSlowBackward, m_btnSlowForward;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;
    void OnWindowPosChanging(WINDOWPOS* pos) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnClose() override { DestroyWindow(); }
    void PostNcDestroy() override;

private:
    CWnd* m_pMain;
    IBookmarkBarHost* m_pHost;
    BYTE m_nAlpha;
    int m_nPlayBar;
    bool m_bPlaced = false;  // snapping starts once the bar stands at its place
    CBitmap m_bmpLeft, m_bmpMid, m_bmpRight;
};
