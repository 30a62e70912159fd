// The local search window by real clicks on sets the backup writer wrote: the file list newest first
// and its Play, the bookmark page's edit, delete, delete all and Play against the file's records, the
// information page, the "No data!" paths and the tabs of a window opened for the log.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "backup/BackupWriter.h"
#include "backup/LocalBookmarkDlg.h"
#include "backup/LocalFileListDlg.h"
#include "backup/LocalInfoDlg.h"
#include "backup/LocalMenuDlg.h"
#include "backup/LocalPage.h"
#include "backup/LocalSearchDlg.h"
#include "backup/WriterTestSupport.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace backuptest;
namespace fs = std::filesystem;

namespace {

// Stands in for the program behind the window. It counts the notices and stops and keeps each
// playback request in order, so a test reads here what a click led to. A test sets root before the
// window is created.
struct LocalSearchFakeHost : ILocalSearchHost {
    fs::path root;
    int model = MF_K7000;
    int stops = 0, noData = 0, damaged = 0;
    std::vector<std::pair<int, PlayList>> started;
    fs::path SaveRoot() const override { return root; }
    int ModelIndex() const override { return model; }
    int DateFormat() const override { return 0; }
    // Four different numbers, so a swapped or dropped part shows in the text the information page
    // builds.
    std::array<int, 4> ProgramVersion() const override { return {3, 1, 4, 15}; }
    void StopLocalPlayback() override { ++stops; }
    // Keeps the screen and the whole list instead of playing, and reports success. The third
    // argument is ignored, so no test here can check it.
    bool StartLocalPlayback(int screen, PlayList list, int) override {
        started.emplace_back(screen, std::move(list));
        return true;
    }
    void NoticeNoData() override { ++noData; }
    // 0 means no notice has come yet; the log test pumps messages until this changes.
    UINT notAvailable = 0;
    void NoticeNotAvailable(UINT what) override { notAvailable = what; }
    void NoticeDamagedSets(const std::string&, int) override { ++damaged; }
};

// A K7000 set of one frame a second over [a, b].
void LocalSearchWriteSet(const fs::path& root, std::uint32_t a, std::uint32_t b, const std::string& name) {
    FakeWriterHost host(root);
    const BackupModel& m = *FindBackupModel(MF_K7000);
    auto w = std::make_unique<CBackupWriter>(host, 0, MF_K7000, 10, name);
    ASSERT_TRUE(w->Start());
    for (std::uint32_t t = a; t <= b; ++t) {
        // A frame is a 192-byte header and 8 bytes of zero payload. Only the marker, the time and
        // the segment number are set, through PutWord, which is given the model.
        Bytes f(192 + 8, 0);
        PutWord(m, f.data(), 16, fileset::kVideoMarker);
        PutWord(m, f.data(), 24, t);
        PutWord(m, f.data(), 40, 1);
        w->Queue(BackupItem(1, f));
    }
    // SetStop only asks for the end. The thread id falling to 0 is the sign that the writer is
    // through, so the window is destroyed after that and the caller finds a finished set.
    w->SetStop();
    ASSERT_TRUE(ztest::WaitUntil([&] { return w->ThreadId() == 0; }));
    w->DestroyWindow();
}

// The host is declared before the dialog because the dialog gets its address on construction;
// members are destroyed in reverse order, so the host also outlives it.
struct LocalSearchWindow {
    LocalSearchFakeHost host;
    CLocalSearchDlg dlg;
    LocalSearchWindow(const fs::path& root, int screen, int page, bool bookmarks = false)
        : host{}, dlg(&host, nullptr, screen, page, 250) {
        host.root = root;
        // Set before Create, since the bookmark test expects its page to be open as soon as the
        // constructor returns.
        dlg.SetBookmarkMode(bookmarks);
        EXPECT_TRUE(dlg.Create(IDD_LOCAL_SEARCH, nullptr));
        ztest::ShowAndWait(&dlg);
    }
    ~LocalSearchWindow() {
        // A test may have closed the dialog already; only a window that still exists is destroyed.
        if (dlg.IsWindow()) dlg.DestroyWindow();
    }
    // Clicks button i of the search menu at its middle. The menu is fetched on each call because
    // Menu gives null while another tab is open, and a failed ASSERT_ ends only this method, not
    // the test.
    void ClickMenu(int i) {
        CLocalMenuDlg* m = dlg.Menu(LocalMenu::Search);
        ASSERT_NE(m, nullptr);
        CRect rc;
        m->m_btn[i].GetClientRect(&rc);
        ztest::MouseClick(&m->m_btn[i], rc.CenterPoint());
        ztest::Pump(10);
    }
};

void LocalSearchClick(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
    ztest::Pump(10);
}

// Clicks 20 pixels in from the row's left edge at half its height. GetItemRect fails for a row
// that does not exist, so a missing row is reported here and nothing is clicked.
void LocalSearchClickRow(CListCtrl& list, int row) {
    CRect rc;
    ASSERT_TRUE(list.GetItemRect(row, &rc, LVIR_BOUNDS));
    ztest::MouseClick(&list, CPoint(rc.left + 20, (rc.top + rc.bottom) / 2));
    ztest::Pump(10);
}

// Builds records of 528 bytes: a used flag at 0, the time in little-endian order at 4, the text
// from 8. Row 2 starts at 1056, so its time is at 1060 and its text at 1064. The zero fill ends
// each text, which must fit in the 520 bytes left.
Bytes LocalSearchBookmarks(const std::vector<std::pair<std::uint32_t, std::string>>& rows) {
    Bytes b(rows.size() * 528, 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].second.empty()) continue;  // a free record
        b[i * 528] = 1;
        const Bytes t = Le32(rows[i].first);
        std::copy(t.begin(), t.end(), b.begin() + static_cast<std::ptrdiff_t>(i * 528 + 4));
        std::copy(rows[i].second.begin(), rows[i].second.end(),
                  b.begin() + static_cast<std::ptrdiff_t>(i * 528 + 8));
    }
    return b;
}

// Makes the folder first, as a stream does not create one. Opening cuts an existing file to
// nothing, so a shorter content leaves no old tail, and the temporary stream is closed when the
// statement ends.
void LocalSearchWriteFile(const fs::path& f, const Bytes& b) {
    fs::create_directories(f.parent_path());
    std::ofstream(f, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

}  // namespace

// Newest first; Play on a row stops what plays and scans from that set's first second, whose frame
// the new list queues first.
TEST(LocalSearchWindow, FileListNewestFirstAndPlay) {
    ztest::TempDir dir;
    // Written neither in time order nor in name order, so the expected rows late, middle, early
    // can only come from sorting by time.
    LocalSearchWriteSet(dir.path(), 5000, 5009, "late");
    LocalSearchWriteSet(dir.path(), 1000, 1009, "early");
    LocalSearchWriteSet(dir.path(), 3000, 3009, "middle");
    LocalSearchWindow w(dir.path(), 3, 0);
    w.ClickMenu(4);
    auto* page = static_cast<CLocalFileListDlg*>(w.dlg.Page(LocalPage::FileList));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->m_list.GetItemCount(), 3);
    EXPECT_EQ(page->m_list.GetItemText(0, 0), CString("late"));
    EXPECT_EQ(page->m_list.GetItemText(2, 0), CString("early"));
    // 3000 seconds are 50 minutes after the epoch, shown without a time zone shift.
    EXPECT_EQ(page->m_list.GetItemText(1, 1), CString("1970-01-01 00:50:00"));
    LocalSearchClickRow(page->m_list, 1);
    EXPECT_EQ(page->Selected(), 1);
    ztest::KeepShot(&w.dlg, "local/local_file_list.png");
    LocalSearchClick(page->m_btnPlay);
    // The scan's result may arrive after the click returns, so messages are pumped until the host
    // has a request.
    ASSERT_TRUE(ztest::PumpUntil([&] { return !w.host.started.empty(); }));
    EXPECT_GE(w.host.stops, 1);
    EXPECT_EQ(w.host.started[0].first, 3);
    const PlayList& l = w.host.started[0].second;
    ASSERT_FALSE(l.Empty());
    EXPECT_EQ(l.Head()->start, 3000u);
    EXPECT_EQ(l.Head()->position, 3000u);
    EXPECT_EQ(l.entries.size(), 3u) << "every set is on the list, in order";
    // The play list runs oldest first, 1000, 3000, 5000, the reverse of the rows. The middle set
    // has index 1 in both.
    EXPECT_EQ(l.head, 1u);
}

// Rows are their records even with free records between used ones: edit and delete reach the right
// one, the file keeps its length, delete all zeroes it, Play scans from the bookmark's time.
TEST(LocalSearchWindow, BookmarksEditDeleteDeleteAllPlay) {
    ztest::TempDir dir;
    LocalSearchWriteSet(dir.path(), 1000, 1009, "one");
    const fs::path file = BookmarkFilePath(dir.path(), MF_K7000);
    // The second record is free, so rows 0, 1, 2 stand for records 0, 2, 3.
    LocalSearchWriteFile(file,
                         LocalSearchBookmarks({{1001, "first"}, {0, ""}, {1003, "third"}, {1005, "fourth"}}));
    const auto size = fs::file_size(file);
    {
        LocalSearchWindow w(dir.path(), 2, 0, true);
        auto* page = static_cast<CLocalBookmarkDlg*>(w.dlg.Page(LocalPage::Bookmark));
        ASSERT_NE(page, nullptr) << "bookmark mode opens the bookmark page";
        ASSERT_EQ(page->m_list.GetItemCount(), 3);
        EXPECT_EQ(page->m_list.GetItemText(1, 1), CString("third"));
        EXPECT_EQ(page->m_list.GetItemText(1, 0), CString("1970-01-01  00:16:43"));

        // Row 1 is record 2. Taking the row number as the record number would edit the free record
        // 1 instead.
        LocalSearchClickRow(page->m_list, 1);
        LocalSearchClick(page->m_btnEdit);
        page->m_edMemo.SetWindowText("renamed");
        LocalSearchClick(page->m_btnSave);
        // Read again from the file, so this proves the save reached the disk and not just the
        // list.
        std::vector<BookmarkRecord> r = LoadBookmarkRecords(file);
        EXPECT_EQ(r[2].GetText(BookmarkRecord::memo), CString("renamed"));
        EXPECT_EQ(r[3].GetText(BookmarkRecord::memo), CString("fourth"));
        EXPECT_EQ(page->m_list.GetItemText(1, 1), CString("renamed"));

        // Row 2 is record 3. The delete clears its used flag in place: the file stays at 4 * 528 =
        // 2112 bytes and the other records do not move.
        LocalSearchClickRow(page->m_list, 2);
        LocalSearchClick(page->m_btnDelete);
        r = LoadBookmarkRecords(file);
        EXPECT_EQ(fs::file_size(file), size);
        EXPECT_EQ(r[0].GetText(BookmarkRecord::memo), CString("first"));
        EXPECT_EQ(r[2].GetText(BookmarkRecord::memo), CString("renamed"));
        EXPECT_EQ(r[3].Data()[0], 0) << "the fourth went";
        EXPECT_EQ(page->m_list.GetItemCount(), 2);

        // Two rows are left, and row 1 is still record 2 with time 1003, inside the set from 1000
        // to 1009.
        LocalSearchClickRow(page->m_list, 1);
        LocalSearchClick(page->m_btnPlay);
        ASSERT_TRUE(ztest::PumpUntil([&] { return !w.host.started.empty(); }));
        EXPECT_EQ(w.host.started[0].second.Head()->position, 1003u);
    }
    {
        // A new window loads the file afresh. No row is picked first, so delete all must work
        // without a selection.
        LocalSearchWindow w(dir.path(), 2, 0, true);
        auto* page = static_cast<CLocalBookmarkDlg*>(w.dlg.Page(LocalPage::Bookmark));
        ASSERT_NE(page, nullptr);
        LocalSearchClick(page->m_btnDeleteAll);
        EXPECT_EQ(page->m_list.GetItemCount(), 0);
        const Bytes b = ReadAll(file);
        EXPECT_EQ(b.size(), size);
        EXPECT_EQ(std::count(b.begin(), b.end(), 0), static_cast<std::ptrdiff_t>(b.size()));
    }
}

// Bookmark files of any size: a short last record, a memo with no terminator, more than 64 records.
TEST(LocalSearchWindow, BookmarkFilesOfAnySize) {
    ztest::TempDir dir;
    const fs::path file = dir.path() / "b.log";
    // 70 whole records and 17 bytes of another, with no zero byte anywhere, so no text has an end.
    // The loop below flags the short one as used too.
    Bytes b(528 * 70 + 17, 'A');
    for (std::size_t i = 0; i < b.size(); i += 528) b[i] = 1;
    LocalSearchWriteFile(file, b);
    const std::vector<BookmarkRecord> r = LoadBookmarkRecords(file);
    // Loading stops at 64 records, however many the file holds.
    ASSERT_EQ(r.size(), 64u);
    EXPECT_EQ(BookmarkRows(r).size(), 64u);
    // A memo that never ends is cut at 259 characters and does not run on into the next record.
    EXPECT_EQ(r[0].GetText(BookmarkRecord::memo).GetLength(), 259);
    // 600 bytes are one record and 72 bytes of a second. The second one's flag at 528 is present,
    // so it counts as a row, and saving must write 600 bytes again, not 1056.
    LocalSearchWriteFile(file, Slice(b, 0, 600));
    const std::vector<BookmarkRecord> s = LoadBookmarkRecords(file);
    EXPECT_EQ(BookmarkRows(s).size(), 2u);
    SaveBookmarkRecords(file, s);
    EXPECT_EQ(fs::file_size(file), 600u);
}

// Nothing of the model: the file list and a scan say "No data!", nothing starts.
TEST(LocalSearchWindow, NoDataPaths) {
    ztest::TempDir dir;
    LocalSearchWindow w(dir.path(), 1, 0);
    w.ClickMenu(4);
    // Opening the file list gives the first notice by itself; the posted scan below must add
    // exactly one more.
    EXPECT_EQ(w.host.noData, 1);
    w.dlg.PostPlay(1000);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.host.noData == 2; }));
    EXPECT_TRUE(w.host.started.empty());
}

// Opened for the log: Log and Info in the first two places; the Info tab shows the version.
TEST(LocalSearchWindow, LogTabsAndInfoPage) {
    // Opened with page 1, tab 0 is hidden and the other two move up side by side, each 71 wide: 22
    // to 93, then 93 to 164.
    const LocalTabPlaces p = ComputeLocalTabPlaces(1);
    EXPECT_FALSE(p.shown[0]);
    EXPECT_EQ(p.rect[1], CRect(22, 1, 93, 66));
    EXPECT_EQ(p.rect[2], CRect(93, 1, 164, 66));
    EXPECT_TRUE(ComputeLocalTabPlaces(0).shown[0]);
    EXPECT_FALSE(ComputeLocalTabPlaces(0).shown[1]);

    ztest::TempDir dir;
    LocalSearchWindow w(dir.path(), 0, 1);
    EXPECT_FALSE(w.dlg.m_tab[0].IsWindowVisible());
    EXPECT_NE(w.dlg.Menu(LocalMenu::Log), nullptr);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.host.notAvailable != 0; }));
    EXPECT_EQ(w.host.notAvailable, IDS_LOCAL_LOG) << "the local log page says it is still to come";
    LocalSearchClick(w.dlg.m_tab[2]);
    // Changing to the information tab takes the log menu away, so Menu gives null for it.
    EXPECT_EQ(w.dlg.Menu(LocalMenu::Log), nullptr);
    auto* info = static_cast<CLocalInfoDlg*>(w.dlg.Page(LocalPage::Info));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_list.GetItemText(0, 1), CString(" 3.1.4.15"));
}

// The menu and every page lie inside the window at their places and go along when it moves: made as
// windows of their own they stood at those offsets from the screen's corner instead.
TEST(LocalSearchWindow, MenuAndPagesLieInsideTheWindowAndMoveWithIt) {
    ztest::TempDir dir;
    LocalSearchWriteSet(dir.path(), 1000, 1009, "one");
    LocalSearchWindow w(dir.path(), 3, 0);
    const struct {
        int entry;
        LocalPage page;
    } pages[] = {{0, LocalPage::DateTime},
                 {1, LocalPage::Event},
                 {2, LocalPage::Calendar},
                 {3, LocalPage::Bookmark},
                 {4, LocalPage::FileList}};
    CRect start;
    w.dlg.GetWindowRect(&start);
    // Moves the window off the screen's corner first. At the corner itself, offsets from the
    // screen and from the window would be equal and the test could not tell them apart.
    w.dlg.MoveWindow(40, 30, start.Width(), start.Height());
    ztest::Pump(10);
    for (const auto& p : pages) {
        SCOPED_TRACE(static_cast<int>(p.page));
        w.ClickMenu(p.entry);
        CWnd* page = w.dlg.Page(p.page);
        ASSERT_NE(page, nullptr);
        CRect win, menu, rc;
        // Read anew on each pass, because every pass leaves the window 25 further right and 15
        // further down.
        w.dlg.GetWindowRect(&win);
        w.dlg.Menu(LocalMenu::Search)->GetWindowRect(&menu);
        page->GetWindowRect(&rc);
        EXPECT_EQ(menu.TopLeft(), win.TopLeft() + CPoint(14, 74));
        EXPECT_EQ(rc.TopLeft(), win.TopLeft() + CPoint(kLocalPageX, kLocalPageY));
        w.dlg.MoveWindow(win.left + 25, win.top + 15, win.Width(), win.Height());
        ztest::Pump(10);
        page->GetWindowRect(&rc);
        // win still holds the place before the move, so the shift is added: from 40, 30 the page
        // must now stand at 65 + kLocalPageX, 45 + kLocalPageY.
        EXPECT_EQ(rc.TopLeft(), win.TopLeft() + CPoint(25 + kLocalPageX, 15 + kLocalPageY))
            << "the page stayed";
    }
}
