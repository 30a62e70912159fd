// Windows and dialogs over Qt widgets.
//
// Every CWnd owns one QWidget. Qt events on it are translated into window messages and sent through
// WindowProc, which calls the virtual On... handlers; a handler that calls its base (or Default())
// lets the widget's own Qt behaviour run, one that does not swallows the event. Only the GUI thread
// touches windows; PostMessage may be called from any thread and queues through Qt's event loop in
// the order posted.
#pragma once

#include <atomic>
#include <map>

#include "platform/base/CString.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/WinDefs.h"

class QWidget;
class QEvent;
class QImage;
class QPaintEvent;
class QMouseEvent;
class QKeyEvent;
class QPoint;
class QPaintDevice;
class CDialog;

// What PreCreateWindow may change before a window is made.
struct CREATESTRUCT {
    DWORD style;
    DWORD dwExStyle;
};

class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    // The window of a handle, or null when it is gone (GUI thread).
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromWidget(const QWidget* widget);

    // Creation. A child (WS_CHILD) lives inside pParentWnd; otherwise the window is a top-level
    // window owned by pParentWnd. rect is in the parent's client coordinates (screen for top-level).
    virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID);
    BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                  const RECT& rect, CWnd* pParentWnd, UINT nID);
    // WM_DESTROY to this window and its children, the widget goes, then WM_NCDESTROY and PostNcDestroy.
    virtual BOOL DestroyWindow();
    // Worker threads ask this (and repaint) while the GUI thread may be destroying the window: the
    // handle is read and written atomically.
    BOOL IsWindow() const { return SafeHandle() != nullptr; }
    HWND SafeHandle() const { return std::atomic_ref<HWND>(const_cast<HWND&>(m_hWnd)).load(); }

    // Ids and relatives
    int GetDlgCtrlID() const { return static_cast<int>(m_nID); }
    int SetDlgCtrlID(int nID);
    CWnd* GetDlgItem(int nID) const;
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* pWndNewParent);
    CWnd* GetOwner() const { return m_pOwner ? m_pOwner : GetParent(); }
    CWnd* GetTopLevelParent() const;
    BOOL IsChild(const CWnd* pWnd) const;
    CWnd* GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
    std::vector<CWnd*> GetChildren() const;

    // Placement and state
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(const RECT* rc, BOOL bRepaint = TRUE);
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    // Minimised (a top-level window).
    BOOL IsIconic() const;
    void CenterWindow(CWnd* pAlternateOwner = nullptr);
    void BringWindowToTop();
    BOOL SetForegroundWindow();
    void GetClientRect(RECT* rc) const;
    void GetWindowRect(RECT* rc) const;
    void ClientToScreen(POINT* pt) const;
    void ClientToScreen(RECT* rc) const;
    void ScreenToClient(POINT* pt) const;
    void ScreenToClient(RECT* rc) const;
    CWnd* ChildWindowFromPoint(POINT pt) const;

    // Text and font
    void SetWindowText(LPCSTR text);
    void GetWindowText(CString& text) const;
    int GetWindowText(LPSTR buffer, int nMaxCount) const;
    int GetWindowTextLength() const;
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    CFont* GetFont() const { return m_pFont; }

    // Styles
    DWORD GetStyle() const { return m_dwStyle; }
    DWORD GetExStyle() const { return m_dwExStyle; }
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);

    // Painting. Invalidate and InvalidateRect may be called from any thread (a decode thread that
    // has written a tile's picture); the repaint happens on the GUI thread.
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(const RECT* rc, BOOL bErase = TRUE);
    void UpdateWindow();
    static constexpr UINT RDW_INVALIDATE = 0x1;
    static constexpr UINT RDW_ERASE = 0x4;
    static constexpr UINT RDW_UPDATENOW = 0x100;
    static constexpr UINT RDW_ALLCHILDREN = 0x80;
    BOOL RedrawWindow(const RECT* rc = nullptr, CRgn* pRgn = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_ERASE);
    // A DC on the client area. Outside painting, what is drawn is shown over the window until its
    // next paint. Release it with ReleaseDC.
    CDC* GetDC();
    int ReleaseDC(CDC* pDC);
    // The window's shape: only pixels inside the region show and take the mouse. NULL removes it.
    int SetWindowRgn(HRGN hRgn, BOOL bRedraw);
    // Layered window: alpha for the whole window and the colour key; key pixels are see-through
    // and let clicks through to the window below.
    BOOL SetLayeredWindowAttributes(COLORREF crKey, BYTE bAlpha, DWORD dwFlags);
    // What the last call set; FALSE for a window that is not layered. Any pointer may be null.
    BOOL GetLayeredWindowAttributes(COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags) const;

    // Input
    CWnd* SetCapture();
    static CWnd* GetCapture();
    CWnd* SetFocus();
    static CWnd* GetFocus();

    // Timers (GUI thread). The same id restarts the timer.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, void* lpfnTimer = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);

    // Messages
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Default handling of the message being handled now.
    LRESULT Default();
    // Called for key and mouse messages of this window and its children before they are dispatched;
    // TRUE swallows the message.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    const MSG* GetCurrentMessage() const { return &m_curMsg; }

    // The widget behind this window (layer and tests).
    QWidget* GetWidget() const { return m_pWidget; }
    // Wraps a widget made elsewhere (a Qt dialog) so handlers can reach it; Detach lets it go.
    BOOL Attach(QWidget* widget);
    QWidget* Detach();

protected:
    // Notifications from children
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual void PostNcDestroy() {}
    // Before the window is made: a class may adjust the styles; FALSE stops the creation.
    virtual BOOL PreCreateWindow(CREATESTRUCT&) { return TRUE; }
    virtual void PreSubclassWindow() {}

    // Message handlers; the base versions do the default handling.
    virtual int OnCreate() { return 0; }
    virtual void OnDestroy() { Default(); }
    virtual void OnNcDestroy() {}
    virtual void OnClose() { Default(); }
    virtual void OnPaint() { Default(); }
    virtual BOOL OnEraseBkgnd(CDC* pDC) { return static_cast<BOOL>(Default() != 0 || !pDC); }
    virtual void OnSize(UINT, int, int) { Default(); }
    virtual void OnMove(int, int) { Default(); }
    virtual void OnShowWindow(BOOL, UINT) { Default(); }
    virtual void OnEnable(BOOL) { Default(); }
    virtual void OnTimer(UINT_PTR) { Default(); }
    virtual void OnLButtonDown(UINT, CPoint) { Default(); }
    virtual void OnLButtonUp(UINT, CPoint) { Default(); }
    virtual void OnLButtonDblClk(UINT, CPoint) { Default(); }
    virtual void OnRButtonDown(UINT, CPoint) { Default(); }
    virtual void OnRButtonUp(UINT, CPoint) { Default(); }
    virtual void OnRButtonDblClk(UINT, CPoint) { Default(); }
    virtual void OnMButtonDown(UINT, CPoint) { Default(); }
    virtual void OnMButtonUp(UINT, CPoint) { Default(); }
    virtual void OnMouseMove(UINT, CPoint) { Default(); }
    virtual void OnMouseLeave() { Default(); }
    virtual BOOL OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
    virtual void OnKeyDown(UINT, UINT, UINT) { Default(); }
    virtual void OnKeyUp(UINT, UINT, UINT) { Default(); }
    virtual void OnChar(UINT, UINT, UINT) { Default(); }
    virtual void OnSysKeyDown(UINT, UINT, UINT) { Default(); }
    virtual void OnSetFocus(CWnd*) { Default(); }
    virtual void OnKillFocus(CWnd*) { Default(); }
    virtual void OnHScroll(UINT, UINT, CWnd*) { Default(); }
    virtual void OnVScroll(UINT, UINT, CWnd*) { Default(); }
    virtual LRESULT OnNcHitTest(CPoint point) {
        (void)point;
        return Default();
    }
    virtual void OnExitSizeMove() { Default(); }
    // Before every move or size change (MoveWindow, SetWindowPos, a drag by HTCAPTION).
    virtual void OnWindowPosChanging(WINDOWPOS*) {}
    // Colours for a child about to paint: the parent is asked first, then the child's own CtlColor.
    virtual HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    // Reflected colour handler of a control; NULL leaves the parent's choice.
    virtual HBRUSH CtlColor(CDC*, UINT) { return nullptr; }

    // The widget a window class is made of; controls override it with their Qt widget.
    virtual QWidget* CreateWidget(QWidget* parent);
    // Text of the window; controls keep it in their Qt widget.
    virtual void ApplyText(const CString& text);
    virtual CString ReadText() const;
    // Owner-drawn controls paint through DrawItem from their paint handler.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    // Asks the parent for the colours of this control (WM_CTLCOLOR): text colour and brush.
    HBRUSH QueryCtlColor(CDC* pDC, UINT nCtlColor);
    // Sends WM_COMMAND (nCode, own id) and WM_NOTIFY to the parent.
    void NotifyParent(UINT nCode);
    LRESULT NotifyParent(NMHDR* pHdr);

    DWORD m_dwStyle = 0;
    DWORD m_dwExStyle = 0;
    UINT m_nID = 0;
    CFont* m_pFont = nullptr;
    CBrush* m_pBackBrush = nullptr;  // filled by the default WM_ERASEBKGND when set
    CWnd* m_pOwner = nullptr;

    // Whether this window is an edit control (Enter stays in a multi-line edit).
    virtual bool IsEditControl() const { return false; }
    // Gives an inner Qt widget of a control (a drop-down's editor, a list's header) to this window.
    void AdoptInnerWidget(QWidget* inner, int role = 2);

private:
    friend class WndBridge;
    friend class CDialog;
    friend class CPaintDC;
    friend class CClientDC;
    friend BOOL TrackMouseEvent(TRACKMOUSEEVENT*);
    friend CWnd* WindowFromPoint(POINT);
    void InstallWidget(QWidget* w, bool native);
    void UpdateShape();
    void TrackLeave(bool on);
    bool HitsShape(const QPoint& local) const;
    void PaintInto(QPaintDevice* device, QPainter& painter, bool erase);
    bool HandleQtEvent(QWidget* w, int role, QEvent* e);
    bool HandlePaint(QWidget* w, QPaintEvent* e);
    bool HandleMouse(QWidget* w, QMouseEvent* e);
    bool HandleMouseAt(const QPoint& local, const QPoint& global, QMouseEvent* e);
    bool HandleKey(QWidget* w, QKeyEvent* e);
    bool m_bNative = false;
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam, bool* pDefaulted);
    LRESULT OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam);
    void Register();
    void Unregister();

    void OnWidgetGone();
    QWidget* m_pWidget = nullptr;
    CString m_strText;
    bool m_bAttached = false;
    bool m_bDefaulted = false;
    MSG m_curMsg;
    struct State;
    State* m_state = nullptr;
};

// Handle-level calls, safe from any thread where noted.
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);  // any thread
// Synchronous; from another thread it waits for the GUI thread to handle the message.
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindow(HWND hWnd);  // any thread
BOOL ReleaseCapture();
HWND GetDesktopWindow();
// The top-most window under a screen point, skipping see-through pixels of layered windows.
CWnd* WindowFromPoint(POINT pt);
BOOL SetLayeredWindowAttributes(HWND hWnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags);
int MessageBox(HWND hWnd, LPCSTR text, LPCSTR caption, UINT type);

// The program is ending: every modal loop running (dialogs, message boxes, file pickers) but `keep`'s
// ends as if cancelled, and any asked for later returns IDCANCEL at once, so the way back to the main
// window's loop is clear. Without it a stop signal waited behind whatever box was open. GUI thread only.
class CDialog;
void EndModalLoops(const CDialog* keep = nullptr);
// Modal loops running now on the GUI thread.
int ModalLoopDepth();
// Tests: modal loops may run again.
void AllowModalLoops();
int GetDlgCtrlID(HWND hWnd);
// The window's style words (GWL_STYLE, GWL_EXSTYLE); setting WS_EX_LAYERED alone changes nothing
// until SetLayeredWindowAttributes.
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
LONG GetWindowLong(HWND hWnd, int index);
LONG SetWindowLong(HWND hWnd, int index, LONG value);

// A DC for painting inside OnPaint.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
    struct PAINTSTRUCT {
        RECT rcPaint;
        BOOL fErase = FALSE;
    } m_ps;

private:
    CWnd* m_pWnd;
};

// A DC on a window's client area (see CWnd::GetDC).
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

private:
    CWnd* m_pWnd;
    QPainter* m_pOwnPainter = nullptr;
};

// Dialog data exchange
class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    int m_idLastControl = 0;
    bool m_bFailed = false;
    void Fail() { m_bFailed = true; }
};
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);

// A dialog: a popup (or, with WS_CHILD, a page inside its parent) whose controls are created in
// code, as a rule at the start of OnInitDialog with the ids and rectangles of the design.
class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate = 0, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Runs the dialog modally in a nested event loop; returns the EndDialog code (-1 on failure).
    virtual INT_PTR DoModal();
    // Modeless: creates the window and runs OnInitDialog; the window shows unless WS_VISIBLE was
    // removed from the dialog style (SetDialogStyle) or OnInitDialog hid it.
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    void EndDialog(int nResult);
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    UINT GetTemplateId() const { return m_nIDTemplate; }
    // Style of the dialog window (default WS_POPUP | WS_VISIBLE); set before Create / DoModal.
    void SetDialogStyle(DWORD dwStyle) { m_dwDialogStyle = dwStyle; }
    BOOL IsModal() const { return m_bModal; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange*) {}
    virtual void OnOK();
    virtual void OnCancel();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnClose() override { OnCancel(); }
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnShowWindow(BOOL bShow, UINT nStatus) override;

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    BOOL CreateDialogWindow(CWnd* pParent, bool modal);
    DWORD m_dwDialogStyle = WS_POPUP | WS_VISIBLE;
    BOOL m_bModal = FALSE;
    bool m_bEnded = false;
    bool m_bHiddenInInit = false;
    int m_nResult = -1;
    void* m_pLoop = nullptr;
    CBrush m_faceBrush;
};
