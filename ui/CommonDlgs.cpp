/*
 * Implements three skinned dialogs: a message box of up to three lines, a one-line text input and
 * a password prompt. Each OnInitDialog creates its controls from a table, loads the bitmaps, skins
 * the buttons, then sets the final positions and the window alpha; OnEraseBkgnd later paints from
 * those bitmaps. The message box takes its positions from ComputeMessageBoxLayout, which touches
 * no window, while the other two use fixed coordinates. The input and password boxes share
 * DrawPrompt, and the font function it may call is process-wide state set through
 * SetMainSkinFontFn.
 */
#include "ui/CommonDlgs.h"

#include <atomic>
#include <cstring>

#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

// COLORREF keeps red in the lowest byte, so 0x00FFFF00 is cyan, not yellow.
constexpr COLORREF kCaptionColors[4] = {0xFFFFFF, 0xFFFFFF, 0x00FFFF00, 0xA6A6A6};

constexpr DWORD kBoxButton = WS_VISIBLE | BS_PUSHBUTTON;

// The lines are shown by their count; the layout places them and the buttons.
constexpr DlgControl kMessageBoxControls[] = {
    {IDC_MSGBOX_LINE1, CtlClass::Static, {0, 0, 1, 1}, 0, 0},
    {IDC_MSGBOX_LINE2, CtlClass::Static, {0, 0, 1, 1}, 0, 0},
    {IDC_MSGBOX_LINE3, CtlClass::Static, {0, 0, 1, 1}, 0, 0},
    {IDOK, CtlClass::Button, {0, 0, 100, 27}, IDB_MSGBOX_BUTTON, kBoxButton},
    {IDCANCEL, CtlClass::Button, {0, 0, 100, 27}, IDB_MSGBOX_BUTTON, kBoxButton},
};

// The entries stand in the same order as the member list given to CreateDlgControls, so a new
// control has to be added at the same place in both. The edit's numbers are edges: 130 to 340 and
// 21 to 38 match the later MoveWindow of 210 by 17.
constexpr DlgControl kInputBoxControls[] = {
    {IDC_BOX_TEXT, CtlClass::Edit, {130, 21, 340, 38}, 0, WS_VISIBLE | ES_AUTOHSCROLL},
    {IDOK, CtlClass::Button, {0, 0, 100, 27}, IDB_MSGBOX_BUTTON, kBoxButton},
    {IDCANCEL, CtlClass::Button, {0, 0, 100, 27}, IDB_MSGBOX_BUTTON, kBoxButton},
};

constexpr DlgControl kPasswordBoxControls[] = {
    {IDC_BOX_TEXT, CtlClass::Edit, {130, 21, 340, 38}, 0, WS_VISIBLE | ES_AUTOHSCROLL | ES_PASSWORD},
    {IDOK, CtlClass::Button, {0, 0, 100, 27}, IDB_MSGBOX_BUTTON, kBoxButton},
    {IDCANCEL, CtlClass::Button, {0, 0, 100, 27}, IDB_MSGBOX_BUTTON, kBoxButton},
};

// The copy takes all four colours at once, so m_crCaption must have room for four COLORREFs.
void SkinBoxButton(CSkinTextButton& b, const CString& caption) {
    b.SetCaptionFont(9, 0, 700, "Arial Bold");
    std::memcpy(b.m_crCaption, kCaptionColors, sizeof kCaptionColors);
    b.SetCaption(0, caption, TRUE);
}

// Null until SetMainSkinFontFn is called, and until then prompts use the owner's font. Being
// atomic, it may be set on one thread while another paints.
std::atomic<MainSkinFontFn> g_mainSkinFont{nullptr};

// The prompt text of the input and password boxes, white over the prompt bitmap, in the skin font: the
// main window's when the box has one, else over the owner's font.
void DrawPrompt(CDC* pDC, const CBitmap& bmp, const CRect& rc, const char* text, const CWnd* owner,
                const CCmsDlg* pMain = nullptr) {
    CSkinPainter::DrawSkinBitmap(pDC, bmp, rc.left, rc.top, rc.right, rc.bottom, FALSE, 0);
    LOGFONT lf;
    const MainSkinFontFn mainFont = g_mainSkinFont.load();
    if (pMain && mainFont)
        mainFont(pMain, &lf, 9);
    else
        GetSkinFont(owner ? owner->GetFont() : nullptr, &lf, 9);
    CFont font;
    font.CreateFontIndirect(&lf);
    // The previous font is selected back at the end, because font is destroyed on return and a GDI
    // font must not be deleted while a DC still holds it.
    CFont* old = pDC->SelectObject(&font);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(0xFFFFFF);
    CRect t = rc;
    pDC->DrawText(text, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    pDC->SelectObject(old);
}

}  // namespace

void SetMainSkinFontFn(MainSkinFontFn fn) {
    g_mainSkinFont = fn;
}

// Centres each line by its width over 309 pixels. One line of width 109 gets x = (309 - 109) / 2 =
// 100 and, in the middle row, the rectangle 100,45 to 209,65. A width above 309 can make x
// negative. A count outside 1 to 3 places no line.
MessageBoxLayout ComputeMessageBoxLayout(int nLineCount, const int w[3], int nButtonMode) {
    MessageBoxLayout l;
    static const int kTop[3] = {22, 45, 68};
    auto place = [&](int i, int row, UINT bmp) {
        const int x = (309 - w[i]) / 2;
        l.line[i] = CRect(x, kTop[row], x + w[i], kTop[row] + 20);
        l.lineBitmap[i] = bmp;
    };
    if (nLineCount == 1) {
        // A single line goes into the middle row and takes that row's bitmap: the bitmap follows
        // the row, not the line's index.
        place(0, 1, IDB_MSGBOX_LINE2);
    } else if (nLineCount == 2) {
        place(0, 0, IDB_MSGBOX_LINE1);
        place(1, 1, IDB_MSGBOX_LINE2);
    } else if (nLineCount == 3) {
        place(0, 0, IDB_MSGBOX_LINE1);
        place(1, 1, IDB_MSGBOX_LINE2);
        place(2, 2, IDB_MSGBOX_LINE3);
    }
    // Mode 1 shows OK alone and mode 2 Cancel alone, both at the same point; every other value
    // shows the pair. The pair covers 50 to 150 and 158 to 258, which leaves 50 pixels on either
    // side of the 308 wide box.
    if (nButtonMode == 1) {
        l.showOk = true;
        l.ok = CPoint(111, 103);
    } else if (nButtonMode == 2) {
        l.showCancel = true;
        l.cancel = CPoint(111, 103);
    } else {
        l.showOk = l.showCancel = true;
        l.ok = CPoint(50, 103);
        l.cancel = CPoint(158, 103);
    }
    return l;
}

// ---------------------------------------------------------------- message box

CMessageBoxDlg::CMessageBoxDlg(CWnd* pParent, BYTE nAlpha) : CDialog(108, pParent), m_nAlpha(nAlpha) {}

// The line count, widths, texts and button mode must be set before the dialog is created, as they
// are read only here.
BOOL CMessageBoxDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_MSGBOX_BG);
    // A count out of range becomes 0: the box then opens with its buttons and no text.
    const int count = (m_nLineCount >= 1 && m_nLineCount <= 3) ? m_nLineCount : 0;
    const MessageBoxLayout l = ComputeMessageBoxLayout(count, m_nLineWidth, m_nButtonMode);
    CreateDlgControls(this, kMessageBoxControls,
                      {&m_lblLine[0], &m_lblLine[1], &m_lblLine[2], &m_btnOk, &m_btnCancel}, SkinDlgControl);
    for (int i = 0; i < 3; ++i) {
        if (i >= count) continue;
        m_lblLine[i].ShowWindow(SW_SHOW);
        // Ends the text within its buffer whatever the caller copied in, so at most 259 characters
        // are shown.
        m_szLine[i][259] = 0;
        m_lblLine[i].SetStyle(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, TRUE, 9, "Arial Bold");
        m_lblLine[i].SetText(m_szLine[i]);
        m_lblLine[i].SetBitmap(0, l.lineBitmap[i]);
        m_lblLine[i].MoveWindow(&l.line[i]);
    }
    SkinBoxButton(m_btnOk, LoadResString(IDS_OK));
    SkinBoxButton(m_btnCancel, LoadResString(IDS_CANCEL));
    m_btnOk.MoveWindow(l.ok.x, l.ok.y, 100, 27);
    m_btnCancel.MoveWindow(l.cancel.x, l.cancel.y, 100, 27);
    m_btnOk.ShowButton(l.showOk);
    m_btnCancel.ShowButton(l.showCancel);
    SetWindowPos(wndTopMost, 0, 0, 308, 136, SWP_NOMOVE);
    MoveWindow(0, 0, 308, 136);
    CenterWindow();
    SetWindowAlpha(m_hWnd, m_nAlpha);
    Invalidate(TRUE);
    return TRUE;
}

BOOL CMessageBoxDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 308, 136, FALSE, 0);
    // TRUE reports the background as erased, which keeps the default brush from painting over the
    // bitmap.
    return TRUE;
}

LRESULT CMessageBoxDlg::OnNcHitTest(CPoint point) {
    return SkinDragHitTest(this, point, m_rcBack, CDialog::OnNcHitTest(point));
}

// ---------------------------------------------------------------- input box

CInputBoxDlg::CInputBoxDlg(CWnd* pParent, CCmsDlg* pMain, BYTE nAlpha, LPCSTR szPrompt, BOOL bShowCancel)
    : CDialog(10079, pParent), m_pMain(pMain), m_bShowCancel(bShowCancel), m_nAlpha(nAlpha) {
    // At most size - 1 characters are copied and the last byte is never written, so it must
    // already be zero to end a long prompt. A null prompt leaves the array as it was.
    if (szPrompt) std::strncpy(m_szPrompt, szPrompt, sizeof m_szPrompt - 1);
}

CInputBoxDlg::CInputBoxDlg(CWnd* pParent, CCmsDlg* pMain, BYTE nAlpha, LPCSTR szPrompt)
    : CInputBoxDlg(pParent, pMain, nAlpha, szPrompt, FALSE) {
    // Replaces the template number 10079 set by the other constructor; this has to happen before
    // the dialog is created. This form has no Cancel button.
    m_nIDTemplate = 1028;
}

void CInputBoxDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_BOX_TEXT, m_strText);
}

BOOL CInputBoxDlg::OnInitDialog() {
    // The edit exists before the data exchange of CDialog::OnInitDialog.
    CreateDlgControls(this, kInputBoxControls, {&m_edText, &m_btnOk, &m_btnCancel}, SkinDlgControl);
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_INPUTBOX_BG);
    m_bmpPrompt.LoadBitmap(IDB_INPUTBOX_PROMPT);
    SkinBoxButton(m_btnOk, LoadResString(IDS_OK));
    SkinBoxButton(m_btnCancel, LoadResString(IDS_CANCEL));
    MoveWindow(0, 0, 356, 86);
    CenterWindow();
    // The base OnInitDialog has already put m_strText into the edit. Both are emptied so that text
    // from an earlier showing does not return, and the UpdateData(FALSE) below then writes the
    // empty string.
    m_strText.Empty();
    m_edText.SetWindowText("");
    if (m_bShowCancel) {
        m_btnOk.MoveWindow(142, 52, 100, 27);
        m_btnCancel.MoveWindow(244, 52, 100, 27);
    } else {
        // Without Cancel, OK takes its place at the right, 244 to 344 in a box 356 wide.
        m_btnOk.MoveWindow(244, 52, 100, 27);
        m_btnCancel.ShowButton(FALSE);
    }
    m_edText.MoveWindow(130, 21, 210, 17);
    m_edText.SetTextColor(SKIN_TEXT_DARK);
    UpdateData(FALSE);
    SetWindowAlpha(m_hWnd, m_nAlpha);
    m_edText.SetFocus();
    return TRUE;
}

BOOL CInputBoxDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 356, 86, FALSE, 0);
    // Drawn after the background, which would otherwise cover the prompt.
    DrawPrompt(pDC, m_bmpPrompt, m_rcPrompt, m_szPrompt, m_pParentWnd, m_pMain);
    return TRUE;
}

LRESULT CInputBoxDlg::OnNcHitTest(CPoint point) {
    return SkinDragHitTest(this, point, m_rcDrag, CDialog::OnNcHitTest(point));
}

// ---------------------------------------------------------------- password box

CPasswordDlg::CPasswordDlg(CWnd* pParent, BYTE nAlpha, BOOL bViaOwner)
    : CDialog(112, pParent), m_nAlpha(nAlpha), m_bViaOwner(bViaOwner) {}

void CPasswordDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_BOX_TEXT, m_strPassword);
    // Must directly follow the DDX call for the same field, since MFC validates the control
    // exchanged last.
    DDV_MaxChars(pDX, m_strPassword, m_nMaxChars);
}

BOOL CPasswordDlg::OnInitDialog() {
    CreateDlgControls(this, kPasswordBoxControls, {&m_edPassword, &m_btnOk, &m_btnCancel}, SkinDlgControl);
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_INPUTBOX_BG);
    m_bmpPrompt.LoadBitmap(IDB_INPUTBOX_PROMPT);
    SkinBoxButton(m_btnOk, LoadResString(IDS_OK));
    SkinBoxButton(m_btnCancel, LoadResString(IDS_CANCEL));
    MoveWindow(0, 0, 356, 86);
    CenterWindow();
    // Clears a password left from an earlier showing before the box becomes usable.
    m_strPassword.Empty();
    m_edPassword.SetWindowText("");
    m_btnOk.MoveWindow(138, 52, 100, 27);
    m_btnCancel.MoveWindow(244, 52, 100, 27);
    m_edPassword.MoveWindow(130, 21, 210, 17);
    // The same limit as in DoDataExchange, applied here while typing, so the check on OK normally
    // has nothing to refuse.
    m_edPassword.SetLimitText(m_nMaxChars);
    m_edPassword.SetTextColor(SKIN_TEXT_DARK);
    UpdateData(FALSE);
    SetWindowAlpha(m_hWnd, m_nAlpha);
    m_edPassword.SetFocus();
    return TRUE;
}

BOOL CPasswordDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 356, 86, FALSE, 0);
    // No main window is passed, so the prompt font comes from the owner even when a main font
    // function is set. The temporary string lives until DrawPrompt returns.
    DrawPrompt(pDC, m_bmpPrompt, m_rcPrompt, LoadResString(IDS_PASSWORD), m_pParentWnd);
    return TRUE;
}

LRESULT CPasswordDlg::OnNcHitTest(CPoint point) {
    return SkinDragHitTest(this, point, m_rcDrag, CDialog::OnNcHitTest(point));
}
