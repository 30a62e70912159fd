/*
 * Gives the content pages of the local search window a common frame, and holds two helpers for
 * their buttons and times. Create makes the page a visible child of the window, OnInitDialog loads
 * the background and sets the place, and OnEraseBkgnd paints it. Closing destroys the window,
 * after which PostNcDestroy takes the page out of its owner and deletes it. So a page has to be
 * made with new and must not be touched once its window is gone.
 */
#include "backup/LocalPage.h"

#include <algorithm>

#include "platform/resources/ResourceStrings.h"
#include "playback/CalendarMath.h"
#include "resources/ResourceIds.h"

void StyleLocalPageButton(CSkinTextButton& b, UINT caption) {
    b.SetCaptionFont(9, 0, 700, "Arial Bold");
    b.SetCaption(0, LoadResString(caption), TRUE);
    const COLORREF c[4] = {0xFFFFFF, 0xF1EB62, 0xF1EB62, 0xBEB9B3};
    std::copy(std::begin(c), std::end(c), b.m_crCaption);
}

CString FormatLocalTime(long long t, int dateFormat, int gap) {
    // Wall-clock seconds split as the fields they count, never through the PC's time zone.
    const CalendarFields f = CalendarFieldsOf(t < 0 ? 0 : t);
    // Month and day count from 0 in the fields, so 0 and 0 print as 01 and 01.
    const int y = f.year, mo = f.month + 1, d = f.day + 1;
    const char* sep = gap == 2 ? "  " : " ";
    CString s;
    if (dateFormat == 0)
        s.Format("%04d-%02d-%02d%s%02d:%02d:%02d", y, mo, d, sep, f.hour, f.minute, f.second);
    else if (dateFormat == 1)
        s.Format("%02d-%02d-%04d%s%02d:%02d:%02d", mo, d, y, sep, f.hour, f.minute, f.second);
    else if (dateFormat == 2)
        s.Format("%02d-%02d-%04d%s%02d:%02d:%02d", d, mo, y, sep, f.hour, f.minute, f.second);
    return s;
}

CLocalPage::CLocalPage(CLocalSearchDlg* owner, UINT templateId)
    : CDialog(templateId, owner), m_pOwner(owner), m_nTemplate(templateId) {}

BOOL CLocalPage::Create() {
    // Inside the window: a page made as a window of its own stands at its offset from the screen's corner.
    SetDialogStyle(WS_CHILD | WS_VISIBLE);
    return CDialog::Create(m_nTemplate, m_pOwner);
}

BOOL CLocalPage::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_LOCALSETUP_GLOBAL_BG);
    MoveWindow(kLocalPageX, kLocalPageY, kLocalPageW, kLocalPageH);
    return TRUE;
}

BOOL CLocalPage::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, kLocalPageW, kLocalPageH, TRUE, 0);
    return TRUE;
}

void CLocalPage::PostNcDestroy() {
    // The owner lets go of the page first, while the pointer is still valid.
    m_pOwner->ForgetPage(this);
    delete this;
}

BOOL CLocalPage::PreTranslateMessage(MSG* pMsg) {
    return DialogPreTranslateMessage(this, pMsg);
}
