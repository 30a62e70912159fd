/*
 * Carries the window behaviour and the leaving protocol of the older setup pages. A dialog edits
 * its own copies of both records, and RunSubDialog takes a sub-dialog's copies back only when it
 * ends with IDOK. A page that leaves by a button goes through Leave, which saves the edits, sets
 * the code for NextPage and ends the dialog. A close message from outside skips the saving and
 * also ends an open sub-dialog.
 */
#include "setup/old/OldSetupPage.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/ComboBox.h"
#include "platform/ui/DlgControls.h"
#include "ui/SkinDlgControl.h"
#include "setup/old/OldSetupPages.h"

// A record of the wrong form is ignored, and that member stays as it was default-constructed.
COldSetupDialog::COldSetupDialog(UINT idd, CWnd* parent, int modelKind, const DbRecord& r2200,
                                 const DbRecord& r1280)
    : CDialog(idd, parent), m_nModelKind(modelKind) {
    // The copies keep their own form whatever the caller hands over: only a record of that form is taken.
    if (r2200.Layout() == DbLayout::Long2200) static_cast<DbRecord&>(m_db2200) = r2200;
    if (r1280.Layout() == DbLayout::Short1280) static_cast<DbRecord&>(m_db1280) = r1280;
}

void COldSetupDialog::TakeRecords(const COldSetupDialog& from) {
    m_db2200 = from.m_db2200;
    m_db1280 = from.m_db1280;
}

BOOL COldSetupDialog::PreTranslateMessage(MSG* pMsg) {
    // Enter would otherwise reach the dialog as IDOK, which COldSetupPage::OnCommand takes as save
    // and leave.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void COldSetupDialog::PlaceWindow(int w, int h) {
    MoveWindow(0, 0, w, h);
    CenterWindow();
    m_rcBack = CRect(0, 0, w, h);
    // m_bDragBody is read only here, so it has to be set before PlaceWindow is called.
    m_rcDrag = m_bDragBody ? m_rcBack : CRect(0, 0, w, 20);
}

void COldSetupDialog::SetBackground(UINT nBitmapId) {
    // The old bitmap is released first, because a CBitmap must not hold one when another is loaded
    // into it.
    m_bmpBack.DeleteObject();
    m_bmpBack.LoadBitmap(nBitmapId);
    if (IsWindow()) Invalidate(TRUE);
}

BOOL COldSetupDialog::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, m_rcBack.left, m_rcBack.top, m_rcBack.right, m_rcBack.bottom, FALSE, 0);
    return TRUE;
}

LRESULT COldSetupDialog::OnNcHitTest(CPoint point) {
    return SkinDragHitTest(this, point, m_rcDrag, CDialog::OnNcHitTest(point));
}

COldSetupPage::COldSetupPage(UINT idd, CWnd* parent, const OldPageArgs& a, const DbRecord& r2200,
                             const DbRecord& r1280)
    : COldSetupDialog(idd, parent, a.modelKind, r2200, r1280),
      m_nDBVersion(a.dbVersion),
      m_nDvrIndex(a.slot),
      m_nExtFlag(a.extFlag),
      m_pHost(a.host) {}

BOOL COldSetupPage::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_pHost) m_pHost->RegisterWindow(m_hWnd);
    return TRUE;
}

void COldSetupPage::SetPageButtons(const UINT (&ids)[4], int own) {
    for (int i = 0; i < 4; ++i) {
        m_pageIds[i] = ids[i];
        if (i == own) {
            m_btnPage[i].SetState(1);
            // The own button is disabled as a window, an unavailable page's only through
            // EnableButton, so OnCommand tests both before leaving.
            m_btnPage[i].EnableWindow(FALSE);
        } else if (!OldSetupPageAvailable(i + 1)) {
            m_btnPage[i].EnableButton(FALSE);
        }
    }
}

BOOL COldSetupPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        static constexpr int kCodes[4] = {kOldPageDisplay, kOldPageRecord, kOldPageSystem, kOldPageEvent};
        // The codes stand in the same order as the ids given to SetPageButtons. A click on a
        // disabled button is still consumed with TRUE.
        for (int i = 0; i < 4; ++i)
            if (id == m_pageIds[i])
                return (m_btnPage[i].IsWindowEnabled() && m_btnPage[i].IsButtonEnabled() ? Leave(kCodes[i])
                                                                                         : void()),
                       TRUE;
        if (id == IDOK) return Leave(kOldPageSave), TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void COldSetupPage::Leave(int code) {
    // Runs while the controls still exist, since SaveEdits reads from them.
    SaveEdits();
    m_nNext = code;
    if (m_pHost) m_pHost->UnregisterWindow(m_hWnd);
    EndDialog(code == kOldPageSave ? IDOK : IDCANCEL);
}

LRESULT COldSetupPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETUP_CLOSE) {
        // The connection closed or withdrew the right: the page's edits go, as with CLOSE.
        m_nNext = kOldSetupClosed;
        // Set before the sub-dialog ends, so that RunSubDialog does not take its records when
        // DoModal returns.
        m_bClosed = true;
        if (m_pHost) m_pHost->UnregisterWindow(m_hWnd);
        if (m_pSubDialog) m_pSubDialog->EndDialog(IDCANCEL);
        EndDialog(IDCANCEL);
        return 0;
    }
    // Covers Escape and CLOSE, which do not pass through Leave. After Leave it is a second call
    // for the same window.
    if (message == WM_DESTROY && m_pHost) m_pHost->UnregisterWindow(m_hWnd);
    return CDialog::WindowProc(message, wParam, lParam);
}

void OldFillCombo(CComboBox& cb, std::initializer_list<const char*> texts) {
    cb.ResetContent();
    for (const char* t : texts) cb.AddString(t);
}

void OldFillNumbers(CComboBox& cb, int first, int last, const char* format) {
    cb.ResetContent();
    for (int v = first; v <= last; ++v) {
        CString t;
        t.Format(format, v);
        cb.AddString(t);
    }
}

void OldSelect(CComboBox& cb, unsigned value) {
    // The unsigned comparison also catches a negative number converted by the caller. In a list of
    // 5, value 4 is selected and 5 clears the selection.
    cb.SetCurSel(value < static_cast<unsigned>(cb.GetCount()) ? static_cast<int>(value) : -1);
}

int OldSelection(const CComboBox& cb) {
    const int i = cb.GetCurSel();
    return i >= 0 && i < cb.GetCount() ? i : -1;
}

INT_PTR COldSetupPage::RunSubDialog(COldSetupDialog& dlg) {
    if (m_onSubDialog) m_onSubDialog(dlg);
    // Set only while the sub-dialog runs, so WindowProc never ends one that is already gone.
    m_pSubDialog = &dlg;
    const INT_PTR r = dlg.DoModal();
    m_pSubDialog = nullptr;
    if (r == IDOK && !m_bClosed) TakeRecords(dlg);
    return r;
}

void OldStoreText(DbRecord& rec, const DbText& field, int i, const CString& text) {
    BYTE* slot = rec.Span(field.f, i);
    if (!slot) return;
    // One byte is kept for the terminator: with width 16 and textMax 20, an 18-character text is
    // cut to 15 and the zero goes to index 15.
    const int room = std::min<int>(field.f.textMax, field.f.width - 1);
    const std::size_t n = std::min<std::size_t>(text.GetLength(), room < 0 ? 0 : room);
    std::memcpy(slot, text.c_str(), n);
    slot[n] = 0;
}

void OldSkinControl(CWnd& control, const DlgControl& row) {
    SkinDlgControl(control, row);
    // The size is put back after skinning, and only for skin buttons; other controls keep what
    // SkinDlgControl gave them.
    if (dynamic_cast<CSkinButton*>(&control))
        control.MoveWindow(row.rect.left, row.rect.top, row.rect.right - row.rect.left,
                           row.rect.bottom - row.rect.top);
}
