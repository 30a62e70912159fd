/*
 * Lists the panel's log records page by page and starts details, playback and printing from the
 * chosen one. The All page fills the panel's table through LoadLogRecords, Event rebuilds it from
 * the connection's cache when connected, and the remaining pages use the table as it stands.
 * FillList lets the page rules pick the records and keeps m_nRowRecord, which turns a list row
 * into a table index; selection and printing go through that map. A selection arrives by OnNotify,
 * and OnItemChanged stores the record and sets the buttons that OnDetails and OnPlay then serve.
 * The table has to be ready before FillList, and the rows before RestoreSelection.
 */
#include "logs/RemoteLogListDlg.h"

#include <algorithm>
#include <cstring>

#include "logs/LogPrint.h"
#include "platform/resources/ResourceStrings.h"
#include "records/CommandCodes.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr COLORREF kRemoteLogListInk = 0x783C3C;
// The sum is 726 pixels in a list 399 wide, so the last column, which starts at 390, is mostly
// reached by scrolling.
constexpr int kRemoteLogListWidths[kLogColumns] = {50, 150, 120, 70, 336};

// Print at 2; on the All page Details at 205 and Play at 304; elsewhere the second button at 304.
constexpr DlgControl kRemoteLogListControls[] = {
    {IDC_REMOTELOG_LIST,
     CtlClass::ListCtrl,
     {2, 2, 401, 391},
     0,
     WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
    {IDC_REMOTELOG_PRINT,
     CtlClass::Button,
     {2, 396, 99, 418},
     IDB_SAVEDPOS_BUTTON,
     WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_REMOTELOG_DETAILS_ALL,
     CtlClass::Button,
     {205, 396, 302, 418},
     IDB_SAVEDPOS_BUTTON,
     WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_REMOTELOG_SECOND,
     CtlClass::Button,
     {304, 396, 401, 418},
     IDB_SAVEDPOS_BUTTON,
     WS_VISIBLE | BS_PUSHBUTTON},
};

void RemoteLogListButton(CSkinTextButton& b, UINT caption) {
    b.SetCaptionFont(9, 0, 700, "Arial Bold");
    b.SetCaption(0, LoadResString(caption), TRUE);
    const COLORREF c[4] = {0xFFFFFF, 0xF1EB62, 0xF1EB62, 0xBEB9B3};
    std::copy(std::begin(c), std::end(c), b.m_crCaption);
}

// Indexed by the numeric value of LogPageKind, so the order here must follow the enum.
constexpr PanelPage kRemoteLogListSlots[kLogPageKinds] = {
    PanelPage::LogAll,    PanelPage::LogPower, PanelPage::LogRecord,  PanelPage::LogOperation,
    PanelPage::LogClient, PanelPage::LogEvent, PanelPage::LogArchive,
};

}  // namespace

// ---- what the pages share ----

void LoadLogRecords(CRemotePanelDlg& panel) {
    panel.m_pLogRecord.clear();
    IRemotePanelHost* host = panel.Host();
    LogLoadInput in;
    // Everything below that reads the connection hangs on this flag; without it the loader gets an
    // input with no answer and no cache.
    in.connected = host && host->ConnInfo().present;
    LogBlocks cache;
    if (in.connected) {
        in.fromCache = host->GetPlayOrigin().active != 0;
        // The cache is fetched just when a play origin is active, which is the state OnPlay leaves
        // behind; otherwise the loader sees an empty one. It is declared outside this block
        // because the input holds a pointer to it until the load is done.
        if (in.fromCache) cache = host->LogCache(kLogRecordBlock);
        in.cache = &cache;
        in.answer = panel.m_pAnswer.data();
        // The stored length is held between 0 and the buffer size, so the loader cannot be told to
        // read past the buffer.
        in.answerLen = std::clamp(panel.m_nAnswerLen.load(), 0, static_cast<int>(panel.m_pAnswer.size()));
    }
    LogLoadResult r = LoadLogRecords(panel.ModelType(), in);
    // The cache copy is made before the table is moved out on the next line; the other way round,
    // an emptied table would be saved.
    if (r.cacheReplaced) host->SaveLogCache(kLogRecordBlock, LogBlocksOf(r.table));
    panel.m_pLogRecord = std::move(r.table);
    // Clearing bytes and length makes an answer count for one load: a second call does not decode
    // it again.
    std::memset(panel.m_pAnswer.data(), 0, panel.m_pAnswer.size());
    panel.m_nAnswerLen = 0;
}

// Sets the channel mask and the start time and no other field of the payload.
PanelRequest LogPlayReq(const RemoteLogRecord& r) {
    TimeRangePayload p;
    p.Set(TimeRangePayload::channel_mask, r.Get(RemoteLogRecord::channel_le));
    p.Set(TimeRangePayload::start_time, r.Get(RemoteLogRecord::time_le));
    return {cmd::PLAY_ON_REQ, p.ToVector()};
}

LogRights LogRightsOf(const CRemotePanelDlg& panel) {
    LogRights r;
    IRemotePanelHost* host = panel.Host();
    if (!host) return r;
    // One snapshot serves all the fields, so they describe the same state of the connection.
    const PanelConnInfo c = host->ConnInfo();
    r.connected = c.present;
    // The recorder restricts its log by user exactly where the login set the extended panel flag.
    r.userRights = c.present && c.archiveLog;
    r.userIndex = c.present ? c.userIndex : 0;
    return r;
}

// Single mode or a missing connection rules play out. Past that, one of the two is enough:
// connPlaying, or an idle screen.
bool CanPlayOnScreen(const PanelScreens& s, bool connected) {
    if (s.singleMode || !connected) return false;
    return s.connPlaying || s.anyIdle;
}

// ---- the page ----

CRemoteLogListDlg::CRemoteLogListDlg(CRemotePanelDlg* panel, LogPageKind kind)
    : CPanelPage(panel, SlotOf(kind)), m_kind(kind), m_row(LogPageRowOf(kind)) {
    m_nIDTemplate = m_row.templateId;
}

// Being static, it can serve the base-class initialiser, before m_kind is set. A kind outside the
// table falls back to the All slot.
PanelPage CRemoteLogListDlg::SlotOf(LogPageKind kind) {
    const int i = static_cast<int>(kind);
    return kRemoteLogListSlots[i >= 0 && i < kLogPageKinds ? i : 0];
}

// The order matters: buttons are disabled first, then the table is made ready, the list filled and
// the selection restored. Restoring sends a change notice that may enable the buttons, and
// disabling them later would undo that.
BOOL CRemoteLogListDlg::OnInitDialog() {
    CPanelPage::OnInitDialog();
    CRemotePanelDlg& p = *Panel();
    m_bmpBack.LoadBitmap(IDB_LOCALSETUP_GLOBAL_BG);
    CreateDlgControls(this, kRemoteLogListControls, {&m_list, &m_btnPrint, &m_btnDetails, &m_btnPlay},
                      SkinDlgControl);
    // Puts the controls back on their table rectangles after skinning, as on the detail pages.
    for (const DlgControl& row : kRemoteLogListControls)
        if (CWnd* w = GetDlgItem(static_cast<int>(row.id))) w->MoveWindow(&row.rect);
    m_list.SetSkin(kLogColumns, kRemoteLogListInk, TRUE, 9, "Arial Bold");
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    for (int i = 0; i < kLogColumns; ++i) m_list.InsertColumn(i, "", LVCFMT_LEFT, kRemoteLogListWidths[i]);

    RemoteLogListButton(m_btnPrint, IDS_PRINT);
    RemoteLogListButton(m_btnDetails, IDS_DETAILS);
    RemoteLogListButton(m_btnPlay, IDS_PLAY);
    // The second place holds Details on the Operation and Archive pages, Play on All and Event.
    const bool allPage = m_kind == LogPageKind::All;
    const bool detailsSecond = m_row.detailsId == IDC_REMOTELOG_SECOND;
    if (!allPage) {
        m_btnDetails.ShowWindow(SW_HIDE);
        if (detailsSecond) {
            // Row 3 of the control table is the second place, at 304. The window moves but keeps
            // its own id, so its clicks still arrive as IDC_REMOTELOG_DETAILS_ALL. Reordering the
            // table would break this index.
            m_btnDetails.MoveWindow(&kRemoteLogListControls[3].rect);
            m_btnDetails.ShowWindow(SW_SHOW);
        }
    }
    m_btnDetails.EnableButton(FALSE);
    IRemotePanelHost* host = p.Host();
    const PanelScreens screens = host ? host->PlayScreens() : PanelScreens{};
    // Hidden where the page has no play or single mode is on; elsewhere shown but disabled until a
    // row is chosen.
    if (!m_row.play || screens.singleMode)
        m_btnPlay.ShowWindow(SW_HIDE);
    else
        m_btnPlay.EnableButton(FALSE);

    if (allPage) {
        LoadLogRecords(p);
    } else if (m_kind == LogPageKind::Event && host && host->ConnInfo().present) {
        // The cache as the last All page left it, so a page reopened after its play shows the same log.
        const LogBlocks cache = host->LogCache(kLogRecordBlock);
        // Sized first, with at most kLogTableRecords blank records, and then loaded one by one.
        // The byte count is the smaller of the block's size and kLogRecordBlock, so a block of 200
        // bytes is read for 200 and a longer one is cut.
        p.m_pLogRecord.assign(std::min<std::size_t>(cache.size(), kLogTableRecords), RemoteLogRecord());
        for (std::size_t i = 0; i < p.m_pLogRecord.size(); ++i)
            p.m_pLogRecord[i].Load(cache[i].data(), std::min<std::size_t>(cache[i].size(), kLogRecordBlock));
    }
    FillList();
    if (m_row.reselect) RestoreSelection();
    return TRUE;
}

void CRemoteLogListDlg::FillList() {
    CRemotePanelDlg& p = *Panel();
    const int type = p.ModelType();
    const int dateFormat = p.Host() ? p.Host()->DateFormat() : 0;
    m_list.DeleteAllItems();
    // Holds the table index of each list row. If the rules pick records 0, 3 and 7, row 1 stands
    // for record 3.
    m_nRowRecord = LogPageRowMap(m_kind, type, LogRightsOf(p), p.m_pLogRecord);
    for (const int index : m_nRowRecord) {
        const LogColumnTexts t =
            LogPageColumnTexts(m_kind, type, p.m_pLogRecord[static_cast<std::size_t>(index)], dateFormat);
        // Rows are appended in map order, so row number and position in m_nRowRecord stay equal. A
        // sorted list style would break that link.
        const int row = m_list.InsertItem(m_list.GetItemCount(), t[0]);
        for (int c = 1; c < kLogColumns; ++c) m_list.SetItemText(row, c, t[c]);
    }
}

void CRemoteLogListDlg::RestoreSelection() {
    CRemotePanelDlg& p = *Panel();
    // m_nSelectedLog carries the sequence number left by the detail page's Prev. A result outside
    // the list leaves nothing selected.
    const int row = LogReselectRow(p.m_pLogRecord, m_nRowRecord, p.m_nSelectedLog);
    if (row < 0 || row >= m_list.GetItemCount()) return;
    // Both states are set together because OnNotify takes a row as chosen only when it sees both.
    // The notice this causes runs OnItemChanged, which fills m_nSelRecord and sets the buttons.
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // The row to the top: past it first, then back.
    m_list.EnsureVisible(m_list.GetItemCount() - 1, FALSE);
    m_list.EnsureVisible(row, FALSE);
}

BOOL CRemoteLogListDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        const UINT id = LOWORD(wParam);
        if (id == IDC_REMOTELOG_PRINT) {
            OnPrint();
            return TRUE;
        }
        // One Details button on every page that has one (moved to the second place off the All page).
        if (id == IDC_REMOTELOG_DETAILS_ALL && m_row.detailsId) {
            OnDetails();
            return TRUE;
        }
        // This id belongs to the Play button alone, even on pages where Details stands in its
        // place.
        if (id == IDC_REMOTELOG_SECOND && m_row.play) {
            OnPlay();
            return TRUE;
        }
    }
    return CPanelPage::OnCommand(wParam, lParam);
}

BOOL CRemoteLogListDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
    if (!nm || nm->hdr.idFrom != IDC_REMOTELOG_LIST || nm->hdr.code != LVN_ITEMCHANGED)
        return CPanelPage::OnNotify(wParam, lParam, pResult);
    if (pResult) *pResult = 0;
    // Selected is 2 and focused is 1, so a new state of 3 counts as chosen, while 0, 1 or 2 does
    // not.
    const bool chosen = (nm->uChanged & LVIF_STATE) &&
                        (nm->uNewState & (LVIS_SELECTED | LVIS_FOCUSED)) == (LVIS_SELECTED | LVIS_FOCUSED);
    OnItemChanged(nm->iItem, chosen);
    return TRUE;
}

// A notice without a choice matters on the Event page alone, where it drops the record and
// disables Play; other pages keep the last chosen record. A chosen row is taken through
// m_nRowRecord, with both the row and the index checked.
void CRemoteLogListDlg::OnItemChanged(int row, bool chosen) {
    if (!m_row.play && !m_row.detailsId) return;
    if (!chosen) {
        if (m_kind == LogPageKind::Event) {
            m_nSelRecord = -1;
            m_btnPlay.EnableButton(FALSE);
        }
        return;
    }
    CRemotePanelDlg& p = *Panel();
    if (row < 0 || row >= static_cast<int>(m_nRowRecord.size())) return;
    const int index = m_nRowRecord[static_cast<std::size_t>(row)];
    if (index < 0 || index >= static_cast<int>(p.m_pLogRecord.size())) return;
    m_nSelRecord = index;
    const LogSelection s =
        LogPageSelection(m_kind, p.ModelType(), p.m_pLogRecord[static_cast<std::size_t>(index)]);
    if (m_row.detailsId) {
        m_btnDetails.EnableButton(s.details ? TRUE : FALSE);
        // The item is kept from an earlier row if this one has no details; Details is disabled
        // then, so it is not used.
        if (s.details) m_nSelItem = s.item;
    }
    if (!m_row.play) return;
    IRemotePanelHost* host = p.Host();
    const PanelScreens screens = host ? host->PlayScreens() : PanelScreens{};
    // Checked again on selection, since single mode may have been switched on after the page
    // opened.
    if (screens.singleMode) {
        m_btnPlay.ShowWindow(SW_HIDE);
        return;
    }
    // A play value other than Screen and Disable leaves the button unchanged.
    if (s.play == LogSelection::Play::Screen) {
        // No connection leaves the button as it was.
        if (host && host->ConnInfo().present)
            m_btnPlay.EnableButton(CanPlayOnScreen(screens, true) ? TRUE : FALSE);
    } else if (s.play == LogSelection::Play::Disable) {
        m_btnPlay.EnableButton(FALSE);
    }
}

void CRemoteLogListDlg::OnDetails() {
    CRemotePanelDlg& p = *Panel();
    // Catches the initial -1 as well as an index beyond the present table.
    if (m_nSelRecord < 0 || m_nSelRecord >= static_cast<int>(p.m_pLogRecord.size())) return;
    const LogDetailTarget t = LogPageDetailTarget(
        m_kind, p.ModelType(), p.m_pLogRecord[static_cast<std::size_t>(m_nSelRecord)], m_nSelItem);
    PanelPageArgs a;
    // The detail page's Prev turns this number back into a page, so both mappings must change
    // together. Pages other than Operation and Archive give 0.
    a.sourcePage = m_kind == LogPageKind::Operation ? 1 : m_kind == LogPageKind::Archive ? 2 : 0;
    a.record = m_nSelRecord;
    // For a schedule record the option field carries the variant instead, matching the page opened
    // below.
    a.option = t.schedule ? t.variant : t.option;
    // The detail view replaces this page once this click is done.
    p.PostOpenPage(t.schedule ? PanelPage::ScheduleDetail : PanelPage::SetupDetail, a);
}

void CRemoteLogListDlg::OnPlay() {
    CRemotePanelDlg& p = *Panel();
    IRemotePanelHost* host = p.Host();
    if (host && m_nSelRecord >= 0 && m_nSelRecord < static_cast<int>(p.m_pLogRecord.size())) {
        const RemoteLogRecord& r = p.m_pLogRecord[static_cast<std::size_t>(m_nSelRecord)];
        // The origin is recorded only after the request was sent. Its active flag makes the next
        // LoadLogRecords read the cache, and its mask comes from the panel, not from the record.
        if (p.SendPanelRequest(LogPlayReq(r), false, false)) {
            PlayOrigin o;
            o.active = 1;
            o.fromLog = 1;
            o.logPage = m_kind == LogPageKind::Event ? 1 : 0;
            o.start = r.Get(RemoteLogRecord::time_le);
            o.mask = p.m_dwChannelMask;
            host->SetPlayOrigin(o, 0, 0);
        }
    }
    // Reached on every path, with or without a request sent.
    p.Close();
}

// The result has as many entries as the list has rows. With three rows and the second rejected it
// is text, empty, text. An index that no longer fits the table gives an empty entry too.
std::vector<LogPrintRow> CRemoteLogListDlg::PrintRows() const {
    CRemotePanelDlg& p = *Panel();
    const int type = p.ModelType();
    const LogRights rights = LogRightsOf(p);
    const int dateFormat = p.Host() ? p.Host()->DateFormat() : 0;
    std::vector<LogPrintRow> rows;
    rows.reserve(m_nRowRecord.size());
    for (const int index : m_nRowRecord) {
        if (index < 0 || index >= static_cast<int>(p.m_pLogRecord.size())) {
            rows.emplace_back();
            continue;
        }
        const RemoteLogRecord& r = p.m_pLogRecord[static_cast<std::size_t>(index)];
        // A row the print rule rejects keeps its place, empty.
        if (LogPageListsRecord(m_kind, type, rights, r, true))
            rows.emplace_back(LogPageColumnTexts(m_kind, type, r, dateFormat));
        else
            rows.emplace_back();
    }
    return rows;
}

void CRemoteLogListDlg::OnPrint() {
    const CString title = LoadResString(m_row.titleId);
    IRemotePanelHost* host = Panel()->Host();
    CString file;
    // The result is kept for LastPrint, and the call fills in the file name that the notice uses.
    // Without a host the folder is empty and no message is shown.
    m_lastPrint = PrintLogList(m_row.documentName, title, kRemoteLogPrintFrame, PrintRows(),
                               host ? host->LogFolder() : CString(), &file);
    const CString notice = LogPrintNotice(m_lastPrint, file);
    if (host && !notice.IsEmpty()) host->ShowMessage(this, notice);
}

BOOL CRemoteLogListDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 403, 417, TRUE, 0);
    return TRUE;
}
