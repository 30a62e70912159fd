// Window-layer vocabulary: handles, message numbers, notification codes, styles and flags.
#pragma once

#include "platform/base/Geometry.h"
#include "platform/base/Types.h"

// Pointers to CWnd and CDC are all this header needs, so forward declarations do. HDC is a CDC
// pointer itself: a device context passed as a handle, or packed into a wParam, is the object's
// address and needs no lookup.
class CWnd;
class CDC;

// Window handles are never reused, so a handle kept by a worker thread can go stale but never names
// a newer window.
struct HWND__;
using HWND = HWND__*;
using HDC = CDC*;
using HINSTANCE = void*;
using INT_PTR = std::intptr_t;
using HANDLE = void*;
using HMENU = void*;
// A bitmap handle points to a distinct struct type, so passing a region where a bitmap belongs
// fails to compile. The void* handles such as HANDLE and HMENU give no such check.
struct BitmapData;
using HBITMAP = BitmapData*;
struct RgnData;
using HRGN = RgnData*;
// HFONT and HBRUSH are pointers to the font and brush objects themselves. Whoever hands one to a
// window must keep the object alive while the window can still draw with it.
class CFont;
using HFONT = CFont*;
class CBrush;
using HBRUSH = CBrush*;
// Defined in Wnd.cpp, where LoadCursor returns addresses of constant statics; such a handle needs
// no freeing.
struct CursorData;
using HCURSOR = const CursorData*;
using HTREEITEM = struct TreeItem__*;
using HMONITOR = struct Monitor__*;

// One message as PreTranslateMessage sees it. For a mouse message lParam packs the position in
// client coordinates of hwnd, while pt holds the same position on the screen. Wnd.cpp leaves time
// at 0.
struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};

// WM_NOTIFY carries a pointer to this header in lParam. The sender sets code; CWnd::NotifyParent
// fills in hwndFrom and idFrom just before sending.
struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};

// Packs two 16-bit halves, as WM_COMMAND wants them: control id low, notification code high. Id
// 100 (0x64) with EN_CHANGE (0x0300) gives 0x03000064.
constexpr WPARAM MAKEWPARAM(int lo, int hi) {
    return static_cast<WPARAM>(MAKELONG(lo, hi));
}
// The cast to SHORT restores the sign. A low word of 0xFFF6 means x = -10, which occurs on a
// captured mouse or a screen left of the primary one; LOWORD alone would read 65526.
constexpr int GET_X_LPARAM(LPARAM l) {
    return static_cast<SHORT>(LOWORD(static_cast<std::uint64_t>(l)));
}
// As for x, from the high word: 0x0014FFF6 unpacks to y = 20 beside x = -10.
constexpr int GET_Y_LPARAM(LPARAM l) {
    return static_cast<SHORT>(HIWORD(static_cast<std::uint64_t>(l)));
}

// Window messages
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
// wParam is the CDC to fill. A nonzero result says the background was drawn.
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_NOTIFY = 0x004E;
// CWnd::DestroyWindow does not dispatch this number; it calls OnNcDestroy and PostNcDestroy
// directly once the window has left the registry.
inline constexpr UINT WM_NCDESTROY = 0x0082;
// lParam holds screen coordinates, unlike the button and move messages, and the reply is one of
// the HT codes below.
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
// A key pressed while Alt is held arrives here instead of as WM_KEYDOWN. The default handling of
// VK_F4 posts WM_CLOSE to the top-level window.
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
// Sent by CDialog once its window exists and before it is shown, so OnInitDialog can fill controls
// unseen.
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
// A control asks its parent for a brush: wParam is the CDC, lParam the control's handle, and the
// result is an HBRUSH cast to LRESULT, null for none.
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
// The position in lParam is in screen coordinates. wParam holds the MK flags low and the signed
// turn high, so the high word needs a cast to short before use.
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
// Sent when the button is released at the end of a caption or border drag that CWnd runs itself.
inline constexpr UINT WM_EXITSIZEMOVE = 0x0232;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
// Start of the range a window class may number for its own messages; the standard messages listed
// above lie below it.
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// Button messages and notifications
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_GETSTATE = 0x00F2;
inline constexpr UINT BM_SETSTATE = 0x00F3;
inline constexpr UINT BM_CLICK = 0x00F5;
// Edit messages
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
// Being zero, this code leaves a click's WM_COMMAND wParam equal to the bare control id.
// CDialog::OnCommand relies on it to tell clicks from other notifications.
inline constexpr UINT BN_CLICKED = 0;
inline constexpr UINT BN_DOUBLECLICKED = 5;
inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;
// A state bit outside the two low bits that hold the check state, so a pressed and checked button
// reads 5.
inline constexpr UINT BST_PUSHED = 4;

// Edit, list box and combo box notifications (WM_COMMAND high word)
inline constexpr UINT EN_SETFOCUS = 0x0100;
inline constexpr UINT EN_KILLFOCUS = 0x0200;
inline constexpr UINT EN_CHANGE = 0x0300;
inline constexpr UINT EN_UPDATE = 0x0400;
inline constexpr UINT LBN_SELCHANGE = 1;
inline constexpr UINT LBN_DBLCLK = 2;
// Same number as LBN_SELCHANGE. WM_COMMAND codes have a meaning only together with the control
// that sent them, so test the id as well.
inline constexpr UINT CBN_SELCHANGE = 1;
inline constexpr UINT CBN_DBLCLK = 2;
inline constexpr UINT CBN_SETFOCUS = 3;
inline constexpr UINT CBN_KILLFOCUS = 4;
inline constexpr UINT CBN_EDITCHANGE = 5;
inline constexpr UINT CBN_DROPDOWN = 7;
inline constexpr UINT CBN_CLOSEUP = 8;
inline constexpr UINT CBN_SELENDOK = 9;
inline constexpr int LB_ERR = -1;
inline constexpr int CB_ERR = -1;

// WM_NOTIFY codes
inline constexpr UINT NM_CLICK = static_cast<UINT>(-2);
// The cast wraps the negative number: -3 becomes 0xFFFFFFFD in a 32-bit UINT. NMHDR::code is a
// UINT too, so compare against these constants and not against a plain negative int.
inline constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
inline constexpr UINT NM_RETURN = static_cast<UINT>(-4);
inline constexpr UINT NM_RCLICK = static_cast<UINT>(-5);
inline constexpr UINT NM_SETFOCUS = static_cast<UINT>(-7);
inline constexpr UINT NM_KILLFOCUS = static_cast<UINT>(-8);
inline constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
inline constexpr UINT LVN_BEGINLABELEDIT = static_cast<UINT>(-105);
inline constexpr UINT LVN_ENDLABELEDIT = static_cast<UINT>(-106);
inline constexpr UINT LVN_COLUMNCLICK = static_cast<UINT>(-108);
inline constexpr UINT LVN_GETDISPINFO = static_cast<UINT>(-150);
inline constexpr UINT LVN_KEYDOWN = static_cast<UINT>(-155);
inline constexpr UINT TVN_SELCHANGED = static_cast<UINT>(-402);
inline constexpr UINT TVN_ITEMEXPANDED = static_cast<UINT>(-406);
inline constexpr UINT TVN_BEGINDRAG = static_cast<UINT>(-407);
inline constexpr UINT TVN_BEGINRDRAG = static_cast<UINT>(-408);
inline constexpr UINT TVN_KEYDOWN = static_cast<UINT>(-412);
inline constexpr UINT TTN_NEEDTEXT = static_cast<UINT>(-520);
// The names with the A suffix have the same values as those without. A switch listing both
// spellings of one code will not compile.
constexpr UINT TVN_SELCHANGEDA = TVN_SELCHANGED;
constexpr UINT TVN_BEGINDRAGA = TVN_BEGINDRAG;
constexpr UINT TTN_NEEDTEXTA = TTN_NEEDTEXT;

// Custom draw, as controls that draw themselves report it to their parent.
inline constexpr UINT NM_CUSTOMDRAW = static_cast<UINT>(-12);
inline constexpr DWORD CDDS_PREPAINT = 0x1;
inline constexpr DWORD CDDS_POSTPAINT = 0x2;
inline constexpr LRESULT CDRF_DODEFAULT = 0x0;
// The header must stay the first member: the parent receives an NMHDR pointer and casts it to this
// struct when the code is NM_CUSTOMDRAW.
struct NMCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage = 0;
    CDC* hdc = nullptr;
    RECT rc;
    DWORD_PTR dwItemSpec = 0;
    UINT uItemState = 0;
    LPARAM lItemlParam = 0;
};

// Slider (trackbar) scroll codes carried in WM_HSCROLL / WM_VSCROLL
inline constexpr UINT SB_LINELEFT = 0;
inline constexpr UINT SB_LINERIGHT = 1;
inline constexpr UINT SB_PAGELEFT = 2;
inline constexpr UINT SB_PAGERIGHT = 3;
inline constexpr UINT SB_THUMBPOSITION = 4;
inline constexpr UINT SB_THUMBTRACK = 5;
inline constexpr UINT SB_ENDSCROLL = 8;
// Equal to SB_THUMBTRACK and SB_ENDSCROLL, so a scroll handler may test either family of names,
// but not both in one switch.
inline constexpr UINT TB_THUMBTRACK = 5;
inline constexpr UINT TB_ENDTRACK = 8;

// Hit-test results
inline constexpr LRESULT HTERROR = -2;
// Any answer but HTCLIENT keeps a press or a free move from being turned into a mouse message for
// the window.
inline constexpr LRESULT HTTRANSPARENT = -1;
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;
// The eight border codes must stay consecutive up to HTBOTTOMRIGHT: CWnd::HandleMouseAt recognises
// a border by the range 10 to 17.
inline constexpr LRESULT HTLEFT = 10;
inline constexpr LRESULT HTRIGHT = 11;
inline constexpr LRESULT HTTOP = 12;
inline constexpr LRESULT HTTOPLEFT = 13;
inline constexpr LRESULT HTTOPRIGHT = 14;
inline constexpr LRESULT HTBOTTOM = 15;
inline constexpr LRESULT HTBOTTOMLEFT = 16;
inline constexpr LRESULT HTBOTTOMRIGHT = 17;

// Dialog results and message-box flags
inline constexpr int IDOK = 1;
// Both a button id and a dialog result: CDialog turns Escape into a click on this id, and it is
// also what modal calls return when modal loops have been ended.
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr UINT MB_OK = 0x0;
// The low four bits choose the button set and the next four the icon. MB_YESNO with
// MB_ICONQUESTION is 0x24, and masking with 0xF gives back 4.
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_TOPMOST = 0x40000;

// Window styles (only those the layer reads)
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
// Decides how CreateEx builds the window: with it the widget lives inside its parent's widget,
// which must exist; without it the parent merely owns a top-level window.
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_LAYERED = 0x00080000;
inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_CHECKBOX = 0x2;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_RADIOBUTTON = 0x4;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
inline constexpr DWORD BS_GROUPBOX = 0x7;
inline constexpr DWORD BS_OWNERDRAW = 0xB;
// Button kinds are values and not separate bits: BS_AUTORADIOBUTTON (9) contains the bit of
// BS_DEFPUSHBUTTON (1). Mask first, then compare for equality.
inline constexpr DWORD BS_TYPEMASK = 0xF;
inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_CENTER = 0x1;
inline constexpr DWORD SS_RIGHT = 0x2;
inline constexpr DWORD SS_BITMAP = 0xE;
inline constexpr DWORD SS_OWNERDRAW = 0xD;
inline constexpr DWORD SS_CENTERIMAGE = 0x200;
inline constexpr DWORD SS_NOTIFY = 0x100;
inline constexpr DWORD ES_LEFT = 0x0;
inline constexpr DWORD ES_CENTER = 0x1;
inline constexpr DWORD ES_RIGHT = 0x2;
// Style bits are reused between control classes: 0x4 is also BS_RADIOBUTTON. Make sure the window
// is an edit control before reading this bit.
inline constexpr DWORD ES_MULTILINE = 0x4;
inline constexpr DWORD ES_UPPERCASE = 0x8;
inline constexpr DWORD ES_PASSWORD = 0x20;
inline constexpr DWORD ES_AUTOVSCROLL = 0x40;
inline constexpr DWORD ES_AUTOHSCROLL = 0x80;
inline constexpr DWORD ES_READONLY = 0x800;
inline constexpr DWORD ES_NUMBER = 0x2000;
inline constexpr DWORD LBS_NOTIFY = 0x1;
inline constexpr DWORD LBS_SORT = 0x2;
inline constexpr DWORD CBS_DROPDOWN = 0x2;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x3;
inline constexpr DWORD CBS_SORT = 0x100;
inline constexpr DWORD CBS_DISABLENOSCROLL = 0x800;
inline constexpr DWORD LVS_REPORT = 0x1;
inline constexpr DWORD LVS_SINGLESEL = 0x4;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x8;
inline constexpr DWORD LVS_EDITLABELS = 0x200;
inline constexpr DWORD LVS_OWNERDRAWFIXED = 0x400;
inline constexpr DWORD LVS_OWNERDATA = 0x1000;
inline constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
inline constexpr DWORD LVS_EX_GRIDLINES = 0x1;
inline constexpr DWORD LVS_EX_CHECKBOXES = 0x4;
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x20;
inline constexpr DWORD TVS_HASBUTTONS = 0x1;
inline constexpr DWORD TVS_HASLINES = 0x2;
inline constexpr DWORD TVS_LINESATROOT = 0x4;
inline constexpr DWORD TVS_EDITLABELS = 0x8;
inline constexpr DWORD TVS_DISABLEDRAGDROP = 0x10;
inline constexpr DWORD TVS_SHOWSELALWAYS = 0x20;
inline constexpr DWORD TBS_HORZ = 0x0;
inline constexpr DWORD TBS_VERT = 0x2;
inline constexpr DWORD TBS_NOTICKS = 0x10;

// ShowWindow, SetWindowPos
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;
// The NO flags tell SetWindowPos which arguments to ignore: with SWP_NOSIZE the cx and cy passed
// in have no effect.
inline constexpr UINT SWP_NOSIZE = 0x1;
inline constexpr UINT SWP_NOMOVE = 0x2;
inline constexpr UINT SWP_NOZORDER = 0x4;
inline constexpr UINT SWP_NOREDRAW = 0x8;
inline constexpr UINT SWP_NOACTIVATE = 0x10;
inline constexpr UINT SWP_SHOWWINDOW = 0x40;
inline constexpr UINT SWP_HIDEWINDOW = 0x80;
// The proposed place of a window about to move or change size (screen coordinates for a top-level
// window, the parent's client coordinates for a child); the handler may change x, y, cx and cy.
struct WINDOWPOS {
    int x = 0, y = 0, cx = 0, cy = 0;
    // Lets the handler see what kind of change is proposed: MoveWindow passes 0, and dragging by
    // the caption passes SWP_NOSIZE.
    UINT flags = 0;
};
// Insert-after markers of SetWindowPos.
inline const CWnd* const wndTop = reinterpret_cast<const CWnd*>(0);
// These markers are small integers cast to pointers. They may be compared but must not be
// dereferenced, so test for them before using an insert-after argument as a window.
inline const CWnd* const wndBottom = reinterpret_cast<const CWnd*>(1);
inline const CWnd* const wndTopMost = reinterpret_cast<const CWnd*>(-1);
inline const CWnd* const wndNoTopMost = reinterpret_cast<const CWnd*>(-2);

// Mouse key state (wParam of mouse messages)
inline constexpr UINT MK_LBUTTON = 0x1;
inline constexpr UINT MK_RBUTTON = 0x2;
inline constexpr UINT MK_SHIFT = 0x4;
inline constexpr UINT MK_CONTROL = 0x8;
inline constexpr UINT MK_MBUTTON = 0x10;

// TrackMouseEvent
inline constexpr DWORD TME_LEAVE = 0x2;
inline constexpr DWORD TME_CANCEL = 0x80000000;
struct TRACKMOUSEEVENT {
    // Filled in by default; CWnd's TrackMouseEvent reads only dwFlags and hwndTrack.
    DWORD cbSize = sizeof(TRACKMOUSEEVENT);
    DWORD dwFlags = 0;
    HWND hwndTrack = nullptr;
    DWORD dwHoverTime = 0;
};
// Arms a single WM_MOUSELEAVE. The request is used up when the message is sent, so a window that
// wants the next one must ask again, usually from its mouse-move handler.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* p);
inline BOOL _TrackMouseEvent(TRACKMOUSEEVENT* p) {
    return TrackMouseEvent(p);
}

// Layered windows
inline constexpr DWORD LWA_COLORKEY = 0x1;
inline constexpr DWORD LWA_ALPHA = 0x2;
// Magenta. The value reads the same in red-green-blue and blue-green-red order, so it survives a
// mix-up of the two.
constexpr COLORREF kColorKey = 0xFF00FF;

// Virtual-key codes
inline constexpr UINT VK_LBUTTON = 0x01;
inline constexpr UINT VK_RBUTTON = 0x02;
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_PAUSE = 0x13;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_INSERT = 0x2D;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_NUMPAD0 = 0x60;
inline constexpr UINT VK_ADD = 0x6B;
inline constexpr UINT VK_SUBTRACT = 0x6D;
// F1 to F24 are consecutive, so F4 is 0x70 + 3 = 0x73. Letters and digits have no constants
// because their key codes equal the ASCII codes of 'A' to 'Z' and '0' to '9'.
inline constexpr UINT VK_F1 = 0x70;
inline constexpr UINT VK_F4 = 0x73;
inline constexpr UINT VK_F12 = 0x7B;
// A key that is down sets the top bit, which makes the SHORT negative; test with < 0 or & 0x8000.
SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);

// Cursors
inline constexpr UINT_PTR IDC_ARROW = 32512;
inline constexpr UINT_PTR IDC_IBEAM = 32513;
inline constexpr UINT_PTR IDC_WAIT = 32514;
inline constexpr UINT_PTR IDC_CROSS = 32515;
inline constexpr UINT_PTR IDC_SIZEALL = 32646;
inline constexpr UINT_PTR IDC_NO = 32648;
inline constexpr UINT_PTR IDC_HAND = 32649;
inline constexpr UINT_PTR IDC_SIZENWSE = 32642;
HCURSOR LoadCursor(HINSTANCE, UINT_PTR id);
HCURSOR SetCursor(HCURSOR cursor);
BOOL GetCursorPos(POINT* pt);

// Timers
constexpr int USER_TIMER_MINIMUM = 10;

// System colours (GetSysColor)
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
COLORREF GetSysColor(int index);

// WM_CTLCOLOR kinds
inline constexpr UINT CTLCOLOR_EDIT = 1;
inline constexpr UINT CTLCOLOR_LISTBOX = 2;
inline constexpr UINT CTLCOLOR_BTN = 3;
inline constexpr UINT CTLCOLOR_DLG = 4;
inline constexpr UINT CTLCOLOR_STATIC = 6;

// Owner draw
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODT_LISTVIEW = 102;
inline constexpr UINT ODT_STATIC = 5;
inline constexpr UINT ODA_DRAWENTIRE = 1;
inline constexpr UINT ODA_SELECT = 2;
inline constexpr UINT ODA_FOCUS = 4;
inline constexpr UINT ODS_SELECTED = 0x1;
inline constexpr UINT ODS_GRAYED = 0x2;
inline constexpr UINT ODS_DISABLED = 0x4;
inline constexpr UINT ODS_CHECKED = 0x8;
inline constexpr UINT ODS_FOCUS = 0x10;
// hDC is the CDC object to draw with. itemState combines ODS bits, so test them singly: a selected
// item with the focus reads 0x11.
struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = ODA_DRAWENTIRE;
    UINT itemState = 0;
    HWND hwndItem = nullptr;
    CDC* hDC = nullptr;
    RECT rcItem;
    DWORD_PTR itemData = 0;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

// Counts the terminating zero, so a buffer of this size holds 259 characters of text.
constexpr int MAX_PATH = 260;
