/*
 * Runs the bookmark page over a fixed number of record slots. The slots are loaded into m_records,
 * and BookmarkRows picks those in use, so a list row reaches its record only through m_rows.
 * OnNotify takes the chosen row into m_nSelected, and the edit, save, delete and play handlers act
 * on that row. A change is made in m_records first, then saved to the file, then shown in the
 * list, with m_rows kept in step. Edit and Save share one place on the page and take turns being
 * visible.
 */
#include "backup/LocalBookmarkDlg.h"

#include <algorithm>

#include "platform/sys/File.h"
#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

// The order matters: OnInitDialog passes the member controls in this same order and takes entries
// 1 to 5 as the five buttons. Save has Edit's rectangle and starts without WS_VISIBLE.
constexpr DlgControl kLocalBookmarkControls[] = {
    {IDC_BOOKMARK_LIST,
     CtlClass::ListCtrl,
     {2, 2, 401, 364},
     0,
     WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_OWNERDRAWFIXED | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
    {IDC_BOOKMARK_DELETE,
     CtlClass::Button,
     {2, 368, 99, 390},
     IDB_SAVEDPOS_BUTTON,
     WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_BOOKMARK_EDIT,
     CtlClass::Button,
     {101, 368, 198, 390},
     IDB_SAVEDPOS_BUTTON,
     WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_BOOKMARK_SAVE, CtlClass::Button, {101, 368, 198, 390}, IDB_SAVEDPOS_BUTTON, BS_PUSHBUTTON},
    {IDC_BOOKMARK_DELETE_ALL,
     CtlClass::Button,
     {2, 396, 99, 418},
     IDB_SAVEDPOS_BUTTON,
     WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_BOOKMARK_PLAY,
     CtlClass::Button,
     {304, 396, 401, 418},
     IDB_SAVEDPOS_BUTTON,
     WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_BOOKMARK_MEMO, CtlClass::Edit, {204, 368, 400, 390}, 0, WS_VISIBLE | ES_AUTOHSCROLL},
};
constexpr int kLocalBookmarkWidths[] = {150, 300};
constexpr int kLocalBookmarkMemoMax = 259;

}  // namespace

// The result has kBookmarkSlots records whatever the file holds, so callers can index any slot;
// `opened` tells a file that did not open from one that holds nothing.
std::vector<BookmarkRecord> LoadBookmarkRecords(const std::filesystem::path& file, bool* opened) {
    std::vector<BookmarkRecord> records(kBookmarkSlots);
    if (opened) *opened = false;
    const FileHandle f = FileOpen(file, FileMode::Read);
    if (f == kNoFile) return records;
    if (opened) *opened = true;
    std::uint64_t size = 0;
    if (!FileSize(f, size)) size = 0;
    for (int i = 0; i < kBookmarkSlots; ++i) {
        const std::uint64_t at = static_cast<std::uint64_t>(i) * kBookmarkRecordSize;
        if (at >= size) break;
        BYTE b[kBookmarkRecordSize] = {};
        // In a file that ends 100 bytes into record 3, n is 100 for i = 3 and the loop stops at i
        // = 4.
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(kBookmarkRecordSize, size - at));
        if (!FileReadAt(f, b, n, at)) break;
        records[static_cast<std::size_t>(i)].Load(b, sizeof b);
    }
    FileClose(f);
    // A memo or path without its terminator ends at its 259th character.
    for (BookmarkRecord& r : records) {
        r.SetText(BookmarkRecord::memo, r.GetText(BookmarkRecord::memo));
        r.SetText(BookmarkRecord::path, r.GetText(BookmarkRecord::path));
    }
    return records;
}

void SaveBookmarkRecords(const std::filesystem::path& file, const std::vector<BookmarkRecord>& records) {
    // The error code keeps this call from throwing; whether the save goes on depends on the open
    // below.
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const FileHandle f = FileOpen(file, FileMode::ReadWriteCreate);
    if (f == kNoFile) return;
    std::uint64_t size = 0;
    if (!FileSize(f, size)) size = 0;
    for (std::size_t i = 0; i < records.size() && i < static_cast<std::size_t>(kBookmarkSlots); ++i) {
        const std::uint64_t at = i * kBookmarkRecordSize;
        // The size taken at opening is the limit, so the file does not grow: one of two records
        // and 10 bytes takes two whole records and the first 10 bytes of the third.
        if (at >= size) break;
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(kBookmarkRecordSize, size - at));
        if (!FileWriteAt(f, records[i].Data(), n, at)) break;
    }
    FileClose(f);
}

std::vector<int> BookmarkRows(const std::vector<BookmarkRecord>& records) {
    std::vector<int> rows;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].Data()[0] == 1) rows.push_back(static_cast<int>(i));
    return rows;
}

std::filesystem::path CLocalBookmarkDlg::File() const {
    ILocalSearchHost* h = Owner()->Host();
    // Without a host there is no root or model to build a path from, so the path is empty.
    return h ? BookmarkFilePath(h->SaveRoot(), h->ModelIndex()) : std::filesystem::path();
}

BOOL CLocalBookmarkDlg::OnInitDialog() {
    CLocalPage::OnInitDialog();
    CreateDlgControls(this, kLocalBookmarkControls,
                      {&m_list, &m_btnDelete, &m_btnEdit, &m_btnSave, &m_btnDeleteAll, &m_btnPlay, &m_edMemo},
                      SkinDlgControl);
    const std::pair<CSkinTextButton*, UINT> buttons[] = {{&m_btnDelete, IDS_DEL},
                                                         {&m_btnEdit, IDS_EDIT},
                                                         {&m_btnSave, IDS_SAVE},
                                                         {&m_btnDeleteAll, IDS_DEL_ALL},
                                                         {&m_btnPlay, IDS_PLAY}};
    // Entry 0 of the table is the list, so button i has entry i + 1: Save is i = 2 and takes entry
    // 3.
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        buttons[i].first->MoveWindow(&kLocalBookmarkControls[i + 1].rect);
        StyleLocalPageButton(*buttons[i].first, buttons[i].second);
    }
    m_edMemo.SetLimitText(kLocalBookmarkMemoMax);
    constexpr int kListColumns = 3;
    m_list.SetSkin(kListColumns, 0x783C3C, TRUE, 9, "Arial Bold");
    CLocalSearchDlg::InitPageList(m_list, 2, kLocalBookmarkWidths);
    // Both calls work on the controls, so they come after CreateDlgControls; the page starts with
    // no edit open and no row chosen.
    CancelEdit();
    EnableRowButtons(false);
    m_records = LoadBookmarkRecords(File());
    FillList();
    return TRUE;
}

void CLocalBookmarkDlg::FillList() {
    m_list.DeleteAllItems();
    m_rows = BookmarkRows(m_records);
    const int format = Owner()->Host() ? Owner()->Host()->DateFormat() : 0;
    // The handlers count on list row n showing record m_rows[n], so both must be rebuilt from the
    // same records.
    for (const int r : m_rows) {
        const BookmarkRecord& b = m_records[static_cast<std::size_t>(r)];
        CLocalSearchDlg::AddPageListText(
            m_list, 0, FormatLocalTime(static_cast<std::int32_t>(b.Get(BookmarkRecord::time)), format, 2));
        CLocalSearchDlg::AddPageListText(m_list, 1, b.GetText(BookmarkRecord::memo));
    }
}

// Ends editing without touching the record, so text that was typed but not saved is dropped.
void CLocalBookmarkDlg::CancelEdit() {
    m_edMemo.SetWindowText("");
    m_edMemo.EnableWindow(FALSE);
    m_btnEdit.ShowWindow(SW_SHOW);
    m_btnSave.ShowWindow(SW_HIDE);
}

void CLocalBookmarkDlg::EnableRowButtons(bool on) {
    // Delete All is left out because it needs no chosen row.
    for (CSkinTextButton* b : {&m_btnDelete, &m_btnEdit, &m_btnPlay}) b->EnableButton(on ? TRUE : FALSE);
}

BOOL CLocalBookmarkDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_BOOKMARK_DELETE:
                OnDelete();
                return TRUE;
            case IDC_BOOKMARK_EDIT:
                OnEdit();
                return TRUE;
            case IDC_BOOKMARK_SAVE:
                OnSave();
                return TRUE;
            case IDC_BOOKMARK_DELETE_ALL:
                OnDeleteAll();
                return TRUE;
            case IDC_BOOKMARK_PLAY:
                OnPlay();
                return TRUE;
            default:
                break;
        }
    }
    return CLocalPage::OnCommand(wParam, lParam);
}

BOOL CLocalBookmarkDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
    if (!nm || nm->hdr.idFrom != IDC_BOOKMARK_LIST || nm->hdr.code != LVN_ITEMCHANGED)
        return CLocalPage::OnNotify(wParam, lParam, pResult);
    if (pResult) *pResult = 0;
    // A list view also reports the row that loses the selection; only a new state with both
    // selected and focused counts as a choice.
    const bool chosen = (nm->uChanged & LVIF_STATE) &&
                        (nm->uNewState & (LVIS_SELECTED | LVIS_FOCUSED)) == (LVIS_SELECTED | LVIS_FOCUSED);
    if (!chosen || nm->iItem < 0 || nm->iItem >= static_cast<int>(m_rows.size())) return TRUE;
    // This must compare before m_nSelected changes: another row drops the open edit, while a
    // repeated report of the same row keeps it.
    if (nm->iItem != m_nSelected) CancelEdit();
    m_nSelected = nm->iItem;
    EnableRowButtons(true);
    return TRUE;
}

void CLocalBookmarkDlg::OnDelete() {
    if (m_nSelected < 0 || m_nSelected >= static_cast<int>(m_rows.size())) return;
    CancelEdit();
    // The row's own record goes, whatever free records lie before it; the rest move down one place.
    const auto at = m_records.begin() + m_rows[static_cast<std::size_t>(m_nSelected)];
    m_records.erase(at);
    // The appended record keeps the number of slots constant. With A, B and C in slots 0 to 2,
    // deleting B leaves A and C in 0 and 1, and the save also writes over C's old place as far as
    // the file reaches.
    m_records.emplace_back();
    SaveBookmarkRecords(File(), m_records);
    m_list.DeleteItem(m_nSelected);
    m_rows = BookmarkRows(m_records);
    const int n = m_list.GetItemCount();
    if (n <= 0) {
        m_nSelected = -1;
        EnableRowButtons(false);
    } else {
        // The row that moves up becomes the chosen one: after deleting row 2 of five it stays 2,
        // after deleting row 4 it becomes 3.
        m_nSelected = std::min(m_nSelected, n - 1);
        EnableRowButtons(true);
    }
}

void CLocalBookmarkDlg::OnEdit() {
    if (m_nSelected < 0 || m_nSelected >= static_cast<int>(m_rows.size())) return;
    const BookmarkRecord& r =
        m_records[static_cast<std::size_t>(m_rows[static_cast<std::size_t>(m_nSelected)])];
    m_edMemo.SetWindowText(r.GetText(BookmarkRecord::memo));
    m_edMemo.EnableWindow(TRUE);
    m_edMemo.SetFocus();
    // Selects the whole memo, so typing replaces it; the record itself changes only in OnSave.
    m_edMemo.SetSel(0, -1);
    m_btnSave.ShowWindow(SW_SHOW);
    m_btnEdit.ShowWindow(SW_HIDE);
}

void CLocalBookmarkDlg::OnSave() {
    if (m_nSelected < 0 || m_nSelected >= static_cast<int>(m_rows.size())) return;
    CString text;
    m_edMemo.GetWindowText(text);
    BookmarkRecord& r = m_records[static_cast<std::size_t>(m_rows[static_cast<std::size_t>(m_nSelected)])];
    r.SetText(BookmarkRecord::memo, text);
    SaveBookmarkRecords(File(), m_records);
    CancelEdit();
    // The text is read back from the record, so the row shows what was stored.
    m_list.SetItemText(m_nSelected, 1, r.GetText(BookmarkRecord::memo));
    m_list.SetFocus();
}

void CLocalBookmarkDlg::OnDeleteAll() {
    CancelEdit();
    // The records are cleared in place rather than removed: with an empty vector the save would
    // write nothing and the file would keep its bookmarks.
    for (BookmarkRecord& r : m_records) r.Clear();
    SaveBookmarkRecords(File(), m_records);
    m_list.DeleteAllItems();
    m_rows.clear();
    EnableRowButtons(false);
    m_nSelected = -1;
}

void CLocalBookmarkDlg::OnPlay() {
    if (m_nSelected < 0 || m_nSelected >= static_cast<int>(m_rows.size())) return;
    const BookmarkRecord& r =
        m_records[static_cast<std::size_t>(m_rows[static_cast<std::size_t>(m_nSelected)])];
    CLocalSearchDlg* w = Owner();
    // A running player gives way whatever its list covers: the scan builds the list from t.
    if (w->Host()) w->Host()->StopLocalPlayback();
    w->PostPlay(r.Get(BookmarkRecord::time));
}
