/*
 * Edits each camera's privacy mask, with the record as the lasting copy and the canvas's model as
 * the working one. ShowCamera loads the stored bounds into the model; a press on the canvas comes
 * back through m_onPressed to StoreBounds, which writes the record and has the bounds line
 * redrawn. A timer running from OnInitDialog to OnDestroy keeps asking the host for the current
 * camera's picture.
 */
#include "setup/schedule/PrivacyRegionPage.h"

#include <cstdio>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

namespace {

void PrivacyRegionButtonLook(CSkinTextButton& b, const CString& caption, int points) {
    b.m_crCaption[0] = RGB(255, 255, 255);
    b.m_crCaption[1] = RGB(98, 235, 241);
    b.m_crCaption[2] = RGB(98, 235, 241);
    b.m_crCaption[3] = RGB(179, 185, 190);
    b.SetCaptionFont(points, 0, 700, "Arial Bold");
    b.SetCaption(0, caption, TRUE);
}

// Bounds are stored as single bytes, so a value outside 0 to 255 is clamped rather than wrapped:
// 300 becomes 255, not 44.
BYTE PrivacyRegionByte(int v) {
    return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

// The canvas size must match the model's grid at 4 pixels a cell: 356 / 4 = 89 columns, and 292 /
// 4 = 73 or 244 / 4 = 61 rows.
PrivacyRegionLayout ComputePrivacyRegionLayout(bool pal) {
    if (pal) return {CRect(25, 72, 25 + 356, 72 + 292), CRect(0, 370, 407, 390)};
    return {CRect(25, 92, 25 + 356, 92 + 244), CRect(0, 350, 407, 370)};
}

CString PrivacyBoundsText(const PrivacyBounds& b) {
    // Large enough for any values: the fixed text takes 38 characters and four ints at most 11
    // each, 82 in all plus the terminator.
    char buf[96];
    std::snprintf(buf, sizeof buf, "LEFT: %d    RIGHT: %d    TOP: %d    BOTTOM: %d", b.left, b.right, b.top,
                  b.bottom);
    return buf;
}

CSetupPrivacyRegionPage::CSetupPrivacyRegionPage()
    : CSetupPage(IDD_PRIVACY_REGION, {}, IDB_PRIVACY_REGION_BG) {}

CSetupPrivacyRegionPage::~CSetupPrivacyRegionPage() = default;

PrivacyBounds CSetupPrivacyRegionPage::StoredBounds(int c) const {
    const DbRecord& db = Record();
    // The values follow the member order of PrivacyBounds: left, right, top, bottom.
    return {db.Get(db::privacy_left, c), db.Get(db::privacy_right, c), db.Get(db::privacy_top, c),
            db.Get(db::privacy_bottom, c)};
}

void CSetupPrivacyRegionPage::StoreBounds(const PrivacyBounds& b) {
    DbRecord& db = Record();
    db.Set(db::privacy_left, m_nCamera, PrivacyRegionByte(b.left));
    db.Set(db::privacy_right, m_nCamera, PrivacyRegionByte(b.right));
    db.Set(db::privacy_top, m_nCamera, PrivacyRegionByte(b.top));
    db.Set(db::privacy_bottom, m_nCamera, PrivacyRegionByte(b.bottom));
    // The line is painted by OnEraseBkgnd, so the strip is invalidated with erasing on, after the
    // record holds the new values.
    InvalidateRect(&m_layout.textStrip, TRUE);
}

BOOL CSetupPrivacyRegionPage::OnInitDialog() {
    // The standard of the record the window edits; without a connection the PAL grid.
    m_bPal = !m_pSetup->m_facts.connected || Record().Get(db::video_standard) != 0;
    m_nBackBitmap = m_bPal ? IDB_PRIVACY_REGION_BG : IDB_PRIVACY_REGION_BG_NTSC;
    // OnEraseBkgnd draws into m_layout.textStrip, so the layout is set before the window work
    // below.
    m_layout = ComputePrivacyRegionLayout(m_bPal);
    CSetupPage::OnInitDialog();
    m_nChannels = SetupRowCount(m_pSetup->m_facts);

    const CString ch = LoadResString(IDS_CH);
    for (int n = 0; n < 16; ++n) {
        // Two rows of eight tabs: n = 9 lands at x = 8 + 49 = 57, y = 33.
        const int x = 8 + 49 * (n % 8), y = n < 8 ? 6 : 33;
        const CRect rc(x, y, x + 45, y + 22);
        CSkinTextButton& b = m_tab[static_cast<std::size_t>(n)];
        // All sixteen tabs are created, so loops over m_tab need no channel check; those past the
        // channel count are hidden.
        const bool shown = n < m_nChannels;
        b.Create("", (shown ? WS_VISIBLE : 0) | WS_CHILD | BS_PUSHBUTTON, rc, this,
                 IDC_PRIVACY_TAB_FIRST + static_cast<UINT>(n));
        b.SetBitmap(IDB_MOTION_AREA_TAB);
        b.MoveWindow(&rc);
        char caption[32];
        std::snprintf(caption, sizeof caption, "%s%02d", ch.c_str(), n + 1);
        PrivacyRegionButtonLook(b, caption, 8);
        b.ShowButton(shown);
    }
    struct Bottom {
        CSkinTextButton* b;
        UINT id, caption;
        int x;
        bool shown;
    };
    const Bottom bottoms[] = {{&m_btnSelectAll, IDC_PRIVACY_SELECT_ALL, IDS_SELECT_ALL, 2, false},
                              {&m_btnUnselectAll, IDC_PRIVACY_UNSELECT_ALL, IDS_UNSELECT_ALL, 2, true},
                              {&m_btnPrev, IDC_PRIVACY_PREV, IDS_PREV, 304, true}};
    for (const Bottom& bt : bottoms) {
        const CRect rc(bt.x, 396, bt.x + 97, 418);
        bt.b->Create("", (bt.shown ? WS_VISIBLE : 0) | WS_CHILD | BS_PUSHBUTTON, rc, this, bt.id);
        bt.b->SetBitmap(IDB_SAVEDPOS_BUTTON);
        bt.b->MoveWindow(&rc);
        PrivacyRegionButtonLook(*bt.b, LoadResString(bt.caption), 9);
        bt.b->ShowButton(bt.shown);
    }
    m_canvas.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, m_layout.canvas, this, IDC_PRIVACY_CANVAS);
    m_canvas.MoveWindow(&m_layout.canvas);
    m_canvas.LoadCellBitmaps();
    // SetPal rebuilds the table with every cell off, so it has to come before ShowCamera loads the
    // stored mask.
    m_canvas.Model().SetPal(m_bPal);
    // The canvas is a member of this page, so the captured pointer lives as long as the callback
    // does.
    m_canvas.m_onPressed = [this](const PrivacyBounds& b) { StoreBounds(b); };
    ShowCamera(0);
    SetTimer(kPrivacyRegionTimer, 100);
    return TRUE;
}

void CSetupPrivacyRegionPage::GrabPicture() {
    // The flag is reset before every request, so it does not carry over from an earlier picture or
    // another camera.
    m_canvas.m_bPictureValid = 0;
    if (m_pSetup && m_pSetup->m_pHost) m_pSetup->m_pHost->GrabChannelPicture(m_canvas, m_nCamera, true);
}

void CSetupPrivacyRegionPage::ShowCamera(int n) {
    if (n < 0 || n >= 16) return;
    // GrabPicture and the bounds line both read m_nCamera, so it changes first.
    m_nCamera = n;
    GrabPicture();
    // The model addresses its cells through its own camera number; ShowBounds before this call
    // would overwrite the previous camera's cells.
    m_canvas.Model().SetCamera(n);
    m_canvas.Model().ShowBounds(StoredBounds(n));
    m_canvas.Invalidate(FALSE);
    for (int t = 0; t < 16; ++t) m_tab[static_cast<std::size_t>(t)].SetState(t == n ? 1 : 0);
    InvalidateRect(&m_layout.textStrip, TRUE);
}

BOOL CSetupPrivacyRegionPage::OnEraseBkgnd(CDC* pDC) {
    CSetupPage::OnEraseBkgnd(pDC);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(RGB(0, 195, 195));
    CRect strip = m_layout.textStrip;
    // The text comes from the record, not from the model's cells, so it shows what is stored even
    // where ShowBounds clipped the mask to the grid.
    pDC->DrawText(PrivacyBoundsText(StoredBounds(m_nCamera)), &strip, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    return TRUE;
}

BOOL CSetupPrivacyRegionPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) != BN_CLICKED || Leaving()) return CSetupPage::OnCommand(wParam, lParam);
    if (id >= IDC_PRIVACY_TAB_FIRST && id < IDC_PRIVACY_TAB_FIRST + 16) {
        const int n = static_cast<int>(id - IDC_PRIVACY_TAB_FIRST);
        // A tab beyond the channel count is swallowed without changing the camera.
        if (n < m_nChannels) ShowCamera(n);
        return TRUE;
    }
    switch (id) {
        case IDC_PRIVACY_UNSELECT_ALL:
            m_canvas.Model().ClearAll();
            m_canvas.Invalidate(FALSE);
            // Clearing the model does not touch the record; four zeros are stored as the sign for
            // no mask.
            StoreBounds(PrivacyBounds{});
            return TRUE;
        case IDC_PRIVACY_PREV:
            SwitchTo(SetupSwitch::RecordGlobal);
            return TRUE;
        default:
            return CSetupPage::OnCommand(wParam, lParam);
    }
}

void CSetupPrivacyRegionPage::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kPrivacyRegionTimer) return CSetupPage::OnTimer(nIDEvent);
    // Only the picture is renewed here; the mask's cells stay as the last press or ShowCamera left
    // them.
    GrabPicture();
    m_canvas.Invalidate(FALSE);
}

void CSetupPrivacyRegionPage::OnDestroy() {
    KillTimer(kPrivacyRegionTimer);
    CSetupPage::OnDestroy();
}
