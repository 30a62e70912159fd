/*
 * Runs a Win32-style message system on top of Qt widgets. Each CWnd registers under a handle and
 * tags its widget with it; an event filter finds the window from that tag and turns Qt events into
 * messages, which pass through Dispatch, WindowProc and OnWndMsg to the handlers. A message nobody
 * takes ends in DefWindowProc, whose flag tells the event code whether a native control may act
 * itself. Handlers can destroy their window, so code after a dispatch checks the handle again.
 * Widgets, capture, z-order and modal loops belong to the GUI thread; other threads post, send or
 * queue work to it.
 */
#include "platform/ui/Wnd.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/ui/WndPrivate.h"

// ---------------------------------------------------------------- handles

namespace {
// Guards the registry and nothing else. It is not recursive, so nothing that calls FromHandle or
// IsWindow may run while it is held.
std::mutex g_regLock;
// The map is a function-local static, so it is constructed on first use even when a CWnd is
// created during static initialisation elsewhere. Callers hold g_regLock.
std::unordered_map<HWND, CWnd*>& Registry() {
    static std::unordered_map<HWND, CWnd*> m;
    return m;
}
// Counts upward and starts above zero, because a null handle means no window.
std::atomic<std::uintptr_t> g_nextHandle{0x100};
std::vector<HWND> g_zorder;  // top-level windows, front first (GUI thread)
// Kept as a handle and not a pointer: once the window is destroyed the lookup yields null instead
// of a dangling address.
HWND g_capture = nullptr;
HWND g_mouseTarget = nullptr;  // the window handling the current mouse message
// Dynamic property holding the window handle on each widget that belongs to a CWnd.
const char* const kProp = "zwnd";
// Which part of the window a tagged widget is: 0 is the main widget, 1 a scroll area's viewport,
// and other values come from AdoptInnerWidget.
const char* const kRole = "zrole";
}  // namespace

// Per-window data behind the m_state pointer, created in the constructor and freed in the
// destructor. It thus outlives the window handle, and a CWnd whose window was destroyed can still
// be asked for its children or its shape.
struct CWnd::State {
    std::map<UINT_PTR, int> timers;  // id -> Qt timer id
    std::vector<HWND> children;      // creation order
    // One-shot request made through TrackMouseEvent; cleared as the leave message goes out.
    bool trackLeave = false;
    // True while every repaint asked for since the last paint wanted the old background kept. One
    // request with erase turns it off for the coming paint.
    bool noEraseOnly = false;
    bool layered = false;
    COLORREF key = kColorKey;
    BYTE alpha = 255;
    DWORD lwaFlags = 0;
    bool hasWindowRgn = false;
    QRegion windowRgn;
    // Set when shape limits the window. Without it the shape is ignored and the whole rectangle
    // takes the mouse.
    bool hasShape = false;
    QRegion shape;  // where the window takes the mouse, in client coordinates
    // The mask last requested for the widget, kept so that a repaint with the same outline does
    // not change the platform window again.
    QRegion appliedMask;
    QRegion keyShape;  // non-key pixels of the last layered paint
    bool keyShapeValid = false;
    // The window's opaque picture in layered mode. It persists between paints, which lets a paint
    // without erase draw over the earlier content.
    QImage layer;
    // Collects what CClientDC draws outside a paint; the next PaintInto shows it once and drops
    // it.
    QImage overlay;
    bool pendingUpdate = false;
    // Non-null only while WM_PAINT is being handled. CPaintDC and CClientDC then borrow its
    // painter, since Qt allows one active painter per paint device.
    CDC* paintDC = nullptr;
    QPaintDevice* paintDevice = nullptr;
    QRegion paintArea;  // the update area of the paint under way
    bool hasPaintArea = false;
    // HTCAPTION / sizing drag
    LRESULT dragHit = HTNOWHERE;
    // Mouse position and window geometry at the start of a drag. Each move is computed from these
    // and not from the previous step, so rounding or changes by OnWindowPosChanging do not add up.
    QPoint dragStart;
    QRect dragGeom;
};

// The lock covers the lookup, not the life of the object returned. On the GUI thread the pointer
// can be used until something destroys the window; a worker should treat the result as an
// existence test.
CWnd* CWnd::FromHandle(HWND h) {
    if (!h) return nullptr;
    std::lock_guard<std::mutex> g(g_regLock);
    const auto it = Registry().find(h);
    return it == Registry().end() ? nullptr : it->second;
}

// Climbs from an inner widget, such as a part of a native control, to the nearest one that carries
// a handle. The climb ends at a top-level widget, so an owner window is not mistaken for a parent.
// A tag whose window is gone gives null.
CWnd* CWnd::FromWidget(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        const QVariant v = w->property(kProp);
        if (v.isValid()) return FromHandle(reinterpret_cast<HWND>(v.value<quintptr>()));
        if (w->isWindow()) break;
    }
    return nullptr;
}

BOOL IsWindow(HWND h) {
    return CWnd::FromHandle(h) != nullptr;
}

// The handle is written atomically because worker threads may read it while the window is being
// made. It must be set before the map entry, which uses it as the key.
void CWnd::Register() {
    std::atomic_ref<HWND>(m_hWnd).store(reinterpret_cast<HWND>(g_nextHandle.fetch_add(1)));
    std::lock_guard<std::mutex> g(g_regLock);
    Registry()[m_hWnd] = this;
}

void CWnd::Unregister() {
    if (!m_hWnd) return;
    {
        // The lock ends with this block: ReleaseCapture below calls FromHandle, which takes the
        // same lock and would deadlock.
        std::lock_guard<std::mutex> g(g_regLock);
        Registry().erase(m_hWnd);
    }
    // Runs on the GUI thread, like all other use of g_zorder, hence without the lock. Child
    // windows are not in the list and the erase does nothing for them.
    std::erase(g_zorder, m_hWnd);
    if (g_capture == m_hWnd) ReleaseCapture();
    std::atomic_ref<HWND>(m_hWnd).store(nullptr);
}

// ---------------------------------------------------------------- the bridge between Qt and messages

namespace {
// Carries the handle instead of a CWnd pointer, so a window destroyed before delivery is simply
// not found and the message is dropped.
struct PostedMessage : QEvent {
    static QEvent::Type Kind() {
        // Registered once on first use; the static makes all posts and the receiver agree on one
        // type number.
        static const int t = QEvent::registerEventType();
        return static_cast<QEvent::Type>(t);
    }
    PostedMessage(HWND h, UINT m, WPARAM w, LPARAM l) : QEvent(Kind()), hwnd(h), msg(m), wp(w), lp(l) {}
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

// Letters, digits and function keys are mapped by offset: Key_C gives 'A' + 2 = 0x43, and Key_F4
// gives 0x70 + 3 = 0x73. The rest go through the table.
UINT VirtualKey(const QKeyEvent* e) {
    const int k = e->key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<UINT>('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<UINT>('0' + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return VK_F1 + static_cast<UINT>(k - Qt::Key_F1);
    switch (k) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as a key of its own. It maps to the same code as Tab, and a handler
        // tells them apart by the state of Shift.
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_Insert:
            return VK_INSERT;
        case Qt::Key_Delete:
            return VK_DELETE;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
            return VK_MENU;
        case Qt::Key_Pause:
            return VK_PAUSE;
        case Qt::Key_Plus:
            return VK_ADD;
        case Qt::Key_Minus:
            return VK_SUBTRACT;
        // Keys outside the table keep the low byte of Qt's code. For ASCII punctuation that is the
        // character itself.
        default:
            return static_cast<UINT>(k & 0xFF);
    }
}

UINT MouseFlags(Qt::MouseButtons b, Qt::KeyboardModifiers m) {
    UINT f = 0;
    if (b & Qt::LeftButton) f |= MK_LBUTTON;
    if (b & Qt::RightButton) f |= MK_RBUTTON;
    if (b & Qt::MiddleButton) f |= MK_MBUTTON;
    if (m & Qt::ShiftModifier) f |= MK_SHIFT;
    if (m & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}
}  // namespace

// Allocated and not deleted, so it is still there for windows torn down during static destruction.
// The first caller may be a worker, and a QObject lives on the thread that made it; the move puts
// timers and posted messages on the GUI thread.
WndBridge& WndBridge::Instance() {
    static WndBridge* b = [] {
        auto* p = new WndBridge;
        if (qApp && p->thread() != qApp->thread()) p->moveToThread(qApp->thread());
        return p;
    }();
    return *b;
}

bool WndBridge::IsGuiThread() {
    return qApp && QThread::currentThread() == qApp->thread();
}

// Qt's event queue orders a post before its delivery with locks that ThreadSanitizer cannot see; this
// pair says the same to it (a posted message is built on one thread and read on the GUI thread).
static std::atomic<unsigned> g_postedSeq{0};

bool WndBridge::event(QEvent* e) {
    (void)g_postedSeq.load(std::memory_order_acquire);
    if (e->type() == PostedMessage::Kind()) {
        auto* m = static_cast<PostedMessage*>(e);
        if (CWnd* w = CWnd::FromHandle(m->hwnd)) {
            bool def = false;
            w->Dispatch(m->msg, m->wp, m->lp, &def);
        }
        // A posted message counts as handled even when its window has gone.
        return true;
    }
    if (e->type() == QEvent::Timer) {
        const int qid = static_cast<QTimerEvent*>(e)->timerId();
        const auto it = m_timers.find(qid);
        if (it == m_timers.end()) return true;
        // Copied out of the map on purpose: the WM_TIMER handler may kill its timer, which erases
        // the entry the iterator points to.
        const auto [hwnd, id] = it->second;
        if (CWnd* w = CWnd::FromHandle(hwnd)) {
            bool def = false;
            w->Dispatch(WM_TIMER, id, 0, &def);
        }
        return true;
    }
    return QObject::event(e);
}

// Callable from any thread. The event queue owns the event after postEvent, so it must not be
// touched or deleted here.
void WndBridge::Post(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto* e = new PostedMessage(h, m, w, l);
    g_postedSeq.fetch_add(1, std::memory_order_release);
    QCoreApplication::postEvent(this, e);
}

static CWnd* OwnerOf(QObject* o, int* role) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) return nullptr;
    // Detach and DestroyWindow set an invalid value, which removes the property; such a widget no
    // longer has an owner and its events pass by.
    const QVariant v = w->property(kProp);
    if (!v.isValid()) return nullptr;
    *role = w->property(kRole).toInt();
    return CWnd::FromHandle(reinterpret_cast<HWND>(v.value<quintptr>()));
}

// Returning true ends the event here, false lets the widget process it as usual. The type is
// checked before the property lookup, so the many event types without a message counterpart cost
// just the switch.
bool WndBridge::eventFilter(QObject* o, QEvent* e) {
    int role = 0;
    CWnd* wnd = nullptr;
    switch (e->type()) {
        case QEvent::Paint:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::Leave:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Close:
        case QEvent::ToolTip:
            wnd = OwnerOf(o, &role);
            break;
        default:
            return false;
    }
    if (!wnd) return false;
    return wnd->HandleQtEvent(static_cast<QWidget*>(o), role, e);
}

// ---------------------------------------------------------------- CWnd basics

CWnd::CWnd() : m_state(new State) {}

// Derived parts are already gone at this point, so WM_DESTROY reaches CWnd's own handlers and no
// overrides. A class whose members or handlers matter during teardown must destroy its window in
// its own destructor, as CDialog does.
CWnd::~CWnd() {
    if (m_hWnd) DestroyWindow();
    delete m_state;
}

namespace {
// A plain window: everything it shows comes from its message handlers.
class PlainWidget : public QWidget {
public:
    explicit PlainWidget(QWidget* parent) : QWidget(parent) {}
};
}  // namespace

// Runs before the widget is tagged or filtered. CreateEx treats the result as native when it is of
// another class than PlainWidget with its own meta-object, and then leaves painting and unhandled
// input to it.
QWidget* CWnd::CreateWidget(QWidget* parent) {
    return new PlainWidget(parent);
}

void CWnd::ApplyText(const CString& text) {
    m_strText = text;
    if (m_pWidget) {
        // Only a top-level window has a title. The update below covers child windows whose paint
        // handler draws the text.
        if (m_pWidget->isWindow()) m_pWidget->setWindowTitle(QString::fromLocal8Bit(text.c_str()));
        m_pWidget->update();
    }
}

CString CWnd::ReadText() const {
    return m_strText;
}

// Ties a widget to this window. The handle must already be registered, since it is stored as the
// tag and captured for the destroyed signal.
void CWnd::InstallWidget(QWidget* w, bool native) {
    m_pWidget = w;
    m_bNative = native;
    const auto handle = QVariant::fromValue(reinterpret_cast<quintptr>(m_hWnd));
    w->setProperty(kProp, handle);
    w->setProperty(kRole, 0);
    // Without tracking Qt reports moves only while a button is held, and hover messages would be
    // missing.
    w->setMouseTracking(true);
    w->installEventFilter(&WndBridge::Instance());
    if (!native) {
        // Top-level plain windows keep their old pixels because Qt does not fill them, which
        // painting without erase depends on. Child windows stay non-opaque, so the parent shows
        // through where they draw nothing.
        w->setAttribute(Qt::WA_NoSystemBackground, w->isWindow());
        w->setAttribute(Qt::WA_OpaquePaintEvent, w->isWindow());
        w->setFocusPolicy(w->isWindow() ? Qt::StrongFocus : Qt::ClickFocus);
    }
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
        // A scroll area receives mouse input and paints its content on its viewport, a separate
        // widget. Both carry the same handle, and the role tells their events apart.
        QWidget* vp = area->viewport();
        vp->setProperty(kProp, handle);
        vp->setProperty(kRole, 1);
        vp->setMouseTracking(true);
        vp->installEventFilter(&WndBridge::Instance());
    }
    // The lambda holds the handle and not this: the CWnd may be deleted before its widget is, for
    // instance while a deleteLater is outstanding.
    const HWND h = m_hWnd;
    QObject::connect(w, &QObject::destroyed, &WndBridge::Instance(), [h] {
        if (CWnd* p = CWnd::FromHandle(h)) p->OnWidgetGone();
    });
}

void CWnd::AdoptInnerWidget(QWidget* inner, int role) {
    inner->setProperty(kProp, QVariant::fromValue(reinterpret_cast<quintptr>(m_hWnd)));
    inner->setProperty(kRole, role);
    inner->setMouseTracking(true);
    inner->installEventFilter(&WndBridge::Instance());
}

// Qt deleted the widget, for example along with its parent. The pointer is cleared first so that
// DestroyWindow sends its messages without touching the dead widget.
void CWnd::OnWidgetGone() {
    m_pWidget = nullptr;
    if (m_hWnd) DestroyWindow();
}

// Top-level windows have no system frame. Moving and sizing therefore work through hit-test codes
// and the drag in HandleMouse.
static Qt::WindowFlags TopLevelFlags(DWORD exStyle) {
    Qt::WindowFlags f = Qt::Window | Qt::FramelessWindowHint;
    if (exStyle & WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
    if (exStyle & WS_EX_TOOLWINDOW) f |= Qt::Tool;
    return f;
}

// On the offscreen platform the platform window is not raised. g_zorder still records the order,
// and that list is what WindowFromPoint uses.
static void RaiseWidget(QWidget* w) {
    static const bool can = QGuiApplication::platformName() != QLatin1String("offscreen");
    if (can) w->raise();
}

// Keeps topmost windows ahead of the others. With T1, T2, A, B in the list, raising the ordinary
// window B gives T1, T2, B, A; raising it as topmost puts it in front of T1. A stale handle ends
// the skip over topmost windows.
static void RaiseInZOrder(HWND h, bool topmost) {
    std::erase(g_zorder, h);
    auto pos = g_zorder.begin();
    if (!topmost)
        while (pos != g_zorder.end()) {
            CWnd* w = CWnd::FromHandle(*pos);
            if (!w || !(w->GetExStyle() & WS_EX_TOPMOST)) break;
            ++pos;
        }
    g_zorder.insert(pos, h);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID) {
    // One object holds at most one window, and widgets may be created only on the GUI thread.
    if (m_hWnd || !WndBridge::IsGuiThread()) return FALSE;
    CREATESTRUCT cs{dwStyle, dwExStyle};
    if (!PreCreateWindow(cs)) return FALSE;
    // PreCreateWindow may have changed the styles, so everything from here on uses its version.
    dwStyle = cs.style, dwExStyle = cs.dwExStyle;
    const bool child = (dwStyle & WS_CHILD) != 0;
    if (child && (!pParentWnd || !pParentWnd->m_pWidget)) return FALSE;
    m_dwStyle = dwStyle;
    m_dwExStyle = dwExStyle;
    m_nID = nID;
    // A child finds its parent through the widget tree. Only a top-level window needs the owner
    // stored.
    m_pOwner = child ? nullptr : pParentWnd;
    // Comes before the widget exists because InstallWidget stores the handle in it, and because
    // geometry and text changes below may already raise messages.
    Register();
    QWidget* parentWidget = child ? pParentWnd->m_pWidget : nullptr;
    QWidget* w = CreateWidget(parentWidget);
    if (!child) {
        CWnd* top = pParentWnd ? pParentWnd->GetTopLevelParent() : nullptr;
        // The owner's top-level widget becomes the Qt parent, so the window stays above its owner;
        // the flags make it a window of its own in spite of that parent.
        w->setParent(top ? top->m_pWidget : nullptr, TopLevelFlags(dwExStyle));
    }
    InstallWidget(w, w->metaObject() != &QWidget::staticMetaObject && !dynamic_cast<PlainWidget*>(w));
    if (child) {
        pParentWnd->m_state->children.push_back(m_hWnd);
        // A child without a font of its own takes its parent's pointer at creation; a later
        // SetFont on the parent does not reach it.
        if (!m_pFont) m_pFont = pParentWnd->m_pFont;
    } else {
        RaiseInZOrder(m_hWnd, dwExStyle & WS_EX_TOPMOST);
    }
    const CRect rc(rect);
    w->setGeometry(rc.left, rc.top, std::max(0, rc.Width()), std::max(0, rc.Height()));
    if (m_pFont) w->setFont(m_pFont->ToQFont());
    ApplyText(lpszWindowName ? lpszWindowName : "");
    m_state->noEraseOnly = false;
    const HWND self = m_hWnd;
    // Geometry, font and text are in place by now, and WM_CREATE has not been sent yet.
    PreSubclassWindow();
    bool def = false;
    // A handler refuses creation by returning -1, and it may also destroy the window outright. The
    // saved handle tells the cases apart, so DestroyWindow runs only when there is still something
    // to destroy.
    if (Dispatch(WM_CREATE, 0, 0, &def) == -1 || !::IsWindow(self)) {
        if (::IsWindow(self)) DestroyWindow();
        return FALSE;
    }
    if (m_dwStyle & WS_DISABLED) w->setEnabled(false);
    if (m_dwStyle & WS_VISIBLE) {
        // ShowWindow counts this bit as already visible. Leaving it set would make the first show
        // look like no change, and WM_SHOWWINDOW would not be sent.
        m_dwStyle &= ~WS_VISIBLE;
        ShowWindow(SW_SHOW);
    }
    return TRUE;
}

BOOL CWnd::Create(LPCSTR cls, LPCSTR name, DWORD style, const RECT& rect, CWnd* parent, UINT nID) {
    return CreateEx(0, cls, name, style, rect, parent, nID);
}

// Wraps a widget made elsewhere. No WM_CREATE is sent, the window is marked native so the widget
// keeps its own behaviour, and m_bAttached keeps DestroyWindow from deleting the widget.
BOOL CWnd::Attach(QWidget* widget) {
    if (m_hWnd || !widget) return FALSE;
    Register();
    m_bAttached = true;
    m_dwStyle = widget->isWindow() ? WS_POPUP : WS_CHILD;
    InstallWidget(widget, true);
    return TRUE;
}

// Gives the widget back alive, without WM_DESTROY. The destroyed connection made in InstallWidget
// stays, but its handle is no longer registered, so it finds nothing.
QWidget* CWnd::Detach() {
    QWidget* w = m_pWidget;
    if (w) {
        w->removeEventFilter(&WndBridge::Instance());
        w->setProperty(kProp, QVariant());
    }
    m_pWidget = nullptr;
    m_bAttached = false;
    Unregister();
    return w;
}

// Teardown order matters: WM_DESTROY goes out while children and widget still exist, then the
// children go, then the timers, the registry entry and the widget. Returns FALSE when there was no
// window.
BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    const HWND self = m_hWnd;
    bool def = false;
    Dispatch(WM_DESTROY, 0, 0, &def);
    // The handler itself destroyed the window, so the work is done and members must not be touched
    // again.
    if (!::IsWindow(self)) return TRUE;
    // Works on a copy, because each child erases its own handle from this list while it is being
    // destroyed.
    for (HWND c : std::vector<HWND>(m_state->children))
        if (CWnd* w = FromHandle(c)) w->DestroyWindow();
    m_state->children.clear();
    for (const auto& [id, qid] : m_state->timers) WndBridge::Instance().StopTimer(qid);
    m_state->timers.clear();
    if (CWnd* parent = FromWidget(m_pWidget ? m_pWidget->parentWidget() : nullptr))
        std::erase(parent->m_state->children, self);
    Unregister();
    if (QWidget* w = m_pWidget) {
        // The widget is cut off before it is hidden: with the filter removed, the hide cannot send
        // messages to a window that is no longer registered.
        m_pWidget = nullptr;
        w->removeEventFilter(&WndBridge::Instance());
        w->setProperty(kProp, QVariant());
        if (!m_bAttached) {
            w->hide();
            // Deferred because this often runs inside one of the widget's own events, where
            // deleting it at once would pull the object from under Qt.
            w->deleteLater();
        }
    }
    m_bAttached = false;
    OnNcDestroy();
    // Must stay the last step that can touch the object, apart from the constant result: an
    // override may delete it here.
    PostNcDestroy();
    return TRUE;
}

// ---------------------------------------------------------------- relatives

CWnd* CWnd::GetParent() const {
    if (!m_pWidget) return nullptr;
    if (m_pWidget->isWindow()) return m_pOwner;
    return FromWidget(m_pWidget->parentWidget());
}

CWnd* CWnd::GetTopLevelParent() const {
    const CWnd* w = this;
    while (w && w->m_pWidget && !w->m_pWidget->isWindow()) w = FromWidget(w->m_pWidget->parentWidget());
    return const_cast<CWnd*>(w);
}

// After an ancestor that is a top-level window has been compared the walk stops, since GetParent
// would go on from there to the owner.
BOOL CWnd::IsChild(const CWnd* p) const {
    for (const CWnd* w = p ? p->GetParent() : nullptr; w; w = w->GetParent()) {
        if (w == this) return TRUE;
        if (w->m_pWidget && w->m_pWidget->isWindow()) break;
    }
    return FALSE;
}

std::vector<CWnd*> CWnd::GetChildren() const {
    std::vector<CWnd*> out;
    // Resolves handles anew, so children destroyed in the meantime are left out. The result
    // follows creation order, which GetDlgItem and the group search depend on.
    for (HWND h : m_state->children)
        if (CWnd* w = FromHandle(h)) out.push_back(w);
    return out;
}

CWnd* CWnd::GetDlgItem(int nID) const {
    for (CWnd* c : GetChildren())
        if (c->GetDlgCtrlID() == nID) return c;
    return nullptr;
}

int CWnd::SetDlgCtrlID(int nID) {
    return static_cast<int>(std::exchange(m_nID, static_cast<UINT>(nID)));
}

// A group runs from a control with WS_GROUP up to the one before the next WS_GROUP, in creation
// order, and the search wraps inside it. With groups starting at 0 and 3, control 2 has first 0
// and n 3: next is (2 + 1) % 3 = 0, previous is (2 + 2) % 3 = 1. Null when pCtl is not a child.
CWnd* CWnd::GetNextDlgGroupItem(CWnd* pCtl, BOOL bPrevious) const {
    const std::vector<CWnd*> kids = GetChildren();
    const auto it = std::find(kids.begin(), kids.end(), pCtl);
    if (it == kids.end()) return nullptr;
    const size_t at = static_cast<size_t>(it - kids.begin());
    size_t first = at, last = at;
    while (first > 0 && !(kids[first]->GetStyle() & WS_GROUP)) --first;
    while (last + 1 < kids.size() && !(kids[last + 1]->GetStyle() & WS_GROUP)) ++last;
    const size_t n = last - first + 1;
    const size_t next = first + ((at - first + (bPrevious ? n - 1 : 1)) % n);
    return kids[next];
}

// Returns the former parent or owner. Visibility and geometry are read first because Qt's
// setParent hides the widget; both are restored at the end.
CWnd* CWnd::SetParent(CWnd* pNew) {
    if (!m_pWidget) return nullptr;
    CWnd* old = GetParent();
    const bool visible = m_pWidget->isVisible();
    const QRect g = m_pWidget->geometry();
    if (old && !m_pWidget->isWindow()) std::erase(old->m_state->children, m_hWnd);
    // A window that becomes a child must leave the top-level list; one that becomes top-level is
    // put back further down.
    std::erase(g_zorder, m_hWnd);
    if (pNew && pNew->m_pWidget) {
        m_pWidget->setParent(pNew->m_pWidget, Qt::Widget);
        m_dwStyle = (m_dwStyle & ~WS_POPUP) | WS_CHILD;
        pNew->m_state->children.push_back(m_hWnd);
        m_pOwner = nullptr;
    } else {
        m_pWidget->setParent(nullptr, TopLevelFlags(m_dwExStyle));
        m_dwStyle = (m_dwStyle & ~WS_CHILD) | WS_POPUP;
        RaiseInZOrder(m_hWnd, m_dwExStyle & WS_EX_TOPMOST);
        m_pWidget->setAttribute(Qt::WA_NoSystemBackground, !m_bNative);
        // Repeats for the new top-level window what InstallWidget sets only for windows that are
        // top-level at creation.
        m_pWidget->setAttribute(Qt::WA_OpaquePaintEvent, !m_bNative);
    }
    m_pWidget->setGeometry(g);
    if (visible) m_pWidget->show();
    m_state->noEraseOnly = false;
    return old;
}

// ---------------------------------------------------------------- placement

void CWnd::MoveWindow(int x, int y, int w, int h, BOOL bRepaint) {
    if (!m_pWidget) return;
    WINDOWPOS pos{x, y, w, h, 0};
    // The handler may change the proposed rectangle, so the geometry is taken from pos afterwards,
    // with negative sizes raised to 0.
    OnWindowPosChanging(&pos);
    m_pWidget->setGeometry(pos.x, pos.y, std::max(0, pos.cx), std::max(0, pos.cy));
    if (bRepaint) Invalidate(TRUE);
}

void CWnd::MoveWindow(const RECT* rc, BOOL bRepaint) {
    if (rc) MoveWindow(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    if (!m_pWidget) return FALSE;
    QRect g = m_pWidget->geometry();
    if (!(flags & SWP_NOMOVE)) g.moveTo(x, y);
    if (!(flags & SWP_NOSIZE)) g.setSize(QSize(std::max(0, cx), std::max(0, cy)));
    // The handler is asked only when position or size may change; a pure z-order or show call
    // skips it.
    if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
        WINDOWPOS pos{g.x(), g.y(), g.width(), g.height(), flags};
        OnWindowPosChanging(&pos);
        g = QRect(pos.x, pos.y, std::max(0, pos.cx), std::max(0, pos.cy));
    }
    m_pWidget->setGeometry(g);
    // Child windows have no place in g_zorder, so the insert-after argument affects top-level
    // windows only.
    if (!(flags & SWP_NOZORDER) && m_pWidget->isWindow()) {
        const bool wasTop = m_dwExStyle & WS_EX_TOPMOST;
        if (after == wndTopMost) m_dwExStyle |= WS_EX_TOPMOST;
        if (after == wndNoTopMost) m_dwExStyle &= ~WS_EX_TOPMOST;
        const bool top = m_dwExStyle & WS_EX_TOPMOST;
        if (top != wasTop) {
            const bool vis = m_pWidget->isVisible();
            m_pWidget->setWindowFlag(Qt::WindowStaysOnTopHint, top);
            // Changing a window flag hides the widget in Qt, so a visible window has to be shown
            // again.
            if (vis) m_pWidget->show();
        }
        // Every value of after except wndBottom brings the window to the front of its group,
        // topmost or ordinary.
        if (after != wndBottom) {
            RaiseInZOrder(m_hWnd, top);
            RaiseWidget(m_pWidget);
        }
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow(flags & SWP_NOACTIVATE ? SW_SHOWNOACTIVATE : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
    if (!(flags & SWP_NOREDRAW)) Invalidate(TRUE);
    return TRUE;
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    if (!m_pWidget) return FALSE;
    // The style bit counts too, so a child marked visible inside a hidden parent is reported as
    // shown.
    const BOOL was = m_pWidget->isVisible() || (m_dwStyle & WS_VISIBLE);
    const bool show = nCmdShow != SW_HIDE;
    bool def = false;
    if (show) {
        m_dwStyle |= WS_VISIBLE;
        // Set on each show, so a plain SW_SHOW after SW_SHOWNOACTIVATE activates the window again.
        m_pWidget->setAttribute(Qt::WA_ShowWithoutActivating,
                                nCmdShow == SW_SHOWNOACTIVATE || nCmdShow == SW_SHOWNA);
        if (nCmdShow == SW_SHOWMAXIMIZED)
            m_pWidget->showMaximized();
        else if (nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINIMIZED)
            m_pWidget->showMinimized();
        else if (nCmdShow == SW_RESTORE && m_pWidget->isWindow())
            m_pWidget->showNormal();
        else
            m_pWidget->show();
        if (m_pWidget->isWindow()) {
            RaiseInZOrder(m_hWnd, m_dwExStyle & WS_EX_TOPMOST);
            RaiseWidget(m_pWidget);
        }
        // The widget's earlier pixels cannot be relied on after a show, so the next paint erases.
        m_state->noEraseOnly = false;
    } else {
        m_dwStyle &= ~WS_VISIBLE;
        m_pWidget->hide();
    }
    // Sent only on a real change: showing a visible window again raises it but brings no message.
    if ((was != 0) != show) Dispatch(WM_SHOWWINDOW, show, 0, &def);
    return was;
}

BOOL CWnd::IsIconic() const {
    return m_pWidget && m_pWidget->isWindow() && m_pWidget->isMinimized();
}

BOOL CWnd::IsWindowVisible() const {
    if (!m_pWidget) return FALSE;
    // A child counts as visible only when neither it nor an ancestor is hidden and its top-level
    // window is on screen.
    return m_pWidget->isWindow() || !m_pWidget->parentWidget()
               ? m_pWidget->isVisible()
               : m_pWidget->isVisibleTo(m_pWidget->window()) && m_pWidget->window()->isVisible();
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
    if (!m_pWidget) return FALSE;
    const BOOL wasDisabled = !m_pWidget->isEnabled();
    m_pWidget->setEnabled(bEnable != 0);
    if (bEnable)
        m_dwStyle &= ~WS_DISABLED;
    else
        m_dwStyle |= WS_DISABLED;
    // Equal values mean a change: disabled before and enabling now, or enabled before and
    // disabling now. WM_ENABLE is sent in just those two cases.
    if ((wasDisabled != 0) == (bEnable != 0)) {
        bool def = false;
        Dispatch(WM_ENABLE, bEnable, 0, &def);
    }
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    return m_pWidget && m_pWidget->isEnabled();
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    if (!m_pWidget) return;
    QRect area;
    if (!m_pWidget->isWindow()) {
        // A child is centred in its parent's client area, in the parent's coordinates; a top-level
        // window is centred on its visible owner, or else on the primary screen, in screen
        // coordinates.
        area = m_pWidget->parentWidget()->rect();
    } else {
        CWnd* owner = pAlternateOwner ? pAlternateOwner : GetOwner();
        if (owner && owner->m_pWidget && owner->m_pWidget->isVisible()) {
            CRect rc;
            owner->GetWindowRect(&rc);
            area = QRect(rc.left, rc.top, rc.Width(), rc.Height());
        } else if (QScreen* s = QGuiApplication::primaryScreen()) {
            area = s->availableGeometry();
        }
    }
    QRect g = m_pWidget->geometry();
    g.moveCenter(area.center());
    m_pWidget->move(g.topLeft());
}

void CWnd::BringWindowToTop() {
    if (!m_pWidget) return;
    // A child rises among its siblings on screen, but the order of the parent's children list
    // stays as it was created.
    RaiseWidget(m_pWidget);
    if (m_pWidget->isWindow()) RaiseInZOrder(m_hWnd, m_dwExStyle & WS_EX_TOPMOST);
}

BOOL CWnd::SetForegroundWindow() {
    if (!m_pWidget) return FALSE;
    BringWindowToTop();
    m_pWidget->activateWindow();
    return TRUE;
}

void CWnd::GetClientRect(RECT* rc) const {
    if (!rc) return;
    *rc = m_pWidget ? CRect(0, 0, m_pWidget->width(), m_pWidget->height()) : CRect();
}

void CWnd::GetWindowRect(RECT* rc) const {
    if (!rc) return;
    if (!m_pWidget) {
        *rc = CRect();
        return;
    }
    const QPoint p = m_pWidget->mapToGlobal(QPoint(0, 0));
    *rc = CRect(p.x(), p.y(), p.x() + m_pWidget->width(), p.y() + m_pWidget->height());
}

void CWnd::ClientToScreen(POINT* pt) const {
    if (!pt || !m_pWidget) return;
    const QPoint p = m_pWidget->mapToGlobal(QPoint(pt->x, pt->y));
    pt->x = p.x(), pt->y = p.y();
}

void CWnd::ClientToScreen(RECT* rc) const {
    if (!rc) return;
    // Converts the two corners as points, so width and height stay the same.
    POINT a{rc->left, rc->top}, b{rc->right, rc->bottom};
    ClientToScreen(&a), ClientToScreen(&b);
    *rc = CRect(a.x, a.y, b.x, b.y);
}

void CWnd::ScreenToClient(POINT* pt) const {
    if (!pt || !m_pWidget) return;
    const QPoint p = m_pWidget->mapFromGlobal(QPoint(pt->x, pt->y));
    pt->x = p.x(), pt->y = p.y();
}

void CWnd::ScreenToClient(RECT* rc) const {
    if (!rc) return;
    POINT a{rc->left, rc->top}, b{rc->right, rc->bottom};
    ScreenToClient(&a), ScreenToClient(&b);
    *rc = CRect(a.x, a.y, b.x, b.y);
}

// Tests children in creation order and returns the first visible one that contains the point. A
// point in the client area but on no child gives this window, and one outside gives null.
CWnd* CWnd::ChildWindowFromPoint(POINT pt) const {
    for (CWnd* c : GetChildren()) {
        if (!c->m_pWidget || !c->m_pWidget->isVisible()) continue;
        if (c->m_pWidget->geometry().contains(pt.x, pt.y)) return c;
    }
    return CRect(0, 0, m_pWidget ? m_pWidget->width() : 0, m_pWidget ? m_pWidget->height() : 0).PtInRect(pt)
               ? const_cast<CWnd*>(this)
               : nullptr;
}

// ---------------------------------------------------------------- text, font, style

void CWnd::SetWindowText(LPCSTR text) {
    ApplyText(text ? text : "");
}
void CWnd::GetWindowText(CString& text) const {
    text = ReadText();
}

int CWnd::GetWindowText(LPSTR buffer, int nMaxCount) const {
    if (!buffer || nMaxCount <= 0) return 0;
    const CString t = ReadText();
    // One place is kept for the terminating zero: "hello" into a buffer of 4 stores "hel" and
    // returns 3.
    const int n = std::min(t.GetLength(), nMaxCount - 1);
    std::memcpy(buffer, t.c_str(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

int CWnd::GetWindowTextLength() const {
    return ReadText().GetLength();
}

// Keeps the pointer without taking ownership, so the font must outlive its use here. A null or
// invalid font leaves the widget's current font in place.
void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
    m_pFont = pFont;
    if (m_pWidget && pFont && pFont->IsValid()) m_pWidget->setFont(pFont->ToQFont());
    if (bRedraw) Invalidate(TRUE);
}

// Changes the stored bits alone and reports whether they differ. The widget's visibility and
// enabled state go through ShowWindow and EnableWindow.
BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT) {
    const DWORD old = m_dwStyle;
    m_dwStyle = (m_dwStyle & ~dwRemove) | dwAdd;
    return old != m_dwStyle;
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT) {
    const DWORD old = m_dwExStyle;
    m_dwExStyle = (m_dwExStyle & ~dwRemove) | dwAdd;
    return old != m_dwExStyle;
}

// ---------------------------------------------------------------- painting

void CWnd::Invalidate(BOOL bErase) {
    InvalidateRect(nullptr, bErase);
}

void CWnd::InvalidateRect(const RECT* rc, BOOL bErase) {
    if (!WndBridge::IsGuiThread()) {
        // A worker asks for a repaint; the GUI thread does it, if the window still exists.
        const HWND h = SafeHandle();
        const bool whole = rc == nullptr;
        // The rectangle is copied because the caller's RECT may be gone by the time the GUI thread
        // runs the lambda.
        const CRect area = rc ? CRect(*rc) : CRect();
        if (!::IsWindow(h)) return;
        QMetaObject::invokeMethod(
            &WndBridge::Instance(),
            [h, whole, area, bErase] {
                if (CWnd* w = CWnd::FromHandle(h)) w->InvalidateRect(whole ? nullptr : &area, bErase);
            },
            Qt::QueuedConnection);
        return;
    }
    if (!m_pWidget) return;
    // A paint asked for only without erase keeps what was drawn before.
    if (bErase)
        m_state->noEraseOnly = false;
    else if (!m_state->pendingUpdate)
        m_state->noEraseOnly = true;
    // Remembers that an update is on its way. A later request without erase must then leave an
    // earlier request with erase in force.
    m_state->pendingUpdate = true;
    QWidget* target = m_pWidget;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(m_pWidget)) target = area->viewport();
    if (rc)
        target->update(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top);
    else
        target->update();
}

void CWnd::UpdateWindow() {
    // Paints at once, inside this call, so handlers run before it returns. A hidden window is left
    // alone.
    if (m_pWidget && m_pWidget->isVisible()) m_pWidget->repaint();
}

BOOL CWnd::RedrawWindow(const RECT* rc, CRgn*, UINT flags) {
    if (flags & RDW_INVALIDATE) InvalidateRect(rc, (flags & RDW_ERASE) != 0);
    if (flags & RDW_UPDATENOW) UpdateWindow();
    return TRUE;
}

// The DC is allocated here and freed by ReleaseDC. That call is also what makes drawing done
// outside a paint appear, since the destructor of CClientDC asks for the repaint.
CDC* CWnd::GetDC() {
    return new CClientDC(this);
}

int CWnd::ReleaseDC(CDC* pDC) {
    delete pDC;
    return 1;
}

// Combines the region set by SetWindowRgn with the non-key pixels of a layered window; where both
// exist a point must lie in both. The result serves the hit test in HitsShape at once and the
// widget's mask later.
void CWnd::UpdateShape() {
    State& st = *m_state;
    QRegion shape;
    bool has = false;
    if (st.hasWindowRgn) shape = st.windowRgn, has = true;
    if (st.layered && (st.lwaFlags & LWA_COLORKEY) && st.keyShapeValid) {
        shape = has ? shape & st.keyShape : st.keyShape;
        has = true;
    }
    st.hasShape = has;
    st.shape = shape;
    if (!m_pWidget) return;
    const QRegion mask = has ? shape : QRegion();
    if (mask == st.appliedMask) return;
    st.appliedMask = mask;
    // The queued call may run after the widget has been deleted; the QPointer is null by then.
    QPointer<QWidget> w = m_pWidget;
    // Masks change the window's shape on the platform; never from inside a paint.
    QMetaObject::invokeMethod(
        &WndBridge::Instance(),
        [w, mask, has] {
            if (!w) return;
            if (has)
                w->setMask(mask);
            else
                w->clearMask();
        },
        Qt::QueuedConnection);
}

int CWnd::SetWindowRgn(HRGN hRgn, BOOL bRedraw) {
    m_state->hasWindowRgn = hRgn != nullptr;
    m_state->windowRgn = hRgn ? hRgn->region : QRegion();
    delete hRgn;  // the window owns the region from now on
    UpdateShape();
    if (bRedraw) Invalidate(TRUE);
    return 1;
}

// For top-level windows only. Without LWA_ALPHA the window is fully opaque whatever bAlpha says,
// and the key is cut to its 24 colour bits so it can be compared with pixels.
BOOL CWnd::SetLayeredWindowAttributes(COLORREF crKey, BYTE bAlpha, DWORD dwFlags) {
    if (!m_pWidget || !m_pWidget->isWindow()) return FALSE;
    State& st = *m_state;
    m_dwExStyle |= WS_EX_LAYERED;
    st.layered = true;
    st.key = crKey & 0xFFFFFF;
    st.alpha = (dwFlags & LWA_ALPHA) ? bAlpha : 255;
    st.lwaFlags = dwFlags;
    const bool wasVisible = m_pWidget->isVisible();
    if (!m_pWidget->testAttribute(Qt::WA_TranslucentBackground)) {
        // Per-pixel alpha needs a translucent platform window. The attribute is set once and a
        // visible window is shown again after it.
        m_pWidget->setAttribute(Qt::WA_TranslucentBackground, true);
        if (wasVisible) m_pWidget->show();
    }
    Invalidate(TRUE);
    return TRUE;
}

BOOL CWnd::GetLayeredWindowAttributes(COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags) const {
    if (!m_state || !m_state->layered) return FALSE;
    if (pcrKey) *pcrKey = m_state->key;
    if (pbAlpha) *pbAlpha = static_cast<BYTE>(m_state->alpha);
    if (pdwFlags) *pdwFlags = m_state->lwaFlags;
    return TRUE;
}

LONG GetWindowLong(HWND hWnd, int index) {
    const CWnd* w = CWnd::FromHandle(hWnd);
    if (!w) return 0;
    if (index == GWL_STYLE) return static_cast<LONG>(w->GetStyle());
    if (index == GWL_EXSTYLE) return static_cast<LONG>(w->GetExStyle());
    return 0;
}

// Returns the previous value, 0 for an unknown window or index.
LONG SetWindowLong(HWND hWnd, int index, LONG value) {
    CWnd* w = CWnd::FromHandle(hWnd);
    if (!w) return 0;
    const LONG old = GetWindowLong(hWnd, index);
    if (index == GWL_STYLE)
        w->ModifyStyle(~0u, static_cast<DWORD>(value));
    else if (index == GWL_EXSTYLE)
        w->ModifyStyleEx(~0u, static_cast<DWORD>(value));
    return old;
}

BOOL SetLayeredWindowAttributes(HWND hWnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags) {
    CWnd* w = CWnd::FromHandle(hWnd);
    return w ? w->SetLayeredWindowAttributes(crKey, bAlpha, dwFlags) : FALSE;
}

// ---------------------------------------------------------------- input state

CWnd* CWnd::SetCapture() {
    CWnd* old = FromHandle(g_capture);
    if (old && old != this && old->m_pWidget && QWidget::mouseGrabber() == old->m_pWidget)
        old->m_pWidget->releaseMouse();
    g_capture = m_hWnd;
    if (m_pWidget && m_pWidget->isVisible()) m_pWidget->grabMouse();
    return old;
}

CWnd* CWnd::GetCapture() {
    return FromHandle(g_capture);
}

BOOL ReleaseCapture() {
    // The grab is released only when this window's widget holds it, so a grab taken by someone
    // else survives.
    if (CWnd* w = CWnd::FromHandle(g_capture))
        if (w->GetWidget() && QWidget::mouseGrabber() == w->GetWidget()) w->GetWidget()->releaseMouse();
    g_capture = nullptr;
    return TRUE;
}

CWnd* CWnd::SetFocus() {
    CWnd* old = GetFocus();
    if (m_pWidget) m_pWidget->setFocus(Qt::OtherFocusReason);
    return old;
}

CWnd* CWnd::GetFocus() {
    return FromWidget(QApplication::focusWidget());
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* p) {
    if (!p) return FALSE;
    CWnd* w = CWnd::FromHandle(p->hwndTrack);
    if (!w) return FALSE;
    // Cancelling wins: TME_CANCEL together with TME_LEAVE switches the request off.
    w->TrackLeave(!(p->dwFlags & TME_CANCEL) && (p->dwFlags & TME_LEAVE));
    return TRUE;
}

void CWnd::TrackLeave(bool on) {
    m_state->trackLeave = on;
}

// ---------------------------------------------------------------- timers

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void*) {
    if (!m_hWnd || !WndBridge::IsGuiThread()) return 0;
    KillTimer(nIDEvent);
    const int qid =
        WndBridge::Instance().StartTimer(m_hWnd, nIDEvent, std::max<UINT>(nElapse, USER_TIMER_MINIMUM));
    if (qid == 0) return 0;
    m_state->timers[nIDEvent] = qid;
    return nIDEvent;
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
    const auto it = m_state->timers.find(nIDEvent);
    if (it == m_state->timers.end()) return FALSE;
    WndBridge::Instance().StopTimer(it->second);
    m_state->timers.erase(it);
    return TRUE;
}

// Qt numbers its own timers, so this map leads from Qt's number back to window and id when the
// timer event arrives. State::timers holds the opposite direction, which KillTimer needs.
int WndBridge::StartTimer(HWND h, UINT_PTR id, UINT ms) {
    const int qid = startTimer(static_cast<int>(ms), Qt::CoarseTimer);
    if (qid) m_timers[qid] = {h, id};
    return qid;
}

void WndBridge::StopTimer(int qid) {
    killTimer(qid);
    m_timers.erase(qid);
}

// ---------------------------------------------------------------- messages

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!::IsWindow(hWnd)) return FALSE;
    WndBridge::Instance().Post(hWnd, message, wParam, lParam);
    return TRUE;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

// On the GUI thread the handler runs directly. From another thread the call is queued and the
// caller blocks until it has run, which is why the lambda may capture locals by reference. The GUI
// thread must not be waiting for that caller meanwhile, or neither continues.
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (WndBridge::IsGuiThread()) {
        CWnd* w = CWnd::FromHandle(hWnd);
        return w ? w->SendMessage(message, wParam, lParam) : 0;
    }
    if (!::IsWindow(hWnd)) return 0;
    LRESULT result = 0;
    QMetaObject::invokeMethod(
        &WndBridge::Instance(),
        [&] {
            // Looked up again on the GUI thread, since the window may have been destroyed while
            // the call was queued; the result then stays 0.
            if (CWnd* w = CWnd::FromHandle(hWnd)) result = w->SendMessage(message, wParam, lParam);
        },
        Qt::BlockingQueuedConnection);
    return result;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!WndBridge::IsGuiThread()) return ::SendMessage(m_hWnd, message, wParam, lParam);
    bool def = false;
    return Dispatch(message, wParam, lParam, &def);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep) {
    for (CWnd* c : GetChildren()) {
        c->SendMessage(message, wParam, lParam);
        if (bDeep && ::IsWindow(c->m_hWnd)) c->SendMessageToDescendants(message, wParam, lParam, bDeep);
    }
}

// The common entry for sent, posted and Qt-born messages. It saves the current message, because
// handlers send further messages and Default must afterwards still see the outer one. pDefaulted
// reports whether the message ended in DefWindowProc.
LRESULT CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, bool* pDefaulted) {
    const MSG saved = m_curMsg;
    const bool savedDef = m_bDefaulted;
    m_curMsg.hwnd = m_hWnd, m_curMsg.message = message, m_curMsg.wParam = wParam, m_curMsg.lParam = lParam;
    m_bDefaulted = false;
    const HWND self = m_hWnd;
    const LRESULT r = WindowProc(message, wParam, lParam);
    // The handler may have destroyed the window or deleted the object, so members are left alone
    // from here on. The message then counts as handled.
    if (!::IsWindow(self) || FromHandle(self) != this) {
        *pDefaulted = false;
        return r;
    }
    *pDefaulted = m_bDefaulted;
    m_curMsg = saved;
    m_bDefaulted = savedDef;
    return r;
}

// Runs the default action with the arguments the message arrived with; changes a handler made to
// its own parameters have no effect on it.
LRESULT CWnd::Default() {
    return DefWindowProc(m_curMsg.message, m_curMsg.wParam, m_curMsg.lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return OnWndMsg(message, wParam, lParam);
}

static CPoint PointOf(LPARAM l) {
    return CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l));
}

// Unpacks wParam and lParam for the typed handlers. Cases that return 0 outright still report as
// not handled if the handler called Default, because that is recorded in m_bDefaulted and not in
// the result.
LRESULT CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return OnCreate();
        case WM_DESTROY:
            OnDestroy();
            return 0;
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_ERASEBKGND:
            // The result goes back unchanged, so a handler's answer about the erase reaches the
            // sender.
            return OnEraseBkgnd(reinterpret_cast<CDC*>(wParam));
        case WM_SIZE:
            OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_MOVE:
            OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case WM_SHOWWINDOW:
            OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
            return 0;
        case WM_ENABLE:
            OnEnable(static_cast<BOOL>(wParam));
            return 0;
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        case WM_LBUTTONDOWN:
            OnLButtonDown(static_cast<UINT>(wParam), PointOf(lParam));
            return 0;
        case WM_LBUTTONUP:
            OnLButtonUp(static_cast<UINT>(wParam), PointOf(lParam));
            return 0;
        case WM_LBUTTONDBLCLK:
            OnLButtonDblClk(static_cast<UINT>(wParam), PointOf(lParam));
            return 0;
        case WM_RBUTTONDOWN:
            OnRButtonDown(static_cast<UINT>(wParam), PointOf(lParam));
            return 0;
        case WM_RBUTTONUP:
            OnRButtonUp(static_cast<UINT>(wParam), PointOf(lParam));
            return 0;
        case WM_RBUTTONDBLCLK:
            OnRButtonDblClk(static_cast<UINT>(wParam), PointOf(lParam));
            return 0;
        case WM_MBUTTONDOWN:
            OnMButtonDown(static_cast<UINT>(wParam), PointOf(lParam));
            return 0;
        case WM_MBUTTONUP:
            OnMButtonUp(static_cast<UINT>(wParam), PointOf(lParam));
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(static_cast<UINT>(wParam), PointOf(lParam));
            return 0;
        case WM_MOUSELEAVE:
            OnMouseLeave();
            return 0;
        case WM_MOUSEWHEEL:
            // The cast to short keeps the direction: a high word of 0xFF88 is -120, one notch
            // towards the user.
            return OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), PointOf(lParam));
        case WM_KEYDOWN:
            OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_KEYUP:
            OnKeyUp(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_CHAR:
            OnChar(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_SYSKEYDOWN:
            OnSysKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_SETFOCUS:
            OnSetFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
            return 0;
        case WM_KILLFOCUS:
            OnKillFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
            return 0;
        case WM_HSCROLL:
            OnHScroll(LOWORD(wParam), HIWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)));
            return 0;
        case WM_VSCROLL:
            OnVScroll(LOWORD(wParam), HIWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)));
            return 0;
        case WM_NCHITTEST:
            return OnNcHitTest(PointOf(lParam));
        case WM_EXITSIZEMOVE:
            OnExitSizeMove();
            return 0;
        case WM_COMMAND:
            // A command the window does not take goes on to Default, which marks it as unhandled.
            if (OnCommand(wParam, lParam)) return 0;
            return Default();
        case WM_NOTIFY: {
            LRESULT result = 0;
            if (OnNotify(wParam, lParam, &result)) return result;
            return Default();
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT: {
            CWnd* child = FromHandle(reinterpret_cast<HWND>(lParam));
            // The brush pointer travels back as the message result; QueryCtlColor casts it to
            // HBRUSH again.
            return reinterpret_cast<LRESULT>(
                OnCtlColor(reinterpret_cast<CDC*>(wParam), child,
                           message == WM_CTLCOLOREDIT ? CTLCOLOR_EDIT : CTLCOLOR_STATIC));
        }
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(m_pFont);
        case WM_SETFONT:
            SetFont(reinterpret_cast<CFont*>(wParam), static_cast<BOOL>(lParam));
            return 0;
        case WM_SETTEXT:
            SetWindowText(reinterpret_cast<LPCSTR>(lParam));
            return TRUE;
        case WM_GETTEXT:
            return GetWindowText(reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
        default:
            return DefWindowProc(message, wParam, lParam);
    }
}

// The flag set first is how the event code learns that no handler took the message: HandlePaint,
// HandleMouseAt and HandleKey then let a native control act for itself.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    m_bDefaulted = true;
    switch (message) {
        case WM_ERASEBKGND: {
            auto* dc = reinterpret_cast<CDC*>(wParam);
            // Without a background brush nothing is filled, and FALSE says so.
            if (!dc || !m_pBackBrush) return FALSE;
            CRect rc;
            GetClientRect(&rc);
            dc->FillRect(&rc, m_pBackBrush);
            return TRUE;
        }
        case WM_NCHITTEST: {
            CPoint p = PointOf(lParam);
            // The message brings screen coordinates while the client rectangle starts at 0, 0, so
            // the point is converted first.
            ScreenToClient(&p);
            CRect rc;
            GetClientRect(&rc);
            return rc.PtInRect(p) ? HTCLIENT : HTNOWHERE;
        }
        case WM_CLOSE:
            // Closing means destroying unless a handler of WM_CLOSE decides otherwise without
            // calling Default.
            DestroyWindow();
            return 0;
        case WM_SYSKEYDOWN:
            // Posted and not sent: the close then runs after the key event has finished, not
            // underneath the handlers still working on it.
            if (wParam == VK_F4)
                if (CWnd* top = GetTopLevelParent()) top->PostMessage(WM_CLOSE);
            return 0;
        default:
            return 0;
    }
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}
BOOL CWnd::OnCommand(WPARAM, LPARAM) {
    return FALSE;
}
BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*) {
    return FALSE;
}

// Reflects the question to the control, so a control can choose its own colours when the parent
// has no opinion. A null child gives no brush.
HBRUSH CWnd::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    return pWnd ? pWnd->CtlColor(pDC, nCtlColor) : nullptr;
}

// A control calls this before drawing. The parent is asked by message and by default sends the
// question back to the control's CtlColor; without a parent the control answers directly.
HBRUSH CWnd::QueryCtlColor(CDC* pDC, UINT nCtlColor) {
    CWnd* parent = GetParent();
    const UINT msg = nCtlColor == CTLCOLOR_EDIT ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC;
    if (parent)
        return reinterpret_cast<HBRUSH>(
            parent->SendMessage(msg, reinterpret_cast<WPARAM>(pDC), reinterpret_cast<LPARAM>(m_hWnd)));
    return CtlColor(pDC, nCtlColor);
}

void CWnd::NotifyParent(UINT nCode) {
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<int>(m_nID), static_cast<int>(nCode)),
                            reinterpret_cast<LPARAM>(m_hWnd));
}

LRESULT CWnd::NotifyParent(NMHDR* hdr) {
    // The sender's header is completed here, so a control fills in only the code and its own
    // fields. The struct needs to live just until this call returns. Without a parent the answer
    // is 0.
    hdr->hwndFrom = m_hWnd;
    hdr->idFrom = m_nID;
    CWnd* parent = GetParent();
    return parent ? parent->SendMessage(WM_NOTIFY, m_nID, reinterpret_cast<LPARAM>(hdr)) : 0;
}

// ---------------------------------------------------------------- Qt events to messages

// The PreTranslateMessage walk: from the target up to its top-level window.
static bool WalkPreTranslate(CWnd* target, MSG* msg) {
    for (CWnd* w = target; w;) {
        const HWND h = w->m_hWnd;
        if (w->PreTranslateMessage(msg)) return true;
        if (!::IsWindow(h)) return true;
        QWidget* qw = w->GetWidget();
        if (!qw || qw->isWindow()) break;
        w = CWnd::FromWidget(qw->parentWidget());
    }
    return false;
}

// Erases and then paints through one painter on the given device. paintDC is set for WM_PAINT so
// that a CPaintDC made in the handler joins this painter instead of opening a second one.
void CWnd::PaintInto(QPaintDevice* device, QPainter& painter, bool erase) {
    CDC dc;
    dc.AttachPainter(&painter, device);
    bool def = false;
    const HWND self = m_hWnd;
    if (erase) Dispatch(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc), 0, &def);
    // Once the window is gone the object may be gone as well, so the state is not reset here.
    if (!::IsWindow(self)) return;
    m_state->paintDC = &dc;
    m_state->paintDevice = device;
    Dispatch(WM_PAINT, 0, 0, &def);
    if (!::IsWindow(self)) return;
    m_state->paintDC = nullptr;
    m_state->paintDevice = nullptr;
    if (!m_state->overlay.isNull()) {
        // Drawn after the handler so that it lies on top, then dropped: client-area drawing
        // appears in one paint and must be repeated if it is to survive an erase.
        painter.drawImage(0, 0, m_state->overlay);
        m_state->overlay = QImage();
    }
}

bool CWnd::HandlePaint(QWidget* w, QPaintEvent* e) {
    State& st = *m_state;
    // A paint DC made during this paint knows which part of the window it has to redraw.
    struct AreaScope {
        HWND self;
        State& st;
        AreaScope(HWND h, State& s, QPaintEvent* e) : self(h), st(s) {
            st.paintArea = e ? e->region() : QRegion();
            st.hasPaintArea = e != nullptr;
        }
        ~AreaScope() {
            // Skipped when the paint destroyed the window, because st may refer to freed memory
            // then.
            if (::IsWindow(self)) st.hasPaintArea = false;
        }
    } areaScope(m_hWnd, st, st.layered ? nullptr : e);
    const bool erase = !st.noEraseOnly;
    // Both flags are reset before any handler runs, so an InvalidateRect made during the paint
    // counts towards the next one.
    st.noEraseOnly = false;
    st.pendingUpdate = false;
    if (m_bNative) {
        // Native controls paint themselves unless a handler takes over.
        QPainter p(w);
        CDC dc;
        dc.AttachPainter(&p, w);
        st.paintDC = &dc;
        st.paintDevice = w;
        bool def = false;
        const HWND self = m_hWnd;
        Dispatch(WM_PAINT, 0, 0, &def);
        if (::IsWindow(self)) st.paintDC = nullptr, st.paintDevice = nullptr;
        // An unhandled WM_PAINT returns false, and Qt passes the paint event on to the control.
        // The local painter is closed on return, before the control opens its own.
        return !def;
    }
    if (st.layered) {
        // Layered: draw into the layer, then make key pixels see-through and apply the alpha.
        if (st.layer.size() != w->size()) {
            // A new size starts from a black layer, and the old picture is not carried over.
            st.layer = QImage(w->size(), QImage::Format_RGB32);
            st.layer.fill(Qt::black);
        }
        {
            QPainter lp(&st.layer);
            PaintInto(&st.layer, lp, erase);
        }
        if (!::IsWindow(m_hWnd)) return true;
        QImage out = st.layer.convertToFormat(QImage::Format_ARGB32);
        // COLORREF stores red in the low byte and QRgb in the third, so the key is rebuilt from
        // its components before it is compared.
        const QRgb key = qRgb(GetRValue(st.key), GetGValue(st.key), GetBValue(st.key));
        const bool useKey = st.lwaFlags & LWA_COLORKEY;
        for (int y = 0; y < out.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x) {
                // With alpha 128 a pixel 0x112233 becomes 0x80112233, while a key pixel becomes 0
                // and is fully transparent. Only the copy is changed; the layer keeps its key
                // colour for the next paint.
                if (useKey && (row[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                    row[x] = 0;
                else
                    row[x] = (row[x] & 0xFFFFFF) | (static_cast<QRgb>(st.alpha) << 24);
            }
        }
        if (useKey) {
            // The shape is the union of the runs of non-key pixels, row by row.
            std::vector<QRect> runs;
            // A row of key, key, A, A, key, A gives the runs x 2 width 2 and x 5 width 1. An
            // opacity of 0 leaves no runs, as the test looks at alpha.
            for (int y = 0; y < out.height(); ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(out.constScanLine(y));
                for (int x = 0; x < out.width();) {
                    while (x < out.width() && qAlpha(row[x]) == 0) ++x;
                    const int x0 = x;
                    while (x < out.width() && qAlpha(row[x]) != 0) ++x;
                    if (x > x0) runs.emplace_back(x0, y, x - x0, 1);
                }
            }
            QRegion shape;
            // setRects needs rectangles sorted by row and then by column without overlap, which
            // the scan order above provides.
            shape.setRects(runs.data(), static_cast<int>(runs.size()));
            st.keyShape = shape;
            st.keyShapeValid = true;
            UpdateShape();
        }
        QPainter wp(w);
        // Source mode replaces the widget's pixels together with their alpha. Blending instead
        // would let the earlier picture show through the transparent parts.
        wp.setCompositionMode(QPainter::CompositionMode_Source);
        wp.drawImage(0, 0, out);
        return true;
    }
    QPainter p(w);
    PaintInto(w, p, erase);
    return true;
}

static LPARAM ScreenLParam(const QPointF& g) {
    // floor instead of a plain cast, so that -0.5 on a screen left of the primary one becomes -1
    // and not 0.
    return MAKELPARAM(static_cast<int>(std::floor(g.x())), static_cast<int>(std::floor(g.y())));
}

// Decides who gets a mouse event: first the capturing window, then a caption or border drag in
// progress, and otherwise this window with the position in its own coordinates.
bool CWnd::HandleMouse(QWidget* w, QMouseEvent* e) {
    State& st = *m_state;
    const QPoint global = e->globalPosition().toPoint();
    // Capture: everything goes to the capturing window.
    if (g_capture && g_capture != m_hWnd) {
        if (CWnd* cap = FromHandle(g_capture)) {
            if (cap->m_pWidget) return cap->HandleMouseAt(cap->m_pWidget->mapFromGlobal(global), global, e);
        }
        // The capture handle has gone stale or its window has no widget. It is dropped and the
        // event is treated as an ordinary one.
        g_capture = nullptr;
    }
    // A drag started by HTCAPTION or a sizing border.
    if (st.dragHit != HTNOWHERE) {
        QWidget* win = m_pWidget;
        const QPoint d = global - st.dragStart;
        if (e->type() == QEvent::MouseMove) {
            QRect g = st.dragGeom;
            if (st.dragHit == HTCAPTION) {
                g.moveTopLeft(g.topLeft() + d);
                // A caption drag lets OnWindowPosChanging adjust the position, for example to snap
                // to an edge. Only x and y are taken back; the size stays as it was.
                WINDOWPOS pos{g.x(), g.y(), g.width(), g.height(), SWP_NOSIZE};
                OnWindowPosChanging(&pos);
                g.moveTopLeft(QPoint(pos.x, pos.y));
            } else {
                if (st.dragHit == HTRIGHT || st.dragHit == HTBOTTOMRIGHT || st.dragHit == HTTOPRIGHT)
                    g.setRight(g.right() + d.x());
                if (st.dragHit == HTBOTTOM || st.dragHit == HTBOTTOMRIGHT || st.dragHit == HTBOTTOMLEFT)
                    g.setBottom(g.bottom() + d.y());
            }
            win->setGeometry(g);
        } else if (e->type() == QEvent::MouseButtonRelease) {
            // Cleared before the dispatch, so a handler of WM_EXITSIZEMOVE already sees a finished
            // drag.
            st.dragHit = HTNOWHERE;
            if (QWidget::mouseGrabber() == win) win->releaseMouse();
            bool def = false;
            Dispatch(WM_EXITSIZEMOVE, 0, 0, &def);
        }
        return true;
    }
    QPoint local = e->position().toPoint();
    // Events from the viewport or an adopted inner widget carry that widget's coordinates and are
    // mapped to the main widget's.
    if (w != m_pWidget) local = w->mapTo(m_pWidget, local);
    return HandleMouseAt(local, global, e);
}

// The local point may lie outside the window when the mouse is captured, and the coordinates can
// then be negative. Returns true to end the Qt event and false to let the widget have it.
bool CWnd::HandleMouseAt(const QPoint& local, const QPoint& global, QMouseEvent* e) {
    State& st = *m_state;
    const HWND self = m_hWnd;
    bool def = false;
    const bool captured = g_capture == m_hWnd;
    UINT msg = 0;
    Qt::MouseButtons buttons = e->buttons();
    switch (e->type()) {
        case QEvent::MouseMove:
            msg = WM_MOUSEMOVE;
            break;
        case QEvent::MouseButtonPress:
            msg = e->button() == Qt::LeftButton    ? WM_LBUTTONDOWN
                  : e->button() == Qt::RightButton ? WM_RBUTTONDOWN
                                                   : WM_MBUTTONDOWN;
            break;
        case QEvent::MouseButtonDblClick:
            msg = e->button() == Qt::LeftButton    ? WM_LBUTTONDBLCLK
                  : e->button() == Qt::RightButton ? WM_RBUTTONDBLCLK
                                                   : WM_MBUTTONDOWN;
            break;
        case QEvent::MouseButtonRelease:
            msg = e->button() == Qt::LeftButton    ? WM_LBUTTONUP
                  : e->button() == Qt::RightButton ? WM_RBUTTONUP
                                                   : WM_MBUTTONUP;
            break;
        default:
            return false;
    }
    // A move with a button held belongs to the window the press went to, wherever the pointer is now
    // (a fast drag's first move may already be outside it): no hit test may swallow it.
    const bool heldMove = msg == WM_MOUSEMOVE && buttons != Qt::NoButton;
    // Hit testing is left out under capture, because the window must then get everything,
    // including positions outside it. Releases, double clicks and the middle button are not tested
    // either.
    if (!captured && !heldMove && (msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN)) {
        const LRESULT hit = Dispatch(WM_NCHITTEST, 0, ScreenLParam(global), &def);
        if (!::IsWindow(self)) return true;
        if (hit != HTCLIENT) {
            // Notes the start of a move or resize; HandleMouse carries it out on the following
            // events. The press itself does not reach the button handlers.
            if (msg == WM_LBUTTONDOWN && (hit == HTCAPTION || (hit >= HTLEFT && hit <= HTBOTTOMRIGHT))) {
                st.dragHit = hit;
                st.dragStart = global;
                st.dragGeom = m_pWidget->geometry();
            }
            if (msg == WM_MOUSEMOVE)
                m_pWidget->setCursor(hit == HTBOTTOMRIGHT ? Qt::SizeFDiagCursor
                                                          : m_pWidget->cursor().shape());
            return true;
        }
    }
    MSG m;
    m.hwnd = m_hWnd, m.message = msg, m.wParam = MouseFlags(buttons, e->modifiers());
    m.lParam = MAKELPARAM(local.x(), local.y());
    m.pt.x = global.x(), m.pt.y = global.y();
    // Ancestors may take the message here before the window itself sees it.
    if (WalkPreTranslate(this, &m)) return true;
    if (!::IsWindow(self)) return true;
    // SetCursor reads this, so a cursor set in a mouse handler goes to the window that is handling
    // the mouse.
    g_mouseTarget = m_hWnd;
    Dispatch(msg, m.wParam, m.lParam, &def);
    if (!::IsWindow(self)) return true;
    if (!def) return true;
    // A plain window uses up each mouse event, so Qt does not pass it on to the parent widget. A
    // native control gets the ones no handler took.
    return !m_bNative;
}

bool CWnd::HandleKey(QWidget* w, QKeyEvent* e) {
    const HWND self = m_hWnd;
    const bool press = e->type() == QEvent::KeyPress;
    const bool alt = e->modifiers() & Qt::AltModifier;
    const UINT vk = VirtualKey(e);
    MSG m;
    m.hwnd = m_hWnd;
    m.message = press ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    m.wParam = vk;
    // Repeat count 1 in the low word; bit 29 says Alt is held; bits 30 and 31 mark a release.
    m.lParam = 1 | (alt ? (1 << 29) : 0) | (press ? 0 : (3u << 30));
    if (WalkPreTranslate(this, &m)) return true;
    if (!::IsWindow(self)) return true;
    bool def = false;
    // Seen by PreTranslateMessage, but it has no handler of its own.
    if (m.message == WM_SYSKEYUP) return true;
    Dispatch(m.message, m.wParam, m.lParam, &def);
    if (!::IsWindow(self) || !def) return true;
    // Characters follow only when WM_KEYDOWN was left to the default, so a handler that takes the
    // key also suppresses its WM_CHAR.
    if (press && !alt) {
        for (const QChar c : e->text()) {
            const uint16_t u = c.unicode();
            // WM_CHAR carries one byte here: code units below 0x100 pass unchanged and others
            // become '?'. This affects the message alone; a native control below receives the
            // original event with its full text.
            Dispatch(WM_CHAR, u < 0x100 ? u : '?', 1, &def);
            if (!::IsWindow(self) || !def) return true;
        }
    }
    if (!m_bNative) return true;
    // Native controls take the key themselves; nothing travels to the parent.
    static_cast<QObject*>(w)->event(e);
    return true;
}

// Entry from the event filter. Events from inner widgets come with a role other than 0; painting,
// focus, size and position are handled for the main widget only, so that one change does not
// produce two messages.
bool CWnd::HandleQtEvent(QWidget* w, int role, QEvent* e) {
    const HWND self = m_hWnd;
    bool def = false;
    switch (e->type()) {
        case QEvent::Paint:
            if (role != 0) return false;
            return HandlePaint(w, static_cast<QPaintEvent*>(e));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto* area = qobject_cast<QAbstractScrollArea*>(m_pWidget);
            if (area && role == 0) return false;  // already seen on the viewport
            return HandleMouse(w, static_cast<QMouseEvent*>(e));
        }
        case QEvent::Wheel: {
            auto* we = static_cast<QWheelEvent*>(e);
            // Qt and WM_MOUSEWHEEL use the same unit, 120 for one notch of an ordinary wheel, and
            // positive means away from the user.
            const short delta = static_cast<short>(we->angleDelta().y());
            const QPoint g = we->globalPosition().toPoint();
            const LRESULT r =
                Dispatch(WM_MOUSEWHEEL,
                         MAKEWPARAM(MouseFlags(we->buttons(), we->modifiers()), static_cast<WORD>(delta)),
                         MAKELPARAM(g.x(), g.y()), &def);
            (void)r;
            return ::IsWindow(self) && !def ? true : !m_bNative;
        }
        case QEvent::Leave:
            if (m_state->trackLeave) {
                // Cleared before the dispatch, so the handler can ask for the next leave message
                // and have the request last.
                m_state->trackLeave = false;
                Dispatch(WM_MOUSELEAVE, 0, 0, &def);
            }
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return HandleKey(w, static_cast<QKeyEvent*>(e));
        case QEvent::FocusIn:
            if (role == 0) Dispatch(WM_SETFOCUS, 0, 0, &def);
            return false;
        case QEvent::FocusOut:
            if (role == 0) Dispatch(WM_KILLFOCUS, 0, 0, &def);
            return false;
        case QEvent::Resize:
            if (role == 0) {
                // The layout usually depends on the size, so the paint after a resize starts with
                // a fresh background.
                m_state->noEraseOnly = false;
                Dispatch(WM_SIZE, 0, MAKELPARAM(w->width(), w->height()), &def);
            }
            return false;
        case QEvent::Move:
            if (role == 0) Dispatch(WM_MOVE, 0, MAKELPARAM(w->x(), w->y()), &def);
            return false;
        case QEvent::Close:
            // An ignored close event keeps Qt from closing the widget. The window goes away only
            // through WM_CLOSE.
            e->ignore();
            if (role != 0) return true;
            {
                // The layer never closes widgets itself: a close request comes from the desktop and
                // stands for Alt+F4, so windows that keep Alt+F4 see it in PreTranslateMessage first.
                MSG m;
                m.hwnd = m_hWnd, m.message = WM_SYSKEYDOWN, m.wParam = VK_F4, m.lParam = 1 | (1 << 29);
                CWnd* focus = GetFocus();
                // The walk starts at the focused window if it belongs to this one, as a real key
                // press would, and otherwise at this window.
                if (WalkPreTranslate(focus && (focus == this || IsChild(focus)) ? focus : this, &m))
                    return true;
                if (!::IsWindow(self)) return true;
            }
            Dispatch(WM_CLOSE, 0, 0, &def);
            return true;
        case QEvent::ToolTip:
            return false;
        default:
            return false;
    }
}

// ---------------------------------------------------------------- DCs on windows

CPaintDC::CPaintDC(CWnd* pWnd) : m_pWnd(pWnd) {
    if (pWnd) pWnd->GetClientRect(&m_ps.rcPaint);
    if (pWnd && pWnd->m_state->paintDC) {
        AttachPainter(pWnd->m_state->paintDC->Painter(), pWnd->m_state->paintDevice);
        // The update area of the paint event, within the client area.
        if (pWnd->m_state->hasPaintArea) {
            const QRegion area = pWnd->m_state->paintArea & QRect(m_ps.rcPaint.left, m_ps.rcPaint.top,
                                                                  m_ps.rcPaint.right - m_ps.rcPaint.left,
                                                                  m_ps.rcPaint.bottom - m_ps.rcPaint.top);
            const QRect b = area.boundingRect();
            // QRect's right() and bottom() are inclusive, while a RECT excludes its edges: an area
            // 10 wide starting at 0 has right() 9 and becomes 10. An empty area gives an empty
            // rectangle.
            m_ps.rcPaint = b.isEmpty() ? CRect() : CRect(b.left(), b.top(), b.right() + 1, b.bottom() + 1);
            SetPaintArea(area);
        }
    }
}

CPaintDC::~CPaintDC() {
    // The painter is borrowed from the paint under way, so it is let go and not deleted.
    DetachPainter();
}

// During a paint the DC draws straight through the paint's painter. At other times Qt does not
// allow drawing on a widget, so the drawing goes into the overlay image, which the next paint puts
// on top.
CClientDC::CClientDC(CWnd* pWnd) : m_pWnd(pWnd) {
    if (!pWnd || !pWnd->GetWidget()) return;
    if (pWnd->m_state->paintDC) {
        AttachPainter(pWnd->m_state->paintDC->Painter(), pWnd->m_state->paintDevice);
        return;
    }
    QImage& ov = pWnd->m_state->overlay;
    const QSize size = pWnd->GetWidget()->size();
    // Several DCs between two paints add to the same image. It starts afresh, fully transparent,
    // when there is none yet or the window's size has changed.
    if (ov.size() != size) {
        ov = QImage(size, QImage::Format_ARGB32_Premultiplied);
        ov.fill(Qt::transparent);
    }
    m_pOwnPainter = new QPainter(&ov);
    AttachPainter(m_pOwnPainter, &ov);
}

CClientDC::~CClientDC() {
    // The CDC lets go of the painter before it is deleted, and the painter must end before the
    // overlay can be drawn or replaced.
    DetachPainter();
    if (m_pOwnPainter) {
        m_pOwnPainter->end();
        delete m_pOwnPainter;
        if (CWnd::FromHandle(m_pWnd->m_hWnd) == m_pWnd && m_pWnd->GetWidget()) {
            // Shown over the window at its next paint, keeping what is there.
            m_pWnd->InvalidateRect(nullptr, FALSE);
        }
    }
}

// ---------------------------------------------------------------- screen-level helpers

HWND GetDesktopWindow() {
    return nullptr;
}

// Goes through the top-level windows from the front. A window whose shape leaves out the point is
// passed over, so clicks on cut-away parts find what lies behind. Returns the deepest child window
// there, or null over none of them.
CWnd* WindowFromPoint(POINT pt) {
    const QPoint g(pt.x, pt.y);
    for (HWND h : g_zorder) {
        CWnd* w = CWnd::FromHandle(h);
        if (!w || !w->GetWidget() || !w->GetWidget()->isVisible()) continue;
        QWidget* qw = w->GetWidget();
        if (!qw->geometry().contains(g)) continue;
        const QPoint local = qw->mapFromGlobal(g);
        if (!w->HitsShape(local)) continue;
        QWidget* child = qw->childAt(local);
        CWnd* c = child ? CWnd::FromWidget(child) : nullptr;
        return c ? c : w;
    }
    return nullptr;
}

bool CWnd::HitsShape(const QPoint& local) const {
    return !m_state->hasShape || m_state->shape.contains(local);
}

// A fixed palette, independent of the desktop theme, so the windows look the same everywhere.
// Unlisted indices give light grey.
COLORREF GetSysColor(int index) {
    switch (index) {
        case COLOR_WINDOW:
            return 0xFFFFFF;
        case COLOR_WINDOWTEXT:
        case COLOR_BTNTEXT:
            return 0x000000;
        case COLOR_ACTIVECAPTION:
            return RGB(0, 84, 227);
        case COLOR_HIGHLIGHT:
            return RGB(49, 106, 197);
        case COLOR_HIGHLIGHTTEXT:
        case COLOR_BTNHIGHLIGHT:
            return 0xFFFFFF;
        case COLOR_BTNFACE:
            return RGB(236, 233, 216);
        case COLOR_BTNSHADOW:
            return RGB(172, 168, 153);
        case COLOR_GRAYTEXT:
            return RGB(172, 168, 153);
        case COLOR_3DDKSHADOW:
            return RGB(113, 111, 100);
        case COLOR_3DLIGHT:
            return RGB(241, 239, 226);
        default:
            return 0xC0C0C0;
    }
}

// Knows Shift, Control, Alt and the left and right buttons; other keys read as not pressed. The
// result is 0x8000 as a SHORT, thus negative, and the toggle bit is not reported.
SHORT GetKeyState(int vk) {
    const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    const Qt::MouseButtons b = QGuiApplication::mouseButtons();
    bool down = false;
    switch (vk) {
        case VK_SHIFT:
            down = m & Qt::ShiftModifier;
            break;
        case VK_CONTROL:
            down = m & Qt::ControlModifier;
            break;
        case VK_MENU:
            down = m & Qt::AltModifier;
            break;
        case VK_LBUTTON:
            down = b & Qt::LeftButton;
            break;
        case VK_RBUTTON:
            down = b & Qt::RightButton;
            break;
        default:
            break;
    }
    return down ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int vk) {
    // There is no separate asynchronous state; both calls give the same answer.
    return GetKeyState(vk);
}

struct CursorData {
    Qt::CursorShape shape;
};

HCURSOR LoadCursor(HINSTANCE, UINT_PTR id) {
    // One constant object for each shape, alive until the program ends, so handles can be stored
    // and compared by address. An unknown id gives the arrow.
    static const CursorData arrow{Qt::ArrowCursor}, ibeam{Qt::IBeamCursor}, wait{Qt::WaitCursor},
        cross{Qt::CrossCursor}, sizeall{Qt::SizeAllCursor}, no{Qt::ForbiddenCursor},
        hand{Qt::PointingHandCursor}, nwse{Qt::SizeFDiagCursor};
    switch (id) {
        case IDC_IBEAM:
            return &ibeam;
        case IDC_WAIT:
            return &wait;
        case IDC_CROSS:
            return &cross;
        case IDC_SIZEALL:
            return &sizeall;
        case IDC_NO:
            return &no;
        case IDC_HAND:
            return &hand;
        case IDC_SIZENWSE:
            return &nwse;
        default:
            return &arrow;
    }
}

namespace {
HCURSOR g_cursor = nullptr;
}

// The cursor applies to the window under the mouse (or holding the capture).
HCURSOR SetCursor(HCURSOR cursor) {
    // The target is looked for in order: the capturing window, the one that handled the last mouse
    // message, the one whose widget is under the pointer, and finally the z-order search.
    const HCURSOR old = g_cursor;
    g_cursor = cursor;
    CWnd* target = CWnd::GetCapture();
    if (!target) target = CWnd::FromHandle(g_mouseTarget);
    if (!target) target = CWnd::FromWidget(QApplication::widgetAt(QCursor::pos()));
    if (!target) target = WindowFromPoint(POINT{QCursor::pos().x(), QCursor::pos().y()});
    if (target && target->GetWidget()) {
        // A null cursor hides the pointer over the target window.
        if (cursor)
            target->GetWidget()->setCursor(cursor->shape);
        else
            target->GetWidget()->setCursor(Qt::BlankCursor);
    }
    return old;
}

// Null means the arrow here, whereas SetCursor takes null as a hidden pointer.
Qt::CursorShape CursorShapeOf(HCURSOR c) {
    return c ? c->shape : Qt::ArrowCursor;
}

BOOL GetCursorPos(POINT* pt) {
    if (!pt) return FALSE;
    const QPoint p = QCursor::pos();
    pt->x = p.x(), pt->y = p.y();
    return TRUE;
}

namespace {

// Stays set until AllowModalLoops. Meanwhile DoModal and MessageBox return IDCANCEL at once, so
// code unwinding from an ended loop cannot open the next one.
bool g_modalsEnded = false;
int g_modalDepth = 0;
// Running DoModal loops, outermost first. The loops live on the stack of their DoModal calls,
// which remove the entries before they return.
std::vector<std::pair<const CDialog*, QEventLoop*>> g_dialogLoops;
std::vector<QDialog*> g_execDialogs;

}  // namespace

// Registers a Qt dialog for the duration of its exec, so EndModalLoops can reach it. Create it
// after the dialog and before exec, in the same block, so that it is destroyed first.
ModalLoopScope::ModalLoopScope(QDialog* d) : dialog(d) {
    ++g_modalDepth;
    g_execDialogs.push_back(d);
}

ModalLoopScope::~ModalLoopScope() {
    --g_modalDepth;
    std::erase(g_execDialogs, dialog);
}

bool ModalLoopsEnded() {
    return g_modalsEnded;
}

// Asks all modal loops except that of keep to finish. Nested loops unwind from the inside: an
// outer DoModal returns only after the calls running above it have returned. The flag is set
// first, so nothing opens during the unwinding.
void EndModalLoops(const CDialog* keep) {
    g_modalsEnded = true;
    for (const auto& [dlg, loop] : g_dialogLoops)
        if (dlg != keep) loop->quit();
    for (QDialog* d : g_execDialogs) d->reject();
}

int ModalLoopDepth() {
    return g_modalDepth;
}

void AllowModalLoops() {
    g_modalsEnded = false;
}

int MessageBox(HWND hWnd, LPCSTR text, LPCSTR caption, UINT type) {
    if (ModalLoopsEnded()) return IDCANCEL;
    CWnd* owner = CWnd::FromHandle(hWnd);
    QMessageBox box(owner ? owner->GetWidget() : nullptr);
    box.setText(QString::fromLocal8Bit(text ? text : ""));
    box.setWindowTitle(QString::fromLocal8Bit(caption ? caption : ""));
    // The low four bits hold the button set. Icon and topmost bits lie above them and are masked
    // off; a set not listed here gets a single OK button.
    switch (type & 0xF) {
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case MB_YESNO:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case MB_YESNOCANCEL:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
            break;
    }
    ModalLoopScope scope(&box);
    switch (box.exec()) {
        case QMessageBox::Ok:
            return IDOK;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            return IDCANCEL;
    }
}

// ---------------------------------------------------------------- CDialog

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {
    // m_pBackBrush points at a member, so the default WM_ERASEBKGND can fill the dialog with the
    // face colour as long as the object lives.
    m_faceBrush.CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    m_pBackBrush = &m_faceBrush;
}

CDialog::~CDialog() {
    // Deleted while DoModal runs: the loop is told to stop, and DoModal afterwards finds its
    // handle unregistered and returns without touching the object.
    if (m_pLoop) static_cast<QEventLoop*>(m_pLoop)->quit();
    // Gone before the background brush it erases with.
    if (m_hWnd) DestroyWindow();
}

// Resets the result, creates the window hidden and then sends WM_INITDIALOG, so the controls are
// set up before anything is on screen. The 100 x 100 size is a start value for OnInitDialog to
// change. Returns FALSE when creation fails or the handler destroyed the window.
BOOL CDialog::CreateDialogWindow(CWnd* pParent, bool modal) {
    m_bModal = modal;
    m_bEnded = false;
    m_nResult = -1;
    if (!m_pFont) m_pFont = CFont::GetStockFont(DEFAULT_GUI_FONT);
    DWORD style = m_dwDialogStyle & ~WS_VISIBLE;
    // A modal dialog has to be a top-level window to block the others.
    if (modal) style &= ~WS_CHILD;
    if (!CreateEx(0, nullptr, nullptr, style, CRect(0, 0, 100, 100), pParent, m_nIDTemplate)) return FALSE;
    const HWND self = m_hWnd;
    bool def = false;
    const LRESULT focusDefault = Dispatch(WM_INITDIALOG, 0, 0, &def);
    (void)focusDefault;
    return ::IsWindow(self);
}

// Returns the value given to EndDialog, IDCANCEL when modal loops are or were ended, and -1 when
// the window cannot be made or is destroyed while the loop runs.
INT_PTR CDialog::DoModal() {
    if (!WndBridge::IsGuiThread()) return -1;
    if (ModalLoopsEnded()) return IDCANCEL;
    if (!CreateDialogWindow(m_pParentWnd, true)) return -1;
    const HWND self = m_hWnd;
    QWidget* w = GetWidget();
    // OnInitDialog may already have called EndDialog. There was no loop to quit then, so none may
    // be started.
    if (!m_bEnded) {
        w->setWindowModality(Qt::ApplicationModal);
        ShowWindow(SW_SHOW);
        QEventLoop loop;
        m_pLoop = &loop;
        g_dialogLoops.emplace_back(this, &loop);
        ++g_modalDepth;
        loop.exec(QEventLoop::DialogExec);
        --g_modalDepth;
        // Searches by the address of the local loop, since the dialog itself may have been deleted
        // by now.
        std::erase_if(g_dialogLoops, [&](const auto& e) { return e.second == &loop; });
        if (CWnd::FromHandle(self) != this) return -1;  // destroyed under the loop
        m_pLoop = nullptr;
        // The loop was stopped by EndModalLoops and not by EndDialog, so it counts as cancelled.
        if (ModalLoopsEnded() && !m_bEnded) m_nResult = IDCANCEL;
    }
    // Copied first, because destroying the window may free the member.
    const int result = m_nResult;
    DestroyWindow();  // may delete this
    return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    m_nIDTemplate = nIDTemplate;
    if (pParentWnd) m_pParentWnd = pParentWnd;
    if (!CreateDialogWindow(m_pParentWnd, false)) return FALSE;
    // The dialog shows unless its style lacks WS_VISIBLE or OnInitDialog hid it.
    if ((m_dwDialogStyle & WS_VISIBLE) && !m_bHiddenInInit && !m_bEnded) ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

// Hides the window and stops the loop but does not destroy anything. DoModal destroys the window
// after its loop; a modeless dialog stays, hidden, until its owner destroys it.
void CDialog::EndDialog(int nResult) {
    m_nResult = nResult;
    m_bEnded = true;
    if (GetWidget()) GetWidget()->hide();
    if (m_pLoop) static_cast<QEventLoop*>(m_pLoop)->quit();
}

// TRUE moves values from the controls to the variables, FALSE the other way. All exchanges in
// DoDataExchange run even after one fails; the result is FALSE if any did.
BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return !dx.m_bFailed;
}

void CDialog::OnOK() {
    // Input that fails validation keeps the dialog open.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM) {
    const UINT code = HIWORD(wParam);
    if (code != BN_CLICKED) return FALSE;
    switch (LOWORD(wParam)) {
        case IDOK:
            OnOK();
            return TRUE;
        case IDCANCEL:
            OnCancel();
            return TRUE;
        default:
            return FALSE;
    }
}

// WM_INITDIALOG has no case in OnWndMsg and arrives through its default branch.
LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        m_bDefaulted = true;
        m_bHiddenInInit = false;
        const DWORD before = m_dwStyle;
        const BOOL r = OnInitDialog();
        (void)before;
        return r;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

void CDialog::OnShowWindow(BOOL bShow, UINT nStatus) {
    if (!bShow) m_bHiddenInInit = true;
    CWnd::OnShowWindow(bShow, nStatus);
}

// Enter gives IDOK and Escape IDCANCEL, as in a standard dialog; a multi-line edit keeps Enter.
BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    // Messages of child controls come through here on the walk up to the top-level window, so this
    // sees keys typed in any control of the dialog before the control does.
    if (pMsg->message != WM_KEYDOWN) return FALSE;
    if (pMsg->wParam == VK_RETURN) {
        CWnd* target = CWnd::FromHandle(pMsg->hwnd);
        if (target && (target->GetStyle() & ES_MULTILINE) && target->IsEditControl()) return FALSE;
        // With the OK button disabled Enter is swallowed and does not reach the control. A dialog
        // without such a button still gets the command.
        if (CWnd* ok = GetDlgItem(IDOK); ok && !ok->IsWindowEnabled()) return TRUE;
        SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return TRUE;
    }
    if (pMsg->wParam == VK_ESCAPE) {
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------- data exchange

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (!rControl.m_hWnd && pDX->m_pDlgWnd && !pDX->m_pDlgWnd->GetDlgItem(nIDC)) pDX->Fail();
    // Remembered for checks such as DDV_MaxChars, which do not name a control.
    pDX->m_idLastControl = nIDC;
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    pDX->m_idLastControl = nIDC;
    CWnd* c = pDX->m_pDlgWnd ? pDX->m_pDlgWnd->GetDlgItem(nIDC) : nullptr;
    if (!c) return;
    if (pDX->m_bSaveAndValidate)
        c->GetWindowText(value);
    else
        c->SetWindowText(value);
}

// Goes through the text version. Reading "12" gives 12; "12x", an empty field or a missing control
// fails and leaves value as it was.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    CString s;
    if (!pDX->m_bSaveAndValidate) s.Format("%d", value);
    DDX_Text(pDX, nIDC, s);
    if (pDX->m_bSaveAndValidate) {
        char* end = nullptr;
        const long v = std::strtol(s.c_str(), &end, 10);
        if (s.IsEmpty() || (end && *end))
            pDX->Fail();
        else
            value = static_cast<int>(v);
    }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    CWnd* c = pDX->m_pDlgWnd ? pDX->m_pDlgWnd->GetDlgItem(nIDC) : nullptr;
    if (!c) return;
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(c->SendMessage(BM_GETCHECK));
    else
        c->SendMessage(BM_SETCHECK, static_cast<WPARAM>(value));
}

// Must follow the DDX call for the same control, since it applies to the last id exchanged. On
// loading it limits what can be typed, and on saving it checks the length.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
    CWnd* c = pDX->m_pDlgWnd ? pDX->m_pDlgWnd->GetDlgItem(pDX->m_idLastControl) : nullptr;
    if (pDX->m_bSaveAndValidate) {
        if (value.GetLength() > nChars) pDX->Fail();
    } else if (c) {
        c->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars));
    }
}
