// The Connection Log window: its order and dates, the window placed on the primary monitor, the list
// filled from its host, and its look by pixels; a picture in the build folder.
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "AppTestUtil.h"
#include "app/CmsDlg.h"
#include "app/ConnLogDlg.h"
#include "app/ZelkomApp.h"
#include "app/Helpers.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/sys/File.h"
#include "resources/ResourceIds.h"
#include "support/UiTestSupport.h"

namespace {

// Pumps events before rendering, so that pending paints are in the saved PNG.
void Shot(CWnd* w, const char* name) {
    ztest::Pump(50);
    const QImage img = ztest::RenderWindow(w);
    EXPECT_FALSE(img.isNull());
    img.save(QString::fromStdString((ztest::BinaryDir() / name).string()), "PNG");
}

// The record's place in the file goes into detail as text. After the records are ordered, a test
// can still tell which one it looks at, as with "A/2" for the third record of the file.
ConnEventRecord Event(const char* site, std::int32_t time, int fileIndex) {
    ConnEventRecord r;
    r.time = time;
    CopyField(r.site, sizeof r.site, site);
    CopyField(r.state, sizeof r.state, "Connect");
    std::snprintf(r.detail, sizeof r.detail, "%d", fileIndex);
    return r;
}

// The host of a window opened without the main window.
struct FakeHost : IConnLogHost {
    std::vector<ConnEventRecord> records;
    int dateFormat = 0;
    bool hasMonitor = true;
    RECT monitor{0, 0, 1000, 900};
    // Counts the reads, so that a test can tell a list filled once from one filled again.
    int reads = 0;

    void ReadConnectionEvents(std::vector<ConnEventRecord>& out) override {
        ++reads;
        out = records;
    }
    int DateFormat() const override { return dateFormat; }
    // Leaves rc as it was when there is no monitor, so a caller must go by the result.
    BOOL GetPrimaryMonitorRect(RECT& rc) const override {
        if (hasMonitor) rc = monitor;
        return hasMonitor;
    }
};

}  // namespace

TEST(ConnLog, OrderMatchesAPlainReferenceSort) {
    std::mt19937 rng(21);
    // "Depot" and "depot" differ by case alone. The reference map keeps them as two sites, so
    // OrderConnEvents must too.
    const char* sites[] = {"10.0.0.1:80", "cam.example:554", "Depot", "10.0.0.2:80", "depot"};
    for (int round = 0; round < 20; ++round) {
        std::vector<ConnEventRecord> file;
        const int n = 1 + static_cast<int>(rng() % 300);
        // Times run from -5 to 34, so a long round has many records of one site with the same
        // time, and negative times are ordered as well.
        for (int i = 0; i < n; ++i)
            file.push_back(Event(sites[rng() % 5], static_cast<std::int32_t>(rng() % 40) - 5, i));
        // Reference: sites in first-appearance order, each site's records sorted by (time, file index).
        std::vector<std::string> order;
        std::map<std::string, std::vector<std::pair<std::int32_t, int>>> bySite;
        for (int i = 0; i < n; ++i) {
            const std::string s = file[static_cast<size_t>(i)].site;
            // The count must come before the line below, where operator[] adds the site to the
            // map; otherwise no site would reach order.
            if (!bySite.count(s)) order.push_back(s);
            bySite[s].push_back({file[static_cast<size_t>(i)].time, i});
        }
        std::vector<std::string> expected;
        for (const std::string& s : order) {
            auto v = bySite[s];
            // Pairs compare by time first and by file index second, so records with equal times
            // keep their file order.
            std::sort(v.begin(), v.end());
            for (const auto& [t, i] : v)
                expected.push_back(s + "/" + std::to_string(t) + "/" + std::to_string(i));
        }
        std::vector<ConnEventRecord> got = file;
        OrderConnEvents(got);
        std::vector<std::string> actual;
        for (const ConnEventRecord& r : got)
            actual.push_back(std::string(r.site) + "/" + std::to_string(r.time) + "/" + r.detail);
        ASSERT_EQ(actual, expected) << "round " << round;
    }
}

TEST(ConnLog, RowsAndDateFormats) {
    apptest::ScopedTz tz("UTC0");
    // A appears first, then B, then C, and that decides the order of the groups. Within A, record
    // 2 with time 10 comes before record 0 with time 30, hence A/2, A/0.
    const std::vector<ConnEventRecord> file = {Event("A", 30, 0), Event("B", 5, 1), Event("A", 10, 2),
                                               Event("C", 1, 3), Event("B", 2, 4)};
    std::vector<std::string> rows;
    // Column 1 holds the site and column 3 the detail. The row between two sites has neither and
    // becomes an empty string here.
    for (const ConnLogRow& r : BuildConnLogRows(file, 0))
        rows.push_back(r.text[1].str() + (r.text[3].IsEmpty() ? "" : "/" + r.text[3].str()));
    EXPECT_EQ(rows, (std::vector<std::string>{"A/2", "A/0", "", "B/4", "B/1", "", "C/3"}));
    // One moment in the three formats: 0 puts the year first, 1 the month, 2 the day.
    EXPECT_EQ(ConnLogTimeText(1236262029, 0), "2009-03-05 14:07:09");
    EXPECT_EQ(ConnLogTimeText(1236262029, 1), "03-05-2009 14:07:09");
    EXPECT_EQ(ConnLogTimeText(1236262029, 2), "05-03-2009 14:07:09");
    // A time before 1970 is shown as the epoch itself, not as a date in 1969.
    EXPECT_EQ(ConnLogTimeText(-100, 0), "1970-01-01 00:00:00");
    {
        // In a POSIX zone text the sign counts westward, so CET-1 is one hour ahead of UTC and
        // 14:07 becomes 15:07.
        apptest::ScopedTz berlin("CET-1");
        EXPECT_EQ(ConnLogTimeText(1236262029, 2), "05-03-2009 15:07:09");  // local time of the PC
    }

    CConnLogDlg dlg(nullptr);
    ASSERT_TRUE(dlg.Create(IDD_CONN_LOG, nullptr));
    // Column 0 goes in first for each row, as it starts the row that the other columns then fill.
    for (const ConnLogRow& r : BuildConnLogRows(file, 1)) {
        dlg.AppendListText(0, r.text[0]);
        for (int c = 1; c < kConnLogColumns; ++c) dlg.AppendListText(c, r.text[c]);
    }
    const std::string longText(300, 'x');
    dlg.AppendListText(0, longText.c_str());  // copied into 256 bytes first
    ztest::ShowAndWait(&dlg);
    // Five records, two empty rows between the three sites and the long text make eight rows.
    EXPECT_EQ(dlg.m_list.GetItemCount(), 8);
    EXPECT_EQ(dlg.m_list.GetItemText(0, 0), "01-01-1970 00:00:10");
    EXPECT_EQ(dlg.m_list.GetItemText(2, 1), "");
    // Of the 300 characters 255 remain, as the last of the 256 bytes holds the terminating zero.
    EXPECT_EQ(dlg.m_list.GetItemText(7, 0).GetLength(), 255);
    Shot(&dlg, "connlog.png");
    dlg.DestroyWindow();
}

TEST(ConnLog, WindowReadsTheWholeRecordsOfTheRunsLog) {
    ztest::TempDir dir;
    apptest::ScopedTz tz("UTC0");
    CCmsDlg main;
    main.App().Prefs().m_strSaveRoot = (dir.path() / "save").string().c_str();
    main.App().Prefs().m_nDateFormat = 2;
    ASSERT_TRUE(main.App().Logs().OpenEventLog());
    // More records than one block of the read, and a partial record at the end.
    constexpr int kCount = 2049;
    // The 100 bytes of 0xEE at the end are shorter than one record. Taking them for a record would
    // make the count 2050.
    std::vector<BYTE> bytes(kCount * kConnEventRecordSize + 100, 0xEE);
    // Even indexes go to A and odd ones to B, and each record is one second older than the one
    // before. File order is thus the reverse of time order, and both sites have to be reordered.
    for (int i = 0; i < kCount; ++i)
        EncodeConnEventRecord(Event(i % 2 ? "B" : "A", 1236262029 - i, i),
                              bytes.data() + static_cast<size_t>(i) * kConnEventRecordSize);
    ASSERT_TRUE(FileWriteAt(main.App().Logs().m_hEventLog, bytes.data(), bytes.size(), 0));
    std::vector<ConnEventRecord> events;
    ASSERT_TRUE(main.App().Logs().ReadConnectionEvents(events));
    ASSERT_EQ(events.size(), static_cast<size_t>(kCount));
    EXPECT_STREQ(events[kCount - 1].detail, "2048");

    CConnLogDlg dlg(&main);
    ASSERT_TRUE(dlg.Create(IDD_CONN_LOG, nullptr));
    ASSERT_EQ(dlg.m_list.GetItemCount(), kCount + 1);  // one empty row between the two sites
    EXPECT_EQ(dlg.m_list.GetItemText(0, 1), "A");
    EXPECT_EQ(dlg.m_list.GetItemText(0, 3), "2048");  // the earliest of A first
    // A has 1025 records, the even indexes 0 to 2048, in rows 0 to 1024. The empty row is then
    // 1025, and B's 1024 records fill rows 1026 to 2049.
    EXPECT_EQ(dlg.m_list.GetItemText(1025, 0), "");
    EXPECT_EQ(dlg.m_list.GetItemText(1026, 1), "B");
    EXPECT_EQ(dlg.m_list.GetItemText(kCount, 0), "05-03-2009 14:07:08");  // the latest of B last
    dlg.DestroyWindow();
    main.App().Logs().CloseEventLog();

    // 1,000 bytes: two records, the rest left out.
    ASSERT_TRUE(main.App().Logs().OpenEventLog());
    bytes.resize(1000);
    ASSERT_TRUE(FileWriteAt(main.App().Logs().m_hEventLog, bytes.data(), bytes.size(), 0));
    ASSERT_TRUE(main.App().Logs().ReadConnectionEvents(events));
    // The vector still held 2049 records from the read above, so a size of 2 also shows that the
    // read replaces its content instead of adding to it.
    EXPECT_EQ(events.size(), 2u);
    main.App().Logs().CloseEventLog();
}

TEST(ConnLogLayout, CentresOnThePrimaryMonitorsRightAndBottomEdges) {
    struct Case {
        bool monitor;
        RECT rc;
        CRect expected;
    };
    // The window stays 800 x 700, and its corner is half of what the monitor's right and bottom
    // edges leave. For 1920 x 1080 that is (1920 - 800) / 2 = 560 and (1080 - 700) / 2 = 190; for
    // the monitor ending at 3200 x 1024 it is 1200 and 162.
    const Case cases[] = {
        {false, {}, CRect(0, 0, 800, 700)},
        {true, {0, 0, 1920, 1080}, CRect(560, 190, 1360, 890)},
        {true, {0, 0, 801, 701}, CRect(0, 0, 800, 700)},       // odd remainders round down
        {true, {0, 0, 640, 480}, CRect(-80, -110, 720, 590)},  // a smaller monitor: the window overhangs
        // A monitor away from the origin: its edges, not its centre, as the window has always done.
        {true, {1920, 0, 3200, 1024}, CRect(1200, 162, 2000, 862)},
    };
    for (const Case& c : cases) {
        // A null pointer stands for no monitor, and the window then goes to the origin.
        const CRect got = ComputeConnLogRect(c.monitor ? &c.rc : nullptr);
        EXPECT_TRUE(got == c.expected) << c.rc.right << "x" << c.rc.bottom << ": " << got.left << ","
                                       << got.top << " " << got.Width() << "x" << got.Height();
    }
}

TEST(ConnLog, AHostFillsTheListOnceAndPlacesTheWindow) {
    apptest::ScopedTz tz("UTC0");
    FakeHost host;
    host.records = {Event("A", 30, 0), Event("B", 5, 1), Event("A", 10, 2)};
    host.dateFormat = 2;
    CConnLogDlg dlg(&host, nullptr);
    ASSERT_TRUE(dlg.Create(IDD_CONN_LOG, nullptr));
    // Create alone fills the list, before the window is shown.
    EXPECT_EQ(host.reads, 1);
    ASSERT_EQ(dlg.m_list.GetItemCount(), 4);
    EXPECT_EQ(dlg.m_list.GetItemText(0, 0), "01-01-1970 00:00:10");
    EXPECT_EQ(dlg.m_list.GetItemText(1, 3), "0");
    EXPECT_EQ(dlg.m_list.GetItemText(2, 1), "");
    EXPECT_EQ(dlg.m_list.GetItemText(3, 1), "B");
    CRect rc;
    dlg.GetWindowRect(&rc);
    // The fake monitor is 1000 x 900, which leaves (1000 - 800) / 2 = 100 on the left and (900 -
    // 700) / 2 = 100 at the top.
    EXPECT_TRUE(rc == CRect(100, 100, 900, 800)) << rc.left << "," << rc.top;
    dlg.DestroyWindow();

    // No monitor and no host: an empty list at the origin.
    host.hasMonitor = false;
    // The cast gives the null pointer the host's type, so that the constructor taking a host is
    // chosen.
    CConnLogDlg bare(static_cast<IConnLogHost*>(nullptr), nullptr);
    ASSERT_TRUE(bare.Create(IDD_CONN_LOG, nullptr));
    EXPECT_EQ(bare.m_list.GetItemCount(), 0);
    bare.GetWindowRect(&rc);
    EXPECT_TRUE(rc == CRect(0, 0, 800, 700)) << rc.left << "," << rc.top;
    bare.DestroyWindow();
}

TEST(ConnLog, PaintsTheBackgroundTheListAndTheCloseButtonWhereTheTableSays) {
    FakeHost host;
    host.records = {Event("A", 30, 0)};
    CConnLogDlg dlg(&host, nullptr);
    ASSERT_TRUE(dlg.Create(IDD_CONN_LOG, nullptr));
    ztest::ShowAndWait(&dlg);
    const QImage img = ztest::RenderWindow(&dlg);
    ASSERT_EQ(img.width(), 800);
    ASSERT_EQ(img.height(), 700);

    // The background bitmap is 800 x 700: stretched onto the client it lands pixel for pixel.
    const QImage back = ResLoadBitmap(IDB_CONNLOG_BG);
    ASSERT_FALSE(back.isNull());
    // The points lie around the list and clear of the button: x = 11 is the last column before the
    // list's left edge, while x = 789 and y = 689 are just past its right and bottom edges.
    for (const CPoint p : {CPoint(3, 3), CPoint(400, 12), CPoint(11, 400), CPoint(789, 400), CPoint(400, 689),
                           CPoint(796, 696)})
        EXPECT_EQ(ztest::PixelAt(img, p.x, p.y), ztest::PixelAt(back, p.x, p.y)) << p.x << "," << p.y;

    // The list covers (12, 27)-(788, 688): its own picture there, the background just outside.
    const QImage list = ztest::RenderWindow(&dlg.m_list);
    ASSERT_EQ(list.width(), 776);
    ASSERT_EQ(list.height(), 661);
    // Window points become list points by taking off the list's corner, so (787, 687) is (775,
    // 660), the last pixel of the 776 x 661 picture.
    for (const CPoint p : {CPoint(12, 27), CPoint(400, 34), CPoint(400, 600), CPoint(787, 687)})
        EXPECT_EQ(ztest::PixelAt(img, p.x, p.y), ztest::PixelAt(list, p.x - 12, p.y - 27))
            << p.x << "," << p.y;

    // The close button shows the first frame of its strip at (773, 5), 18 x 17.
    const QImage strip = ResLoadBitmap(IDB_CONNLOG_CLOSE);
    ASSERT_GE(strip.width(), 18);
    CRect btn;
    dlg.m_btnClose.GetWindowRect(&btn);
    // GetWindowRect gives screen coordinates, and the expected place is in the window's client
    // area.
    dlg.ScreenToClient(&btn);
    EXPECT_TRUE(btn == CRect(773, 5, 791, 22)) << btn.left << "," << btn.top << " " << btn.Width();
    // Counting the differing pixels gives one failure with a number instead of up to 306 separate
    // ones.
    int differing = 0;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 18; ++x)
            differing += ztest::PixelAt(img, 773 + x, 5 + y) != ztest::PixelAt(strip, x, y);
    EXPECT_EQ(differing, 0);
    dlg.DestroyWindow();
}
