/*
 * Edits the times at which e-mail reports are due, with controls chosen by the mode given to the
 * constructor. A control is known by its cell number 0-6, which links the layout, the command id,
 * the record field and the popup item. A click in OnCommand opens a day list or a three-row slider
 * popup with the stored values. The result handlers check the answer, write it to the record and
 * have ShowCell redraw the cell from there.
 */
#include "setup/events/SetupEmailReportTimePage.h"

#include <cstdio>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupPopup.h"

namespace {

// Day 0 is Sunday. The position is the stored value and also the index in the popup list.
constexpr UINT kReportDayNames[7] = {IDS_SUNDAY,   IDS_MONDAY, IDS_TUESDAY, IDS_WEDNESDAY,
                                     IDS_THURSDAY, IDS_FRIDAY, IDS_SATURDAY};

// The time field of a cell (by index, id - 790), or null.
const DbU8* ReportTimeField(int k) {
    // Cells 0 and 1 are captions and cell 5 is the weekday, so they have no time field and give
    // null, as does any other number.
    switch (k) {
        case 2:
            return &db::report_time_1;
        case 3:
            return &db::report_time_2;
        case 4:
            return &db::report_time_3;
        case 6:
            return &db::report_time_4;
        default:
            return nullptr;
    }
}

// Reverses the choice of item made in OnCommand; the two must be changed together. An unknown item
// gives -1, for which ReportTimeField returns null.
int ReportTimeCellOfItem(int item) {
    switch (item) {
        case kReportTimeStartItem:
            return 2;
        case kReportTimeEndItem:
            return 3;
        case kReportTimeDailyItem:
            return 4;
        case kReportTimeWeeklyItem:
            return 6;
        default:
            return -1;
    }
}

}  // namespace

// Mode 0 shows the start and end captions with their times, mode 1 a single time, and any other
// mode a weekday beside a time. Cells not placed here are not created by the page.
EmailReportTimeLayout ComputeEmailReportTimeLayout(int mode) {
    EmailReportTimeLayout l;
    auto put = [&l](int k, int x, int y, int w) {
        l.shown[static_cast<std::size_t>(k)] = true;
        l.rect[static_cast<std::size_t>(k)] = CRect(x, y, x + w, y + 14);
    };
    if (mode == 0) {
        put(0, 15, 9, 100);
        put(1, 15, 32, 100);
        put(2, 180, 8, 190);
        put(3, 180, 31, 190);
        // Only the two-line mode has row bars drawn behind it by OnEraseBkgnd.
        l.bars = 2;
    } else if (mode == 1) {
        put(4, 180, 8, 190);
    } else {
        put(5, 45, 8, 100);
        put(6, 180, 8, 190);
    }
    return l;
}

// Each part gets at least two digits: 7, 5, 0 reads "07 : 05 : 00". Out-of-range bytes from the
// record are shown as they are, and even three times 255 fits the buffer.
CString ReportTimeText(BYTE h, BYTE m, BYTE s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d : %02d : %02d", h, m, s);
    return buf;
}

// A day past 6 gives an empty text, which OnCommand later takes as the sign not to open the day
// list.
CString ReportDayText(std::uint32_t day) {
    return day < 7 ? LoadResString(kReportDayNames[day]) : CString();
}

CSetupEmailReportTimePage::CSetupEmailReportTimePage(int mode)
    : CSetupPage(IDD_SETUP_EMAIL_REPORT_TIME, {}, IDB_LOCALSETUP_GLOBAL_BG), m_nMode(mode) {}

CSetupEmailReportTimePage::~CSetupEmailReportTimePage() = default;

// Null for a number outside 0-6 and for a cell this mode does not show, so callers test the result
// instead of the mode.
CSkinLabel* CSetupEmailReportTimePage::Control(int k) const {
    return k >= 0 && k < 7 ? m_ctl[static_cast<std::size_t>(k)].get() : nullptr;
}

BOOL CSetupEmailReportTimePage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    m_bmpBar.LoadBitmap(IDB_LOCALSETUP_ROW);
    m_layout = ComputeEmailReportTimeLayout(m_nMode);
    for (int k = 0; k < 7; ++k) {
        if (!m_layout.shown[static_cast<std::size_t>(k)]) continue;
        const CRect rc = m_layout.rect[static_cast<std::size_t>(k)];
        // Command ids are the first label's id plus the cell number, which lets OnCommand get the
        // cell back by subtraction.
        const UINT id = IDC_REPORTTIME_START_LABEL + static_cast<UINT>(k);
        std::unique_ptr<CSkinLabel> c;
        if (k < 2) {
            c = std::make_unique<CSkinLabel>();
            c->Create("", WS_CHILD | WS_VISIBLE, rc, this, id);
            c->SetStyle(0x785A5A, 0x785A5A, 0x785A5A, FALSE, TRUE, 9, "Arial Bold");
            c->SetText(LoadResString(k == 0 ? IDS_START : IDS_END).c_str());
        } else {
            c = std::make_unique<CSetupCell>();
            c->Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, rc, this, id);
            c->SetBitmap(0, IDB_VALUE_LABEL);
            c->SetStyle(0xE6D200, 0x783C3C, 0x783C3C, TRUE, TRUE, 9, "Arial Bold");
            c->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
        }
        // The control has to be stored before ShowCell, which finds it through Control and would
        // otherwise return without setting a text.
        m_ctl[static_cast<std::size_t>(k)] = std::move(c);
        ShowCell(k);
    }
    m_btnPrev = std::make_unique<CSkinTextButton>();
    CreateSetupPrevButton(*m_btnPrev, this, IDC_SETUP_PAGE_BUTTON);
    return TRUE;
}

// Captions keep the text they got at creation. Time cells read elements 0, 1 and 2 of their field
// as hour, minute and second.
void CSetupEmailReportTimePage::ShowCell(int k) {
    CSkinLabel* c = Control(k);
    if (!c || k < 2) return;
    if (k == 5) {
        c->SetText(ReportDayText(Record().Get(db::report_time_item)).c_str());
        return;
    }
    const DbU8* f = ReportTimeField(k);
    if (!f) return;
    const DbRecord& r = Record();
    c->SetText(ReportTimeText(r.Get(*f, 0), r.Get(*f, 1), r.Get(*f, 2)).c_str());
}

BOOL CSetupEmailReportTimePage::OnEraseBkgnd(CDC* pDC) {
    CSetupPage::OnEraseBkgnd(pDC);
    // Bars are 23 pixels high and touch: the first covers y 5-28, the second 28-51.
    for (int b = 0; b < m_layout.bars; ++b)
        DrawSkinBitmap(pDC, m_bmpBar, 0, 5 + 23 * b, 403, 28 + 23 * b, TRUE, 0);
    return TRUE;
}

void CSetupEmailReportTimePage::OnMouseMove(UINT nFlags, CPoint point) {
    // Moving the mouse over the page itself closes an open popup.
    if (m_pSetup) m_pSetup->ClosePopups();
    CSetupPage::OnMouseMove(nFlags, point);
}

BOOL CSetupEmailReportTimePage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (Leaving()) return TRUE;
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == BN_CLICKED && id == IDC_SETUP_PAGE_BUTTON) {
        if (m_pSetup) m_pSetup->ClosePopups();
        SwitchTo(SetupSwitch::EmailRegistration);
        return TRUE;
    }
    const int k = static_cast<int>(id) - static_cast<int>(IDC_REPORTTIME_START_LABEL);
    // The cast leaves out the two captions, which are plain labels. An id from another control
    // gives a number Control answers with null, so those commands go on to the base class.
    auto* cell = dynamic_cast<CSetupCell*>(Control(k));
    if (code != 0 || !cell || !m_pSetup) return CSetupPage::OnCommand(wParam, lParam);
    RECT rc;
    cell->GetWindowRect(&rc);
    if (k == 5) {
        CString text;
        cell->GetWindowText(text);
        if (text.IsEmpty()) return TRUE;
        ListPopupRequest req;
        for (UINT s : kReportDayNames) req.texts.push_back(LoadResString(s));
        req.rcAnchor = rc;
        req.nAnchorX = cell->PressPoint().x;
        req.nAnchorY = cell->PressPoint().y;
        req.nWidth = 140;
        m_pSetup->OpenListPopup(this, kReportTimeDayItem, req, FALSE);
        return TRUE;
    }
    const DbU8* f = ReportTimeField(k);
    if (!f) return TRUE;
    const DbRecord& r = Record();
    SliderPopupRequest req;
    req.nRows = 3;
    // The popup starts from the stored time, in the order hour, minute, second that
    // OnSliderPopupResult expects back.
    req.nVal1 = r.Get(*f, 0);
    req.nVal2 = r.Get(*f, 1);
    req.nVal3 = r.Get(*f, 2);
    req.rcAnchor = rc;
    req.nAnchorX = cell->PressPoint().x;
    req.nAnchorY = cell->PressPoint().y;
    req.nWidth = 358;
    // Only cells 2, 3, 4 and 6 get this far, as the others have no time field, so the last choice
    // stands for cell 6.
    const int item = k == 2   ? kReportTimeStartItem
                     : k == 3 ? kReportTimeEndItem
                     : k == 4 ? kReportTimeDailyItem
                              : kReportTimeWeeklyItem;
    m_pSetup->OpenSliderPopup(this, item, req, TRUE);
    return TRUE;
}

void CSetupEmailReportTimePage::OnListPopupResult(int nItemType, int nIndex) {
    // The day list is the one list this page opens, and only indexes 0-6 are stored.
    if (Leaving() || nItemType != kReportTimeDayItem || nIndex < 0 || nIndex >= 7) return;
    Record().Set(db::report_time_item, static_cast<BYTE>(nIndex));
    ShowCell(5);
}

// All three parts are checked before the first is written, so a refused time such as 24, 0, 0
// leaves the old one whole and not half replaced.
void CSetupEmailReportTimePage::OnSliderPopupResult(int nItemType, int a, int b, int c) {
    if (Leaving()) return;
    const int k = ReportTimeCellOfItem(nItemType);
    const DbU8* f = ReportTimeField(k);
    // Only this mode's cells open pickers.
    if (!f || !Control(k)) return;
    // The picker's ranges are a day's; a value past them is not stored.
    if (a < 0 || a > 23 || b < 0 || b > 59 || c < 0 || c > 59) return;
    DbRecord& r = Record();
    r.Set(*f, 0, static_cast<BYTE>(a));
    r.Set(*f, 1, static_cast<BYTE>(b));
    r.Set(*f, 2, static_cast<BYTE>(c));
    ShowCell(k);
}
