/*
 * Shows tips by catching Qt's ToolTip events on the registered windows with one shared event
 * filter. AddTool records a tool and installs the filter; when an event comes, OnToolTipEvent
 * finds the tool by window handle and Resolve produces its text. A tool is identified by the pair
 * of window handle and id.
 */
#include "platform/ui/ToolTipCtrl.h"

#include <QHelpEvent>
#include <QToolTip>

#include "platform/resources/ResourceStrings.h"
#include "platform/ui/ControlsPrivate.h"
#include "platform/ui/WndPrivate.h"

class ToolTipFilter : public QObject {
public:
    explicit ToolTipFilter(CToolTipCtrl* owner) : m_owner(owner) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::ToolTip) return false;
        return m_owner->OnToolTipEvent(qobject_cast<QWidget*>(o), e);
    }

private:
    CToolTipCtrl* m_owner;
};

CToolTipCtrl::CToolTipCtrl() : m_filter(new ToolTipFilter(this)) {}
CToolTipCtrl::~CToolTipCtrl() {
    // Tools hold handles and not pointers because a window may be gone before this control; those
    // are skipped.
    for (const Tool& t : m_tools)
        if (CWnd* w = CWnd::FromHandle(t.hwnd); w && w->GetWidget())
            w->GetWidget()->removeEventFilter(m_filter.get());
}

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD) {
    return CWnd::CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "tooltips_class32", "", WS_POPUP,
                          CRect(0, 0, 0, 0), pParentWnd, 0);
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, const RECT*, UINT_PTR nIDTool) {
    if (!pWnd || !pWnd->GetWidget()) return FALSE;
    // Adding the same window and id again replaces the entry; a duplicate would stay hidden behind
    // the older one in FindTool.
    DelTool(pWnd, nIDTool);
    m_tools.push_back(Tool{pWnd->m_hWnd, nIDTool, nIDText, false, CString()});
    // Qt does not install the same filter twice on one object, so several tools on a window still
    // give one call per event.
    pWnd->GetWidget()->installEventFilter(m_filter.get());
    return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR text, const RECT*, UINT_PTR nIDTool) {
    if (!pWnd || !pWnd->GetWidget()) return FALSE;
    DelTool(pWnd, nIDTool);
    // The marker is compared as a pointer, since it is not an address that can be read as text.
    const bool cb = text == LPSTR_TEXTCALLBACK;
    m_tools.push_back(Tool{pWnd->m_hWnd, nIDTool, 0, cb, cb ? CString() : CString(text)});
    pWnd->GetWidget()->installEventFilter(m_filter.get());
    return TRUE;
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
    if (!pWnd) return;
    // The filter stays on the window; with no tool found, OnToolTipEvent returns false and Qt goes
    // on as usual.
    std::erase_if(m_tools, [&](const Tool& t) { return t.hwnd == pWnd->m_hWnd && t.id == nIDTool; });
}

void CToolTipCtrl::UpdateTipText(LPCSTR text, CWnd* pWnd, UINT_PTR nIDTool) {
    for (Tool& t : m_tools)
        if (pWnd && t.hwnd == pWnd->m_hWnd && t.id == nIDTool) {
            t.callback = text == LPSTR_TEXTCALLBACK;
            // Must be cleared, because Resolve looks at stringId first and would ignore the new
            // text.
            t.stringId = 0;
            t.text = t.callback ? CString() : CString(text);
        }
}

const CToolTipCtrl::Tool* CToolTipCtrl::FindTool(HWND h, UINT_PTR id) const {
    for (const Tool& t : m_tools)
        if (t.hwnd == h && t.id == id) return &t;
    return nullptr;
}

CString CToolTipCtrl::Resolve(const Tool& t) const {
    if (t.stringId) return LoadResString(t.stringId);
    if (!t.callback) return t.text;
    // The owner fills the text on TTN_NEEDTEXT; a tool named by its window carries TTF_IDISHWND.
    NMTTDISPINFO di;
    di.hdr.hwndFrom = m_hWnd;
    di.hdr.code = TTN_NEEDTEXT;
    di.hdr.idFrom = t.id ? t.id : reinterpret_cast<UINT_PTR>(t.hwnd);
    di.uFlags = t.id ? 0u : UINT(TTF_IDISHWND);
    CWnd* tool = CWnd::FromHandle(t.hwnd);
    CWnd* owner = tool ? tool->GetParent() : nullptr;
    // A tool without a parent window falls back to the owner of the tip control.
    if (!owner) owner = GetOwner();
    if (!owner) return CString();
    owner->SendMessage(WM_NOTIFY, di.hdr.idFrom, reinterpret_cast<LPARAM>(&di));
    // Ends the text even if the owner filled all 80 bytes.
    di.szText[sizeof di.szText - 1] = 0;
    // A pointer set by the owner takes precedence over the szText buffer.
    if (di.lpszText && di.lpszText != LPSTR_TEXTCALLBACK) return CString(di.lpszText);
    return CString(di.szText);
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const {
    const Tool* t = pWnd ? FindTool(pWnd->m_hWnd, nIDTool) : nullptr;
    str = t ? Resolve(*t) : CString();
}

bool CToolTipCtrl::OnToolTipEvent(QWidget* w, QEvent* e) {
    CWnd* tool = CWnd::FromWidget(w);
    const Tool* t = tool ? FindTool(tool->m_hWnd, 0) : nullptr;
    if (!t) return false;
    // Returning true uses up the event, so a switched-off control also keeps Qt's own tip from
    // appearing.
    if (!m_bActive) return true;
    const CString text = Resolve(*t);
    auto* he = static_cast<QHelpEvent*>(e);
    if (text.IsEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(he->globalPos(), Q(text), w);
    return true;
}
