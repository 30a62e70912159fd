/*
 * Finds a model's downloaded sets in its folder and lists them with their first and last times.
 * ScanLocalFileList does the finding and also feeds the event page, so its order matters to both.
 * The page keeps the sets in ascending order in m_sets but shows them reversed, and OnNotify turns
 * a list row back into an index of m_sets. OnPlay then posts the start of the set at that index to
 * the owner.
 */
#include "backup/LocalFileListDlg.h"

#include <algorithm>

#include "platform/sys/File.h"
#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace fs = std::filesystem;

namespace {

// OnInitDialog takes the Play button's rectangle from row 1, so the order of the rows matters.
constexpr DlgControl kLocalFileListControls[] = {
    {IDC_LOCAL_FILE_LIST,
     CtlClass::ListCtrl,
     {2, 2, 401, 392},
     0,
     WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_OWNERDRAWFIXED | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
    {IDC_LOCAL_FILE_PLAY,
     CtlClass::Button,
     {304, 396, 401, 418},
     IDB_SAVEDPOS_BUTTON,
     WS_VISIBLE | BS_PUSHBUTTON},
};
constexpr int kLocalFileListWidths[] = {200, 145, 145};

// Fills in the set's times from its summary, read in byte order O. When the read fails both times
// stay 0, and the set is still listed.
template <FieldOrder O>
void LocalFileSummary(FileHandle f, LocalFileEntry& e) {
    DownloadSummaryT<O> s;
    BYTE b[fileset::kSummarySize];
    if (!FileReadAt(f, b, sizeof b, fileset::kSummaryAt)) return;
    s.Load(b, sizeof b);
    e.start = s.Get(s.earliest_start);
    e.end = s.Get(s.latest_end);
}

}  // namespace

// Errors go to ec instead of being thrown, so a folder that doesn't exist gives an empty list. The
// scan ends at kLocalScanMaxSets sets, counted in directory order before the sort.
std::vector<LocalFileEntry> ScanLocalFileList(const fs::path& folder, const BackupModel& m) {
    std::vector<LocalFileEntry> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end && out.size() < kLocalScanMaxSets;
         it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() != ".idx") continue;
        const FileHandle f = FileOpen(p, FileMode::Read);
        if (f == kNoFile) continue;
        BYTE tag[16];
        // A file too short for the 16 tag bytes, or with a tag that isn't the model's, is left
        // out.
        if (FileReadAt(f, tag, sizeof tag, 0) && LocalTagMatches(m, tag)) {
            LocalFileEntry e;
            e.name = p.stem().string();
            if (m.bigEndian)
                LocalFileSummary<FieldOrder::BE>(f, e);
            else
                LocalFileSummary<FieldOrder::LE>(f, e);
            out.push_back(std::move(e));
        }
        FileClose(f);
    }
    // Sets with equal starts go by name, which keeps the order the same from scan to scan. Sets
    // whose times stayed 0 come first here, and so last on the page.
    std::sort(out.begin(), out.end(), [](const LocalFileEntry& a, const LocalFileEntry& b) {
        return a.start != b.start ? a.start < b.start : a.name < b.name;
    });
    return out;
}

// The sets are read before the list is filled from them, and an empty result is reported through
// the host. Without a host there is no folder to scan and the list stays empty.
BOOL CLocalFileListDlg::OnInitDialog() {
    CLocalPage::OnInitDialog();
    ILocalSearchHost* host = Owner()->Host();
    if (host) {
        const int model = host->ModelIndex();
        m_sets = ScanLocalFileList(LocalFolder(host->SaveRoot(), model), LocalModel(model));
        if (m_sets.empty()) host->NoticeNoData();
    }
    CreateDlgControls(this, kLocalFileListControls, {&m_list, &m_btnPlay}, SkinDlgControl);
    m_btnPlay.MoveWindow(&kLocalFileListControls[1].rect);
    StyleLocalPageButton(m_btnPlay, IDS_PLAY);
    constexpr int kListColumns = 3;
    m_list.SetSkin(kListColumns, 0x783C3C, TRUE, 9, "Arial Bold");
    CLocalSearchDlg::InitPageList(m_list, 3, kLocalFileListWidths);
    const int format = host ? host->DateFormat() : 0;
    // Walking backwards puts the newest set in row 0 while m_sets keeps its ascending order.
    for (auto it = m_sets.rbegin(); it != m_sets.rend(); ++it) {
        CLocalSearchDlg::AddPageListText(m_list, 0, it->name.c_str());
        CLocalSearchDlg::AddPageListText(m_list, 1, FormatLocalTime(it->start, format, 1));
        CLocalSearchDlg::AddPageListText(m_list, 2, FormatLocalTime(it->end, format, 1));
    }
    return TRUE;
}

BOOL CLocalFileListDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_LOCAL_FILE_PLAY) {
        OnPlay();
        return TRUE;
    }
    return CLocalPage::OnCommand(wParam, lParam);
}

// Turns list changes into an index of m_sets: with 4 sets, row 0 is index 3 and row 3 is index 0.
// A lost selection clears the choice only when it is the remembered set that lost it.
BOOL CLocalFileListDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
    if (!nm || nm->hdr.idFrom != IDC_LOCAL_FILE_LIST || nm->hdr.code != LVN_ITEMCHANGED)
        return CLocalPage::OnNotify(wParam, lParam, pResult);
    if (pResult) *pResult = 0;
    const bool chosen = (nm->uChanged & LVIF_STATE) &&
                        (nm->uNewState & (LVIS_SELECTED | LVIS_FOCUSED)) == (LVIS_SELECTED | LVIS_FOCUSED);
    const int n = static_cast<int>(m_sets.size());
    if (chosen && nm->iItem >= 0 && nm->iItem < n) {
        m_nSelected = n - 1 - nm->iItem;  // rows run newest first
        m_btnPlay.EnableButton(TRUE);
    } else if (!(nm->uNewState & LVIS_SELECTED) && nm->iItem >= 0 && n - 1 - nm->iItem == m_nSelected) {
        m_nSelected = -1;
        m_btnPlay.EnableButton(FALSE);
    }
    return TRUE;
}

// With no valid choice the button closes the window by a posted message, after this handler has
// returned.
void CLocalFileListDlg::OnPlay() {
    CLocalSearchDlg* w = Owner();
    if (m_nSelected < 0 || m_nSelected >= static_cast<int>(m_sets.size())) {
        w->PostMessage(WM_CLOSE);
        return;
    }
    // A running player gives way whatever its list covers: the scan builds the list from t.
    if (w->Host()) w->Host()->StopLocalPlayback();
    // Only the start time is handed over; neither the set's name nor its end goes with it.
    w->PostPlay(m_sets[static_cast<std::size_t>(m_nSelected)].start);
}
