/*
 * Runs the edit control on a QLineEdit or, with ES_MULTILINE, on a QPlainTextEdit; methods find
 * out by cast which one they have, and a setter that does not fit the field's kind does nothing.
 * Text crosses as 8-bit strings, with line ends turned from \r\n to \n for the multi-line field
 * and back when read. A text change goes to the control's own hook and then to the parent as
 * EN_CHANGE, also when code set the text. EM_ messages end in the same methods as direct calls.
 */
#include "platform/ui/Edit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>

#include "platform/ui/ControlsPrivate.h"
#include "platform/ui/WndPrivate.h"

namespace {
// QLineEdit with Win32-like limits: the limit counts bytes of the 8-bit text.
class ZLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
};
}  // namespace

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT nID) {
    if (!CWnd::Create("EDIT", "", style | WS_CHILD, rect, parent, nID)) return FALSE;
    const HWND self = m_hWnd;
    auto notify = [self] {
        // The control is looked up anew for the second step, because the hook may have destroyed
        // it; a pointer kept from the first step could then dangle.
        if (auto* e = dynamic_cast<CEdit*>(CWnd::FromHandle(self))) e->OnReflectedChange();
        if (auto* e = dynamic_cast<CEdit*>(CWnd::FromHandle(self))) e->NotifyParent(EN_CHANGE);
    };
    if (auto* le = qobject_cast<QLineEdit*>(GetWidget())) {
        // ES_UPPERCASE: typed letters turn upper case, as the edit control does.
        if (style & ES_UPPERCASE)
            QObject::connect(le, &QLineEdit::textEdited, le, [le](const QString& t) {
                const QString u = t.toUpper();
                if (u == t) return;
                // setText moves the cursor to the end, so typing in the middle of a word would
                // jump without this. setText does not emit textEdited, so the handler does not
                // call itself.
                const int pos = le->cursorPosition();
                le->setText(u);
                le->setCursorPosition(pos);
            });
        QObject::connect(le, &QLineEdit::textChanged, le, notify);
    }
    if (auto* pe = qobject_cast<QPlainTextEdit*>(GetWidget()))
        QObject::connect(pe, &QPlainTextEdit::textChanged, pe, notify);
    return TRUE;
}

QWidget* CEdit::CreateWidget(QWidget* parent) {
    if (m_dwStyle & ES_MULTILINE) {
        auto* e = new QPlainTextEdit(parent);
        e->setReadOnly(m_dwStyle & ES_READONLY);
        e->setFrameShape(m_dwStyle & WS_BORDER ? QFrame::StyledPanel : QFrame::NoFrame);
        return e;
    }
    auto* e = new ZLineEdit(parent);
    e->setFrame(m_dwStyle & WS_BORDER);
    e->setReadOnly(m_dwStyle & ES_READONLY);
    if (m_dwStyle & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
    e->setAlignment((m_dwStyle & ES_CENTER)  ? Qt::AlignCenter
                    : (m_dwStyle & ES_RIGHT) ? Qt::AlignRight
                                             : Qt::AlignLeft);
    return e;
}

void CEdit::ApplyText(const CString& text) {
    if (auto* le = qobject_cast<QLineEdit*>(GetWidget()))
        le->setText(Q(text));
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(GetWidget()))
        pe->setPlainText(Q(text).replace("\r\n", "\n"));
}

CString CEdit::ReadText() const {
    if (auto* le = qobject_cast<QLineEdit*>(GetWidget())) return C(le->text());
    if (auto* pe = qobject_cast<QPlainTextEdit*>(GetWidget()))
        return C(pe->toPlainText().replace("\n", "\r\n"));
    return CString();
}

// Zero stands for the largest limit, 32767, which also caps larger values. A multi-line field
// takes no limit, and GetLimitText gives 0 for it.
void CEdit::SetLimitText(UINT nMax) {
    if (auto* le = qobject_cast<QLineEdit*>(GetWidget()))
        le->setMaxLength(nMax == 0 || nMax > 32767 ? 32767 : static_cast<int>(nMax));
}

UINT CEdit::GetLimitText() const {
    auto* le = qobject_cast<QLineEdit*>(GetWidget());
    return le ? static_cast<UINT>(le->maxLength()) : 0;
}

void CEdit::SetPasswordChar(char ch) {
    if (auto* le = qobject_cast<QLineEdit*>(GetWidget()))
        le->setEchoMode(ch ? QLineEdit::Password : QLineEdit::Normal);
}

BOOL CEdit::SetReadOnly(BOOL b) {
    if (auto* le = qobject_cast<QLineEdit*>(GetWidget())) le->setReadOnly(b);
    if (auto* pe = qobject_cast<QPlainTextEdit*>(GetWidget())) pe->setReadOnly(b);
    // Keeps the style bit in step with the widget: the first argument is what to remove, the
    // second what to add.
    ModifyStyle(b ? 0u : UINT(ES_READONLY), b ? UINT(ES_READONLY) : 0u);
    return TRUE;
}

// A negative start clears the selection and a negative or too large end means the end of the text.
// On "hello", (0, -1) selects from 0 with length 5 and (2, 4) from 2 with length 2.
void CEdit::SetSel(int nStart, int nEnd, BOOL) {
    if (auto* le = qobject_cast<QLineEdit*>(GetWidget())) {
        const int len = static_cast<int>(le->text().size());
        if (nStart < 0) {
            le->deselect();
            return;
        }
        const int end = nEnd < 0 || nEnd > len ? len : nEnd;
        le->setSelection(std::min(nStart, len), end - std::min(nStart, len));
    }
}

// Without a selection both values are the cursor position; a multi-line field gives 0 and 0.
void CEdit::GetSel(int& nStart, int& nEnd) const {
    nStart = nEnd = 0;
    if (auto* le = qobject_cast<QLineEdit*>(GetWidget())) {
        if (le->hasSelectedText()) {
            nStart = le->selectionStart();
            nEnd = le->selectionEnd();
        } else {
            nStart = nEnd = le->cursorPosition();
        }
    }
}

void CEdit::ReplaceSel(LPCSTR text, BOOL) {
    if (auto* le = qobject_cast<QLineEdit*>(GetWidget()))
        le->insert(Q(text));
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(GetWidget()))
        pe->insertPlainText(Q(text).replace("\r\n", "\n"));
}

// Counts paragraphs, so a long line that wraps on screen counts once.
int CEdit::GetLineCount() const {
    if (auto* pe = qobject_cast<QPlainTextEdit*>(GetWidget())) return pe->blockCount();
    return 1;
}

LRESULT CEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case EM_LIMITTEXT:
            SetLimitText(static_cast<UINT>(wParam));
            return 0;
        case EM_SETREADONLY:
            return SetReadOnly(static_cast<BOOL>(wParam));
        case EM_SETSEL:
            SetSel(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case EM_REPLACESEL:
            ReplaceSel(reinterpret_cast<LPCSTR>(lParam));
            return 0;
        case EM_SETPASSWORDCHAR:
            SetPasswordChar(static_cast<char>(wParam));
            return 0;
        default:
            return CWnd::WindowProc(message, wParam, lParam);
    }
}

// The colours come from the parent (WM_CTLCOLOREDIT) and the control's reflected CtlColor.
void CEdit::OnPaint() {
    // This DC has no painter; it just carries the colours to the query and back.
    CDC dc;
    dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    const HBRUSH b = QueryCtlColor(&dc, CTLCOLOR_EDIT);
    const COLORREF text = dc.GetTextColor(), back = b ? b->Color() : GetSysColor(COLOR_WINDOW);
    // Setting a palette schedules a repaint, so doing it on unchanged colours would make one paint
    // cause the next without end.
    if (QWidget* w = GetWidget(); w && (text != m_lastText || back != m_lastBack)) {
        m_lastText = text, m_lastBack = back;
        QPalette pal = w->palette();
        pal.setColor(QPalette::Text, ToQColor(text));
        pal.setColor(QPalette::Base, ToQColor(back));
        w->setPalette(pal);
    }
    Default();
}

// A character is refused by returning before Default(). With ES_NUMBER, '7' and backspace (0x08)
// go on, while 'a' is dropped.
void CEdit::OnChar(UINT nChar, UINT, UINT) {
    // ES_NUMBER takes digits and control characters only.
    if ((m_dwStyle & ES_NUMBER) && nChar >= 0x20 && (nChar < '0' || nChar > '9')) return;
    Default();
}
