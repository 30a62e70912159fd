/*
 * Gives Win32-style controls, menus, tooltips, image lists and a rectangle tracker their behaviour
 * on top of Qt. A control backed by a Qt widget builds it in CreateWidget and connects the signals
 * in Create; the handlers find the wrapper again by its window handle and report to the parent
 * with a notification code, a notification structure or a scroll message. Changes the program
 * makes through the wrapper are in many places bracketed by m_bQuiet, so that the parent does not
 * take them for the user's. Buttons and statics paint themselves, and tree items are known to
 * callers by numbers kept in a map.
 */
#include "platform/ui/Controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRubberBand>
#include <QScrollBar>
#include <QSlider>
#include <QToolTip>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/resources/ResourceStrings.h"
#include "platform/ui/WndPrivate.h"

// A null pointer becomes an empty string, so a control that converts its text through Q accepts
// null.
static QString Q(LPCSTR s) {
    return QString::fromLocal8Bit(s ? s : "");
}
static CString C(const QString& s) {
    return CString(s.toLocal8Bit().toStdString());
}

// ================================================================ image list

BOOL CImageList::Create(int cx, int cy, UINT, int, int) {
    if (cx <= 0 || cy <= 0) return FALSE;
    // Sets the cell size by which Add cuts pictures. Images and overlays from before are thrown
    // away, since they belong to the old size.
    m_cx = cx, m_cy = cy;
    m_images.clear();
    m_overlays.clear();
    return TRUE;
}

// Reads the bitmap as a strip of images side by side, each cx wide and as tall as the bitmap: 64
// by 16 pixels with cx 16 gives four images.
BOOL CImageList::Create(UINT nBitmapID, int cx, int, COLORREF crMask) {
    CBitmap bmp;
    if (!bmp.LoadBitmap(nBitmapID) || cx <= 0) return FALSE;
    Create(cx, bmp.GetBitmapDimension().cy, ILC_MASK, 0, 0);
    return Add(&bmp, crMask) >= 0;
}

BOOL CImageList::DeleteImageList() {
    m_images.clear();
    m_overlays.clear();
    return TRUE;
}

// Cuts the picture from left to right into cells and returns the index of the first, or -1 for a
// null picture or a list without a size. With cells 16 wide, a picture of 40 gives two images and
// its last 8 columns are dropped; one of 10 gives a single image, filled up with transparent
// pixels.
int CImageList::Add(const QImage& src, COLORREF crMask) {
    if (src.isNull() || m_cx <= 0) return -1;
    const QImage img = src.convertToFormat(QImage::Format_ARGB32);
    // The alpha byte is cut off on both sides of the later comparison, so only the colour decides
    // whether a pixel is masked.
    const QRgb key = qRgb(GetRValue(crMask), GetGValue(crMask), GetBValue(crMask)) & 0xFFFFFF;
    const int first = GetImageCount();
    for (int x = 0; x + m_cx <= img.width() || (x == 0 && img.width() > 0); x += m_cx) {
        QImage piece(m_cx, m_cy, QImage::Format_ARGB32);
        piece.fill(Qt::transparent);
        for (int y = 0; y < std::min(m_cy, img.height()); ++y) {
            const auto* s = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            auto* d = reinterpret_cast<QRgb*>(piece.scanLine(y));
            for (int i = 0; i < m_cx && x + i < img.width(); ++i) {
                const QRgb p = s[x + i];
                // A pixel ends up either fully transparent or fully opaque. Partial transparency
                // in the source is lost.
                d[i] = (p & 0xFFFFFF) == key ? 0 : (p | 0xFF000000u);
            }
        }
        m_images.push_back(piece);
        if (x + m_cx >= img.width()) break;
    }
    return first;
}

// A null bitmap, or one without an image, gives -1 just as a failed cut does.
int CImageList::Add(CBitmap* pbm, COLORREF crMask) {
    return pbm && pbm->Image() ? Add(*pbm->Image(), crMask) : -1;
}

BOOL CImageList::Remove(int n) {
    if (n == -1) {
        m_images.clear();
        return TRUE;
    }
    if (n < 0 || n >= GetImageCount()) return FALSE;
    m_images.erase(m_images.begin() + n);
    return TRUE;
}

BOOL CImageList::SetOverlayImage(int nImage, int nOverlay) {
    // Overlay numbers run from 1 to 15. Number 0 is left out because CTreeCtrl::UpdateIcon reads
    // it as no overlay.
    if (nImage < 0 || nImage >= GetImageCount() || nOverlay < 1 || nOverlay > 15) return FALSE;
    m_overlays[nOverlay] = nImage;
    return TRUE;
}

int CImageList::GetOverlayImage(int nOverlay) const {
    const auto it = m_overlays.find(nOverlay);
    return it == m_overlays.end() ? -1 : it->second;
}

QImage CImageList::GetImage(int n) const {
    return n >= 0 && n < GetImageCount() ? m_images[static_cast<size_t>(n)] : QImage();
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) const {
    if (!pDC || !pDC->Painter() || nImage < 0 || nImage >= GetImageCount()) return FALSE;
    // Works on a copy: scanLine detaches the shared pixels, so drawing the mask leaves the list's
    // own image as it was.
    QImage img = m_images[static_cast<size_t>(nImage)];
    if ((nStyle & ILD_MASK) && !(nStyle & ILD_IMAGE)) {
        // The mask alone: black where the image shows.
        for (int y = 0; y < img.height(); ++y) {
            auto* r = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) r[x] = qAlpha(r[x]) ? 0xFF000000u : 0;
        }
    }
    pDC->DrawImage(QRect(pt.x, pt.y, m_cx, m_cy), img, img.rect());
    return TRUE;
}

BOOL ImageList_Draw(const CImageList* list, int i, CDC* dc, int x, int y, UINT style) {
    return list ? list->Draw(dc, i, POINT{x, y}, style) : FALSE;
}

namespace {
// State of the one drag that can run at a time: the floating label, the point inside it that stays
// on the pointer, and the window whose coordinates DragMove gets. A QPointer turns null when Qt
// deletes its widget, so a vanished label or window is noticed and not used.
struct DragState {
    QPointer<QLabel> label;
    QPoint hotspot;
    QPointer<QWidget> lock;
};
DragState& Drag() {
    static DragState d;
    return d;
}
}  // namespace

BOOL CImageList::BeginDrag(int nImage, CPoint hot) {
    if (nImage < 0 || nImage >= GetImageCount()) return FALSE;
    // There is room for one label only, so a drag still going on is ended before the new one takes
    // its place.
    EndDrag();
    // The picture is a frameless top-level window that lets mouse input through. Otherwise it
    // would sit under the pointer and keep the moves from the window being dragged over.
    auto* l = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setPixmap(QPixmap::fromImage(m_images[static_cast<size_t>(nImage)]));
    l->resize(m_cx, m_cy);
    Drag().label = l;
    Drag().hotspot = QPoint(hot.x, hot.y);
    return TRUE;
}

BOOL CImageList::DragEnter(CWnd* pWndLock, CPoint pt) {
    if (!Drag().label) return FALSE;
    Drag().lock = pWndLock ? pWndLock->GetWidget() : nullptr;
    // Placed before it is shown, so the picture does not flash up at an old position.
    DragMove(pt);
    Drag().label->show();
    return TRUE;
}

// pt is in the coordinates of the window given to DragEnter (screen without one).
BOOL CImageList::DragMove(CPoint pt) {
    if (!Drag().label) return FALSE;
    QPoint g(pt.x, pt.y);
    if (Drag().lock) g = Drag().lock->mapToGlobal(g);
    // The hotspot is taken off so that it stays under the pointer: a pointer at screen position
    // 300, 200 with hotspot 8, 8 puts the label's corner at 292, 192.
    Drag().label->move(g - Drag().hotspot);
    return TRUE;
}

BOOL CImageList::DragLeave(CWnd*) {
    if (Drag().label) Drag().label->hide();
    return TRUE;
}

BOOL CImageList::DragShowNolock(BOOL bShow) {
    if (!Drag().label) return FALSE;
    Drag().label->setVisible(bShow != 0);
    return TRUE;
}

void CImageList::EndDrag() {
    // The label is deleted later by the event loop, so a drag can end while one of the label's
    // events is being handled. The pointer is cleared at once, and later calls see no drag.
    if (Drag().label) Drag().label->deleteLater();
    Drag().label = nullptr;
    Drag().lock = nullptr;
}

// ================================================================ CButton

BOOL CButton::Create(LPCSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT nID) {
    return CWnd::Create("BUTTON", caption, style | WS_CHILD, rect, parent, nID);
}

void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw) {
    ModifyStyle(BS_TYPEMASK, nStyle & BS_TYPEMASK);
    if (bRedraw) Invalidate(TRUE);
}

LRESULT CButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case BM_GETCHECK:
            return m_nCheck;
        case BM_SETCHECK:
            m_nCheck = static_cast<int>(wParam);
            Invalidate(TRUE);
            return 0;
        case BM_GETSTATE:
            // Joins the pushed bit and the check value, so a button that is both pressed and
            // checked reports both.
            return (m_bPushed ? UINT(BST_PUSHED) : 0u) | static_cast<UINT>(m_nCheck);
        case BM_SETSTATE:
            // Repaints only on a real change, because OnMouseMove sends this message for each move
            // during a press.
            if (m_bPushed != (wParam != 0)) {
                m_bPushed = wParam != 0;
                Invalidate(TRUE);
            }
            return 0;
        case BM_CLICK:
            Click();
            return 0;
        default:
            return CWnd::WindowProc(message, wParam, lParam);
    }
}

// What a click does after the release: the automatic kinds change their check, then BN_CLICKED.
void CButton::Click() {
    const UINT kind = GetButtonStyle();
    if (kind == BS_AUTOCHECKBOX) {
        // Whatever the check value was, a nonzero one becomes 0 and 0 becomes 1.
        SetCheck(GetCheck() ? 0 : 1);
    } else if (kind == BS_AUTORADIOBUTTON) {
        SetCheck(1);
        // Walks on through the group from this button and clears the other automatic radio
        // buttons. The walk ends when it comes back to this button or finds nothing more; members
        // of other kinds are passed over.
        if (CWnd* parent = GetParent())
            for (CWnd* w = parent->GetNextDlgGroupItem(this); w && w != this;
                 w = parent->GetNextDlgGroupItem(w))
                if (auto* b = dynamic_cast<CButton*>(w); b && b->GetButtonStyle() == BS_AUTORADIOBUTTON)
                    b->SetCheck(0);
    }
    // Sent last, so that the parent reads the new check state while handling it. The parent may
    // destroy the button in its handler, so nothing that uses the object may follow.
    NotifyParent(BN_CLICKED);
}

void CButton::OnLButtonDown(UINT, CPoint) {
    Default();
    // The capture keeps moves and the release coming here when the pointer leaves the button.
    // m_bTracking marks that the press began on this button.
    SetCapture();
    m_bTracking = true;
    if (GetFocus() != this) SetFocus();
    SendMessage(BM_SETSTATE, TRUE);
}

void CButton::OnLButtonDblClk(UINT nFlags, CPoint point) {
    // The second press of a quick pair arrives as a double click. Treating it as a plain press
    // makes fast clicking count each time.
    OnLButtonDown(nFlags, point);
}

void CButton::OnMouseMove(UINT, CPoint point) {
    Default();
    if (!m_bTracking) return;
    CRect rc;
    GetClientRect(&rc);
    // While the mouse is held, the button comes up when the pointer leaves it and goes down again
    // when it returns, which shows whether letting go would click.
    SendMessage(BM_SETSTATE, rc.PtInRect(point));
}

void CButton::OnLButtonUp(UINT, CPoint point) {
    Default();
    if (!m_bTracking) return;
    // Cleared before the capture is released and before messages go out, so code that runs inside
    // those calls finds the press already ended.
    m_bTracking = false;
    if (GetCapture() == this) ReleaseCapture();
    CRect rc;
    GetClientRect(&rc);
    // The message that follows may lead to the window being destroyed. The handle is kept in a
    // local so that it can be tested before Click touches the object.
    const HWND self = m_hWnd;
    SendMessage(BM_SETSTATE, FALSE);
    if (rc.PtInRect(point) && ::IsWindow(self)) Click();
}

void CButton::OnKeyDown(UINT nChar, UINT, UINT) {
    Default();
    if (nChar == VK_SPACE) SendMessage(BM_SETSTATE, TRUE);
}

void CButton::OnKeyUp(UINT nChar, UINT, UINT) {
    Default();
    // m_bPushed shows that the press was taken here. A space pressed in another control and let go
    // after the focus moved does not click.
    if (nChar == VK_SPACE && m_bPushed) {
        SendMessage(BM_SETSTATE, FALSE);
        Click();
    }
}

// Losing the focus gives up a press without a click: the capture goes back if it is still held
// here, and the button comes up.
void CButton::OnKillFocus(CWnd*) {
    Default();
    if (m_bTracking && GetCapture() == this) ReleaseCapture();
    m_bTracking = false;
    if (m_bPushed) SendMessage(BM_SETSTATE, FALSE);
}

void CButton::OnPaint() {
    CPaintDC dc(this);
    if (GetButtonStyle() == BS_OWNERDRAW) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = m_nID;
        dis.itemAction = ODA_DRAWENTIRE;
        // Each bit comes from the present state, so the owner can draw from itemState alone
        // without asking the button back.
        dis.itemState = (m_bPushed ? UINT(ODS_SELECTED) : 0u) |
                        (IsWindowEnabled() ? 0u : UINT(ODS_DISABLED)) |
                        (GetFocus() == this ? UINT(ODS_FOCUS) : 0u) | (m_nCheck ? UINT(ODS_CHECKED) : 0u);
        dis.hwndItem = m_hWnd;
        // The structure holds the address of a local paint DC, which is valid only until DrawItem
        // returns. The owner must not keep it.
        dis.hDC = &dc;
        GetClientRect(&dis.rcItem);
        DrawItem(&dis);
        return;
    }
    DrawDefault(&dc);
}

void CButton::DrawDefault(CDC* pDC) {
    CRect rc;
    GetClientRect(&rc);
    CString text;
    GetWindowText(text);
    CFont* old = pDC->SelectObject(m_pFont);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    const UINT kind = GetButtonStyle();
    if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON ||
        kind == BS_AUTORADIOBUTTON) {
        // The box is at most 13 pixels and is centred in the height: in a button 20 high it runs
        // from 3 to 16. In a lower button it shrinks to the full height.
        const int s = std::min(13, rc.Height());
        CRect box(rc.left, rc.top + (rc.Height() - s) / 2, rc.left + s, rc.top + (rc.Height() + s) / 2);
        pDC->FillSolidRect(&box, GetSysColor(COLOR_WINDOW));
        CBrush frame(GetSysColor(COLOR_BTNSHADOW));
        pDC->FrameRect(&box, &frame);
        if (m_nCheck) {
            // The mark is a filled square 3 pixels inside the box, for check boxes and radio
            // buttons alike. Any nonzero check value shows it.
            CRect in = box;
            in.DeflateRect(3, 3);
            pDC->FillSolidRect(&in, GetSysColor(COLOR_WINDOWTEXT));
        }
        CRect t = rc;
        t.left += s + 4;
        pDC->DrawText(text, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    } else {
        pDC->FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
        CRect e = rc;
        pDC->DrawEdge(&e, m_bPushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        CRect t = rc;
        // The text moves by one pixel with the sunken edge, so that the press shows in the face as
        // well.
        if (m_bPushed) t.OffsetRect(1, 1);
        pDC->DrawText(text, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // Puts the earlier font back, so a caller that goes on drawing with this DC finds it as it
    // was.
    pDC->SelectObject(old);
}

// ================================================================ CStatic

BOOL CStatic::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT nID) {
    return CWnd::Create("STATIC", text, style | WS_CHILD, rect, parent, nID);
}

QWidget* CStatic::CreateWidget(QWidget* parent) {
    QWidget* w = CWnd::CreateWidget(parent);
    // Without SS_NOTIFY a static is transparent to the mouse: clicks reach the window under it.
    w->setAttribute(Qt::WA_TransparentForMouseEvents, !(m_dwStyle & SS_NOTIFY));
    return w;
}

HBITMAP CStatic::SetBitmap(HBITMAP h) {
    // Only the handle is swapped. The previous one goes back to the caller and neither bitmap is
    // freed here.
    const HBITMAP old = std::exchange(m_hBitmap, h);
    Invalidate(TRUE);
    return old;
}

void CStatic::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // The low five bits hold one kind, not separate flags, so they are compared as a whole.
    const DWORD kind = m_dwStyle & 0x1F;
    if (kind == SS_OWNERDRAW) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_STATIC;
        dis.CtlID = m_nID;
        dis.hwndItem = m_hWnd;
        dis.hDC = &dc;
        dis.rcItem = rc;
        DrawItem(&dis);
        return;
    }
    if (kind == SS_BITMAP) {
        if (m_hBitmap)
            dc.DrawImage(QRect(0, 0, m_hBitmap->image.width(), m_hBitmap->image.height()), m_hBitmap->image,
                         m_hBitmap->image.rect());
        return;
    }
    dc.SelectObject(m_pFont);
    // These are defaults, set before QueryCtlColor so that the parent can replace them. The
    // background is filled only if a brush comes back.
    dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    dc.SetBkColor(GetSysColor(COLOR_BTNFACE));
    if (HBRUSH b = QueryCtlColor(&dc, CTLCOLOR_STATIC)) dc.FillRect(&rc, b);
    CString text;
    GetWindowText(text);
    UINT fmt = (kind == SS_CENTER) ? DT_CENTER : (kind == SS_RIGHT) ? DT_RIGHT : DT_LEFT;
    // DrawText centres vertically for a single line only, so SS_CENTERIMAGE gives up wrapping.
    // Other texts wrap at the width.
    fmt |= (m_dwStyle & SS_CENTERIMAGE) ? (DT_VCENTER | DT_SINGLELINE) : DT_WORDBREAK;
    dc.DrawText(text, &rc, fmt);
}

// ================================================================ CEdit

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
        // The control itself hears of the change first and the parent second. The object is looked
        // up again for the second call, since OnReflectedChange may have destroyed it.
        if (auto* e = dynamic_cast<CEdit*>(CWnd::FromHandle(self))) e->OnReflectedChange();
        if (auto* e = dynamic_cast<CEdit*>(CWnd::FromHandle(self))) e->NotifyParent(EN_CHANGE);
    };
    // CreateWidget makes either a line edit or a plain text edit, so just one of the two casts
    // succeeds and one signal is connected.
    if (auto* le = qobject_cast<QLineEdit*>(GetWidget()))
        QObject::connect(le, &QLineEdit::textChanged, le, notify);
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
    // The password, alignment and frame styles are read once, here. Later changes go through the
    // setters, such as SetPasswordChar.
    if (m_dwStyle & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
    e->setAlignment((m_dwStyle & ES_CENTER)  ? Qt::AlignCenter
                    : (m_dwStyle & ES_RIGHT) ? Qt::AlignRight
                                             : Qt::AlignLeft);
    return e;
}

// The program's texts end lines with CR LF while QPlainTextEdit works with LF alone, so multi-line
// text is converted here and turned back in ReadText. A single-line field takes the text as it is.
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

// A limit of 0, or one above 32767, becomes 32767. A multi-line field has no limit here, and
// GetLimitText answers 0 for it.
void CEdit::SetLimitText(UINT nMax) {
    if (auto* le = qobject_cast<QLineEdit*>(GetWidget()))
        le->setMaxLength(nMax == 0 || nMax > 32767 ? 32767 : static_cast<int>(nMax));
}

UINT CEdit::GetLimitText() const {
    auto* le = qobject_cast<QLineEdit*>(GetWidget());
    return le ? static_cast<UINT>(le->maxLength()) : 0;
}

// The character only turns the hiding on or off; which mark is shown is left to Qt. Zero shows the
// text again.
void CEdit::SetPasswordChar(char ch) {
    if (auto* le = qobject_cast<QLineEdit*>(GetWidget()))
        le->setEchoMode(ch ? QLineEdit::Password : QLineEdit::Normal);
}

BOOL CEdit::SetReadOnly(BOOL b) {
    if (auto* le = qobject_cast<QLineEdit*>(GetWidget())) le->setReadOnly(b);
    if (auto* pe = qobject_cast<QPlainTextEdit*>(GetWidget())) pe->setReadOnly(b);
    // Keeps the style bit in step with the widget, so code that reads the style sees the present
    // setting.
    ModifyStyle(b ? 0u : UINT(ES_READONLY), b ? UINT(ES_READONLY) : 0u);
    return TRUE;
}

void CEdit::SetSel(int nStart, int nEnd, BOOL) {
    if (auto* le = qobject_cast<QLineEdit*>(GetWidget())) {
        const int len = static_cast<int>(le->text().size());
        if (nStart < 0) {
            le->deselect();
            return;
        }
        // A negative or too large end means the end of the text. With 5 characters, SetSel(2, -1)
        // selects from 2 to the end, and SetSel(9, 12) selects nothing and puts the cursor at 5.
        const int end = nEnd < 0 || nEnd > len ? len : nEnd;
        le->setSelection(std::min(nStart, len), end - std::min(nStart, len));
    }
}

void CEdit::GetSel(int& nStart, int& nEnd) const {
    nStart = nEnd = 0;
    if (auto* le = qobject_cast<QLineEdit*>(GetWidget())) {
        if (le->hasSelectedText()) {
            nStart = le->selectionStart();
            nEnd = le->selectionEnd();
        } else {
            // Without a selection both values are the cursor position, so equal values mean that
            // nothing is selected.
            nStart = nEnd = le->cursorPosition();
        }
    }
}

// Both Qt calls replace the selected text, or insert at the cursor when nothing is selected. Line
// ends are converted as in ApplyText.
void CEdit::ReplaceSel(LPCSTR text, BOOL) {
    if (auto* le = qobject_cast<QLineEdit*>(GetWidget()))
        le->insert(Q(text));
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(GetWidget()))
        pe->insertPlainText(Q(text).replace("\r\n", "\n"));
}

int CEdit::GetLineCount() const {
    // Counts blocks, that is lines ended by a line break. A long line that wraps on the screen
    // counts once.
    if (auto* pe = qobject_cast<QPlainTextEdit*>(GetWidget())) return pe->blockCount();
    return 1;
}

LRESULT CEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The messages lead to the same member functions that callers use directly, so limits and
    // style bits behave alike on both ways. For EM_REPLACESEL lParam must point to the text.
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
    // Nothing is drawn with this DC. It carries the default text colour to the parent's colour
    // handler, and the colour is read back from it afterwards.
    CDC dc;
    dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    const HBRUSH b = QueryCtlColor(&dc, CTLCOLOR_EDIT);
    const COLORREF text = dc.GetTextColor(), back = b ? b->Color() : GetSysColor(COLOR_WINDOW);
    // The palette is set only when a colour has changed. Setting it asks for a repaint, and doing
    // so on each paint would bring this function round again without end.
    if (QWidget* w = GetWidget(); w && (text != m_lastText || back != m_lastBack)) {
        m_lastText = text, m_lastBack = back;
        QPalette pal = w->palette();
        pal.setColor(QPalette::Text, ToQColor(text));
        pal.setColor(QPalette::Base, ToQColor(back));
        w->setPalette(pal);
    }
    Default();
}

// Filters typed characters only: text set through ApplyText or ReplaceSel is not checked, so the
// content can still hold other characters.
void CEdit::OnChar(UINT nChar, UINT, UINT) {
    // ES_NUMBER takes digits and control characters only.
    if ((m_dwStyle & ES_NUMBER) && nChar >= 0x20 && (nChar < '0' || nChar > '9')) return;
    Default();
}

// ================================================================ CListBox

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT nID) {
    if (!CWnd::Create("LISTBOX", "", style | WS_CHILD, rect, parent, nID)) return FALSE;
    auto* lw = static_cast<QListWidget*>(GetWidget());
    const HWND self = m_hWnd;
    // The handler asks m_bQuiet of the object it has just looked up, so SetCurSel, DeleteString
    // and ResetContent do not send LBN_SELCHANGE while the user's choice does.
    QObject::connect(lw, &QListWidget::currentRowChanged, lw, [self](int) {
        auto* p = dynamic_cast<CListBox*>(CWnd::FromHandle(self));
        if (p && !p->m_bQuiet) p->NotifyParent(LBN_SELCHANGE);
    });
    QObject::connect(lw, &QListWidget::itemDoubleClicked, lw, [self](QListWidgetItem*) {
        if (auto* p = dynamic_cast<CListBox*>(CWnd::FromHandle(self))) p->NotifyParent(LBN_DBLCLK);
    });
    return TRUE;
}

QWidget* CListBox::CreateWidget(QWidget* parent) {
    auto* lw = new QListWidget(parent);
    // With LBS_SORT Qt keeps the items in order by itself, so the place of a new item is known
    // only after it has been added.
    lw->setSortingEnabled(m_dwStyle & LBS_SORT);
    lw->setFrameShape(m_dwStyle & WS_BORDER ? QFrame::StyledPanel : QFrame::NoFrame);
    return lw;
}

static QListWidget* LW(const CWnd* w) {
    return static_cast<QListWidget*>(w->GetWidget());
}

int CListBox::AddString(LPCSTR text) {
    if (!GetWidget()) return LB_ERR;
    auto* item = new QListWidgetItem(Q(text));
    LW(this)->addItem(item);
    // Asked after adding, because a sorted list may have put the item elsewhere than at the end.
    return LW(this)->row(item);
}

int CListBox::InsertString(int n, LPCSTR text) {
    if (!GetWidget()) return LB_ERR;
    const int count = GetCount();
    // An index outside the list means the end: in a list of 3, both -1 and 7 become 3.
    if (n < 0 || n > count) n = count;
    LW(this)->insertItem(n, Q(text));
    return n;
}

int CListBox::DeleteString(UINT n) {
    if (!GetWidget() || static_cast<int>(n) >= GetCount()) return LB_ERR;
    m_bQuiet = true;
    // takeItem hands the item over to the caller, so it has to be deleted here. Removing the
    // current row moves the selection, which is why this is done quietly.
    delete LW(this)->takeItem(static_cast<int>(n));
    m_bQuiet = false;
    return GetCount();
}

void CListBox::ResetContent() {
    if (!GetWidget()) return;
    m_bQuiet = true;
    LW(this)->clear();
    m_bQuiet = false;
}

int CListBox::GetCount() const {
    return GetWidget() ? LW(this)->count() : 0;
}
int CListBox::GetCurSel() const {
    return GetWidget() ? LW(this)->currentRow() : LB_ERR;
}

int CListBox::SetCurSel(int n) {
    if (!GetWidget() || n >= GetCount()) return LB_ERR;
    m_bQuiet = true;
    LW(this)->setCurrentRow(n);
    // Taking away the current row is not enough in itself; the highlight is a separate thing in Qt
    // and is cleared too.
    if (n < 0) LW(this)->clearSelection();
    m_bQuiet = false;
    return n < 0 ? LB_ERR : n;
}

// Returns the length of the converted text. On failure it returns LB_ERR and leaves the caller's
// string as it was; GetTextLen passes that result on.
int CListBox::GetText(int n, CString& text) const {
    if (!GetWidget() || n < 0 || n >= GetCount()) return LB_ERR;
    text = C(LW(this)->item(n)->text());
    return text.GetLength();
}

int CListBox::GetTextLen(int n) const {
    CString t;
    return GetText(n, t);
}

int CListBox::SetItemData(int n, DWORD_PTR data) {
    if (!GetWidget() || n < 0 || n >= GetCount()) return LB_ERR;
    // The value is stored in the item itself, so it travels with the item when the list is sorted
    // and goes when the item is deleted.
    LW(this)->item(n)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return 0;
}

DWORD_PTR CListBox::GetItemData(int n) const {
    if (!GetWidget() || n < 0 || n >= GetCount()) return static_cast<DWORD_PTR>(LB_ERR);
    // An item whose data was never set answers 0, while a bad index answers LB_ERR.
    return static_cast<DWORD_PTR>(LW(this)->item(n)->data(Qt::UserRole).toULongLong());
}

int CListBox::FindStringExact(int nStartAfter, LPCSTR text) const {
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        // Looks at each entry once, beginning after nStartAfter: with 3 entries and nStartAfter 0
        // the order is 1, 2, 0. A start of -1 begins at the top.
        const int n = (nStartAfter + 1 + i) % count;
        if (LW(this)->item(n)->text().compare(Q(text), Qt::CaseInsensitive) == 0) return n;
    }
    return LB_ERR;
}

// ================================================================ CComboBox

class ZComboWidget : public QComboBox {
public:
    ZComboWidget(QWidget* parent, HWND owner) : QComboBox(parent), m_owner(owner) {}
    void showPopup() override {
        // Goes out before the list opens, so the parent can still fill the list in its handler.
        if (auto* c = dynamic_cast<CComboBox*>(CWnd::FromHandle(m_owner))) c->NotifyParent(CBN_DROPDOWN);
        QComboBox::showPopup();
        m_dropped = true;
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        // m_dropped pairs the two notifications: a hide without an earlier showPopup ends here.
        if (!m_dropped) return;
        m_dropped = false;
        if (auto* c = dynamic_cast<CComboBox*>(CWnd::FromHandle(m_owner))) c->NotifyParent(CBN_CLOSEUP);
    }
    bool m_dropped = false;

private:
    HWND m_owner;
};

// The cast holds because CComboBox::CreateWidget builds just this widget type. A null widget stays
// null, which is why callers test GetWidget before using the result.
static ZComboWidget* CB(const CWnd* w) {
    return static_cast<ZComboWidget*>(w->GetWidget());
}

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT nID) {
    // The rectangle's height includes the drop-down list; the box itself is one line high.
    if (!CWnd::Create("COMBOBOX", "", style | WS_CHILD, rect, parent, nID)) return FALSE;
    auto* cb = CB(this);
    // The box takes its natural height unless the rectangle is lower: a natural height of 24 in a
    // rectangle of 200 gives 24, in one of 10 gives 10. A rectangle without height still gives 1.
    const int h = std::min(cb->sizeHint().height(), std::max(1, static_cast<int>(rect.bottom - rect.top)));
    cb->resize(cb->width(), h);
    const HWND self = m_hWnd;
    QObject::connect(cb, &QComboBox::currentIndexChanged, cb, [self](int) {
        auto* p = dynamic_cast<CComboBox*>(CWnd::FromHandle(self));
        if (p && !p->m_bQuiet) p->NotifyParent(CBN_SELCHANGE);
    });
    if (cb->isEditable())
        QObject::connect(cb->lineEdit(), &QLineEdit::textEdited, cb, [self](const QString&) {
            if (auto* p = dynamic_cast<CComboBox*>(CWnd::FromHandle(self))) p->NotifyParent(CBN_EDITCHANGE);
        });
    return TRUE;
}

QWidget* CComboBox::CreateWidget(QWidget* parent) {
    auto* cb = new ZComboWidget(parent, m_hWnd);
    // The low two bits hold one kind of combo box. Only CBS_DROPDOWN gets a text field; the others
    // offer just their entries.
    const DWORD kind = m_dwStyle & 0x3;
    cb->setEditable(kind == CBS_DROPDOWN);
    // Without this, pressing Enter in the text field would add the typed text to the list.
    cb->setInsertPolicy(QComboBox::NoInsert);
    if (cb->lineEdit()) AdoptInnerWidget(cb->lineEdit());
    return cb;
}

// A box without a text field can show only its own entries, so setting its text selects the first
// entry that begins with it. If none does, the selection stays as it was.
void CComboBox::ApplyText(const CString& text) {
    if (CB(this)->isEditable())
        CB(this)->setEditText(Q(text));
    else
        SelectString(-1, text);
}

CString CComboBox::ReadText() const {
    return GetWidget() ? C(CB(this)->currentText()) : CString();
}

int CComboBox::AddString(LPCSTR text) {
    if (!GetWidget()) return CB_ERR;
    int at = GetCount();
    // The scan stops at the first entry that sorts after the new text, ignoring case. It finds the
    // right place only while the list is in order, and entries put in by InsertString are not
    // sorted.
    if (m_dwStyle & CBS_SORT) {
        at = 0;
        while (at < GetCount() && CB(this)->itemText(at).compare(Q(text), Qt::CaseInsensitive) <= 0) ++at;
    }
    m_bQuiet = true;
    CB(this)->insertItem(at, Q(text));
    m_bQuiet = false;
    return at;
}

int CComboBox::InsertString(int n, LPCSTR text) {
    if (!GetWidget()) return CB_ERR;
    if (n < 0 || n > GetCount()) n = GetCount();
    // Qt may move or set the current index while inserting. The flag is down again before the
    // function returns, so the user's next choice is reported.
    m_bQuiet = true;
    CB(this)->insertItem(n, Q(text));
    m_bQuiet = false;
    return n;
}

int CComboBox::DeleteString(UINT n) {
    if (!GetWidget() || static_cast<int>(n) >= GetCount()) return CB_ERR;
    m_bQuiet = true;
    CB(this)->removeItem(static_cast<int>(n));
    m_bQuiet = false;
    return GetCount();
}

void CComboBox::ResetContent() {
    if (!GetWidget()) return;
    m_bQuiet = true;
    CB(this)->clear();
    m_bQuiet = false;
}

int CComboBox::GetCount() const {
    return GetWidget() ? CB(this)->count() : 0;
}
int CComboBox::GetCurSel() const {
    return GetWidget() ? CB(this)->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int n) {
    // Too large an index fails without touching the selection; a negative one clears it.
    if (!GetWidget() || n >= GetCount()) return CB_ERR;
    m_bQuiet = true;
    CB(this)->setCurrentIndex(n < 0 ? -1 : n);
    m_bQuiet = false;
    return n < 0 ? CB_ERR : n;
}

// The caller's string is emptied for a bad index, so no text from an earlier call remains in it.
void CComboBox::GetLBText(int n, CString& text) const {
    text = (GetWidget() && n >= 0 && n < GetCount()) ? C(CB(this)->itemText(n)) : CString();
}

int CComboBox::GetLBTextLen(int n) const {
    if (!GetWidget() || n < 0 || n >= GetCount()) return CB_ERR;
    // Measures the converted 8-bit text, so the result fits the string that GetLBText gives, not
    // Qt's own character count.
    CString t;
    GetLBText(n, t);
    return t.GetLength();
}

int CComboBox::SetItemData(int n, DWORD_PTR data) {
    if (!GetWidget() || n < 0 || n >= GetCount()) return CB_ERR;
    CB(this)->setItemData(n, QVariant::fromValue<qulonglong>(data));
    return 0;
}

DWORD_PTR CComboBox::GetItemData(int n) const {
    if (!GetWidget() || n < 0 || n >= GetCount()) return static_cast<DWORD_PTR>(CB_ERR);
    return static_cast<DWORD_PTR>(CB(this)->itemData(n).toULongLong());
}

int CComboBox::FindStringExact(int nStartAfter, LPCSTR text) const {
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        // Any negative start is treated as -1, so the search then begins with entry 0.
        const int n = ((nStartAfter < 0 ? -1 : nStartAfter) + 1 + i) % count;
        if (CB(this)->itemText(n).compare(Q(text), Qt::CaseInsensitive) == 0) return n;
    }
    return CB_ERR;
}

int CComboBox::SelectString(int nStartAfter, LPCSTR text) {
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        const int n = ((nStartAfter < 0 ? -1 : nStartAfter) + 1 + i) % count;
        // Goes through SetCurSel, which is quiet: the caller learns the index from the result and
        // the parent gets no CBN_SELCHANGE.
        if (CB(this)->itemText(n).startsWith(Q(text), Qt::CaseInsensitive)) return SetCurSel(n);
    }
    return CB_ERR;
}

void CComboBox::ShowDropDown(BOOL bShow) {
    if (!GetWidget()) return;
    if (bShow)
        CB(this)->showPopup();
    else
        CB(this)->hidePopup();
}

BOOL CComboBox::GetDroppedState() const {
    return GetWidget() && CB(this)->m_dropped;
}

// ================================================================ CSliderCtrl

static QSlider* SL(const CWnd* w) {
    return static_cast<QSlider*>(w->GetWidget());
}

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT nID) {
    if (!CWnd::Create("SLIDER", "", style | WS_CHILD, rect, parent, nID)) return FALSE;
    auto* s = SL(this);
    const HWND self = m_hWnd;
    auto scroll = [self](UINT code) {
        auto* p = dynamic_cast<CSliderCtrl*>(CWnd::FromHandle(self));
        // Without a wrapper or a parent there is nobody to tell, and while m_bQuiet is set the
        // change is the program's own.
        if (!p || p->m_bQuiet || !p->GetParent()) return;
        // The direction of the slider picks the message. The low word carries the code and the
        // high word the position, and lParam carries the slider's handle, so that a parent with
        // several sliders can tell them apart.
        const UINT msg = (p->GetStyle() & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
        p->GetParent()->SendMessage(msg, MAKEWPARAM(static_cast<int>(code), p->GetPos()),
                                    reinterpret_cast<LPARAM>(self));
    };
    QObject::connect(s, &QSlider::sliderMoved, s, [scroll](int) { scroll(TB_THUMBTRACK); });
    // Maps Qt's step actions to the Win32 scroll codes. Other actions send nothing here; dragging
    // the thumb is reported through sliderMoved.
    QObject::connect(s, &QSlider::actionTriggered, s, [scroll, s](int action) {
        if (action == QAbstractSlider::SliderSingleStepAdd)
            scroll(SB_LINERIGHT);
        else if (action == QAbstractSlider::SliderSingleStepSub)
            scroll(SB_LINELEFT);
        else if (action == QAbstractSlider::SliderPageStepAdd)
            scroll(SB_PAGERIGHT);
        else if (action == QAbstractSlider::SliderPageStepSub)
            scroll(SB_PAGELEFT);
        (void)s;
    });
    QObject::connect(s, &QSlider::sliderReleased, s, [scroll] { scroll(TB_ENDTRACK); });
    return TRUE;
}

QWidget* CSliderCtrl::CreateWidget(QWidget* parent) {
    auto* s = new QSlider((m_dwStyle & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
    s->setTickPosition((m_dwStyle & TBS_NOTICKS) ? QSlider::NoTicks : QSlider::TicksBelow);
    return s;
}

void CSliderCtrl::SetRange(int nMin, int nMax, BOOL) {
    // A new range can push the position to one of its ends: with position 80, a range of 0 to 50
    // moves it to 50. That is the program's doing, so it is done quietly.
    m_bQuiet = true;
    SL(this)->setRange(nMin, nMax);
    m_bQuiet = false;
}

void CSliderCtrl::GetRange(int& nMin, int& nMax) const {
    nMin = SL(this)->minimum(), nMax = SL(this)->maximum();
}
int CSliderCtrl::GetPos() const {
    return SL(this)->value();
}

void CSliderCtrl::SetPos(int nPos) {
    m_bQuiet = true;
    SL(this)->setValue(nPos);
    m_bQuiet = false;
}

void CSliderCtrl::SetTicFreq(int n) {
    SL(this)->setTickInterval(n);
}
int CSliderCtrl::SetPageSize(int n) {
    return std::exchange(n, (SL(this)->setPageStep(n), SL(this)->pageStep()));
}
int CSliderCtrl::SetLineSize(int n) {
    return std::exchange(n, (SL(this)->setSingleStep(n), SL(this)->singleStep()));
}

// ================================================================ CListCtrl

class ZListWidget : public QTreeWidget {
public:
    ZListWidget(QWidget* parent, HWND owner) : QTreeWidget(parent), m_owner(owner) {}
    // The wrapper is looked up at each use instead of being stored, so callers must expect null
    // once it is gone.
    CListCtrl* Owner() const { return dynamic_cast<CListCtrl*>(CWnd::FromHandle(m_owner)); }

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override {
        CListCtrl* owner = Owner();
        if (!owner || !(owner->GetStyle() & LVS_OWNERDRAWFIXED)) {
            QTreeWidget::drawRow(painter, option, index);
            return;
        }
        CDC dc;
        // The DC borrows Qt's painter for this one row and lets go of it after DrawItem, since the
        // painter belongs to Qt's paint event.
        dc.AttachPainter(painter, viewport());
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_LISTVIEW;
        dis.CtlID = static_cast<UINT>(owner->GetDlgCtrlID());
        dis.itemID = static_cast<UINT>(index.row());
        // Selection is asked of the selection model by row index; the focus bit is given only
        // while the list itself has the keyboard focus.
        const bool sel = selectionModel()->isSelected(index);
        dis.itemState = (sel ? UINT(ODS_SELECTED) : 0u) |
                        (currentIndex().row() == index.row() && hasFocus() ? UINT(ODS_FOCUS) : 0u);
        dis.hwndItem = owner->m_hWnd;
        dis.hDC = &dc;
        // Rows are drawn in viewport coordinates; the owner works in client coordinates.
        const QPoint off = viewport()->pos();
        // The viewport lies inside the client area, below a visible header for example. With an
        // offset of 24 a row at viewport height 0 is given to the owner as 24, and the shifted
        // origin brings its drawing back to 0.
        dc.SetViewportOrg(-off.x(), -off.y());
        const QRect r = option.rect.translated(off);
        dis.rcItem = CRect(r.left(), r.top(), r.left() + viewport()->width() + off.x(), r.bottom() + 1);
        owner->DrawItem(&dis);
        dc.DetachPainter();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Qt handles the release first, so the selection is up to date when the parent gets the
        // click.
        QTreeWidget::mouseReleaseEvent(e);
        if (CListCtrl* o = Owner())
            o->SendActivate(e->button() == Qt::RightButton ? NM_RCLICK : NM_CLICK, e->position().toPoint());
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QTreeWidget::mouseDoubleClickEvent(e);
        if (CListCtrl* o = Owner()) o->SendActivate(NM_DBLCLK, e->position().toPoint());
    }
    void commitData(QWidget* editor) override {
        CListCtrl* o = Owner();
        auto* le = qobject_cast<QLineEdit*>(editor);
        if (!o || !le) {
            QTreeWidget::commitData(editor);
            return;
        }
        const CString text = C(le->text());
        // The parent decides about the new label: Qt writes the text into the item only if
        // CommitLabel returns true.
        if (o->CommitLabel(currentIndex().row(), &text)) QTreeWidget::commitData(editor);
    }
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
        // This hint comes when the user gives up the edit. The parent is then told with a null
        // text, so that it can tell a cancel from an empty label.
        if (hint == QAbstractItemDelegate::RevertModelCache)
            if (CListCtrl* o = Owner()) o->CommitLabel(currentIndex().row(), nullptr);
        QTreeWidget::closeEditor(editor, hint);
    }

private:
    HWND m_owner;
};

static ZListWidget* LV(const CWnd* w) {
    return static_cast<ZListWidget*>(w->GetWidget());
}

QWidget* CListCtrl::CreateWidget(QWidget* parent) {
    auto* t = new ZListWidget(parent, m_hWnd);
    t->setRootIsDecorated(false);
    t->setItemsExpandable(false);
    // Equal row heights spare Qt from measuring each row. GetCountPerPage relies on it too, as it
    // measures only the first.
    t->setUniformRowHeights(true);
    t->setAllColumnsShowFocus(true);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode((m_dwStyle & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                    : QAbstractItemView::ExtendedSelection);
    // The user cannot start editing by clicking or typing; an edit begins through EditLabel.
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setColumnCount(0);
    t->header()->setStretchLastSection(false);
    t->header()->setSectionsMovable(false);
    t->setHeaderHidden(m_dwStyle & LVS_NOCOLUMNHEADER);
    t->setFrameShape(m_dwStyle & WS_BORDER ? QFrame::StyledPanel : QFrame::NoFrame);
    return t;
}

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT nID) {
    if (!CWnd::Create("SysListView32", "", style | WS_CHILD, rect, parent, nID)) return FALSE;
    auto* t = LV(this);
    const HWND self = m_hWnd;
    // Qt's signals do not give old and new states in the Win32 form, so this compares each row
    // with its state in m_lastState and reports the rows that differ. It serves three signals: the
    // selection, the current row and changes of the items themselves, which include the check
    // boxes.
    auto changed = [self] {
        auto* p = dynamic_cast<CListCtrl*>(CWnd::FromHandle(self));
        if (!p || p->m_bQuiet) return;
        const int n = p->GetItemCount();
        // Rows not seen before start with state 0, so whatever they have now is reported as a
        // change.
        p->m_lastState.resize(static_cast<size_t>(n), 0);
        // The parent may destroy the list while handling a notification, so the window is tested
        // before each row.
        for (int i = 0; i < n && ::IsWindow(self); ++i) {
            const UINT now = p->GetItemState(i, LVIS_SELECTED | LVIS_FOCUSED | LVIS_STATEIMAGEMASK);
            const UINT was = p->m_lastState[static_cast<size_t>(i)];
            // Stored before the notification goes out. If the parent changes the list in its
            // handler, this code runs again and must not report the same change twice.
            p->m_lastState[static_cast<size_t>(i)] = now;
            if (now != was) p->SendItemChanged(i, was, now);
        }
    };
    QObject::connect(t->selectionModel(), &QItemSelectionModel::selectionChanged, t, changed);
    QObject::connect(t->selectionModel(), &QItemSelectionModel::currentChanged, t, changed);
    QObject::connect(t, &QTreeWidget::itemChanged, t, changed);
    return TRUE;
}

void CListCtrl::SendItemChanged(int nItem, UINT oldState, UINT newState) {
    NMLISTVIEW nm;
    nm.hdr.code = LVN_ITEMCHANGED;
    nm.iItem = nItem;
    nm.uChanged = LVIF_STATE;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    // The item's data is sent along, so the parent can find its own record without asking the
    // list.
    nm.lParam = static_cast<LPARAM>(GetItemData(nItem));
    NotifyParent(&nm.hdr);
}

void CListCtrl::SendActivate(UINT code, const QPoint& vp) {
    NMITEMACTIVATE nm;
    nm.hdr.code = code;
    // Mouse positions come in viewport coordinates, while SubItemHitTest expects client
    // coordinates and takes the offset off again. A click beside the rows is still sent, with
    // iItem -1.
    const QPoint client = vp + LV(this)->viewport()->pos();
    LVHITTESTINFO hit;
    hit.pt = POINT{client.x(), client.y()};
    SubItemHitTest(&hit);
    nm.iItem = hit.iItem;
    nm.iSubItem = hit.iSubItem;
    nm.ptAction = hit.pt;
    NotifyParent(&nm.hdr);
}

bool CListCtrl::CommitLabel(int nItem, const CString* text) {
    NMLVDISPINFO di;
    di.hdr.code = LVN_ENDLABELEDIT;
    di.item.mask = LVIF_TEXT;
    di.item.iItem = nItem;
    // pszText is a writable pointer, so the parent gets a copy, which lives until NotifyParent has
    // returned. A null text, for a cancelled edit, is passed on as null.
    std::string copy = text ? text->str() : std::string();
    di.item.pszText = text ? copy.data() : nullptr;
    di.item.cchTextMax = static_cast<int>(copy.size());
    // A nonzero answer from the parent accepts the label.
    return NotifyParent(&di.hdr) != 0;
}

DWORD CListCtrl::SetExtendedStyle(DWORD s) {
    const DWORD old = std::exchange(m_dwExStyleLv, s);
    auto* t = LV(this);
    t->setAllColumnsShowFocus(true);
    // The XOR shows whether the check box bit changed. Without this test, setting some other style
    // would clear the ticks of all rows.
    if ((s ^ old) & LVS_EX_CHECKBOXES) {
        m_bQuiet = true;
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = t->topLevelItem(i);
            if (s & LVS_EX_CHECKBOXES)
                it->setCheckState(0, Qt::Unchecked);
            else
                it->setData(0, Qt::CheckStateRole, QVariant());
        }
        m_bQuiet = false;
    }
    return old;
}

int CListCtrl::InsertColumn(int nCol, LPCSTR heading, int nFormat, int nWidth, int) {
    auto* t = LV(this);
    const int count = t->columnCount();
    if (nCol < 0 || nCol > count) nCol = count;
    QTreeWidgetItem* head = t->headerItem();
    t->setColumnCount(count + 1);
    // The new column is added at the end, so the later ones are moved right to make room, starting
    // with the last. Inserting at 1 among A, B, C copies C to 3 and B to 2; in the other direction
    // B would overwrite C before C was copied.
    for (int c = count; c > nCol; --c) {
        head->setText(c, head->text(c - 1));
        head->setTextAlignment(c, Qt::Alignment(head->textAlignment(c - 1)));
        t->setColumnWidth(c, t->columnWidth(c - 1));
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            t->topLevelItem(i)->setText(c, t->topLevelItem(i)->text(c - 1));
    }
    // Rows still hold the moved column's old text in the new place, so it is blanked. A column
    // added at the end has nothing to blank.
    for (int i = 0; i < t->topLevelItemCount() && nCol < count; ++i)
        t->topLevelItem(i)->setText(nCol, QString());
    head->setText(nCol, Q(heading));
    const int align = nFormat == LVCFMT_RIGHT    ? Qt::AlignRight
                      : nFormat == LVCFMT_CENTER ? Qt::AlignHCenter
                                                 : Qt::AlignLeft;
    head->setTextAlignment(nCol, Qt::Alignment(align) | Qt::AlignVCenter);
    // A negative width means none was given and becomes 100.
    t->setColumnWidth(nCol, nWidth < 0 ? 100 : nWidth);
    return nCol;
}

BOOL CListCtrl::DeleteColumn(int nCol) {
    auto* t = LV(this);
    const int count = t->columnCount();
    if (nCol < 0 || nCol >= count) return FALSE;
    QTreeWidgetItem* head = t->headerItem();
    // Closes the gap by copying heading, width and row texts of each later column one place to the
    // left, starting at the gap. The last column is then left over and is dropped.
    for (int c = nCol; c + 1 < count; ++c) {
        head->setText(c, head->text(c + 1));
        t->setColumnWidth(c, t->columnWidth(c + 1));
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            t->topLevelItem(i)->setText(c, t->topLevelItem(i)->text(c + 1));
    }
    t->setColumnCount(count - 1);
    return TRUE;
}

int CListCtrl::GetColumnCount() const {
    return LV(this)->columnCount();
}

int CListCtrl::GetColumnWidth(int nCol) const {
    return nCol >= 0 && nCol < GetColumnCount() ? LV(this)->columnWidth(nCol) : 0;
}

BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
    if (nCol < 0 || nCol >= GetColumnCount()) return FALSE;
    LV(this)->setColumnWidth(nCol, std::max(0, cx));
    return TRUE;
}

int CListCtrl::InsertItem(int nItem, LPCSTR text, int nImage) {
    LVITEM it;
    it.mask = LVIF_TEXT | (nImage >= 0 ? UINT(LVIF_IMAGE) : 0u);
    it.iItem = nItem;
    // LVITEM takes a writable text pointer, so the text is held in a local string until the
    // insertion has returned.
    std::string s = text ? text : "";
    it.pszText = s.data();
    it.iImage = nImage;
    return InsertItem(&it);
}

int CListCtrl::InsertItem(const LVITEM* p) {
    if (!p || !GetWidget()) return -1;
    auto* t = LV(this);
    int n = p->iItem;
    // An index outside the list appends. The row actually used is the result, so callers should go
    // by that and not by the index they passed.
    if (n < 0 || n > t->topLevelItemCount()) n = t->topLevelItemCount();
    auto* item = new QTreeWidgetItem;
    // Makes the label editable for EditLabel.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    if (p->mask & LVIF_TEXT) item->setText(0, Q(p->pszText));
    if (p->mask & LVIF_PARAM)
        item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(static_cast<qulonglong>(p->lParam)));
    if (m_dwExStyleLv & LVS_EX_CHECKBOXES) item->setCheckState(0, Qt::Unchecked);
    m_bQuiet = true;
    t->insertTopLevelItem(n, item);
    // m_lastState must stay in line with the rows. Without the new entry, each later row would be
    // compared with its neighbour's state and wrongly reported as changed.
    if (n <= static_cast<int>(m_lastState.size())) m_lastState.insert(m_lastState.begin() + n, 0);
    m_bQuiet = false;
    if (p->mask & LVIF_IMAGE) ApplyRowIcon(n, p->iImage);
    // Done after m_bQuiet is down, so a state given with the new row is reported to the parent.
    if (p->mask & LVIF_STATE) SetItemState(n, p->state, p->stateMask);
    return n;
}

void CListCtrl::ApplyRowIcon(int nItem, int nImage) {
    QTreeWidgetItem* it = LV(this)->topLevelItem(nItem);
    if (!it) return;
    // The image number is stored even when no image list is set or the image is missing, so
    // SetImageList can build the icon later.
    it->setData(0, Qt::UserRole + 1, nImage);
    const QImage img = m_pImageList ? m_pImageList->GetImage(nImage) : QImage();
    it->setIcon(0, img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img)));
}

BOOL CListCtrl::DeleteItem(int nItem) {
    auto* t = LV(this);
    if (nItem < 0 || nItem >= t->topLevelItemCount()) return FALSE;
    // Taking a row out can change selection and focus, and m_lastState is out of step until its
    // entry is gone too. Both happen while the handler is quiet.
    m_bQuiet = true;
    delete t->takeTopLevelItem(nItem);
    if (nItem < static_cast<int>(m_lastState.size())) m_lastState.erase(m_lastState.begin() + nItem);
    m_bQuiet = false;
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    m_bQuiet = true;
    LV(this)->clear();
    m_lastState.clear();
    m_bQuiet = false;
    return TRUE;
}

int CListCtrl::GetItemCount() const {
    return GetWidget() ? LV(this)->topLevelItemCount() : 0;
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR text) {
    QTreeWidgetItem* it = GetWidget() ? LV(this)->topLevelItem(nItem) : nullptr;
    // Column 0 is accepted even when no column exists yet, so rows can be filled before the
    // headings are set up.
    if (!it || nSubItem < 0 || nSubItem >= std::max(1, GetColumnCount())) return FALSE;
    m_bQuiet = true;
    it->setText(nSubItem, Q(text));
    m_bQuiet = false;
    return TRUE;
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
    QTreeWidgetItem* it = GetWidget() ? LV(this)->topLevelItem(nItem) : nullptr;
    return it && nSubItem >= 0 ? C(it->text(nSubItem)) : CString();
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPSTR buffer, int nLen) const {
    if (!buffer || nLen <= 0) return 0;
    const CString t = GetItemText(nItem, nSubItem);
    // Leaves room for the terminator and returns the number of characters copied: "Hello" into a
    // buffer of 4 gives "Hel" and 3.
    const int n = std::min(t.GetLength(), nLen - 1);
    std::memcpy(buffer, t.c_str(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR data) {
    QTreeWidgetItem* it = GetWidget() ? LV(this)->topLevelItem(nItem) : nullptr;
    if (!it) return FALSE;
    m_bQuiet = true;
    it->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    m_bQuiet = false;
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const {
    QTreeWidgetItem* it = GetWidget() ? LV(this)->topLevelItem(nItem) : nullptr;
    // A missing row answers 0, the same as a row whose data was never set.
    return it ? static_cast<DWORD_PTR>(it->data(0, Qt::UserRole).toULongLong()) : 0;
}

BOOL CListCtrl::GetItem(LVITEM* p) const {
    QTreeWidgetItem* it = p && GetWidget() ? LV(this)->topLevelItem(p->iItem) : nullptr;
    if (!it) return FALSE;
    // Only the fields named in mask are filled. Text also needs a buffer and its size; without
    // them it is skipped and the call still succeeds.
    if ((p->mask & LVIF_TEXT) && p->pszText && p->cchTextMax > 0)
        GetItemText(p->iItem, p->iSubItem, p->pszText, p->cchTextMax);
    if (p->mask & LVIF_PARAM) p->lParam = static_cast<LPARAM>(GetItemData(p->iItem));
    if (p->mask & LVIF_STATE) p->state = GetItemState(p->iItem, p->stateMask);
    if (p->mask & LVIF_IMAGE)
        p->iImage = it->data(0, Qt::UserRole + 1).isValid() ? it->data(0, Qt::UserRole + 1).toInt() : -1;
    return TRUE;
}

BOOL CListCtrl::SetItem(const LVITEM* p) {
    if (!p || p->iItem < 0 || p->iItem >= GetItemCount()) return FALSE;
    if (p->mask & LVIF_TEXT) SetItemText(p->iItem, p->iSubItem, p->pszText);
    if (p->mask & LVIF_PARAM) SetItemData(p->iItem, static_cast<DWORD_PTR>(p->lParam));
    if (p->mask & LVIF_IMAGE) ApplyRowIcon(p->iItem, p->iImage);
    if (p->mask & LVIF_STATE) SetItemState(p->iItem, p->state, p->stateMask);
    return TRUE;
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
    auto* t = LV(this);
    QTreeWidgetItem* it = t ? t->topLevelItem(nItem) : nullptr;
    if (!it) return 0;
    UINT s = 0;
    if (it->isSelected()) s |= LVIS_SELECTED;
    if (t->currentItem() == it) s |= LVIS_FOCUSED;
    // The check box is reported as a state image number from bit 12 up, 1 for empty and 2 for
    // ticked: a ticked row gives 2 << 12, that is 0x2000. Without the check box style these bits
    // stay 0.
    if (m_dwExStyleLv & LVS_EX_CHECKBOXES)
        s |= INDEXTOSTATEIMAGEMASK(it->checkState(0) == Qt::Checked ? 2 : 1);
    return s & nMask;
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
    auto* t = LV(this);
    QTreeWidgetItem* it = t ? t->topLevelItem(nItem) : nullptr;
    if (!it && nItem != -1) return FALSE;
    // Index -1 means all rows. In an empty list last is then -1 and the loop does not run, yet the
    // result is TRUE.
    const int first = nItem == -1 ? 0 : nItem, last = nItem == -1 ? t->topLevelItemCount() - 1 : nItem;
    for (int i = first; i <= last; ++i) {
        QTreeWidgetItem* x = t->topLevelItem(i);
        if (nMask & LVIS_SELECTED) x->setSelected(nState & LVIS_SELECTED);
        // The focus can be given but not taken away, as it leaves a row when another one gets it.
        // NoUpdate moves it without touching the selection.
        if ((nMask & LVIS_FOCUSED) && (nState & LVIS_FOCUSED))
            t->setCurrentItem(x, 0, QItemSelectionModel::NoUpdate);
        if ((nMask & LVIS_STATEIMAGEMASK) && (m_dwExStyleLv & LVS_EX_CHECKBOXES))
            x->setCheckState(0, ((nState & LVIS_STATEIMAGEMASK) >> 12) == 2 ? Qt::Checked : Qt::Unchecked);
    }
    return TRUE;
}

// Begins after nItem, so -1 searches from the top, and it does not wrap round. When both the
// selected and the focused flag are given, a row must meet both.
int CListCtrl::GetNextItem(int nItem, int nFlags) const {
    const int n = GetItemCount();
    for (int i = nItem + 1; i < n; ++i) {
        const UINT s = GetItemState(i, LVIS_SELECTED | LVIS_FOCUSED);
        if (nFlags == LVNI_ALL) return i;
        if ((nFlags & LVNI_SELECTED) && !(s & LVIS_SELECTED)) continue;
        if ((nFlags & LVNI_FOCUSED) && !(s & LVIS_FOCUSED)) continue;
        return i;
    }
    return -1;
}

UINT CListCtrl::GetSelectedCount() const {
    return GetWidget() ? static_cast<UINT>(LV(this)->selectedItems().size()) : 0;
}

// A position is the row index plus one, since null has to mean the end and row 0 must differ from
// it. With rows 1 and 4 selected this gives 2; GetNextSelectedItem then returns 1 and sets the
// position to 5, and after that returns 4 and sets it to null.
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    const int i = GetNextItem(-1, LVNI_SELECTED);
    return i < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<std::intptr_t>(i + 1));
}

int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    const int i = static_cast<int>(reinterpret_cast<std::intptr_t>(pos)) - 1;
    // The following row is looked up already now. Changing the selection between two calls
    // therefore does not affect the row that comes next. Must not be called with a null position,
    // which would give row -1.
    const int next = GetNextItem(i, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<std::intptr_t>(next + 1));
    return i;
}

BOOL CListCtrl::SetCheck(int nItem, BOOL bCheck) {
    return SetItemState(nItem, INDEXTOSTATEIMAGEMASK(bCheck ? 2 : 1), LVIS_STATEIMAGEMASK);
}

BOOL CListCtrl::GetCheck(int nItem) const {
    // The inverse of SetCheck: state image 2 means ticked. Without the check box style the bits
    // are 0 and the answer is FALSE.
    return (GetItemState(nItem, LVIS_STATEIMAGEMASK) >> 12) == 2;
}

BOOL CListCtrl::EnsureVisible(int nItem, BOOL) {
    QTreeWidgetItem* it = LV(this)->topLevelItem(nItem);
    if (!it) return FALSE;
    LV(this)->scrollToItem(it);
    return TRUE;
}

int CListCtrl::GetTopIndex() const {
    // Probes a point just inside the viewport's corner for the topmost visible row. An empty list
    // answers 0.
    QTreeWidgetItem* it = LV(this)->itemAt(QPoint(1, 1));
    return it ? LV(this)->indexOfTopLevelItem(it) : 0;
}

int CListCtrl::GetCountPerPage() const {
    auto* t = LV(this);
    // An empty list has no row to measure, so the height is estimated from the font. Only whole
    // rows count: 100 pixels with rows of 18 give 5.
    const int rowH = t->topLevelItemCount() ? t->visualItemRect(t->topLevelItem(0)).height()
                                            : t->fontMetrics().height() + 4;
    return rowH > 0 ? t->viewport()->height() / rowH : 0;
}

QRect CListCtrl::RowRect(int nItem) const {
    auto* t = LV(this);
    QTreeWidgetItem* it = t->topLevelItem(nItem);
    if (!it) return QRect();
    QRect r = t->visualItemRect(it);
    // The row reaches across the sum of all column widths, whatever part of it is in view.
    int w = 0;
    for (int c = 0; c < t->columnCount(); ++c) w += t->columnWidth(c);
    // Scrolling 30 pixels to the right puts the left edge at -30. setLeft moves only that edge and
    // so changes the width, which is why the width is set after it.
    r.setLeft(-t->horizontalScrollBar()->value());
    r.setWidth(std::max(w, 1));
    return r.translated(t->viewport()->pos());
}

BOOL CListCtrl::GetItemRect(int nItem, RECT* rc, UINT nCode) const {
    if (!rc) return FALSE;
    const QRect r = RowRect(nItem);
    // RowRect gives a null rectangle for a row that does not exist.
    if (r.isNull()) return FALSE;
    *rc = CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    if (nCode == LVIR_LABEL && GetColumnCount() > 0) rc->right = rc->left + GetColumnWidth(0);
    return TRUE;
}

BOOL CListCtrl::GetSubItemRect(int nItem, int nSubItem, int, CRect& rc) const {
    const QRect r = RowRect(nItem);
    if (r.isNull() || nSubItem < 0 || nSubItem >= GetColumnCount()) return FALSE;
    int left = r.left();
    for (int c = 0; c < nSubItem; ++c) left += GetColumnWidth(c);
    // QRect's bottom is the last pixel inside, while the bottom of a RECT is the first one
    // outside, hence the added 1.
    rc = CRect(left, r.top(), left + GetColumnWidth(nSubItem), r.bottom() + 1);
    return TRUE;
}

int CListCtrl::SubItemHitTest(LVHITTESTINFO* p) const {
    if (!p) return -1;
    auto* t = LV(this);
    // Callers give client coordinates and Qt wants viewport ones; SendActivate adds the same
    // offset before calling.
    const QPoint vp = QPoint(p->pt.x, p->pt.y) - t->viewport()->pos();
    QTreeWidgetItem* it = t->itemAt(vp);
    p->iItem = it ? t->indexOfTopLevelItem(it) : -1;
    // columnAt answers -1 to the right of the last column, and that counts as column 0.
    p->iSubItem = it ? std::max(0, t->columnAt(vp.x())) : 0;
    p->flags = it ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
    return p->iItem;
}

int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const {
    LVHITTESTINFO h;
    h.pt = pt;
    const int i = SubItemHitTest(&h);
    if (pFlags) *pFlags = h.flags;
    return i;
}

CEdit* CListCtrl::EditLabel(int nItem) {
    QTreeWidgetItem* it = LV(this)->topLevelItem(nItem);
    if (!it) return nullptr;
    // commitData and closeEditor take the edited row from the current index, so the item must be
    // current before the editor opens.
    LV(this)->setCurrentItem(it);
    LV(this)->editItem(it, 0);
    // Qt creates and owns the editor, so there is no CEdit to return. A null result does not mean
    // that editing failed.
    return nullptr;
}

BOOL CListCtrl::SortItems(PFNLVCOMPARE cmp, DWORD_PTR data) {
    if (!cmp) return FALSE;
    auto* t = LV(this);
    m_bQuiet = true;
    std::vector<QTreeWidgetItem*> items;
    while (t->topLevelItemCount()) items.push_back(t->takeTopLevelItem(0));
    // The comparison gets the two item data values and the caller's own value, not row numbers or
    // texts, so the data must be set before sorting. Rows that compare equal keep their order.
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return cmp(static_cast<LPARAM>(a->data(0, Qt::UserRole).toULongLong()),
                   static_cast<LPARAM>(b->data(0, Qt::UserRole).toULongLong()),
                   static_cast<LPARAM>(data)) < 0;
    });
    for (QTreeWidgetItem* it : items) t->addTopLevelItem(it);
    // The rows have new places, so the old states no longer fit them; all start again from 0.
    m_lastState.assign(items.size(), 0);
    m_bQuiet = false;
    return TRUE;
}

CImageList* CListCtrl::SetImageList(CImageList* list, int) {
    // Only the pointer is kept, so the image list must live as long as it is set here. The
    // previous list goes back to the caller.
    CImageList* old = std::exchange(m_pImageList, list);
    if (list) LV(this)->setIconSize(QSize(list->GetImageSize().cx, list->GetImageSize().cy));
    for (int i = 0; i < GetItemCount(); ++i) {
        const QVariant v = LV(this)->topLevelItem(i)->data(0, Qt::UserRole + 1);
        // Rows without a stored image number are left alone, so they do not get an icon they never
        // asked for.
        if (v.isValid()) ApplyRowIcon(i, v.toInt());
    }
    return old;
}

static void SetRole(QWidget* w, QPalette::ColorRole role, COLORREF c) {
    QPalette p = w->palette();
    p.setColor(role, ToQColor(c));
    w->setPalette(p);
}

BOOL CListCtrl::SetBkColor(COLORREF c) {
    return SetRole(GetWidget(), QPalette::Base, c), TRUE;
}
BOOL CListCtrl::SetTextColor(COLORREF c) {
    return SetRole(GetWidget(), QPalette::Text, c), TRUE;
}
BOOL CListCtrl::SetTextBkColor(COLORREF c) {
    return SetRole(GetWidget(), QPalette::Base, c), TRUE;
}

// ================================================================ CTreeCtrl

struct CTreeCtrl::Item {
    // The widget owns the Qt item and this record only points to it, so the two have to be removed
    // together.
    QTreeWidgetItem* q = nullptr;
    int image = 0, selImage = 0, overlay = 0;
    DWORD_PTR data = 0;
};

CTreeCtrl::CTreeCtrl() = default;
CTreeCtrl::~CTreeCtrl() {
    // Destroys the window while the item map still exists. The base destructor would be too late,
    // because the members of this class are gone by then.
    if (m_hWnd) DestroyWindow();
}

class ZTreeWidget : public QTreeWidget {
public:
    ZTreeWidget(QWidget* parent, HWND owner) : QTreeWidget(parent), m_owner(owner) {}
    CTreeCtrl* Owner() const { return dynamic_cast<CTreeCtrl*>(CWnd::FromHandle(m_owner)); }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        m_press = e->position().toPoint();
        // Notes what was under the pointer at the press, since a drag is about that item even if
        // the pointer has left it by the time the drag is recognised.
        m_pressItem = itemAt(m_press);
        m_pressButton = e->button();
        m_dragSent = false;
        QTreeWidget::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        CTreeCtrl* o = Owner();
        // A drag starts once the pointer is the platform's drag distance away from the press, with
        // a button held and an item under the press. m_dragSent limits this to one notification
        // for each press.
        if (o && m_pressItem && !m_dragSent && (e->buttons() & (Qt::LeftButton | Qt::RightButton)) &&
            (e->position().toPoint() - m_press).manhattanLength() >= QApplication::startDragDistance() &&
            !(o->GetStyle() & TVS_DISABLEDRAGDROP)) {
            m_dragSent = true;
            o->SendBeginDrag(o->HandleOf(m_pressItem), m_press + viewport()->pos(),
                             m_pressButton == Qt::RightButton);
            return;
        }
        // Once a drag has been reported, Qt no longer sees the moves, which could otherwise change
        // the selection while the pointer passes over other items.
        if (!m_dragSent) QTreeWidget::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        QTreeWidget::mouseReleaseEvent(e);
        // Copied before the reset, so that the release that ends a drag is not reported as a click
        // too.
        const bool dragged = m_dragSent;
        m_pressItem = nullptr;
        m_dragSent = false;
        if (dragged) return;
        if (CTreeCtrl* o = Owner()) o->SendSimple(e->button() == Qt::RightButton ? NM_RCLICK : NM_CLICK);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QTreeWidget::mouseDoubleClickEvent(e);
        if (CTreeCtrl* o = Owner()) o->SendSimple(NM_DBLCLK);
    }

private:
    HWND m_owner;
    QPoint m_press;
    QTreeWidgetItem* m_pressItem = nullptr;
    Qt::MouseButton m_pressButton = Qt::NoButton;
    bool m_dragSent = false;
};

static ZTreeWidget* TV(const CWnd* w) {
    return static_cast<ZTreeWidget*>(w->GetWidget());
}
// The role under which each Qt item carries its handle number. HandleOf reads it to get from an
// item back to the handle.
static const int kIdRole = Qt::UserRole + 7;

QWidget* CTreeCtrl::CreateWidget(QWidget* parent) {
    auto* t = new ZTreeWidget(parent, m_hWnd);
    t->setHeaderHidden(true);
    t->setColumnCount(1);
    t->setRootIsDecorated(m_dwStyle & TVS_LINESATROOT);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setExpandsOnDoubleClick(true);
    t->setFrameShape(m_dwStyle & WS_BORDER ? QFrame::StyledPanel : QFrame::NoFrame);
    return t;
}

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT nID) {
    if (!CWnd::Create("SysTreeView32", "", style | WS_CHILD, rect, parent, nID)) return FALSE;
    auto* t = TV(this);
    const HWND self = m_hWnd;
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [self](QTreeWidgetItem* now, QTreeWidgetItem*) {
        auto* p = dynamic_cast<CTreeCtrl*>(CWnd::FromHandle(self));
        // While m_bQuiet is set, m_hLastSel is left alone too: the method that raised the flag
        // brings it up to date and decides whether to notify.
        if (!p || p->m_bQuiet) return;
        const HTREEITEM hNew = now ? p->HandleOf(now) : nullptr;
        const HTREEITEM hOld = p->m_hLastSel;
        p->m_hLastSel = hNew;
        // Compared with the remembered handle, because Qt's signal can lead to the same selection
        // that the parent already knows.
        if (hNew != hOld) p->SendSelChanged(hOld, hNew, TVC_BYMOUSE);
    });
    return TRUE;
}

// Handles are numbers looked up in a map, not addresses. A null, unknown or deleted handle gives a
// null record instead of a pointer to freed memory, and callers test for that.
CTreeCtrl::Item* CTreeCtrl::Find(HTREEITEM h) const {
    const auto it = m_items.find(reinterpret_cast<std::uintptr_t>(h));
    return it == m_items.end() ? nullptr : it->second.get();
}

HTREEITEM CTreeCtrl::HandleOf(const void* q) const {
    if (!q) return nullptr;
    return reinterpret_cast<HTREEITEM>(
        static_cast<const QTreeWidgetItem*>(q)->data(0, kIdRole).value<qulonglong>());
}

void CTreeCtrl::Forget(void* q) {
    auto* item = static_cast<QTreeWidgetItem*>(q);
    // Deleting a Qt item deletes its children with it, so their records must go as well. HandleOf
    // reads from the Qt item, which is why Forget has to run before the item is deleted.
    for (int i = 0; i < item->childCount(); ++i) Forget(item->child(i));
    if (HandleOf(item) == m_hLastSel) m_hLastSel = nullptr;
    m_items.erase(reinterpret_cast<std::uintptr_t>(HandleOf(item)));
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, int nImage, int nSel, HTREEITEM hParent, HTREEITEM hAfter) {
    if (!GetWidget()) return nullptr;
    auto* t = TV(this);
    QTreeWidgetItem* parent = nullptr;
    if (hParent && hParent != TVI_ROOT) {
        Item* p = Find(hParent);
        // An unknown parent makes the insertion fail; the item is not moved to the top level
        // instead.
        if (!p) return nullptr;
        parent = p->q;
    }
    auto* q = new QTreeWidgetItem;
    q->setText(0, Q(text));
    const int count = parent ? parent->childCount() : t->topLevelItemCount();
    int at = count;
    if (hAfter == TVI_FIRST)
        at = 0;
    else if (hAfter == TVI_SORT) {
        // Goes past siblings that sort before or equal to the text, ignoring case: "pear" among
        // apple, Pear, plum lands at 2. This needs the siblings to be in order already.
        at = 0;
        while (at < count && (parent ? parent->child(at) : t->topLevelItem(at))
                                     ->text(0)
                                     .compare(Q(text), Qt::CaseInsensitive) <= 0)
            ++at;
    } else if (hAfter && hAfter != TVI_LAST) {
        // If hAfter is unknown or lies under another parent, at keeps its value count and the item
        // is added at the end.
        if (Item* a = Find(hAfter)) {
            const int idx = parent ? parent->indexOfChild(a->q) : t->indexOfTopLevelItem(a->q);
            if (idx >= 0) at = idx + 1;
        }
    }
    m_bQuiet = true;
    if (parent)
        parent->insertChild(at, q);
    else
        t->insertTopLevelItem(at, q);
    m_bQuiet = false;
    // Numbers are handed out once and not used again, even after DeleteAllItems, so an old handle
    // cannot come to mean a new item.
    const std::uintptr_t id = m_nextId++;
    q->setData(0, kIdRole, QVariant::fromValue<qulonglong>(id));
    auto rec = std::make_unique<Item>();
    rec->q = q, rec->image = nImage, rec->selImage = nSel;
    m_items[id] = std::move(rec);
    const auto h = reinterpret_cast<HTREEITEM>(id);
    // Must come after the record is in the map, because UpdateIcon finds it by the handle.
    UpdateIcon(h);
    return h;
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, HTREEITEM hParent, HTREEITEM hAfter) {
    return InsertItem(text, 0, 0, hParent, hAfter);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM h) {
    // A null handle empties the whole tree, just as TVI_ROOT does, so callers must not pass the
    // unchecked result of a lookup here.
    if (h == TVI_ROOT || h == nullptr) return DeleteAllItems();
    Item* it = Find(h);
    if (!it) return FALSE;
    QTreeWidgetItem* q = it->q;
    // Noted first, because Forget clears m_hLastSel when it comes to the selected item.
    const bool wasSel = m_hLastSel == h;
    m_bQuiet = true;
    Forget(q);
    delete q;
    m_bQuiet = false;
    // The second test also catches a selection that lay inside the deleted branch, or none at all.
    // m_hLastSel is then brought in line with the widget, and the parent is told only if the
    // deleted item itself was selected.
    if (wasSel || !Find(m_hLastSel)) {
        QTreeWidgetItem* cur = TV(this)->currentItem();
        const HTREEITEM now = cur ? HandleOf(cur) : nullptr;
        const HTREEITEM old = wasSel ? h : m_hLastSel;
        m_hLastSel = now;
        // The old item has no record any more, so FillItem gives itemOld its handle and nothing
        // else.
        if (wasSel) SendSelChanged(old, now, TVC_UNKNOWN);
    }
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
    // The tree is emptied without telling the parent, even if an item was selected.
    m_bQuiet = true;
    TV(this)->clear();
    m_items.clear();
    m_hLastSel = nullptr;
    m_bQuiet = false;
    return TRUE;
}

UINT CTreeCtrl::GetCount() const {
    return static_cast<UINT>(m_items.size());
}

HTREEITEM CTreeCtrl::GetRootItem() const {
    return TV(this)->topLevelItemCount() ? HandleOf(TV(this)->topLevelItem(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM h) const {
    // Null and TVI_ROOT both stand for the invisible root, whose first child is the first
    // top-level item.
    if (h == TVI_ROOT || !h) return GetRootItem();
    Item* it = Find(h);
    return it && it->q->childCount() ? HandleOf(it->q->child(0)) : nullptr;
}

static QTreeWidgetItem* Sibling(QTreeWidget* t, QTreeWidgetItem* q, int step) {
    QTreeWidgetItem* p = q->parent();
    // Top-level items have no parent item, so the tree itself is asked for their index and count.
    // Going past either end gives null.
    const int idx = (p ? p->indexOfChild(q) : t->indexOfTopLevelItem(q)) + step;
    const int count = p ? p->childCount() : t->topLevelItemCount();
    if (idx < 0 || idx >= count) return nullptr;
    return p ? p->child(idx) : t->topLevelItem(idx);
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM h) const {
    Item* it = Find(h);
    return it ? HandleOf(Sibling(TV(this), it->q, 1)) : nullptr;
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM h) const {
    Item* it = Find(h);
    return it ? HandleOf(Sibling(TV(this), it->q, -1)) : nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM h) const {
    Item* it = Find(h);
    return it && it->q->parent() ? HandleOf(it->q->parent()) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM h, UINT code) const {
    switch (code) {
        case TVGN_ROOT:
            return GetRootItem();
        case TVGN_NEXT:
            return GetNextSiblingItem(h);
        case TVGN_PREVIOUS:
            return GetPrevSiblingItem(h);
        case TVGN_PARENT:
            return GetParentItem(h);
        case TVGN_CHILD:
            return GetChildItem(h);
        case TVGN_CARET:
            return GetSelectedItem();
        default:
            return nullptr;
    }
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    // Asks the widget and not m_hLastSel, which can lag behind while a quiet change is under way.
    QTreeWidgetItem* cur = TV(this)->currentItem();
    return cur ? HandleOf(cur) : nullptr;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM h) {
    Item* it = h ? Find(h) : nullptr;
    if (h && !it) return FALSE;
    const HTREEITEM old = m_hLastSel;
    // The signal is held back and the parent told by hand below, so that the action reads
    // TVC_UNKNOWN and not TVC_BYMOUSE. A null handle clears the selection.
    m_bQuiet = true;
    TV(this)->setCurrentItem(it ? it->q : nullptr);
    m_bQuiet = false;
    m_hLastSel = h;
    if (old != h) SendSelChanged(old, h, TVC_UNKNOWN);
    return TRUE;
}

BOOL CTreeCtrl::SelectSetFirstVisible(HTREEITEM h) {
    Item* it = Find(h);
    if (!it) return FALSE;
    TV(this)->scrollToItem(it->q, QAbstractItemView::PositionAtTop);
    return TRUE;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM h) {
    Item* it = Find(h);
    if (!it) return FALSE;
    TV(this)->scrollToItem(it->q);
    return TRUE;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM h) const {
    Item* it = Find(h);
    return it && it->q->childCount() > 0;
}

BOOL CTreeCtrl::Expand(HTREEITEM h, UINT code) {
    Item* it = Find(h);
    if (!it) return FALSE;
    // TVE_EXPAND opens and TVE_TOGGLE reverses; each other code closes the item.
    const bool open = code == TVE_EXPAND || (code == TVE_TOGGLE && !it->q->isExpanded());
    it->q->setExpanded(open);
    return TRUE;
}

// Children in alphabetical order, case-insensitive, as the tree control sorts.
BOOL CTreeCtrl::SortChildren(HTREEITEM h) {
    auto* t = TV(this);
    m_bQuiet = true;
    QTreeWidgetItem* cur = t->currentItem();
    if (!h || h == TVI_ROOT) {
        std::vector<QTreeWidgetItem*> v;
        std::vector<bool> open;
        while (t->topLevelItemCount()) {
            // Whether an item is open is kept by the view and lost when the item is taken out, so
            // it is noted here and set again after the item is back.
            open.push_back(t->topLevelItem(0)->isExpanded());
            v.push_back(t->takeTopLevelItem(0));
        }
        // Sorts index numbers instead of the items, so that the items and their open flags still
        // match. With b, a, c the order becomes 1, 0, 2. Equal texts keep their order.
        std::vector<size_t> order(v.size());
        for (size_t i = 0; i < v.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return v[a]->text(0).compare(v[b]->text(0), Qt::CaseInsensitive) < 0;
        });
        for (size_t i : order) {
            t->addTopLevelItem(v[i]);
            v[i]->setExpanded(open[i]);
        }
    } else {
        Item* it = Find(h);
        if (!it) {
            // The flag must be taken down on this early return as well, or the tree would stop
            // reporting selections.
            m_bQuiet = false;
            return FALSE;
        }
        it->q->sortChildren(0, Qt::AscendingOrder);
    }
    // Taking items out moves the current item elsewhere. It is put back while still quiet, so the
    // parent notices no change.
    if (cur) t->setCurrentItem(cur);
    m_bQuiet = false;
    return TRUE;
}

CString CTreeCtrl::GetItemText(HTREEITEM h) const {
    Item* it = Find(h);
    return it ? C(it->q->text(0)) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM h, LPCSTR text) {
    Item* it = Find(h);
    if (!it) return FALSE;
    it->q->setText(0, Q(text));
    return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM h, int& n, int& sel) const {
    Item* it = Find(h);
    if (!it) return FALSE;
    n = it->image, sel = it->selImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM h, int n, int sel) {
    Item* it = Find(h);
    if (!it) return FALSE;
    it->image = n, it->selImage = sel;
    UpdateIcon(h);
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM h) const {
    Item* it = Find(h);
    return it ? it->data : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM h, DWORD_PTR data) {
    Item* it = Find(h);
    if (!it) return FALSE;
    it->data = data;
    return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM h, UINT mask) const {
    Item* it = Find(h);
    if (!it) return 0;
    UINT s = INDEXTOOVERLAYMASK(static_cast<UINT>(it->overlay));
    // The current item counts as selected even when Qt does not highlight it, which agrees with
    // GetSelectedItem.
    if (it->q->isSelected() || TV(this)->currentItem() == it->q) s |= TVIS_SELECTED;
    if (it->q->isExpanded()) s |= TVIS_EXPANDED;
    if (it->q->font(0).bold()) s |= TVIS_BOLD;
    return s & mask;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM h, UINT state, UINT mask) {
    Item* it = Find(h);
    if (!it) return FALSE;
    if (mask & TVIS_OVERLAYMASK) {
        // The overlay number sits from bit 8 up: state 0x200 means overlay 2. The icon has to be
        // built again, because the overlay is painted into it.
        it->overlay = static_cast<int>((state & TVIS_OVERLAYMASK) >> 8);
        UpdateIcon(h);
    }
    if (mask & TVIS_EXPANDED) it->q->setExpanded(state & TVIS_EXPANDED);
    if (mask & TVIS_BOLD) {
        QFont f = it->q->font(0);
        f.setBold(state & TVIS_BOLD);
        it->q->setFont(0, f);
    }
    // The selected bit can only be set this way. A request to clear it is ignored; SelectItem with
    // null does that.
    if ((mask & TVIS_SELECTED) && (state & TVIS_SELECTED)) SelectItem(h);
    return TRUE;
}

void CTreeCtrl::UpdateIcon(HTREEITEM h) {
    Item* it = Find(h);
    if (!it) return;
    if (!m_pImageList) {
        it->q->setIcon(0, QIcon());
        return;
    }
    auto compose = [&](int n) {
        QImage img = m_pImageList->GetImage(n);
        if (img.isNull()) return QPixmap();
        // An overlay number is first turned into an image index through the list; 0 or an
        // unregistered number gives -1 and nothing is painted on top.
        const int ov = it->overlay ? m_pImageList->GetOverlayImage(it->overlay) : -1;
        if (ov >= 0) {
            // Paints into a copy of the image, so the one in the list stays without overlay for
            // other items.
            QPainter p(&img);
            p.drawImage(0, 0, m_pImageList->GetImage(ov));
        }
        return QPixmap::fromImage(img);
    };
    QIcon icon;
    const QPixmap normal = compose(it->image), sel = compose(it->selImage);
    // Two pictures go into one icon and Qt picks by state. If the image for the selected state is
    // missing, Qt falls back on the normal one.
    if (!normal.isNull()) icon.addPixmap(normal, QIcon::Normal);
    if (!sel.isNull()) icon.addPixmap(sel, QIcon::Selected);
    it->q->setIcon(0, icon);
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int) {
    CImageList* old = std::exchange(m_pImageList, list);
    if (list) TV(this)->setIconSize(QSize(list->GetImageSize().cx, list->GetImageSize().cy));
    // The icons are built from the list, so each item needs a new one, or none when the list was
    // taken away.
    for (const auto& [id, item] : m_items) UpdateIcon(reinterpret_cast<HTREEITEM>(id));
    return old;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM h, RECT* rc, BOOL bTextOnly) const {
    Item* it = Find(h);
    if (!it || !rc) return FALSE;
    auto* t = TV(this);
    QRect r = t->visualItemRect(it->q);
    // Qt gives an empty rectangle for an item that is not laid out, such as one inside a closed
    // branch.
    if (r.isEmpty()) return FALSE;
    if (bTextOnly) {
        // The label's place is reckoned, not asked of Qt: icon width plus 4, then text width plus
        // 6. For a row starting at 20 with an icon of 16 and a text of 50, the label starts at 40
        // and is 56 wide. HitTest uses the same 4 and 6, so change both together.
        const int icon = m_pImageList ? t->iconSize().width() + 4 : 0;
        r.setLeft(r.left() + icon);
        r.setWidth(t->fontMetrics().horizontalAdvance(it->q->text(0)) + 6);
    }
    r.translate(t->viewport()->pos());
    *rc = CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    return TRUE;
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const {
    auto* t = TV(this);
    const QPoint vp = QPoint(pt.x, pt.y) - t->viewport()->pos();
    QTreeWidgetItem* q = t->itemAt(vp);
    // Stays if no item is under the point; the handle is then null.
    UINT flags = TVHT_NOWHERE;
    HTREEITEM h = nullptr;
    if (q) {
        h = HandleOf(q);
        const QRect r = t->visualItemRect(q);
        const int icon = m_pImageList ? t->iconSize().width() + 4 : 0;
        // The row is divided from left to right. With its left edge at 40, an indentation of 20,
        // an icon of 16 and a text of 50, the button is at 20 to 39 if there are children, the
        // icon at 40 to 59 and the label at 60 to 115. Further left is indentation, and further
        // right is beside the label.
        const int textRight = r.left() + icon + t->fontMetrics().horizontalAdvance(q->text(0)) + 6;
        if (vp.x() < r.left())
            flags = q->childCount() && vp.x() >= r.left() - t->indentation() ? TVHT_ONITEMBUTTON
                                                                             : TVHT_ONITEMINDENT;
        else if (vp.x() < r.left() + icon)
            flags = TVHT_ONITEMICON;
        else if (vp.x() < textRight)
            flags = TVHT_ONITEMLABEL;
        else
            flags = TVHT_ONITEMRIGHT;
    }
    if (pFlags) *pFlags = flags;
    return h;
}

CImageList* CTreeCtrl::CreateDragImage(HTREEITEM h) {
    Item* it = Find(h);
    if (!it) return nullptr;
    const QFontMetrics fm(TV(this)->font());
    const QString text = it->q->text(0);
    const int icon = m_pImageList ? m_pImageList->GetImageSize().cx : 0;
    const int w = icon + (icon ? 2 : 0) + fm.horizontalAdvance(text) + 4;
    // Tall enough for the text and for the icon, whichever is higher; the icon is then centred in
    // that height.
    const int hgt = std::max(fm.height() + 2, m_pImageList ? m_pImageList->GetImageSize().cy : 0);
    QImage img(w, hgt, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The block ends the painter before Add reads the image.
        QPainter p(&img);
        if (m_pImageList)
            p.drawImage(0, (hgt - m_pImageList->GetImageSize().cy) / 2, m_pImageList->GetImage(it->image));
        p.setPen(Qt::black);
        p.setFont(TV(this)->font());
        p.drawText(QRect(icon + (icon ? 2 : 0), 0, w, hgt), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    // The list belongs to the caller, who has to delete it after the drag. It holds one image, in
    // which Add makes the pixels of kColorKey transparent.
    auto* list = new CImageList;
    list->Create(w, hgt, ILC_COLOR32, 1, 0);
    list->Add(img, kColorKey);
    return list;
}

BOOL CTreeCtrl::SetBkColor(COLORREF c) {
    return SetRole(GetWidget(), QPalette::Base, c), TRUE;
}
BOOL CTreeCtrl::SetTextColor(COLORREF c) {
    return SetRole(GetWidget(), QPalette::Text, c), TRUE;
}

void CTreeCtrl::FillItem(TVITEM& tv, HTREEITEM h) const {
    tv.hItem = h;
    // Without a record only hItem is set. That is the case for a null handle and for an item that
    // has just been deleted.
    if (Item* it = Find(h)) {
        tv.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        tv.lParam = static_cast<LPARAM>(it->data);
        tv.iImage = it->image;
        tv.iSelectedImage = it->selImage;
        tv.state = GetItemState(h, 0xFFFF);
    }
}

void CTreeCtrl::SendSelChanged(HTREEITEM hOld, HTREEITEM hNew, UINT action) {
    NMTREEVIEW nm;
    nm.hdr.code = TVN_SELCHANGED;
    nm.action = action;
    // Both items are described in full where they still exist, so the parent can compare them
    // without asking the tree.
    FillItem(nm.itemOld, hOld);
    FillItem(nm.itemNew, hNew);
    NotifyParent(&nm.hdr);
}

void CTreeCtrl::SendSimple(UINT code) {
    NMHDR hdr;
    hdr.code = code;
    NotifyParent(&hdr);
}

void CTreeCtrl::SendBeginDrag(HTREEITEM h, const QPoint& clientPos, bool right) {
    NMTREEVIEW nm;
    nm.hdr.code = right ? TVN_BEGINRDRAG : TVN_BEGINDRAG;
    FillItem(nm.itemNew, h);
    // The point is in client coordinates; the caller has already added the viewport's offset.
    nm.ptDrag = POINT{clientPos.x(), clientPos.y()};
    NotifyParent(&nm.hdr);
}

// ================================================================ CToolTipCtrl

class ToolTipFilter : public QObject {
public:
    explicit ToolTipFilter(CToolTipCtrl* owner) : m_owner(owner) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        // All other events pass on untouched. The widget is taken from the event's receiver, so
        // one filter serves all the tools.
        if (e->type() != QEvent::ToolTip) return false;
        return m_owner->OnToolTipEvent(qobject_cast<QWidget*>(o), e);
    }

private:
    CToolTipCtrl* m_owner;
};

CToolTipCtrl::CToolTipCtrl() : m_filter(new ToolTipFilter(this)) {}
CToolTipCtrl::~CToolTipCtrl() {
    // The tools' widgets may live longer than this control. The filter is removed from each one
    // whose window still exists.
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
    // An earlier entry for the same window and id is replaced, so FindTool does not meet two.
    // Installing the same filter again does not double it in Qt.
    DelTool(pWnd, nIDTool);
    m_tools.push_back(Tool{pWnd->m_hWnd, nIDTool, nIDText, false, CString()});
    pWnd->GetWidget()->installEventFilter(m_filter.get());
    return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR text, const RECT*, UINT_PTR nIDTool) {
    if (!pWnd || !pWnd->GetWidget()) return FALSE;
    DelTool(pWnd, nIDTool);
    // LPSTR_TEXTCALLBACK is a marker and not a text. It is compared as a pointer and must not be
    // read, so the stored text stays empty.
    const bool cb = text == LPSTR_TEXTCALLBACK;
    m_tools.push_back(Tool{pWnd->m_hWnd, nIDTool, 0, cb, cb ? CString() : CString(text)});
    pWnd->GetWidget()->installEventFilter(m_filter.get());
    return TRUE;
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
    if (!pWnd) return;
    // Only the entry goes. The filter stays on the widget, where other ids of the same window may
    // still need it; without an entry, OnToolTipEvent returns false.
    std::erase_if(m_tools, [&](const Tool& t) { return t.hwnd == pWnd->m_hWnd && t.id == nIDTool; });
}

void CToolTipCtrl::UpdateTipText(LPCSTR text, CWnd* pWnd, UINT_PTR nIDTool) {
    for (Tool& t : m_tools)
        if (pWnd && t.hwnd == pWnd->m_hWnd && t.id == nIDTool) {
            t.callback = text == LPSTR_TEXTCALLBACK;
            // Resolve looks at the string number first, so it has to be cleared or the new text
            // would not show.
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
    // The order matters: a string resource comes first, then a fixed text, and only a callback
    // tool asks its owner, each time the tip is needed.
    if (t.stringId) return ResLoadString(t.stringId);
    if (!t.callback) return t.text;
    // The owner fills the text on TTN_NEEDTEXT; a tool named by its window carries TTF_IDISHWND.
    NMTTDISPINFO di;
    di.hdr.hwndFrom = m_hWnd;
    di.hdr.code = TTN_NEEDTEXT;
    di.hdr.idFrom = t.id ? t.id : reinterpret_cast<UINT_PTR>(t.hwnd);
    di.uFlags = t.id ? 0u : UINT(TTF_IDISHWND);
    CWnd* tool = CWnd::FromHandle(t.hwnd);
    // The parent of the tool's window is asked. A tool without one falls back on the tooltip's own
    // owner.
    CWnd* owner = tool ? tool->GetParent() : nullptr;
    if (!owner) owner = GetOwner();
    if (!owner) return CString();
    owner->SendMessage(WM_NOTIFY, di.hdr.idFrom, reinterpret_cast<LPARAM>(&di));
    // The handler may fill the buffer to its last byte, so a terminator is set before it is read
    // as a string.
    di.szText[sizeof di.szText - 1] = 0;
    // A text pointer set by the handler wins over the buffer.
    if (di.lpszText && di.lpszText != LPSTR_TEXTCALLBACK) return CString(di.lpszText);
    return CString(di.szText);
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const {
    const Tool* t = pWnd ? FindTool(pWnd->m_hWnd, nIDTool) : nullptr;
    str = t ? Resolve(*t) : CString();
}

bool CToolTipCtrl::OnToolTipEvent(QWidget* w, QEvent* e) {
    CWnd* tool = CWnd::FromWidget(w);
    // Only tools added with id 0 show a tip by hovering. Those with other ids can still be read
    // through GetText.
    const Tool* t = tool ? FindTool(tool->m_hWnd, 0) : nullptr;
    if (!t) return false;
    // True marks the event as handled, so a switched-off control also keeps Qt from showing a tip
    // of its own.
    if (!m_bActive) return true;
    const CString text = Resolve(*t);
    auto* he = static_cast<QHelpEvent*>(e);
    // An empty answer also takes down a tip still showing from before.
    if (text.IsEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(he->globalPos(), Q(text), w);
    return true;
}

// ================================================================ CMenu

CMenu::CMenu() = default;

CMenu::~CMenu() {
    DestroyMenu();
}

BOOL CMenu::CreatePopupMenu() {
    DestroyMenu();
    m_menu = new QMenu;
    m_owned = true;
    return TRUE;
}

BOOL CMenu::DestroyMenu() {
    // The wrappers point at submenus that may go with the menu, so they are dropped first.
    // Pointers from GetSubMenu are invalid from here on.
    m_subWrappers.clear();
    // Only a menu made by CreatePopupMenu is deleted. Wrappers around a submenu leave it to its
    // owner.
    if (m_menu && m_owned) delete m_menu;
    m_menu = nullptr;
    return TRUE;
}

// The property that holds an action's command number. Separators and submenus do not have it, so
// searches by command pass them by.
static const char* const kIdProp = "zmenuid";

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nID, LPCSTR text) {
    if (!m_menu) return FALSE;
    QAction* before = nullptr;
    const QList<QAction*> acts = m_menu->actions();
    if (nFlags & MF_BYPOSITION) {
        // A position past the end leaves before null, and Qt then appends. A command that is not
        // found below has the same effect.
        if (nPosition < static_cast<UINT>(acts.size())) before = acts[static_cast<int>(nPosition)];
    } else if (nPosition != static_cast<UINT>(-1)) {
        before = FindAction(nPosition, MF_BYCOMMAND);
    }
    QAction* a;
    if (nFlags & MF_SEPARATOR) {
        a = new QAction(m_menu);
        a->setSeparator(true);
    } else if (nFlags & MF_POPUP) {
        // With MF_POPUP the number is really a pointer to a CMenu. Its menu is shown here but not
        // taken over, so that object must live as long as this menu uses it.
        auto* sub = reinterpret_cast<CMenu*>(nID);
        if (!sub || !sub->m_menu) return FALSE;
        sub->m_menu->setTitle(Q(text));
        a = sub->m_menu->menuAction();
    } else {
        a = new QAction(Q(text), m_menu);
        a->setProperty(kIdProp, static_cast<qulonglong>(nID));
        // Checkable only when it starts with a tick; CheckMenuItem makes it checkable later if
        // needed.
        a->setCheckable(nFlags & MF_CHECKED);
        a->setChecked(nFlags & MF_CHECKED);
    }
    a->setEnabled(!(nFlags & (MF_GRAYED | MF_DISABLED)));
    m_menu->insertAction(before, a);
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nID, LPCSTR text) {
    // -1 without MF_BYPOSITION is what InsertMenu takes for the end. The flag is cleared because
    // the position would otherwise be read as an index.
    return InsertMenu(static_cast<UINT>(-1), nFlags & ~MF_BYPOSITION, nID, text);
}

QAction* CMenu::FindAction(UINT nID, UINT nFlags) const {
    if (!m_menu) return nullptr;
    const QList<QAction*> acts = m_menu->actions();
    // A position counts on this level only, separators included, while a command number is
    // searched down through the submenus.
    if (nFlags & MF_BYPOSITION)
        return nID < static_cast<UINT>(acts.size()) ? acts[static_cast<int>(nID)] : nullptr;
    for (QAction* a : acts) {
        if (a->property(kIdProp).isValid() && a->property(kIdProp).toULongLong() == nID) return a;
        if (QMenu* sub = a->menu()) {
            // A temporary wrapper lets the same search run on the submenu. m_owned must be false,
            // or its destructor would delete the menu.
            CMenu wrap;
            wrap.m_menu = sub;
            wrap.m_owned = false;
            if (QAction* found = wrap.FindAction(nID, nFlags)) return found;
        }
    }
    return nullptr;
}

BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) {
    QAction* a = FindAction(nPosition, nFlags);
    if (!a) return FALSE;
    // The action of a submenu belongs to that submenu, so it is only taken out. Deleting a plain
    // action removes it from its menu as well.
    a->menu() ? m_menu->removeAction(a) : delete a;
    return TRUE;
}

UINT CMenu::EnableMenuItem(UINT nID, UINT nEnable) {
    QAction* a = FindAction(nID, nEnable & MF_BYPOSITION);
    if (!a) return static_cast<UINT>(-1);
    // The state before the change is the result, and -1 means that there is no such item.
    const UINT old = a->isEnabled() ? MF_ENABLED : MF_GRAYED;
    a->setEnabled(!(nEnable & (MF_GRAYED | MF_DISABLED)));
    return old;
}

UINT CMenu::CheckMenuItem(UINT nID, UINT nCheck) {
    QAction* a = FindAction(nID, nCheck & MF_BYPOSITION);
    if (!a) return static_cast<UINT>(-1);
    const UINT old = a->isChecked() ? UINT(MF_CHECKED) : 0u;
    // Qt ignores a tick on an action that is not checkable, so this has to come first.
    a->setCheckable(true);
    a->setChecked(nCheck & MF_CHECKED);
    return old;
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const {
    QAction* a = FindAction(nID, nFlags);
    if (!a) return static_cast<UINT>(-1);
    UINT s = 0;
    if (!a->isEnabled()) s |= MF_GRAYED;
    if (a->isChecked()) s |= MF_CHECKED;
    if (a->isSeparator()) s |= MF_SEPARATOR;
    if (a->menu()) s |= MF_POPUP;
    return s;
}

int CMenu::GetMenuItemCount() const {
    return m_menu ? static_cast<int>(m_menu->actions().size()) : -1;
}

UINT CMenu::GetMenuItemID(int nPos) const {
    QAction* a = FindAction(static_cast<UINT>(nPos), MF_BYPOSITION);
    if (!a) return 0;
    // A submenu has no command number and answers -1; a separator or a missing position answers 0.
    if (a->menu()) return static_cast<UINT>(-1);
    return a->isSeparator() ? 0 : static_cast<UINT>(a->property(kIdProp).toULongLong());
}

int CMenu::GetMenuString(UINT nID, CString& text, UINT nFlags) const {
    QAction* a = FindAction(nID, nFlags);
    text = a ? C(a->text()) : CString();
    return text.GetLength();
}

CMenu* CMenu::GetSubMenu(int nPos) const {
    QAction* a = FindAction(static_cast<UINT>(nPos), MF_BYPOSITION);
    if (!a || !a->menu()) return nullptr;
    // One wrapper is kept for each submenu, so repeated calls give the same pointer. This object
    // owns it and the caller must not delete it.
    auto& w = m_subWrappers[a->menu()];
    if (!w) {
        w = std::make_unique<CMenu>();
        w->m_menu = a->menu();
        w->m_owned = false;
    }
    return w.get();
}

BOOL CMenu::SetItemImage(UINT nID, const CImageList* list, int nImage) {
    QAction* a = FindAction(nID, MF_BYCOMMAND);
    const QImage img = list ? list->GetImage(nImage) : QImage();
    if (!a || img.isNull()) return FALSE;
    a->setIcon(QIcon(QPixmap::fromImage(img)));
    return TRUE;
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, const RECT*) {
    if (!m_menu || m_menu->actions().isEmpty()) return FALSE;
    // The handle is taken before the menu opens: exec runs an event loop, in which the window can
    // be destroyed.
    const HWND target = pWnd ? pWnd->m_hWnd : nullptr;
    QAction* chosen = m_menu->exec(QPoint(x, y));
    // Stays 0 when the menu was closed without a choice.
    const UINT id = chosen && chosen->property(kIdProp).isValid()
                        ? static_cast<UINT>(chosen->property(kIdProp).toULongLong())
                        : 0;
    if (nFlags & TPM_RETURNCMD) return static_cast<BOOL>(id);
    // The command is posted, not sent, so the window handles it after this call has returned. With
    // TPM_RETURNCMD the caller gets the number instead and nothing is posted.
    if (id && !(nFlags & TPM_NONOTIFY))
        ::PostMessage(target, WM_COMMAND, MAKEWPARAM(static_cast<int>(id), 0), 0);
    return id != 0;
}

// ================================================================ CRectTracker

namespace {
// Takes over mouse and keyboard while RunLoop's own event loop runs. It passes moves to m_onMove,
// ends the loop on a button release or Esc, and swallows presses and other keys, so that no
// control reacts to them during the drag.
class TrackFilter : public QObject {
public:
    TrackFilter(QWidget* w, QEventLoop* loop) : m_w(w), m_loop(loop) {}
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseMove: {
                auto* me = static_cast<QMouseEvent*>(e);
                // The filter sits on the application and sees events meant for other widgets too,
                // so the position is worked out from the screen position.
                m_pos = m_w->mapFromGlobal(me->globalPosition().toPoint());
                m_moved = true;
                if (m_onMove) m_onMove(m_pos);
                return true;
            }
            case QEvent::MouseButtonRelease: {
                auto* me = static_cast<QMouseEvent*>(e);
                m_pos = m_w->mapFromGlobal(me->globalPosition().toPoint());
                m_loop->quit();
                return true;
            }
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                return true;
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
                    m_cancelled = true;
                    m_loop->quit();
                }
                return true;
            default:
                return false;
        }
    }
    QWidget* m_w;
    QEventLoop* m_loop;
    QPoint m_pos;
    bool m_moved = false;
    bool m_cancelled = false;
    std::function<void(const QPoint&)> m_onMove;
};
}  // namespace

int CRectTracker::HitTest(CPoint p) const {
    CRect r = m_rect;
    r.NormalizeRect();
    const int s = m_nHandleSize;
    auto near = [&](int x, int y) {
        // A handle can be hit a little outside its square: size 8 allows 5 pixels in each
        // direction from its centre.
        return std::abs(p.x - x) <= s / 2 + 1 && std::abs(p.y - y) <= s / 2 + 1;
    };
    // Corners are tried before the edges, so in a rectangle so small that the handles overlap a
    // corner wins.
    if (near(r.left, r.top)) return hitTopLeft;
    if (near(r.right, r.top)) return hitTopRight;
    if (near(r.right, r.bottom)) return hitBottomRight;
    if (near(r.left, r.bottom)) return hitBottomLeft;
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    if (near(cx, r.top)) return hitTop;
    if (near(r.right, cy)) return hitRight;
    if (near(cx, r.bottom)) return hitBottom;
    if (near(r.left, cy)) return hitLeft;
    return r.PtInRect(p) ? hitMiddle : hitNothing;
}

void CRectTracker::GetTrueRect(RECT* rc) const {
    if (!rc) return;
    CRect r = m_rect;
    r.NormalizeRect();
    // The handles are centred on the border and stick out by half their size, so the area to
    // repaint is larger than m_rect by that much.
    r.InflateRect(m_nHandleSize / 2, m_nHandleSize / 2);
    *rc = r;
}

void CRectTracker::Draw(CDC* pDC) const {
    if (!pDC) return;
    CRect r = m_rect;
    r.NormalizeRect();
    CPen pen((m_nStyle & dottedLine) ? PS_DOT : PS_SOLID, 1, 0);
    CPen* oldPen = pDC->SelectObject(&pen);
    CGdiObject* oldBrush = pDC->SelectStockObject(NULL_BRUSH);
    pDC->Rectangle(&r);
    pDC->SelectObject(oldPen);
    pDC->SelectObject(dynamic_cast<CBrush*>(oldBrush));
    if (m_nStyle & (resizeInside | resizeOutside)) {
        // Each handle is a black square centred on its point: size 6 at 100 covers 97 to 102.
        const int s = m_nHandleSize;
        const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        for (const CPoint& p : {CPoint(r.left, r.top), CPoint(r.right, r.top), CPoint(r.right, r.bottom),
                                CPoint(r.left, r.bottom), CPoint(cx, r.top), CPoint(r.right, cy),
                                CPoint(cx, r.bottom), CPoint(r.left, cy)})
            pDC->FillSolidRect(p.x - s / 2, p.y - s / 2, s, s, 0);
    }
}

BOOL CRectTracker::RunLoop(CWnd* pWnd, CPoint start, int hit, BOOL bAllowInvert) {
    if (!pWnd || !pWnd->GetWidget()) return FALSE;
    QWidget* w = pWnd->GetWidget();
    QEventLoop loop;
    TrackFilter f(w, &loop);
    QRubberBand band(QRubberBand::Rectangle, w);
    // Kept for two uses: each move is reckoned from it, and Esc puts it back.
    const CRect orig = m_rect;
    auto apply = [&](const QPoint& p) {
        // The distance is measured from the start of the drag and applied to the original, so
        // moves do not add up. Dragging the right edge of a rectangle 0 to 50 from 10 to 25 gives
        // 65, whatever lay between.
        const int dx = p.x() - start.x, dy = p.y() - start.y;
        CRect r = orig;
        switch (hit) {
            case hitNothing:
                r = CRect(start.x, start.y, p.x(), p.y());
                break;
            case hitMiddle:
                r.OffsetRect(dx, dy);
                break;
            case hitTopLeft:
                r.left += dx, r.top += dy;
                break;
            case hitTopRight:
                r.right += dx, r.top += dy;
                break;
            case hitBottomRight:
                r.right += dx, r.bottom += dy;
                break;
            case hitBottomLeft:
                r.left += dx, r.bottom += dy;
                break;
            case hitTop:
                r.top += dy;
                break;
            case hitRight:
                r.right += dx;
                break;
            case hitBottom:
                r.bottom += dy;
                break;
            case hitLeft:
                r.left += dx;
                break;
            default:
                break;
        }
        if (!bAllowInvert) {
            // Without inversion the rectangle stops at zero width or height instead of turning
            // over.
            if (r.right < r.left) r.right = r.left;
            if (r.bottom < r.top) r.bottom = r.top;
        }
        // Written at each move, and possibly with its sides swapped when inversion is allowed. The
        // rubber band gets an ordered copy, because Qt needs a positive size.
        m_rect = r;
        CRect n = r;
        n.NormalizeRect();
        band.setGeometry(n.left, n.top, n.Width(), n.Height());
        band.show();
    };
    f.m_onMove = apply;
    const HWND h = pWnd->m_hWnd;
    qApp->installEventFilter(&f);
    loop.exec();
    qApp->removeEventFilter(&f);
    // Other events run inside the loop, so the window may be gone by now. Nothing that uses it may
    // come before this test.
    if (!::IsWindow(h)) return FALSE;
    if (f.m_cancelled) {
        m_rect = orig;
        return FALSE;
    }
    // The release position counts, even if no move arrived just before it.
    apply(f.m_pos);
    CRect n = m_rect;
    n.NormalizeRect();
    // A new rectangle counts only if the mouse moved and it encloses some area, so a plain click
    // gives FALSE.
    if (hit == hitNothing) return f.m_moved && !n.IsRectEmpty();
    // Moving or resizing counts only if the rectangle ended up different.
    return m_rect != orig;
}

BOOL CRectTracker::TrackRubberBand(CWnd* pWnd, CPoint point, BOOL bAllowInvert) {
    // The old rectangle is replaced by an empty one at the start point. After Esc m_rect is
    // therefore empty, not what it was before the call.
    m_rect = CRect(point.x, point.y, point.x, point.y);
    return RunLoop(pWnd, point, hitNothing, bAllowInvert);
}

BOOL CRectTracker::Track(CWnd* pWnd, CPoint point, BOOL bAllowInvert, CWnd*) {
    const int hit = HitTest(point);
    // A press outside the rectangle and its handles starts no drag, so the caller can go on to
    // treat it as something else.
    if (hit == hitNothing) return FALSE;
    return RunLoop(pWnd, point, hit, bAllowInvert);
}
