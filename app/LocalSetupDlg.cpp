/*
 * Runs the setup window's frame, its menu column, the shared behaviour of its child parts and the
 * popup value list. The children are modeless dialogs made with new and held in raw slots of the
 * owner; when a child's window goes, it has the owner clear its slot and then deletes itself.
 * Initialising the window creates the menu, the menu selects its entry 0, and that selection makes
 * the first page. A click in the popup list travels to the owner, which passes it to the Global
 * page and then closes the list.
 */
#include "app/LocalSetupDlg.h"

#include <algorithm>
#include <cstring>

#include "platform/resources/ResourceStrings.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr COLORREF kCaptionColour[4] = {RGB(255, 255, 255), RGB(98, 235, 241), RGB(98, 235, 241),
                                        RGB(179, 185, 190)};

void SkinCaptionButton(CSkinTextButton& b, UINT strip, const CString& text, int indent, BOOL center) {
    b.SetBitmap(strip);
    b.SetCaptionFont(9, 0, 700, "Arial Bold");
    // All four colours are copied without a bound check, so m_crCaption must have room for them.
    std::copy(std::begin(kCaptionColour), std::end(kCaptionColour), b.m_crCaption);
    b.SetCaption(indent, text, center);
}

void SkinCaptionButton(CSkinTextButton& b, UINT strip, UINT text, int indent, BOOL center) {
    SkinCaptionButton(b, strip, LoadResString(text), indent, center);
}

// The page in its slot, made on first use.
template <class Page>
CDialog* PageIn(Page*& slot, CLocalSetupDlg* owner) {
    // The slot is filled before Create runs, so the owner already knows the page while its
    // OnInitDialog executes. The result of Create is not looked at here; ShowSharedPage tests
    // IsWindow instead.
    if (!slot) (slot = new Page(owner))->Create();
    return slot;
}

}  // namespace

// SendMessage returns only after the parent has handled the click. In the picker that handling
// destroys the dialog that contains this label, so no member may be touched after the call.
void CClickLabel::OnLButtonUp(UINT nFlags, CPoint point) {
    CSkinLabel::OnLButtonUp(nFlags, point);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), kStnClicked),
                            reinterpret_cast<LPARAM>(m_hWnd));
}

// ---------------------------------------------------------------- picker

PickerLayout ComputePickerLayout(const PickerRequest& req) {
    PickerLayout l;
    const int w = req.width;
    // The clamp keeps the loop below within the 31 entries of item and label; a negative count
    // gives no rows.
    l.shown = std::clamp(req.count, 0, 31);
    l.height = std::max(0, req.count) * 21;
    // Centres the list on the press and starts it one pixel below. A label at (500, 300) pressed
    // at (40, 6) with width 180 gives x = 500 + 40 - 90 + 1 = 451 and y = 307. Three rows make 63
    // pixels, and the 10 added for the frame above and below put the bottom at 380.
    const int x = req.rcLabel.left + req.ptClick.x - w / 2 + 1;
    const int y = req.rcLabel.top + req.ptClick.y + 1;
    l.window = CRect(x, y, x + w, y + l.height + 10);
    for (int i = 0; i < l.shown; ++i) {
        // Rows follow each other every 21 pixels inside the 5-pixel frame. For width 180, row 2 is
        // (5, 47, 175, 68) and its label is (45, 51, 157, 65), 180 * 5 / 8 being cut to 112.
        l.item[i] = CRect(5, 5 + 21 * i, w - 5, 26 + 21 * i);
        l.label[i] = CRect(w / 4, 9 + 21 * i, w / 4 + w * 5 / 8, 9 + 21 * i + 14);
    }
    return l;
}

// The request is copied into the picker, so the caller may free its own once the constructor
// returns.
CLocalValuePicker::CLocalValuePicker(CLocalSetupDlg* pOwner, CWnd* pPage, int nRow, const PickerRequest& req)
    : CDialog(204, pOwner), m_pOwner(pOwner), m_pPage(pPage), m_nRow(nRow), m_req(req) {}

BOOL CLocalValuePicker::Create() {
    return CDialog::Create(204, m_pOwner);
}

BOOL CLocalValuePicker::OnInitDialog() {
    CDialog::OnInitDialog();
    // Until this line m_layout.shown is 0, so OnCommand accepts no row and OnEraseBkgnd draws
    // none.
    m_layout = ComputePickerLayout(m_req);
    // The nine frame bitmaps need consecutive ids, row by row from the top left, because
    // OnEraseBkgnd picks them as r * 3 + c.
    for (int i = 0; i < 9; ++i) m_bmpFrame[i].LoadBitmap(IDB_PICKER_TL + static_cast<UINT>(i));
    m_bmpRow[0].LoadBitmap(IDB_PICKER_ROW_LEFT);
    m_bmpRow[1].LoadBitmap(IDB_PICKER_ROW_MID);
    m_bmpRow[2].LoadBitmap(IDB_PICKER_ROW_RIGHT);
    MoveWindow(&m_layout.window);
    for (int i = 0; i < m_layout.shown; ++i) {
        CClickLabel& l = m_lbl[i];
        // A static control reports no mouse clicks without SS_NOTIFY. The id carries the row
        // number, which OnCommand gets back by subtracting IDC_LABEL_FIRST.
        l.Create("", WS_CHILD | SS_NOTIFY, m_layout.label[i], this, IDC_LABEL_FIRST + static_cast<UINT>(i));
        l.SetBitmap(0, IDB_VALUE_LABEL);
        l.SetStyle(RGB(0, 210, 230), RGB(60, 60, 120), 0, TRUE, TRUE, 9, "Arial Bold");
        m_req.items[i][259] = 0;
        l.SetText(m_req.items[i]);
        l.MoveWindow(&m_layout.label[i]);
        l.ShowWindow(SW_SHOW);
    }
    SetWindowAlpha(m_hWnd, 255);
    return TRUE;
}

BOOL CLocalValuePicker::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == kStnClicked && id >= static_cast<int>(IDC_LABEL_FIRST) &&
        id < static_cast<int>(IDC_LABEL_FIRST) + m_layout.shown) {
        // ClosePicker ends in PostNcDestroy, which deletes this object. What is needed is
        // therefore copied to locals first, and nothing after the call may use a member.
        CLocalSetupDlg* owner = m_pOwner;
        CWnd* page = m_pPage;
        const int row = m_nRow;
        owner->OnPickerSelect(page, row, id - static_cast<int>(IDC_LABEL_FIRST));
        owner->ClosePicker();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CLocalValuePicker::OnEraseBkgnd(CDC* pDC) {
    const int w = m_layout.window.Width(), h = m_layout.window.Height();
    // Corners as they are, edges and centre stretched, a 5-pixel border.
    const int xs[4] = {0, 5, w - 5, w}, ys[4] = {0, 5, h - 5, h};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            DrawSkinBitmap(pDC, m_bmpFrame[r * 3 + c], xs[c], ys[r], xs[c + 1], ys[r + 1], TRUE, 0);
    for (int i = 0; i < m_layout.shown; ++i) {
        const CRect& b = m_layout.item[i];
        // A row strip runs from 5 to w - 5: a left cap of 5 pixels, a middle that takes up the
        // remaining width and a right cap of 6.
        DrawSkinBitmap(pDC, m_bmpRow[0], 5, b.top, 10, b.bottom, TRUE, 0);
        DrawSkinBitmap(pDC, m_bmpRow[1], 10, b.top, w - 11, b.bottom, TRUE, 0);
        DrawSkinBitmap(pDC, m_bmpRow[2], w - 11, b.top, w - 5, b.bottom, TRUE, 0);
    }
    return TRUE;
}

// Forget has to come before the delete, or the owner's slot would point to freed memory. It also
// means a picker must be allocated with new.
void CLocalValuePicker::PostNcDestroy() {
    if (m_pOwner) m_pOwner->Forget(this);
    delete this;
}

// ---------------------------------------------------------------- menu and pages

BOOL CLocalSetupPart::Create() {
    // The child style is set ahead of Create, so that the part lies inside the owner and m_rcPlace
    // counts in the owner's client coordinates.
    SetDialogStyle(WS_CHILD | WS_VISIBLE);
    return CDialog::Create(GetTemplateId(), m_pOwner);
}

// Derived parts call this first in their own OnInitDialog, so background and position are settled
// before they add controls.
BOOL CLocalSetupPart::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(m_nBack);
    MoveWindow(&m_rcPlace);
    return TRUE;
}

BOOL CLocalSetupPart::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, m_rcPlace.Width(), m_rcPlace.Height(), FALSE, 0);
    return TRUE;
}

// Same lifetime as the picker: made with new, ended through DestroyWindow, never deleted by the
// owner once its window exists.
void CLocalSetupPart::PostNcDestroy() {
    m_pOwner->Forget(this);
    delete this;
}

CLocalSetupMenu::CLocalSetupMenu(CLocalSetupDlg* pOwner)
    : CLocalSetupPart(pOwner, 201, IDB_LOCALSETUP_MENU_BG, CRect(14, 74, 188, 504)) {}

BOOL CLocalSetupMenu::OnInitDialog() {
    CLocalSetupPart::OnInitDialog();
    // Captions beyond kMaxEntries get no button, since m_btn has no room for them.
    const int n = std::min(static_cast<int>(m_pOwner->m_menuTexts.size()), kMaxEntries);
    for (int i = 0; i < n; ++i) {
        m_btn[i].Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(2, 1 + 40 * i, 172, 36 + 40 * i),
                        this, IDC_LOCAL_MENU_FIRST + static_cast<UINT>(i));
        SkinCaptionButton(m_btn[i], IDB_LOCALSETUP_MENU_BUTTON, m_pOwner->m_menuTexts[static_cast<size_t>(i)],
                          34, FALSE);
        m_btn[i].MoveWindow(2, 1 + 40 * i, 170, 35);
    }
    // Comes last because Select sets the state of the buttons made above and has the owner open
    // page 0.
    Select(0);
    return TRUE;
}

void CLocalSetupMenu::Select(int n) {
    // Goes through all the button slots; with three captions, buttons 3 and 4 have no window and
    // are skipped.
    for (int i = 0; i < kMaxEntries; ++i)
        if (m_btn[i].IsWindow()) m_btn[i].SetState(i == n ? 1 : 0);
    m_pOwner->ShowPage(n);
}

BOOL CLocalSetupMenu::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    // Only ids of buttons that exist are taken: three captions accept 450 to 452, and 451 selects
    // entry 1.
    if (HIWORD(wParam) == BN_CLICKED && id >= static_cast<int>(IDC_LOCAL_MENU_FIRST) &&
        id < static_cast<int>(IDC_LOCAL_MENU_FIRST) +
                 std::min(static_cast<int>(m_pOwner->m_menuTexts.size()), kMaxEntries)) {
        Select(id - static_cast<int>(IDC_LOCAL_MENU_FIRST));
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------- the window

CLocalSetupDlg::CLocalSetupDlg(CWnd* pParent, LocalSetupRecord* pRecord, BYTE nAlpha,
                               std::vector<std::unique_ptr<SiteNameEntry>>* pSiteNames, DrawModeRule rule)
    : CDialog(IDD_LOCAL_SETUP, pParent),
      m_pRecord(pRecord),
      m_pSiteNames(pSiteNames),
      m_drawRule(rule),
      m_menuTexts{LoadResString(IDS_GLOBAL), LoadResString(IDS_DEINTERLACE), LoadResString(IDS_CAMERA_NAME)},
      m_nAlpha(nAlpha) {}

// The loop walks a copy of the pointers, so each child's Forget can clear its slot meanwhile. The
// slots are still valid here, as members are destroyed only after this body.
CLocalSetupDlg::~CLocalSetupDlg() {
    // Children still up when the object goes (a window never shown) must not call back into it.
    for (CWnd* w : std::initializer_list<CWnd*>{m_pPicker, m_pGlobal, m_pDeinterlace, m_pCameraName, m_pMenu})
        if (w) w->DestroyWindow();
}

BOOL CLocalSetupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_LOCALSETUP_BG);
    m_btnSet.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(22, 1, 93, 66), this, IDC_LOCAL_SET);
    m_btnSet.SetBitmap(IDB_LOCALSETUP_SET);
    m_btnOk.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(400, 516, 497, 538), this, IDOK);
    SkinCaptionButton(m_btnOk, IDB_LOCALSETUP_BUTTON, IDS_OK, 0, TRUE);
    m_btnCancel.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(501, 516, 598, 538), this, IDCANCEL);
    SkinCaptionButton(m_btnCancel, IDB_LOCALSETUP_BUTTON, IDS_CANCEL, 0, TRUE);
    m_btnClose.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(580, 12, 606, 38), this,
                      IDC_LOCAL_CLOSE);
    m_btnClose.SetBitmap(IDB_LOCALSETUP_CLOSE);
    m_btnSet.MoveWindow(22, 1, 71, 65);
    m_btnOk.MoveWindow(400, 516, 97, 22);
    m_btnCancel.MoveWindow(501, 516, 97, 22);
    m_btnClose.MoveWindow(580, 12, 26, 26);
    // The size must agree with m_rcBack, which is used for painting the background and for the
    // drag test.
    MoveWindow(0, 0, 618, 546);
    CenterWindow();
    OnSet();
    SetWindowAlpha(m_hWnd, m_nAlpha);
    return TRUE;
}

void CLocalSetupDlg::OnSet() {
    m_btnSet.SetState(1);
    // A later press of the button finds the menu in place and just shows it, leaving the selected
    // page as it is.
    if (!m_pMenu) {
        m_pMenu = new CLocalSetupMenu(this);
        if (!m_pMenu->Create()) {
            delete m_pMenu;
            m_pMenu = nullptr;
            return;
        }
    }
    m_pMenu->ShowWindow(SW_SHOW);
}

void CLocalSetupDlg::ShowPage(int nPage) {
    ShowSharedPage(nPage);
}

CDialog* CLocalSetupDlg::ShowSharedPage(int nPage) {
    // The picker goes first because it holds a pointer to the page that opened it, and that page
    // may be destroyed next.
    ClosePicker();
    // Destroying a page clears its slot through Forget, so coming back builds it anew from the
    // data. Choosing the current page again keeps the existing one.
    if (nPage != 0 && m_pGlobal) m_pGlobal->DestroyWindow();
    if (nPage != 1 && m_pDeinterlace) m_pDeinterlace->DestroyWindow();
    if (nPage != 2 && m_pCameraName) m_pCameraName->DestroyWindow();
    CDialog* page = nullptr;
    switch (nPage) {
        case 0:
            page = PageIn(m_pGlobal, this);
            break;
        case 1:
            page = PageIn(m_pDeinterlace, this);
            break;
        case 2:
            page = PageIn(m_pCameraName, this);
            break;
        default:
            return nullptr;
    }
    if (!page || !page->IsWindow()) return nullptr;
    page->ShowWindow(SW_SHOW);
    return page;
}

void CLocalSetupDlg::ClosePicker() {
    // No delete or reset is needed here: the picker's PostNcDestroy does both.
    if (m_pPicker) m_pPicker->DestroyWindow();
}

void CLocalSetupDlg::OpenPicker(CWnd* pPage, int nRow, const PickerRequest& req) {
    ClosePicker();
    m_pPicker = new CLocalValuePicker(this, pPage, nRow, req);
    // A picker normally deletes itself when its window ends; after a failed Create that is done
    // here.
    if (!m_pPicker->Create()) {
        delete m_pPicker;
        m_pPicker = nullptr;
        return;
    }
    m_pPicker->ShowWindow(SW_SHOW);
}

void CLocalSetupDlg::OnPickerSelect(CWnd* pPage, int nRow, int nItem) {
    // The page is only compared by address, never dereferenced, so a result for a page that is
    // gone is dropped.
    if (pPage && pPage == m_pGlobal && nItem != -1) m_pGlobal->OnPickerResult(nRow, nItem);
}

void CLocalSetupDlg::Forget(const CWnd* pPart) {
    // Generic because each slot has its own pointer type. It only clears the slot; the part
    // deletes itself afterwards.
    const auto forget = [pPart](auto*& slot) {
        if (slot == pPart) slot = nullptr;
    };
    forget(m_pMenu);
    forget(m_pGlobal);
    forget(m_pDeinterlace);
    forget(m_pCameraName);
    forget(m_pPicker);
}

BOOL CLocalSetupDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_LOCAL_SET:
                OnSet();
                return TRUE;
            case IDC_LOCAL_CLOSE:
                // Ends the dialog as Cancel does, so the caller sees the same result. OK and
                // Cancel themselves go to the base class.
                CDialog::OnCancel();
                return TRUE;
            default:
                break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CLocalSetupDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, m_rcBack.left, m_rcBack.top, m_rcBack.right, m_rcBack.bottom, TRUE, 0);
    return TRUE;
}

LRESULT CLocalSetupDlg::OnNcHitTest(CPoint point) {
    const LRESULT def = CDialog::OnNcHitTest(point);
    CPoint client = point;
    ScreenToClient(&client);
    // Bare background is reported as a caption, which lets Windows drag the window by it; points
    // over a child keep the default answer.
    if (def == HTCLIENT && m_rcBack.PtInRect(client) && ChildWindowFromPoint(client) == this) {
        // Windows also sends this message when the pointer merely moves, so passing over bare
        // background closes the picker without a click.
        ClosePicker();
        return HTCAPTION;
    }
    return def;
}

BOOL CLocalSetupDlg::PreTranslateMessage(MSG* pMsg) {
    return DialogPreTranslateMessage(this, pMsg);
}
