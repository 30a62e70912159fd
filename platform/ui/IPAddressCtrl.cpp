/*
 * Builds an IPv4 address editor from four line edits in a frame and lets callers drive it through
 * methods or IPM_ messages. The text of the line edits is the only copy of the address: getters
 * parse it and setters rewrite it, each finding a field by its object name. User typing goes
 * through the lambda connected in Create, which caps the value, notifies the parent and may move
 * the caret on. Changes made by code skip that path, because Qt emits textEdited only for user
 * edits.
 */
#include "platform/ui/IPAddressCtrl.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

#include "platform/ui/ControlsPrivate.h"
#include "platform/ui/WndPrivate.h"

namespace {

// The four fields live in a frame; the frame's focus proxy follows the field with the caret.
QLineEdit* IpField(QWidget* frame, int k) {
    return frame ? frame->findChild<QLineEdit*>(QStringLiteral("ipfield%1").arg(k)) : nullptr;
}

// Returns -1 for a missing, empty or unparsable field, so a blank stays distinct from a typed 0.
int IpFieldValue(const QLineEdit* e) {
    if (!e || e->text().isEmpty()) return -1;
    bool ok = false;
    const int v = e->text().toInt(&ok);
    return ok ? std::min(v, 255) : -1;
}

}  // namespace

BOOL CIPAddressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT nID) {
    if (!CWnd::Create("SysIPAddress32", "", style | WS_CHILD, rect, parent, nID)) return FALSE;
    const HWND self = m_hWnd;
    for (int k = 0; k < 4; ++k) {
        QLineEdit* e = IpField(GetWidget(), k);
        if (!e) continue;
        // The lambda captures the window handle and looks the control up on each edit, so an edit
        // is ignored once the handle no longer maps to this class.
        QObject::connect(e, &QLineEdit::textEdited, e, [self, k, e](const QString& t) {
            auto* c = dynamic_cast<CIPAddressCtrl*>(CWnd::FromHandle(self));
            if (!c) return;
            // A value above 255 is cut to 255, as the control does; three digits move on.
            if (!t.isEmpty() && t.toInt() > 255) e->setText(QStringLiteral("255"));
            // Runs after the cap, so the parent is told the final value: typing 300 reports 255,
            // then the caret moves on.
            c->FieldEdited(k);
            if (e->text().size() == 3 && k < 3) c->SetFieldFocus(static_cast<WORD>(k + 1));
        });
    }
    return TRUE;
}

QWidget* CIPAddressCtrl::CreateWidget(QWidget* parent) {
    auto* frame = new QWidget(parent);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    for (int k = 0; k < 4; ++k) {
        auto* e = new QLineEdit(frame);
        e->setObjectName(QStringLiteral("ipfield%1").arg(k));
        e->setFrame(false);
        e->setMaxLength(3);
        e->setAlignment(Qt::AlignCenter);
        // Allows up to 999 so that 256 to 999 can be typed at all and then be cut to 255 by the
        // edit handler.
        e->setValidator(new QIntValidator(0, 999, e));
        row->addWidget(e, 1);
        if (k < 3) row->addWidget(new QLabel(QStringLiteral("."), frame));
    }
    // Needs the loop above to have run, as the proxy is looked up by name among the frame's
    // children.
    frame->setFocusProxy(IpField(frame, 0));
    frame->setAutoFillBackground(true);
    return frame;
}

void CIPAddressCtrl::FieldEdited(int field) {
    NMIPADDRESS n;
    n.hdr.code = IPN_FIELDCHANGED;
    n.iField = field;
    n.iValue = IpFieldValue(IpField(GetWidget(), field));
    NotifyParent(&n.hdr);
}

void CIPAddressCtrl::SetAddress(BYTE b1, BYTE b2, BYTE b3, BYTE b4) {
    const BYTE b[4] = {b1, b2, b3, b4};
    for (int k = 0; k < 4; ++k)
        if (QLineEdit* e = IpField(GetWidget(), k)) e->setText(QString::number(b[k]));
}

void CIPAddressCtrl::SetAddress(DWORD a) {
    SetAddress(static_cast<BYTE>(a >> 24), static_cast<BYTE>(a >> 16), static_cast<BYTE>(a >> 8),
               static_cast<BYTE>(a));
}

int CIPAddressCtrl::GetAddress(BYTE& b1, BYTE& b2, BYTE& b3, BYTE& b4) const {
    BYTE* b[4] = {&b1, &b2, &b3, &b4};
    int filled = 0;
    for (int k = 0; k < 4; ++k) {
        const int v = IpFieldValue(IpField(GetWidget(), k));
        *b[k] = static_cast<BYTE>(v < 0 ? 0 : v);
        if (v >= 0) ++filled;
    }
    return filled;
}

int CIPAddressCtrl::GetAddress(DWORD& a) const {
    BYTE b1, b2, b3, b4;
    const int n = GetAddress(b1, b2, b3, b4);
    a = static_cast<DWORD>(MAKEIPADDRESS(b1, b2, b3, b4));
    return n;
}

void CIPAddressCtrl::ClearAddress() {
    for (int k = 0; k < 4; ++k)
        if (QLineEdit* e = IpField(GetWidget(), k)) e->clear();
}

BOOL CIPAddressCtrl::IsBlank() const {
    for (int k = 0; k < 4; ++k)
        if (IpFieldValue(IpField(GetWidget(), k)) >= 0) return FALSE;
    return TRUE;
}

void CIPAddressCtrl::SetFieldFocus(WORD nField) {
    // Field numbers above 3 select the last field.
    QLineEdit* e = IpField(GetWidget(), nField > 3 ? 3 : nField);
    if (!e) return;
    GetWidget()->setFocusProxy(e);
    e->setFocus();
    // With the old text selected, the next digit typed replaces it.
    e->selectAll();
}

LRESULT CIPAddressCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case IPM_CLEARADDRESS:
            ClearAddress();
            return 0;
        case IPM_SETADDRESS:
            SetAddress(static_cast<DWORD>(lParam));
            return 0;
        case IPM_GETADDRESS: {
            DWORD a = 0;
            const int n = GetAddress(a);
            // A zero lParam skips the store, and the count is still returned.
            if (auto* out = reinterpret_cast<DWORD*>(lParam)) *out = a;
            return n;
        }
        case IPM_SETFOCUS:
            SetFieldFocus(static_cast<WORD>(wParam));
            return 0;
        case IPM_ISBLANK:
            return IsBlank();
        default:
            return CWnd::WindowProc(message, wParam, lParam);
    }
}
