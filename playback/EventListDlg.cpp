/*
 * Shows a recorder's events of one kind at a time and requests playback of the chosen one.
 * RebuildRows turns answer records into EventRows, FillEventList picks the rows of the current
 * kind into m_shown, and OnNotify supplies cell texts when the list asks. In whole-answer mode a
 * filter click refills the list at once; in paged mode a change of kind sends a request, and
 * OnEventPageResult rebuilds rows and list from the answer. OnPlay leaves a play origin with the
 * host, from which OnInitDialog restores filter, page and row.
 */
#include "playback/EventListDlg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/base/ByteOrder.h"
#include "platform/resources/ResourceStrings.h"
#include "records/CommandCodes.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr COLORREF kEventListInk = RGB(60, 60, 120);
constexpr int kEventListColumns = 3;

// The rows stand in the same order as the window list OnInitDialog hands to CreateDlgControls, so
// a change to one needs the same change in the other. Rectangles are left, top, right, bottom.
// LVS_OWNERDATA means the list stores no texts and asks for them in OnNotify.
constexpr DlgControl kEventListControls[] = {
    {IDC_EVENT_ALARM, CtlClass::Button, {2, 0, 135, 24}, IDB_TAB3_LEFT, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_EVENT_ALARM + 1, CtlClass::Button, {135, 0, 268, 24}, IDB_TAB3_MID, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_EVENT_ALARM + 2, CtlClass::Button, {268, 0, 401, 24}, IDB_TAB3_RIGHT, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_EVENT_LIST,
     CtlClass::ListCtrl,
     {2, 26, 401, 388},
     0,
     WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDATA},
    {IDC_EVENT_PREV, CtlClass::Button, {205, 396, 302, 418}, IDB_SAVEDPOS_BUTTON, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_EVENT_PLAY, CtlClass::Button, {304, 396, 401, 418}, IDB_SAVEDPOS_BUTTON, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_EVENT_OK, CtlClass::Button, {258, 368, 355, 390}, IDB_SAVEDPOS_BUTTON, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_EVENT_PAGE_BACK,
     CtlClass::Button,
     {4, 368, 34, 390},
     IDB_EVENT_PAGE_BACK,
     WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_EVENT_PAGE_FORWARD,
     CtlClass::Button,
     {218, 368, 248, 390},
     IDB_EVENT_PAGE_FORWARD,
     WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_EVENT_PAGE_COUNT, CtlClass::Static, {130, 373, 210, 390}, 0, WS_VISIBLE},
    {IDC_EVENT_PAGE_FIELD, CtlClass::Edit, {42, 370, 122, 387}, 0, WS_VISIBLE | ES_AUTOHSCROLL},
};

void EventListTextButton(CSkinTextButton& b, UINT caption, COLORREF selected, COLORREF disabled) {
    b.SetCaptionFont(9, 0, 700, "Arial Bold");
    b.SetCaption(0, LoadResString(caption), TRUE);
    // One caption colour per button state: white first, the selected colour for the two middle
    // states, the disabled one last.
    const COLORREF c[4] = {RGB(255, 255, 255), selected, selected, disabled};
    std::copy(std::begin(c), std::end(c), b.m_crCaption);
}

}  // namespace

// Trusts `count`: the buffer must hold count times 12 or 24 bytes, which RebuildRows ensures by
// clamping first. Multi-byte fields are big-endian. With 24-byte records, row 2 starts at byte 48
// and its start time is read from byte 64.
EventRows BuildEventRows(int modelType, const BYTE* records, int count) {
    EventRows out;
    if (!records || count <= 0) return out;
    const bool small = modelType == 6;
    const int size = small ? 12 : 24;
    // Capping before the reserve also bounds the memory a large count can claim.
    const int n = std::min(count, kEventListMaxRows);
    out.rows.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const BYTE* r = records + static_cast<std::size_t>(i) * size;
        EventRow e;
        if (small) {
            e.channels = r[0];
            e.kind = r[1];
            e.start = bo::ReadBE32(r + 4);
            e.end = bo::ReadBE32(r + 8);
        } else {
            e.channels = bo::ReadBE32(r);
            e.kind = r[4];
            e.words[0] = bo::ReadBE32(r + 8);
            e.words[1] = bo::ReadBE32(r + 12);
            e.start = bo::ReadBE32(r + 16);
            e.end = bo::ReadBE32(r + 20);
        }
        AppendEventRow(out, e);
    }
    return out;
}

bool AppendEventRow(EventRows& rows, EventRow e) {
    if (rows.rows.size() >= static_cast<std::size_t>(kEventListMaxRows)) return false;
    // Counts per kind, so kinds 1, 2, 1 get ordinals 0, 0, 1. A row of another kind is still
    // stored but counted nowhere, and its ordinal of -1 can never equal a selected list row.
    const int k = e.kind == 1 ? 0 : e.kind == 2 ? 1 : (e.kind == 4 || e.kind == 7) ? 2 : -1;
    e.ordinal = k >= 0 ? rows.counts[k]++ : -1;
    rows.rows.push_back(e);
    return true;
}

CString EventListCellText(const EventRow& r, int column, int modelType, const EventListColumns& cols,
                          int dateFormat) {
    if (column == 0) return FormatEventTime(r.start, dateFormat);
    // In a two-column list column 1 holds either the channels or the end time, as cols.channels
    // says; a column outside the layout gives an empty text.
    if (cols.count == 2) {
        if (column != 1) return CString();
        return cols.channels ? EventChannelText(modelType, r.channels) : FormatEventTime(r.end, dateFormat);
    }
    if (column == 1) return FormatEventTime(r.end, dateFormat);
    return column == 2 ? EventChannelText(modelType, r.channels) : CString();
}

void FillEventListCtrl(CListCtrl& list, const EventRows& rows, int kind, int modelType,
                       const EventListColumns& cols, int dateFormat, bool newestFirst) {
    // Columns go one by one from index 0, since the rest move down after each removal. Items are
    // removed first so that none outlives its columns.
    list.DeleteAllItems();
    while (list.GetColumnCount() > 0) list.DeleteColumn(0);
    for (int c = 0; c < cols.count; ++c) list.InsertColumn(c, "", LVCFMT_LEFT, cols.width[c]);
    int item = 0;
    // `item` advances only for rows that match, which keeps the list indexes consecutive: for kind
    // 1, rows of kinds 1, 2, 1 become items 0 and 1.
    const auto add = [&](const EventRow& r) {
        if (static_cast<int>(r.kind) != kind) return;
        list.InsertItem(item, EventListCellText(r, 0, modelType, cols, dateFormat));
        for (int c = 1; c < std::max(cols.count, 2); ++c)
            list.SetItemText(item, c, EventListCellText(r, c, modelType, cols, dateFormat));
        ++item;
    };
    // Newest first is simply the answer walked backwards; nothing is sorted by time here.
    if (newestFirst)
        for (auto it = rows.rows.rbegin(); it != rows.rows.rend(); ++it) add(*it);
    else
        for (const EventRow& r : rows.rows) add(r);
}

bool EventListPaged(int modelType) {
    return modelType == 2 || modelType == 5 || modelType == 7;
}

int EventFilterKind(int modelType, int button) {
    switch (button) {
        case 0:
            return 1;
        case 1:
            return 2;
        default:
            // The third button stands for kind 7 on model types 5 and 7 and for kind 4 elsewhere.
            // Any button number other than 0 and 1 ends up here too.
            return modelType == 5 || modelType == 7 ? 7 : 4;
    }
}

int EventKindIndex(int kind) {
    // Both third-button kinds fold into index 2, so the model type is needed to turn the index
    // back: 2 becomes 7 on type 5 but 4 on type 3. Unknown kinds share index 0 with kind 1.
    return kind == 2 ? 1 : (kind == 4 || kind == 7) ? 2 : 0;
}

int EventKindOfIndex(int modelType, int index) {
    return EventFilterKind(modelType, index == 1 ? 1 : index == 2 ? 2 : 0);
}

CString FormatEventTime(long long t, int dateFormat) {
    CString s;
    const std::time_t tt = static_cast<std::time_t>(t < 0 ? 0 : t);
    std::tm tm{};
    // The seconds are broken down as UTC, with no shift to the local time zone. Time 86399 in
    // format 1 reads "01-01-1970 23:59:59".
    if (!gmtime_r(&tt, &tm)) return s;
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
    const int y = tm.tm_year + 1900, mo = tm.tm_mon + 1, d = tm.tm_mday;
    switch (dateFormat) {
        case 0:
            s.Format("%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, tm.tm_hour, tm.tm_min, tm.tm_sec);
            break;
        case 1:
            s.Format("%02d-%02d-%04d %02d:%02d:%02d", mo, d, y, tm.tm_hour, tm.tm_min, tm.tm_sec);
            break;
        case 2:
            s.Format("%02d-%02d-%04d %02d:%02d:%02d", d, mo, y, tm.tm_hour, tm.tm_min, tm.tm_sec);
            break;
        default:
            break;
    }
    return s;
}

CString EventChannelText(int modelType, DWORD channels) {
    CString s;
    // Here the value is a channel number, not a mask: 0 gives "01".
    if (modelType == 6) {
        s.Format("%02d", static_cast<int>(channels) + 1);
        return s;
    }
    // Bits 0-15 are read and higher ones ignored. Mask 0x5 gives "01 03 " with its trailing space,
    // and an empty mask gives an empty text.
    for (int c = 0; c < 16; ++c) {
        if (!(channels & (1u << c))) continue;
        CString one;
        one.Format("%02d ", c + 1);
        s += one;
    }
    return s;
}

EventListColumns EventListColumnsOf(int modelType) {
    // The two-column layout leaves `channels` at its default of true, so these types show start
    // and channels but no end time. The third width is unused.
    if (modelType == 5 || modelType == 7) return {2, {180, 334, 0}};
    if (modelType == 6) return {3, {160, 160, 334}};
    return {};
}

int EventPageFromField(const CString& text, int lastPage) {
    // At most nine digits keeps the value within a 32-bit long, so strtol cannot overflow.
    if (text.IsEmpty() || text.GetLength() > 9) return -1;
    // Checked before strtol, which would otherwise accept leading spaces, a sign or trailing text.
    for (const char* p = text.c_str(); *p; ++p)
        if (*p < '0' || *p > '9') return -1;
    const long n = std::strtol(text.c_str(), nullptr, 10);
    // The field counts from 1 and the result from 0. With lastPage 4, "5" gives 4, while "0" and
    // "6" give -1.
    return n >= 1 && n <= static_cast<long>(lastPage) + 1 ? static_cast<int>(n - 1) : -1;
}

int StepEventPage(int page, int lastPage, int step) {
    // A step past an end lands on the opposite end: with lastPage 4, page 4 plus 1 gives 0 and
    // page 0 minus 1 gives 4. With a single page both directions stay at 0.
    const int p = page + step;
    if (p < 0) return lastPage;
    if (p > lastPage) return 0;
    return p;
}

bool EventPlayAvailable(const PanelScreens& s, bool connected) {
    if (s.singleMode || !connected) return false;
    return s.connPlaying || s.anyIdle;
}

// ---- the page -------------------------------------------------------------------------------------------

CEventListDlg::CEventListDlg(CRemotePanelDlg* panel)
    : CEventListDlg(panel, PanelPage::SearchEventList, false) {}

CEventListDlg::CEventListDlg(CRemotePanelDlg* panel, PanelPage slot, bool backup)
    : CPanelPage(panel, slot), m_bBackup(backup) {}

CPanelPage* CEventListDlg::Make(CRemotePanelDlg& panel, const PanelPageArgs&) {
    return new CEventListDlg(&panel);
}

void CEventListDlg::RebuildRows() {
    int count = 0;
    const int type = Panel()->ModelType();
    const std::vector<BYTE> recs = Panel()->DayRecords(type == 6, &count);
    // The reported count may not exceed the whole records in the buffer: 100 bytes hold four
    // 24-byte records, so a count of 10 becomes 4. A negative count becomes 0.
    count = std::clamp(count, 0, static_cast<int>(recs.size() / (type == 6 ? 12 : 24)));
    m_rows = BuildEventRows(type, recs.data(), count);
}

BOOL CEventListDlg::OnInitDialog() {
    CPanelPage::OnInitDialog();
    CRemotePanelDlg& p = *Panel();
    const int type = p.ModelType();
    IRemotePanelHost* host = p.Host();
    const PanelConnInfo conn = host ? host->ConnInfo() : PanelConnInfo{};
    m_bPaged = EventListPaged(type);
    // In whole-answer mode the rows must exist before the first filter is picked below, because
    // that choice looks at the counts per kind.
    if (!m_bPaged) RebuildRows();

    m_bmpBack.LoadBitmap(IDB_LOCALSETUP_GLOBAL_BG);
    CreateDlgControls(this, kEventListControls,
                      {&m_btnFilter[0], &m_btnFilter[1], &m_btnFilter[2], &m_list, &m_btnPrev, &m_btnPlay,
                       &m_btnOk, &m_btnBack, &m_btnForward, &m_lblPages, &m_edPage},
                      SkinDlgControl);
    for (const DlgControl& row : kEventListControls) {
        if (CWnd* w = GetDlgItem(static_cast<int>(row.id)))
            w->MoveWindow(&row.rect);  // skinning sized the buttons
    }
    // Leaves room for the page controls: the arguments are left, top, width and height, so the
    // list ends at 364, above the buttons that start at 368.
    if (m_bPaged) m_list.MoveWindow(2, 26, 399, 338);
    m_list.SetSkin(kEventListColumns, kEventListInk, TRUE, 9, "Arial Bold");
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // The caption follows the same split by model type as the third button's kind in
    // EventFilterKind.
    const UINT third = type == 5 || type == 7 ? IDS_VIDEO_LOSS : IDS_AUDIO;
    const UINT captions[3] = {IDS_ALARM, IDS_MOTION, third};
    for (int i = 0; i < 3; ++i)
        EventListTextButton(m_btnFilter[i], captions[i], RGB(97, 184, 13), RGB(171, 174, 178));
    EventListTextButton(m_btnPlay, IDS_PLAY, RGB(98, 235, 241), RGB(179, 185, 190));
    EventListTextButton(m_btnPrev, IDS_PREV, RGB(98, 235, 241), RGB(179, 185, 190));
    EventListTextButton(m_btnOk, IDS_OK, RGB(98, 235, 241), RGB(179, 185, 190));
    m_lblPages.SetStyle(kEventListInk, kEventListInk, 0, FALSE, TRUE, 9, "Arial Bold");

    // Play is hidden in Single mode; otherwise it starts disabled and waits for a row to be chosen
    // in OnNotify.
    const PanelScreens screens = host ? host->PlayScreens() : PanelScreens{};
    if (screens.singleMode)
        m_btnPlay.ShowWindow(SW_HIDE);
    else
        m_btnPlay.EnableButton(FALSE);
    if (!m_bPaged) {
        m_edPage.SetWindowText("");
        for (CWnd* w :
             std::initializer_list<CWnd*>{&m_edPage, &m_lblPages, &m_btnOk, &m_btnBack, &m_btnForward})
            w->ShowWindow(SW_HIDE);
    }
    // True for versions above 1.4: 1.5 and 2.0 pass, 1.4 does not.
    const bool newer3 = type == 3 && (conn.major > 1 || (conn.major == 1 && conn.minor > 4));
    if (m_bPaged || (type == 3 && !newer3) || (m_bBackup && type != 3)) m_btnPrev.ShowWindow(SW_HIDE);
    // Registered under the slot's own target, so the backup list and the normal one are told
    // apart. OnDestroy takes the handle back out.
    if (host)
        host->RegisterWindow(m_bBackup ? PostTarget::BackupEventPage : PostTarget::EventListPage, m_hWnd);

    // The backup list gets a default origin instead of the host's, so no earlier play decides its
    // filter.
    const PlayOrigin o = host && !m_bBackup ? host->GetPlayOrigin() : PlayOrigin{};
    if (conn.present) {
        if (!m_bPaged) {
            int button = 0;
            if (o.active)
                button = o.eventKind <= 2 ? o.eventKind : 0;
            else
                button = m_rows.counts[0] ? 0 : m_rows.counts[1] ? 1 : m_rows.counts[2] ? 2 : 0;
            OnFilter(button);
        } else if (!o.active) {
            // m_nKindFilter still holds 0, so kind 2 counts as a change and OnFilter requests its
            // page 0. The last page is 0 until the answer comes, which keeps the page controls
            // hidden.
            OnFilter(1);
            UpdatePageControls();
        } else {
            // Set directly and not through OnFilter, which would go back to page 0 and send a new
            // request. The kept answer is shown instead, with the page numbers stored beside it.
            m_nKindFilter = EventKindOfIndex(type, o.eventKind);
            SelectFilterButton(o.eventKind <= 2 ? o.eventKind : 0);
            const ConnSearchState::OriginAnswers a = host->OriginAnswers();
            m_nPage = a.eventPage;
            m_nLastPage = a.eventLastPage;
            RebuildRows();
            FillEventList();
            UpdatePageControls();
        }
        // Must follow the fill, which clears the selection. A row outside the current list is
        // ignored by RestoreSelection.
        if (o.row != -1) RestoreSelection(o.row);
    }
    return TRUE;
}

void CEventListDlg::OnDestroy() {
    if (IRemotePanelHost* h = Panel()->Host()) h->UnregisterWindow(m_hWnd);
    CPanelPage::OnDestroy();
}

void CEventListDlg::SelectFilterButton(int button) {
    for (int i = 0; i < 3; ++i) m_btnFilter[i].SetState(i == button ? 1 : 0);
}

void CEventListDlg::FillEventList() {
    m_nSelected = -1;
    // Type, columns and date format are kept with the fill, so texts drawn later match the columns
    // laid out here.
    m_nListType = Panel()->ModelType();
    m_cols = EventListColumnsOf(m_nListType);
    m_nDateFormat = Panel()->Host() ? Panel()->Host()->DateFormat() : 0;
    // m_shown holds indexes into m_rows: with filter kind 1, rows of kinds 1, 2, 1 give {0, 2},
    // and list row 1 shows m_rows.rows[2]. Any change to m_rows therefore needs a refill.
    m_shown.clear();
    for (std::size_t i = 0; i < m_rows.rows.size(); ++i)
        if (static_cast<int>(m_rows.rows[i].kind) == m_nKindFilter) m_shown.push_back(static_cast<int>(i));
    m_list.DeleteAllItems();
    while (m_list.GetColumnCount() > 0) m_list.DeleteColumn(0);
    for (int c = 0; c < m_cols.count; ++c) m_list.InsertColumn(c, "", LVCFMT_LEFT, m_cols.width[c]);
    // Only the number of rows is handed over, which keeps a long answer cheap to show.
    m_list.SetItemCount(static_cast<int>(m_shown.size()));
    if (m_btnPlay.IsWindowVisible()) m_btnPlay.EnableButton(FALSE);
    OnListFilled();
}

void CEventListDlg::OnFilter(int button) {
    // Clicks are dropped while the panel waits, so a filter change cannot start a second request
    // over a pending one.
    if (button < 0 || button > 2 || Panel()->Waiting()) return;
    const int kind = EventFilterKind(Panel()->ModelType(), button);
    if (!m_bPaged) {
        m_nKindFilter = kind;
        FillEventList();
    } else if (kind != m_nKindFilter) {
        // The filter and page change now, but the rows are replaced when OnEventPageResult runs.
        // Clicking the current kind again sends nothing.
        m_nKindFilter = kind;
        m_nPage = 0;
        SendEventPageRequest(kind, 0);
    }
    SelectFilterButton(button);
}

void CEventListDlg::SendEventPageRequest(int kind, int page) {
    Panel()->SendPanelRequest(EventPageReq(static_cast<DWORD>(kind), static_cast<DWORD>(page)), false, true);
}

void CEventListDlg::UpdatePageControls() {
    CWnd* controls[] = {&m_edPage, &m_lblPages, &m_btnOk, &m_btnBack, &m_btnForward};
    // A last page of 0 means a single page, so there is nothing to step through and the whole
    // group is hidden.
    if (m_nLastPage <= 0) {
        m_edPage.SetWindowText("");
        for (CWnd* w : controls) w->ShowWindow(SW_HIDE);
        return;
    }
    CString page, count;
    // Pages count from 0 inside and from 1 on screen: page 2 of last page 4 reads "3" and "/  5".
    page.Format("%d", m_nPage + 1);
    count.Format("/  %d", m_nLastPage + 1);
    m_edPage.SetWindowText(page);
    m_lblPages.SetText(count);
    for (CWnd* w : controls) w->ShowWindow(SW_SHOW);
}

// Moves the number in the field without asking the recorder; the request goes out when OnPageOk
// runs.
void CEventListDlg::OnPageStep(int step) {
    if (!m_bPaged) return;
    m_nPage = StepEventPage(m_nPage, m_nLastPage, step);
    CString page;
    page.Format("%d", m_nPage + 1);
    m_edPage.SetWindowText(page);
}

void CEventListDlg::OnPageOk() {
    if (!m_bPaged || Panel()->Waiting()) return;
    CString text;
    m_edPage.GetWindowText(text);
    // The field is the source here, so a typed number and one reached by stepping take the same
    // path.
    const int asked = EventPageFromField(text, m_nLastPage);
    if (asked < 0) {
        // Not a page of this answer: the field shows the page that is.
        CString page;
        page.Format("%d", m_nPage + 1);
        m_edPage.SetWindowText(page);
        return;
    }
    m_nPage = asked;
    SendEventPageRequest(m_nKindFilter, asked);
}

void CEventListDlg::OnEventPageResult(int page, int lastPage) {
    if (!m_bPaged) return;
    m_nPage = page;
    m_nLastPage = lastPage;
    UpdatePageControls();
    // Rows come before the list, since the fill indexes into the new m_rows.
    RebuildRows();
    FillEventList();
}

void CEventListDlg::RestoreSelection(int row) {
    if (row < 0 || row >= m_list.GetItemCount()) return;
    // Both flags are set because OnNotify takes a row as chosen only when it is selected and
    // focused together.
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(row, FALSE);
    m_nSelected = row;
}

BOOL CEventListDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == IDC_EVENT_LIST && hdr->code == LVN_GETDISPINFO) {
        // The list draws or reads a row: its text from the table.
        auto* di = reinterpret_cast<NMLVDISPINFO*>(lParam);
        const int item = di->item.iItem;
        if ((di->item.mask & LVIF_TEXT) && di->item.pszText && di->item.cchTextMax > 0) {
            // The buffer is emptied first, so a row number outside m_shown reads as an empty text.
            di->item.pszText[0] = 0;
            if (item >= 0 && item < static_cast<int>(m_shown.size())) {
                const CString t = EventListCellText(m_rows.rows[static_cast<std::size_t>(m_shown[item])],
                                                    di->item.iSubItem, m_nListType, m_cols, m_nDateFormat);
                // Leaves one place for the closing zero: a buffer of 10 takes at most 9
                // characters.
                const int n = std::min(t.GetLength(), di->item.cchTextMax - 1);
                std::memcpy(di->item.pszText, t.c_str(), static_cast<std::size_t>(n));
                di->item.pszText[n] = 0;
            }
        }
        if (pResult) *pResult = 0;
        return TRUE;
    }
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
    if (!nm || nm->hdr.idFrom != IDC_EVENT_LIST || nm->hdr.code != LVN_ITEMCHANGED)
        return CPanelPage::OnNotify(wParam, lParam, pResult);
    if (pResult) *pResult = 0;
    const bool chosen = (nm->uChanged & LVIF_STATE) &&
                        (nm->uNewState & (LVIS_SELECTED | LVIS_FOCUSED)) == (LVIS_SELECTED | LVIS_FOCUSED);
    if (!chosen) {
        // Only the loss of the current row clears the choice. When the selection moves from row 2
        // to row 5 and the notice about row 2 arrives last, it no longer matches m_nSelected and
        // row 5 stays chosen.
        if (!(nm->uNewState & LVIS_SELECTED) && nm->iItem == m_nSelected) {
            m_nSelected = -1;
            m_btnPlay.EnableButton(FALSE);
        }
        return TRUE;
    }
    m_nSelected = nm->iItem;
    IRemotePanelHost* host = Panel()->Host();
    if (!host) return TRUE;
    // The screens are read afresh at each choice, as the mode may have changed since the page
    // opened.
    const PanelScreens s = host->PlayScreens();
    if (s.singleMode) {
        m_btnPlay.ShowWindow(SW_HIDE);
        return TRUE;
    }
    m_btnPlay.EnableButton(EventPlayAvailable(s, host->ConnInfo().present) ? TRUE : FALSE);
    return TRUE;
}

const EventRow* CEventListDlg::SelectedEventRow() const {
    if (m_nSelected < 0) return nullptr;
    // Kind and ordinal are both needed, because each kind counts from 0. The pointer leads into
    // m_rows and is good until the next RebuildRows.
    for (const EventRow& r : m_rows.rows)
        if (static_cast<int>(r.kind) == m_nKindFilter && r.ordinal == m_nSelected) return &r;
    return nullptr;
}

void CEventListDlg::OnPlay() {
    CRemotePanelDlg& p = *Panel();
    IRemotePanelHost* host = p.Host();
    const EventRow* row = SelectedEventRow();
    if (row && host) {
        const int type = p.ModelType();
        // For these recorders the request carries an end of 0 in place of the event's own end
        // time.
        const bool openEnd = host->ConnInfo().productV11 && type != 5 && type != 7;
        const PanelRequest req = EventListPlayReq(type, p.m_dwChannelMask, m_nKindFilter, row->words,
                                                  row->start, openEnd ? 0 : row->end);
        // Words, index and origin are stored only once the request has been accepted, so a refused
        // one leaves the host's earlier play data as it was.
        if (p.SendPanelRequest(req, false, false)) {
            host->SetEventWords(row->words[0], row->words[1]);
            host->SetPlayEventIndex(m_nKindFilter, m_nSelected);
            PlayOrigin o;
            o.active = 1;
            o.originPage = PlayOrigin::kEventList;
            o.row = m_nSelected;
            o.mask = p.m_dwChannelMask;
            // Saved as the index 0-2, not the kind value; OnInitDialog turns it back with
            // EventKindOfIndex.
            o.eventKind = static_cast<BYTE>(EventKindIndex(static_cast<int>(row->kind)));
            o.start = row->start;
            host->SetPlayOrigin(o, m_bPaged ? m_nPage : 0, m_bPaged ? m_nLastPage : 0);
        }
    }
    // Reached on every path, also when no row was chosen or the request was refused.
    p.Close();
}

void CEventListDlg::OnBack() {
    CRemotePanelDlg& p = *Panel();
    // The paged types have no page to go back to, and their Prev button is hidden in OnInitDialog
    // as well.
    switch (p.ModelType()) {
        case 2:
        case 5:
        case 7:
            return;
        case 3:
            if (!p.Waiting()) p.PostOpenPage(PanelPage::EventTime);
            return;
        default:
            p.PostOpenPage(PanelPage::IntervalSearch);
            return;
    }
}

BOOL CEventListDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // The edit field's notifications go to the base class before the click test, so none of its
    // codes is taken for a button press.
    if (id == IDC_EVENT_PAGE_FIELD) return CPanelPage::OnCommand(wParam, lParam);
    if (code != BN_CLICKED) return CPanelPage::OnCommand(wParam, lParam);
    switch (id) {
        case IDC_EVENT_ALARM:
        case IDC_EVENT_ALARM + 1:
        case IDC_EVENT_ALARM + 2:
            // The three filter ids are consecutive, so the difference is the button number 0-2.
            OnFilter(static_cast<int>(id - IDC_EVENT_ALARM));
            return TRUE;
        case IDC_EVENT_PLAY:
            OnPlay();
            return TRUE;
        case IDC_EVENT_PREV:
            OnBack();
            return TRUE;
        case IDC_EVENT_OK:
            OnPageOk();
            return TRUE;
        case IDC_EVENT_PAGE_BACK:
            OnPageStep(-1);
            return TRUE;
        case IDC_EVENT_PAGE_FORWARD:
            OnPageStep(1);
            return TRUE;
        default:
            return CPanelPage::OnCommand(wParam, lParam);
    }
}

LRESULT CEventListDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_EVENT_PAGE_RESULT) {
        // Going through a signed 32-bit value keeps negative numbers intact: 0xFFFFFFFF arrives as
        // -1, whatever the width of WPARAM.
        OnEventPageResult(static_cast<int>(static_cast<std::int32_t>(wParam)),
                          static_cast<int>(static_cast<std::int32_t>(lParam)));
        return 0;
    }
    return CPanelPage::WindowProc(message, wParam, lParam);
}

BOOL CEventListDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 403, 417, TRUE, 0);
    // TRUE reports the background as painted, so no default erase follows.
    return TRUE;
}
