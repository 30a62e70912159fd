// The local search window's time line, event list and date/time pages on sets the backup writer wrote
// and on hand-made index files: strips by the model rules, zoom and picks by mouse, the events of each
// model's area newest first, the date/time form's point and range, Play's scan by real clicks, the
// window's popups, and folders that hold nothing or hold damaged counts.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>

#include <fstream>
#include <memory>
#include <string>

#include "backup/BackupWriter.h"
#include "backup/LocalCalendarDlg.h"
#include "backup/LocalEventListDlg.h"
#include "backup/LocalMenuDlg.h"
#include "backup/LocalSearchTimeDlg.h"
#include "backup/LocalTimeLineDlg.h"
#include "backup/WriterTestSupport.h"
#include "playback/CalendarMath.h"
#include "playback/ListPopupDlg.h"
#include "playback/SliderPopupDlg.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace backuptest;
namespace fs = std::filesystem;

namespace {

DWORD LocalPagesAt(int y, int mo, int d, int h, int mi, int s) {
    return static_cast<DWORD>(CalendarSeconds({y, mo, d, h, mi, s}));
}

struct LocalPagesFrame {
    DWORD time;
    DWORD segment;
    BYTE kind = 0;
    int channel = 0;
};

void LocalPagesWrite(const fs::path& root, int family, const std::vector<LocalPagesFrame>& frames,
                     const std::string& name = "") {
    FakeWriterHost host(root);
    const BackupModel& m = *FindBackupModel(family);
    auto w = std::make_unique<CBackupWriter>(host, 0, family, 10, name);
    ASSERT_TRUE(w->Start());
    for (const LocalPagesFrame& f : frames) {
        Bytes b(192 + 8, 0);
        PutWord(m, b.data(), 16, fileset::kVideoMarker);
        PutWord(m, b.data(), 24, f.time);
        PutWord(m, b.data(), 40, f.segment);
        b[50] = f.kind;
        b[164] = static_cast<BYTE>(f.channel);
        w->Queue(BackupItem(m.kinds == PacketKinds::VideoIsOne ? 1 : 0, b));
    }
    w->SetStop();
    ASSERT_TRUE(ztest::WaitUntil([&] { return w->ThreadId() == 0; }));
    w->DestroyWindow();
}

struct LocalPagesHost : ILocalSearchHost {
    fs::path root;
    int model = MF_K7000;
    int stops = 0, noData = 0, damaged = 0;
    std::vector<std::pair<int, PlayList>> started;
    // The event rows handed over, with how many plays had started by then.
    struct Events {
        int screen;
        ScreenEventIndex index;
        std::size_t startedBefore;
    };
    std::vector<Events> events;
    fs::path SaveRoot() const override { return root; }
    int ModelIndex() const override { return model; }
    int DateFormat() const override { return 0; }
    std::array<int, 4> ProgramVersion() const override { return {}; }
    void StopLocalPlayback() override { ++stops; }
    bool StartLocalPlayback(int screen, PlayList list, int) override {
        started.emplace_back(screen, std::move(list));
        return true;
    }
    void SetScreenEventIndex(int screen, ScreenEventIndex index) override {
        events.push_back({screen, std::move(index), started.size()});
    }
    void NoticeNoData() override { ++noData; }
    void NoticeNotAvailable(UINT) override {}
    void NoticeDamagedSets(const std::string&, int) override { ++damaged; }
};

struct LocalPagesWindow {
    LocalPagesHost host;
    std::unique_ptr<CLocalSearchDlg> dlg;
    LocalPagesWindow(const fs::path& root, int model, int screen = 2) {
        host.root = root;
        host.model = model;
        dlg = std::make_unique<CLocalSearchDlg>(&host, nullptr, screen, 0, 250);
        EXPECT_TRUE(dlg->Create(IDD_LOCAL_SEARCH, nullptr));
        ztest::ShowAndWait(dlg.get());
    }
    ~LocalPagesWindow() {
        if (dlg->IsWindow()) dlg->DestroyWindow();
    }
    void ClickMenu(int i) {
        CLocalMenuDlg* m = dlg->Menu(LocalMenu::Search);
        ASSERT_NE(m, nullptr);
        CRect rc;
        m->m_btn[i].GetClientRect(&rc);
        ztest::MouseClick(&m->m_btn[i], rc.CenterPoint());
        ztest::Pump(10);
    }
    template <class T>
    T* PageOf(LocalPage p) {
        T* page = nullptr;
        ztest::PumpUntil([&] { return (page = dynamic_cast<T*>(dlg->Page(p))) != nullptr; });
        return page;
    }
};

void LocalPagesClick(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
    ztest::Pump(10);
}

void LocalPagesClickRow(CListCtrl& list, int row) {
    CRect rc;
    ASSERT_TRUE(list.GetItemRect(row, &rc, LVIR_BOUNDS));
    ztest::MouseClick(&list, CPoint(rc.left + 20, (rc.top + rc.bottom) / 2));
    ztest::Pump(10);
}

// The window with its menu, page and popup drawn where they lie (each is a window of its own).
void LocalPagesShot(CLocalSearchDlg* w, const char* name) {
    ztest::Pump(20);
    // A real X server shows the pages in their window; the offscreen render is put together by hand.
    if (QGuiApplication::platformName() == "xcb") {
        ztest::KeepShot(w, std::string("local/") + name);
        return;
    }
    QImage img = ztest::RenderWindow(w);
    QPainter painter(&img);
    std::vector<CWnd*> parts{w->Menu(LocalMenu::Search)};
    for (int p = 0; p < static_cast<int>(LocalPage::Count); ++p)
        parts.push_back(w->Page(static_cast<LocalPage>(p)));
    parts.push_back(w->Popup());
    // Screen places as the menu, which sits at (14, 74) in the window, measures them.
    CRect menu;
    parts[0]->GetWindowRect(&menu);
    const CPoint origin(menu.left - 14, menu.top - 74);
    for (CWnd* part : parts) {
        if (!part || !part->IsWindowVisible()) continue;
        CRect rc;
        part->GetWindowRect(&rc);
        painter.drawImage(QPoint(rc.left - origin.x, rc.top - origin.y), ztest::RenderWindow(part));
    }
    painter.end();
    const fs::path dir = ztest::BinaryDir() / "screens" / "local";
    fs::create_directories(dir);
    img.save(QString::fromStdString((dir / name).string()), "PNG");
}

void LocalPagesPutBE(Bytes& b, std::size_t at, DWORD v) {
    b[at] = static_cast<BYTE>(v >> 24), b[at + 1] = static_cast<BYTE>(v >> 16);
    b[at + 2] = static_cast<BYTE>(v >> 8), b[at + 3] = static_cast<BYTE>(v);
}
void LocalPagesPutLE(Bytes& b, std::size_t at, DWORD v) {
    b[at] = static_cast<BYTE>(v), b[at + 1] = static_cast<BYTE>(v >> 8);
    b[at + 2] = static_cast<BYTE>(v >> 16), b[at + 3] = static_cast<BYTE>(v >> 24);
}

// A hand-made .idx: the model's tag, the summary's earliest start, and whatever `fill` puts after.
void LocalPagesIndex(const fs::path& root, int family, const std::string& name, DWORD earliest,
                     std::size_t size, const std::function<void(Bytes&)>& fill) {
    const BackupModel& m = *FindBackupModel(family);
    Bytes b(size, 0);
    const Bytes tag = Tag16(m.tag);
    std::copy(tag.begin(), tag.end(), b.begin());
    if (size >= 64 + fileset::kSummarySize) {
        std::copy(tag.begin(), tag.end(), b.begin() + 64);
        (m.bigEndian ? LocalPagesPutBE : LocalPagesPutLE)(b, 64 + 24, earliest);
    }
    fill(b);
    const fs::path f = BackupFolder(root, m) / (name + ".idx");
    fs::create_directories(f.parent_path());
    std::ofstream(f, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

}  // namespace

// Each local model's kind rule, in list order, with the remote bar's clipping and joins.
TEST(LocalTimeLine, StripsByTheModelRules) {
    const DWORD day = LocalPagesAt(2008, 4, 19, 0, 0, 0);
    struct Case {
        int model;
        LocalDayEntry entry;
        int channel, kind;  // -1: nothing drawn
        const char* what;
    };
    const Case cases[] = {
        {MF_P7000, {0x1, 2, day + 3600, day + 7200}, 0, 2, "P7000 kind byte 2 is Motion"},
        {MF_S5030, {0x10001, 1, day, day + 600}, 0, 0, "S5030 Alarm with the second flag is Normal"},
        {MF_P6000, {0x2, 1, day, day + 600}, 1, 1, "P6000 Alarm without it stays Alarm"},
        {MF_N2150, {3, 1, day, day + 600}, 3, 1, "N2150 names its channel: the fourth row"},
        {MF_N2150, {16, 1, day, day + 600}, -1, -1, "N2150 channel 16 draws nothing"},
        {MF_N2150, {0, 4, day, day + 600}, -1, -1, "N2150 kind 4 draws nothing"},
        {MF_K7000, {0x1, 6, day, day + 600}, -1, -1, "K7000 kind byte 6 draws nothing"},
        {MF_S7000, {0x4, 3, day, day + 600}, 2, 1, "S7000 kind bit 1 is the event kind"},
        {MF_VX3020, {0x4, 1, day, day + 600}, 2, 0, "VX3020 bit 0 alone is continuous"},
        {MF_K7000, {0x1, 0, day + 600, day}, -1, -1, "an end before its start draws nothing"},
        {MF_K7000, {0x1, 0, day - 86400, day - 1}, -1, -1, "the day before draws nothing"},
    };
    for (const Case& c : cases) {
        const auto strips =
            ComputeTimeLineSpanStrips(LocalTimeLineSpans(c.model, {c.entry}), TimeLineView{}, 2008, 4, 19);
        if (c.channel < 0) {
            EXPECT_TRUE(strips.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(strips.size(), 1u) << c.what;
        EXPECT_EQ(strips[0].channel, c.channel) << c.what;
        EXPECT_EQ(strips[0].kind, c.kind) << c.what;
        EXPECT_EQ(strips[0].rect.top, 76 + 18 * c.channel) << c.what;
    }
    // The remote bar's rule: a day's entries draw the strips the remote records of the same spans do.
    Bytes rec(24, 0);
    LocalPagesPutBE(rec, 0, 0x5);
    rec[4] = 1;
    LocalPagesPutBE(rec, 16, day + 3600);
    LocalPagesPutBE(rec, 20, day + 7300);
    const auto remote = ComputeTimeLineStrips(1, rec.data(), 1, 0xFFFF, TimeLineView{}, 2008, 4, 19);
    const auto local = ComputeTimeLineSpanStrips(
        LocalTimeLineSpans(MF_K7000, {{0x5, 0, day + 3600, day + 7300}}), TimeLineView{}, 2008, 4, 19);
    ASSERT_EQ(local.size(), remote.size());
    for (std::size_t i = 0; i < local.size(); ++i) EXPECT_EQ(local[i].rect, remote[i].rect) << i;
    EXPECT_EQ(LocalTimeLineModelType(MF_S7000), 5);
    EXPECT_EQ(LocalTimeLineModelType(MF_N2150), 6);
    EXPECT_EQ(LocalTimeLineModelType(MF_S5030), 3);
    EXPECT_EQ(LocalTimeLineModelType(MF_TW7000), 1);
}

// By clicks: calendar day, the time line's strip where the set lies, a click picks its second, a drag
// zooms and a right click zooms out, the time popup's pick, Play scans from that second (the list's
// first frame is of it), Prev goes back to the calendar.
TEST(LocalTimeLine, PickAndPlayByClicks) {
    ztest::TempDir dir;
    const DWORD noon = LocalPagesAt(2008, 4, 19, 12, 0, 0);
    std::vector<LocalPagesFrame> frames;
    for (DWORD t = noon; t <= noon + 20; ++t) frames.push_back({t, 1, 0, 0});
    LocalPagesWrite(dir.path(), MF_K7000, frames);
    LocalPagesWindow w(dir.path(), MF_K7000, 3);
    w.ClickMenu(2);
    auto* cal = w.PageOf<CLocalCalendarDlg>(LocalPage::Calendar);
    ASSERT_NE(cal, nullptr);
    ASSERT_EQ(cal->Year(), 2008);
    ASSERT_EQ(cal->Month(), 4);
    LocalPagesShot(w.dlg.get(), "local_calendar.png");
    LocalPagesClick(cal->DayButton(19));
    auto* page = w.PageOf<CLocalTimeLineDlg>(LocalPage::TimeLine);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(w.dlg->Page(LocalPage::Calendar), nullptr);
    ASSERT_EQ(page->Strips().size(), 1u);
    EXPECT_EQ(page->Strips()[0].channel, 0);
    EXPECT_EQ(page->Strips()[0].rect.left, kTimeLineLeft + 43200 / 300);
    EXPECT_TRUE(page->PlayButton().IsWindowEnabled()) << "always there: no recorder to ask";
    EXPECT_EQ(page->Selected(), 0) << "no remembered start";
    LocalPagesShot(w.dlg.get(), "local_time_line.png");

    ztest::MouseClick(page, CPoint(kTimeLineLeft + 144, 100));
    ztest::Pump(10);
    EXPECT_EQ(page->Selected(), 43200);
    ztest::MousePress(page, CPoint(kTimeLineLeft + 140, 100));
    ztest::MouseMove(page, CPoint(kTimeLineLeft + 150, 100));
    ztest::MouseRelease(page, CPoint(kTimeLineLeft + 150, 100));
    ztest::Pump(10);
    EXPECT_EQ(page->View(), TimeLineZoomIn(TimeLineView{}, kTimeLineLeft + 140, kTimeLineLeft + 150));
    EXPECT_EQ(page->Selected(), 43200) << "a drag zooms, it does not pick";
    ztest::MouseClick(page, CPoint(kTimeLineLeft + 100, 100), Qt::RightButton);
    ztest::Pump(10);
    EXPECT_GT(page->View().secondsPerPixel, 10);

    LocalPagesClick(page->TimeLabel());
    ASSERT_NE(dynamic_cast<CSliderPopupDlg*>(w.dlg->Popup()), nullptr) << "the window's slider popup";
    w.dlg->ClosePopups();  // a closing popup hands its own values back first
    w.dlg->OnSliderPopupPick(page, 3, 12, 0, 7);
    EXPECT_EQ(page->Selected(), 43207);
    EXPECT_EQ(page->PlayTime(), noon + 7);

    LocalPagesClick(page->PlayButton());
    ASSERT_TRUE(ztest::PumpUntil([&] { return !w.host.started.empty(); }));
    EXPECT_EQ(w.host.started[0].first, 3);
    ASSERT_FALSE(w.host.started[0].second.Empty());
    EXPECT_EQ(w.host.started[0].second.Head()->position, noon + 7) << "the first frame is of that second";
}

TEST(LocalTimeLine, PrevGoesBackToTheCalendar) {
    ztest::TempDir dir;
    const DWORD t = LocalPagesAt(2010, 1, 3, 8, 0, 0);
    LocalPagesWrite(dir.path(), MF_K7000, {{t, 1}, {t + 2, 1}});
    LocalPagesWindow w(dir.path(), MF_K7000);
    w.ClickMenu(2);
    auto* cal = w.PageOf<CLocalCalendarDlg>(LocalPage::Calendar);
    ASSERT_NE(cal, nullptr);
    LocalPagesClick(cal->DayButton(3));
    auto* page = w.PageOf<CLocalTimeLineDlg>(LocalPage::TimeLine);
    ASSERT_NE(page, nullptr);
    LocalPagesClick(page->PrevButton());
    EXPECT_NE(w.PageOf<CLocalCalendarDlg>(LocalPage::Calendar), nullptr);
    EXPECT_TRUE(ztest::PumpUntil([&] { return w.dlg->Page(LocalPage::TimeLine) == nullptr; }));
}

// Segment models: the entries of kinds 1, 2 and 4 with start < end, the newest set first and, within a
// set, its last entry first; the first list row of a kind is its last ordinal; Play scans from it.
TEST(LocalEventList, SegmentEventsNewestFirstAndPlay) {
    ztest::TempDir dir;
    const DWORD a = LocalPagesAt(2012, 6, 0, 10, 0, 0), b = LocalPagesAt(2012, 6, 1, 10, 0, 0);
    LocalPagesWrite(
        dir.path(), MF_K7000,
        {{a, 1, 1}, {a + 5, 1, 1}, {a + 10, 2, 2}, {a + 15, 2, 2}, {a + 20, 3, 0}, {a + 25, 3, 0}}, "early");
    LocalPagesWrite(
        dir.path(), MF_K7000,
        {{b, 1, 2}, {b + 5, 1, 2}, {b + 10, 2, 4}, {b + 15, 2, 4}, {b + 20, 3, 2}, {b + 20, 3, 2}}, "late");
    const EventRows rows = ReadLocalEvents(dir.path(), MF_K7000);
    EXPECT_EQ(rows.counts[0], 1);
    EXPECT_EQ(rows.counts[1], 2) << "an entry with start equal to end is not taken";
    EXPECT_EQ(rows.counts[2], 1);

    LocalPagesWindow w(dir.path(), MF_K7000, 4);
    w.ClickMenu(1);
    auto* page = w.PageOf<CLocalEventListDlg>(LocalPage::Event);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->KindFilter(), 1) << "Alarm first when it has rows";
    ASSERT_EQ(page->List().GetItemCount(), 1);
    LocalPagesClick(page->FilterButton(1));
    EXPECT_EQ(page->KindFilter(), 2);
    ASSERT_EQ(page->List().GetItemCount(), 2);
    EXPECT_EQ(page->List().GetItemText(0, 0), CString("2012-07-02 10:00:00")) << "the newer set first";
    EXPECT_EQ(page->List().GetItemText(0, 1), CString("2012-07-02 10:00:05")) << "its end";
    EXPECT_EQ(page->List().GetItemText(1, 0), CString("2012-07-01 10:00:10"));
    EXPECT_FALSE(page->PlayButton().IsWindowEnabled());
    LocalPagesShot(w.dlg.get(), "local_event_list.png");
    LocalPagesClickRow(page->List(), 0);
    EXPECT_EQ(page->SelectedRow(), 1) << "the first row is the last ordinal";
    EXPECT_TRUE(page->PlayButton().IsWindowEnabled());
    LocalPagesClick(page->PlayButton());
    ASSERT_TRUE(ztest::PumpUntil([&] { return !w.host.started.empty(); }));
    EXPECT_EQ(w.host.started[0].first, 4);
    EXPECT_EQ(w.host.started[0].second.Head()->position, b);
    // The screen got the filter's rows in row order before its player started.
    ASSERT_EQ(w.host.events.size(), 1u);
    const auto& e = w.host.events[0];
    EXPECT_EQ(e.screen, 4);
    EXPECT_EQ(e.startedBefore, 0u);
    EXPECT_TRUE(e.index.loaded);
    EXPECT_EQ(e.index.kind, 2);
    EXPECT_EQ(e.index.selected, 1);
    ASSERT_EQ(e.index.items.size(), 2u);
    EXPECT_EQ(e.index.items[0].start, a + 10);
    EXPECT_EQ(e.index.items[0].ordinal, 0);
    EXPECT_EQ(e.index.items[1].start, b);
    EXPECT_EQ(e.index.items[1].end, b + 5);
    EXPECT_EQ(e.index.items[1].ordinal, 1);
}

// The area models from hand-made files: S7000's event area (network order) up to the first record
// without channels, VX3020's in stored order, N2150's range blocks each up to a record without times;
// another model's tag is ignored; the columns by model.
TEST(LocalEventList, AreaModelsFromHandMadeFiles) {
    ztest::TempDir dir;
    const DWORD t = LocalPagesAt(2015, 2, 4, 9, 0, 0);
    const auto events = [&](bool be) {
        return [=](Bytes& b) {
            const auto put = be ? LocalPagesPutBE : LocalPagesPutLE;
            const DWORD kinds[4] = {1, 4, 7, 2};  // kind 4 is not an S7000 filter's
            for (int i = 0; i < 4; ++i) {
                const std::size_t at = fileset::kEventAreaAt + 32 * static_cast<std::size_t>(i);
                put(b, at, t + 100 * static_cast<DWORD>(i));
                put(b, at + 4, t + 100 * static_cast<DWORD>(i) + 50);
                put(b, at + 8, 0x3u << i);
                b[at + 12] = static_cast<BYTE>(kinds[i]);
            }
            // After the zero record: not read.
            const std::size_t late = fileset::kEventAreaAt + 32 * 5;
            put(b, late, t);
            put(b, late + 8, 1);
            b[late + 12] = 1;
        };
    };
    const std::size_t areaSize = fileset::kEventAreaAt + 32 * 8;
    LocalPagesIndex(dir.path(), MF_S7000, "s7", t, areaSize, events(true));
    LocalPagesIndex(dir.path(), MF_VX3020, "vx", t, areaSize, events(false));
    // A VX3020 file carrying another model's tag sits in the S7000 folder: ignored.
    LocalPagesIndex(dir.path(), MF_S7000, "stranger", t, areaSize, [&](Bytes& b) {
        const Bytes other = Tag16(FindBackupModel(MF_K7000)->tag);
        std::copy(other.begin(), other.end(), b.begin());
        events(true)(b);
    });
    for (int model : {MF_S7000, MF_VX3020}) {
        const EventRows rows = ReadLocalEvents(dir.path(), model);
        ASSERT_EQ(rows.rows.size(), 3u) << model;
        EXPECT_EQ(rows.counts[0], 1) << model;
        EXPECT_EQ(rows.counts[1], 1) << model;
        EXPECT_EQ(rows.counts[2], 1) << model << ": Video loss, not Audio";
        EXPECT_EQ(rows.rows[0].channels, 0x3u) << model;
        EXPECT_EQ(rows.rows[2].start, t + 300) << model;
    }
    EXPECT_EQ(LocalEventListColumns(MF_S7000).count, 2);
    EXPECT_TRUE(LocalEventListColumns(MF_S7000).channels);
    EXPECT_EQ(LocalEventListColumns(MF_N2150).count, 3);
    EXPECT_FALSE(LocalEventListColumns(MF_P6000).channels);

    const std::size_t block = 3600 * 12;
    LocalPagesIndex(dir.path(), MF_N2150, "n2", t, fileset::kRangeAreaAt + 2 * block, [&](Bytes& b) {
        const auto rec = [&](std::size_t at, BYTE ch, BYTE kind, DWORD s, DWORD e) {
            b[at] = ch;
            b[at + 1] = kind;
            LocalPagesPutBE(b, at + 4, s);
            LocalPagesPutBE(b, at + 8, e);
        };
        rec(fileset::kRangeAreaAt, 2, 1, t, t + 10);
        rec(fileset::kRangeAreaAt + 12, 5, 0, 0, t + 10);  // start 0 ends block 0
        rec(fileset::kRangeAreaAt + 24, 3, 2, t + 20, t + 30);
        rec(fileset::kRangeAreaAt + block, 4, 4, t + 40, t + 50);
    });
    const EventRows n2 = ReadLocalEvents(dir.path(), MF_N2150);
    ASSERT_EQ(n2.rows.size(), 2u);
    EXPECT_EQ(n2.rows[0].channels, 2u);
    EXPECT_EQ(n2.rows[1].channels, 4u) << "block 1 goes on after block 0 ended";
    EXPECT_EQ(n2.rows[1].kind, 4u);
}

// Damaged counts and an empty folder: nothing read outside the file, "No data!" and an empty list.
TEST(LocalEventList, DamagedCountsAndEmptyFolder) {
    ztest::TempDir dir;
    const DWORD t = LocalPagesAt(2015, 2, 4, 9, 0, 0);
    // A segment count of 0xFFFFFFFF over a file that holds one entry.
    LocalPagesIndex(dir.path(), MF_K7000, "huge", t, fileset::kSegmentsAt + 256, [&](Bytes& b) {
        LocalPagesPutBE(b, 64 + 32, 0xFFFFFFFFu);
        LocalPagesPutBE(b, fileset::kSegmentsAt + 24, t);
        LocalPagesPutBE(b, fileset::kSegmentsAt + 28, t + 9);
        b[fileset::kSegmentsAt + 50] = 2;
    });
    // A short file: the summary cut off.
    LocalPagesIndex(dir.path(), MF_K7000, "short", t, 70, [](Bytes&) {});
    const EventRows rows = ReadLocalEvents(dir.path(), MF_K7000);
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0].end, t + 9);

    ztest::TempDir empty;
    LocalPagesWindow w(empty.path(), MF_P7000);
    w.ClickMenu(1);
    auto* page = w.PageOf<CLocalEventListDlg>(LocalPage::Event);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(w.host.noData, 1);
    EXPECT_EQ(page->List().GetItemCount(), 0);
    LocalPagesClick(page->PlayButton());
    ztest::Pump(20);
    EXPECT_TRUE(w.host.started.empty()) << "Play without a row only closes";
}

// The form's choice: a point for one-moment models, a range unless the end is left at 2037's end.
TEST(LocalSearchTime, PointOrRange) {
    CDateRangeForm f = CDateRangeForm::FromToday({2011, 3, 9, 0, 0, 0});
    const DWORD start = LocalPagesAt(2011, 3, 9, 0, 0, 0);
    EXPECT_EQ(LocalTimePlayOf(f, false), (LocalTimePlay{start, 0, false}));
    EXPECT_EQ(LocalTimePlayOf(f, true), (LocalTimePlay{start, 0, false})) << "the default end plays a point";
    ASSERT_TRUE(f.PickTime(true, 23, 59, 58));
    EXPECT_EQ(LocalTimePlayOf(f, true), (LocalTimePlay{start, 0x7FE8177Eu, true}));
    f.end = {2011, 3, 9, 12, 0, 0};
    EXPECT_EQ(LocalTimePlayOf(f, true).t2, LocalPagesAt(2011, 3, 9, 12, 0, 0));
}

// By clicks on a range model: the range layout, a date part's list popup and a time's slider popup
// from the window, the picks in the fields, Play scans the range; a point model shows one moment.
TEST(LocalSearchTime, RangeByClicksAndPlay) {
    ztest::TempDir dir;
    const DWORD a = LocalPagesAt(2011, 3, 9, 6, 0, 0);
    std::vector<LocalPagesFrame> frames;
    for (DWORD t = a; t <= a + 20; ++t) frames.push_back({t, 1, 0, 0});
    LocalPagesWrite(dir.path(), MF_P7000, frames);
    LocalPagesWindow w(dir.path(), MF_P7000, 5);
    w.ClickMenu(0);
    auto* page = w.PageOf<CLocalSearchTimeDlg>(LocalPage::DateTime);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->RangeLayout());
    EXPECT_TRUE(page->PlayButton().IsWindowEnabled());
    LocalPagesShot(w.dlg.get(), "local_date_time_range.png");

    LocalPagesClick(page->Label(796));  // start year
    auto* list = dynamic_cast<CListPopupDlg*>(w.dlg->Popup());
    ASSERT_NE(list, nullptr) << "the window's list popup";
    LocalPagesShot(w.dlg.get(), "local_date_time_popup.png");
    LocalPagesClick(list->m_lbl[11]);  // 2011
    EXPECT_EQ(w.dlg->Popup(), nullptr);
    EXPECT_EQ(page->Form().start.year, 2011);
    // Month and day as the PC's today gives them; set the rest through the pickers' own entry.
    page->OnListPick(1, 3);
    page->OnListPick(2, 9);
    LocalPagesClick(page->Label(799));  // start time
    ASSERT_NE(dynamic_cast<CSliderPopupDlg*>(w.dlg->Popup()), nullptr);
    w.dlg->ClosePopups();
    w.dlg->OnSliderPopupPick(page, 3, 6, 0, 5);
    EXPECT_EQ(page->Form().StartSeconds(), a + 5);
    page->OnListPick(4, 11);
    page->OnListPick(5, 3);
    page->OnListPick(6, 9);
    page->OnSliderPick(7, 6, 0, 15);
    EXPECT_EQ(page->Form().EndSeconds(), a + 15);
    LocalPagesClick(page->PlayButton());
    ASSERT_TRUE(ztest::PumpUntil([&] { return !w.host.started.empty(); }));
    const PlayList& l = w.host.started[0].second;
    ASSERT_FALSE(l.Empty());
    EXPECT_EQ(l.Head()->position, a + 5);
    EXPECT_EQ(l.Head()->kind, 2) << "a range that starts inside the segment";
    // A play from another page leaves the screen no event rows.
    ASSERT_EQ(w.host.events.size(), 1u);
    EXPECT_FALSE(w.host.events[0].index.loaded);
    EXPECT_EQ(w.host.events[0].screen, 5);

    ztest::TempDir none;
    LocalPagesWindow p(none.path(), MF_K7000);
    p.ClickMenu(0);
    auto* one = p.PageOf<CLocalSearchTimeDlg>(LocalPage::DateTime);
    ASSERT_NE(one, nullptr);
    EXPECT_FALSE(one->RangeLayout()) << "K7000 plays a point";
    EXPECT_FALSE(one->Label(800).IsWindowVisible());
    LocalPagesShot(p.dlg.get(), "local_date_time_point.png");
    LocalPagesClick(one->PlayButton());
    EXPECT_TRUE(ztest::PumpUntil([&] { return p.host.noData == 1; })) << "an empty folder: \"No data!\"";
    EXPECT_TRUE(p.host.started.empty());
}

// A set whose first index entry points outside its file: Play from the date/time page reports the
// damaged set and "No data!", starts nothing and leaves the window working.
TEST(LocalSearchTime, DamagedSetGivesItsNotice) {
    ztest::TempDir dir;
    const DWORD a = LocalPagesAt(2011, 3, 9, 0, 0, 0);
    LocalPagesWrite(dir.path(), MF_K7000, {{a, 1}, {a + 1, 1}, {a + 2, 1}}, "bad");
    const fs::path idx = LocalFolder(dir.path(), MF_K7000) / "bad.idx";
    Bytes b = ReadAll(idx);
    ASSERT_GT(b.size(), 192u + 36u);
    LocalPagesPutBE(b, 192 + 32, 0xFFFFFFF0u);
    std::ofstream(idx, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    LocalPagesWindow w(dir.path(), MF_K7000);
    w.ClickMenu(0);
    auto* page = w.PageOf<CLocalSearchTimeDlg>(LocalPage::DateTime);
    ASSERT_NE(page, nullptr);
    LocalPagesClick(page->PlayButton());
    EXPECT_TRUE(ztest::PumpUntil([&] { return w.host.damaged == 1 && w.host.noData == 1; }));
    EXPECT_TRUE(w.host.started.empty());
}
