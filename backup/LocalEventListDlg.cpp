/*
 * Gathers the events held in the .idx files of a model's downloaded sets into one row table and
 * lists them one kind at a time. OnInitDialog reads the table once, builds the controls and opens
 * a first filter; after that OnFilter and FillList only change which rows the list shows. A
 * selection is kept as an ordinal within the current kind, so m_nKindFilter and m_nSelected
 * together name a row. OnPlay looks that row up again and posts its times to the owner, with an
 * index of the rows of its kind.
 */
#include "backup/LocalEventListDlg.h"

#include <algorithm>
#include <utility>

#include "backup/LocalFileListDlg.h"
#include "backup/LocalTimeLineDlg.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/sys/File.h"
#include "platform/ui/DlgControls.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace fs = std::filesystem;

namespace {

constexpr COLORREF kLocalEventInk = RGB(60, 60, 120);
// The range area is read as up to 16 blocks of 3600 record slots each; block 2, for example,
// starts 7200 records past kRangeAreaAt.
constexpr int kLocalEventRangeBlocks = 16, kLocalEventRangeBlockSlots = 3600;

// The rows stand in the same order as the windows handed over with them in OnInitDialog. The three
// filter ids must stay consecutive, because OnCommand gets the button index by subtracting
// IDC_EVENT_ALARM.
constexpr DlgControl kLocalEventControls[] = {
    {IDC_EVENT_ALARM, CtlClass::Button, {2, 0, 135, 24}, IDB_TAB3_LEFT, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_EVENT_ALARM + 1, CtlClass::Button, {135, 0, 268, 24}, IDB_TAB3_MID, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_EVENT_ALARM + 2, CtlClass::Button, {268, 0, 401, 24}, IDB_TAB3_RIGHT, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_EVENT_LIST,
     CtlClass::ListCtrl,
     {2, 26, 401, 392},
     0,
     WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
    {IDC_EVENT_PLAY, CtlClass::Button, {304, 396, 401, 418}, IDB_SAVEDPOS_BUTTON, WS_VISIBLE | BS_PUSHBUTTON},
};

// Kinds 1 and 2 have their own slots in EventRows::counts and everything else falls to slot 2.
// That works because LocalEventKindTaken lets in just one further kind per model, 7 or 4.
int KindCountIndex(int kind) {
    return kind == 1 ? 0 : kind == 2 ? 1 : 2;
}

// The third kind goes by the model, 7 for S7000 and VX3020 and 4 for the others, in step with the
// video loss or audio caption that OnInitDialog puts on the third button.
bool LocalEventKindTaken(int model, DWORD kind) {
    const bool sevenThird = model == MF_S7000 || model == MF_VX3020;
    return kind == 1 || kind == 2 || kind == (sevenThird ? 7u : 4u);
}

// Returns false once the table is full.
bool LocalEventAdd(EventRows& rows, int model, EventRow r) {
    // A kind without a filter counts as success, so the caller goes on to the next record instead
    // of taking the table as full.
    if (!LocalEventKindTaken(model, r.kind)) return true;
    return AppendEventRow(rows, r);
}

// Returns false only when the row table is full. A file too short for the area, or a failed read,
// returns true, so that ReadLocalEvents carries on with the next set.
bool LocalEventsOfEventArea(FileHandle f, std::uint64_t size, const BackupModel& m, int model,
                            EventRows& rows) {
    const std::uint64_t at = fileset::kEventAreaAt;
    if (size <= at) return true;
    // The division drops a cut-off last record, and kEventSlots bounds the count when the file
    // goes on past the area. The size test above keeps the unsigned subtraction from wrapping.
    const std::uint64_t n =
        std::min<std::uint64_t>((size - at) / fileset::kEventRecordSize, fileset::kEventSlots);
    std::vector<BYTE> b(static_cast<std::size_t>(n) * fileset::kEventRecordSize);
    if (b.empty() || !FileReadAt(f, b.data(), b.size(), at)) return true;
    for (std::size_t i = 0; i < n; ++i) {
        const BYTE* r = &b[i * fileset::kEventRecordSize];
        EventRow e;
        e.channels = GetWord(m, r, 8);
        if (e.channels == 0) break;  // the area's end
        e.start = GetWord(m, r, 0);
        e.end = GetWord(m, r, 4);
        e.kind = r[12];
        if (!LocalEventAdd(rows, model, e)) return false;
    }
    return true;
}

// Takes the range area one block at a time, with the same meaning of the result as for the event
// area. The end of the file or a failed read ends the whole area, while an empty record ends just
// its own block.
bool LocalEventsOfRangeArea(FileHandle f, std::uint64_t size, int model, EventRows& rows) {
    constexpr std::uint64_t kBlock = std::uint64_t(kLocalEventRangeBlockSlots) * fileset::kRangeRecordSize;
    for (int blk = 0; blk < kLocalEventRangeBlocks; ++blk) {
        const std::uint64_t at = fileset::kRangeAreaAt + kBlock * static_cast<std::uint64_t>(blk);
        if (size <= at) break;
        // A last block that is cut short is rounded down to whole records: with room for ten and a
        // half records, ten are read.
        const std::uint64_t have =
            std::min(kBlock, (size - at) / fileset::kRangeRecordSize * fileset::kRangeRecordSize);
        std::vector<BYTE> b(static_cast<std::size_t>(have));
        if (b.empty() || !FileReadAt(f, b.data(), b.size(), at)) break;
        for (std::size_t i = 0; i + fileset::kRangeRecordSize <= b.size(); i += fileset::kRangeRecordSize) {
            EventRow e;
            e.channels = b[i];
            e.kind = b[i + 1];
            e.start = bo::ReadBE32(&b[i + 4]);
            e.end = bo::ReadBE32(&b[i + 8]);
            // This leaves the inner loop only, so the next block is still read even when this one
            // is partly filled.
            if (e.start == 0 || e.end == 0) break;  // the block's end
            if (!LocalEventAdd(rows, model, e)) return false;
        }
    }
    return true;
}

// Takes each segment entry of a set as one event. O is the byte order of the file's fields and has
// to match the model, which ReadLocalEvents sees to. The entry gives times and a kind here, and
// the row's channels are not set.
template <FieldOrder O>
bool LocalEventsOfSegments(FileHandle f, std::uint64_t size, const BackupModel& m, int model,
                           EventRows& rows) {
    BYTE b[fileset::kSummarySize];
    if (!FileReadAt(f, b, sizeof b, fileset::kSummaryAt)) return true;
    DownloadSummaryT<O> s;
    s.Load(b, sizeof b);
    // The count is the file's word: never more entries than the model's slots or the file holds.
    std::uint64_t n =
        std::min<std::uint64_t>(s.Get(s.segment_count), static_cast<std::uint64_t>(m.segmentSlots));
    if (size <= fileset::kSegmentsAt) return true;
    n = std::min<std::uint64_t>(n, (size - fileset::kSegmentsAt) / fileset::kSegmentEntrySize);
    for (std::uint64_t i = 0; i < n; ++i) {
        BYTE r[fileset::kSegmentEntrySize];
        // A failed read ends this set but keeps the rows already added from it.
        if (!FileReadAt(f, r, sizeof r, fileset::kSegmentsAt + i * fileset::kSegmentEntrySize)) break;
        DownloadSegmentEntryT<O> g;
        g.Load(r, sizeof r);
        EventRow e;
        e.start = g.Get(g.start);
        e.end = g.Get(g.end);
        e.kind = g.Get(g.kind_50);
        // Entries without length are dropped, so start 100 with end 100 gives no row. The times
        // are compared as signed numbers, which puts a value from 0x80000000 up before the smaller
        // ones.
        if (static_cast<std::int32_t>(e.start) >= static_cast<std::int32_t>(e.end)) continue;
        if (!LocalEventAdd(rows, model, e)) return false;
    }
    return true;
}

}  // namespace

// Opens again each set that the file list scan accepted and picks the reader by model. The rows
// follow the scan's order, earliest set first, which is why the list has to be turned round to
// show the newest first. A set that can't be opened or measured is skipped.
EventRows ReadLocalEvents(const fs::path& saveRoot, int model) {
    EventRows rows;
    const BackupModel& m = LocalModel(model);
    const fs::path folder = LocalFolder(saveRoot, model);
    for (const LocalFileEntry& set : ScanLocalFileList(folder, m)) {
        const FileHandle f = FileOpen(folder / (set.name + ".idx"), FileMode::Read);
        if (f == kNoFile) continue;
        std::uint64_t size = 0;
        bool more = true;
        if (FileSize(f, size)) {
            if (model == MF_S7000 || model == MF_VX3020)
                more = LocalEventsOfEventArea(f, size, m, model, rows);
            else if (model == MF_N2150)
                more = LocalEventsOfRangeArea(f, size, model, rows);
            else if (m.bigEndian)
                more = LocalEventsOfSegments<FieldOrder::BE>(f, size, m, model, rows);
            else
                more = LocalEventsOfSegments<FieldOrder::LE>(f, size, m, model, rows);
        }
        // The file is closed before the full-table test, so that leaving the loop early doesn't
        // keep it open.
        FileClose(f);
        if (!more) {
            DebugTrace("local events: stopped at %d rows\n", kEventListMaxRows);
            break;
        }
    }
    return rows;
}

EventListColumns LocalEventListColumns(int model) {
    if (model == MF_S7000 || model == MF_VX3020) return {2, {180, 334, 0}, true};
    if (model == MF_N2150) return {3, {160, 160, 334}, true};
    return {2, {180, 180, 0}, false};
}

// With 5 events of the kind, item 0 is ordinal 4 and item 4 is ordinal 0. The count is that of the
// given kind alone, so kind must be the filter the list was filled with.
int LocalEventOrdinalOfItem(const EventRows& rows, int kind, int item) {
    const int count = rows.counts[KindCountIndex(kind)];
    if (item < 0 || item >= count) return -1;
    return count - 1 - item;
}

// The model is settled first, since the kinds read, the third caption and the columns all depend
// on it. Without a host the page comes up with an empty table.
BOOL CLocalEventListDlg::OnInitDialog() {
    CLocalPage::OnInitDialog();
    ILocalSearchHost* host = Owner()->Host();
    m_nModel = host ? host->ModelIndex() : MF_K7000;
    if (host) {
        m_rows = ReadLocalEvents(host->SaveRoot(), m_nModel);
        if (m_rows.counts[0] + m_rows.counts[1] + m_rows.counts[2] == 0) host->NoticeNoData();
    }
    CreateDlgControls(this, kLocalEventControls,
                      {&m_btnFilter[0], &m_btnFilter[1], &m_btnFilter[2], &m_list, &m_btnPlay},
                      SkinDlgControl);
    for (const DlgControl& row : kLocalEventControls)
        if (CWnd* w = GetDlgItem(static_cast<int>(row.id))) w->MoveWindow(&row.rect);  // skinning sized them
    constexpr int kLocalEventColumns = 3;
    m_list.SetSkin(kLocalEventColumns, kLocalEventInk, TRUE, 9, "Arial Bold");
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    const bool seven = m_nModel == MF_S7000 || m_nModel == MF_VX3020;
    const UINT captions[3] = {IDS_ALARM, IDS_MOTION, seven ? IDS_VIDEO_LOSS : IDS_AUDIO};
    for (int i = 0; i < 3; ++i) {
        CSkinTextButton& b = m_btnFilter[i];
        b.SetCaptionFont(9, 0, 700, "Arial Bold");
        b.SetCaption(0, LoadResString(captions[i]), TRUE);
        const COLORREF c[4] = {RGB(255, 255, 255), RGB(97, 184, 13), RGB(97, 184, 13), RGB(171, 174, 178)};
        std::copy(std::begin(c), std::end(c), b.m_crCaption);
    }
    StyleLocalPageButton(m_btnPlay, IDS_PLAY);
    // Opens the first filter that has events: counts of 0, 3 and 1 open the second. With no events
    // at all the first one is used.
    const int first = m_rows.counts[0] ? 0 : m_rows.counts[1] ? 1 : m_rows.counts[2] ? 2 : 0;
    OnFilter(first);
    return TRUE;
}

// Drops the selection before filling, because an ordinal means nothing once the kind has changed.
// OnFilter must have set m_nKindFilter by then.
void CLocalEventListDlg::FillList() {
    m_nSelected = -1;
    const int type = LocalTimeLineModelType(m_nModel);
    FillEventListCtrl(m_list, m_rows, m_nKindFilter, type, LocalEventListColumns(m_nModel),
                      Owner()->Host() ? Owner()->Host()->DateFormat() : 0, true);
    // Nothing is chosen in the new list yet, so Play stays off until OnNotify sees a selection.
    m_btnPlay.EnableButton(FALSE);
}

void CLocalEventListDlg::OnFilter(int button) {
    if (button < 0 || button > 2) return;
    m_nKindFilter = EventFilterKind(LocalTimeLineModelType(m_nModel), button);
    for (int i = 0; i < 3; ++i) m_btnFilter[i].SetState(i == button ? 1 : 0);
    FillList();
}

// Keeps m_nSelected and the Play button in step with the list. A move from one row to another
// reports both the row that loses the selection and the one that gains it. The loss clears the
// choice only if it concerns the remembered row, so a late report about another row can't undo a
// new choice.
BOOL CLocalEventListDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
    if (!nm || nm->hdr.idFrom != IDC_EVENT_LIST || nm->hdr.code != LVN_ITEMCHANGED)
        return CLocalPage::OnNotify(wParam, lParam, pResult);
    if (pResult) *pResult = 0;
    // The row must be both selected and focused in its new state; focus alone doesn't choose it.
    const bool chosen = (nm->uChanged & LVIF_STATE) &&
                        (nm->uNewState & (LVIS_SELECTED | LVIS_FOCUSED)) == (LVIS_SELECTED | LVIS_FOCUSED);
    const int ordinal = LocalEventOrdinalOfItem(m_rows, m_nKindFilter, nm->iItem);
    if (chosen && ordinal >= 0) {
        m_nSelected = ordinal;
        m_btnPlay.EnableButton(TRUE);
    } else if (!(nm->uNewState & LVIS_SELECTED) && ordinal == m_nSelected) {
        m_nSelected = -1;
        m_btnPlay.EnableButton(FALSE);
    }
    return TRUE;
}

// Without a chosen row Play simply closes the window. The close is posted rather than sent, so
// this handler returns before it is dealt with.
void CLocalEventListDlg::OnPlay() {
    CLocalSearchDlg* w = Owner();
    w->ClosePopups();
    // Ordinals count within a kind, so the search has to match the kind as well.
    const EventRow* row = nullptr;
    if (m_nSelected >= 0)
        for (const EventRow& r : m_rows.rows)
            if (static_cast<int>(r.kind) == m_nKindFilter && r.ordinal == m_nSelected) {
                row = &r;
                break;
            }
    if (!row) {
        w->PostMessage(WM_CLOSE);
        return;
    }
    // Point mode: the scan plays from the event's start; the screen keeps the filter's rows in row
    // order for its event jumps.
    ScreenEventIndex index;
    index.loaded = true;
    index.kind = m_nKindFilter;
    index.selected = m_nSelected;
    index.items.reserve(static_cast<std::size_t>(m_rows.counts[KindCountIndex(m_nKindFilter)]));
    for (const EventRow& r : m_rows.rows)
        if (static_cast<int>(r.kind) == m_nKindFilter)
            index.items.push_back({r.channels, r.kind, r.ordinal, r.start, r.end});
    const bool seven = m_nModel == MF_S7000 || m_nModel == MF_VX3020;
    // The row pointer refers to m_rows and not to the index, so its times stay readable although
    // the index is moved in the same call.
    w->PostEventPlay(std::move(index), row->start, seven ? 0 : row->end);
}

BOOL CLocalEventListDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        if (id >= IDC_EVENT_ALARM && id < IDC_EVENT_ALARM + 3) {
            OnFilter(static_cast<int>(id - IDC_EVENT_ALARM));
            return TRUE;
        }
        if (id == IDC_EVENT_PLAY) {
            OnPlay();
            return TRUE;
        }
    }
    return CLocalPage::OnCommand(wParam, lParam);
}
