// The remote panel's backup pages on the real main window and a simulated recorder, by clicks: the
// Backup menu's Calendar, a day, the two markers by their time popups, Calculate and its size text,
// Backup and the name box (".." asked again), the bar and the set on disk holding the
// range; the request bytes at the recorder against hand-written fixtures; the date/time page's size
// answers, free-space rule and another recorder's download; the event page's kind byte and minute.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "app/ConnectedWindow.h"
#include "app/Notices.h"
#include "app/WindowRoutes.h"
#include "backup/RecordingFileSet.h"
#include "backup/TransferBarDlg.h"
#include "playback/BackupCalendarDlg.h"
#include "playback/BackupEventDlg.h"
#include "playback/BackupIntervalDlg.h"
#include "playback/BackupTimeRangeDlg.h"
#include "playback/MenuPageDlg.h"
#include "platform/base/ByteOrder.h"
#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "records/ModelFamily.h"
#include "sim/SimSearch.h"
#include "sim/SimStore.h"

namespace fs = std::filesystem;

namespace {

// The click lands on the centre of the client area, so a control has to be laid out and uncovered
// there when this is called.
void BackupE2eClick(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
}

CString BackupE2eText(CWnd& w) {
    CString t;
    w.GetWindowText(t);
    return t;
}

// Gives null while no window is registered for the slot or when it is of another class, which lets
// the tests pump on this call until the panel is up.
CRemotePanelDlg* BackupE2ePanel(CCmsDlg& dlg, int slot) {
    const HWND h = dlg.App().Routes().Find(PostTarget::RemotePanel, slot);
    return h ? dynamic_cast<CRemotePanelDlg*>(CWnd::FromHandle(h)) : nullptr;
}

// Pumps until the slot holds a page of type T and the panel no longer waits for an answer, for at
// most 15 seconds. A page of another type counts as none, so callers assert the result before
// using it.
template <class T>
T* BackupE2ePage(CRemotePanelDlg& p, PanelPage slot) {
    T* page = nullptr;
    ztest::PumpUntil([&] { return (page = dynamic_cast<T*>(p.Page(slot))) != nullptr && !p.Waiting(); },
                     15000);
    return page;
}

// Kept under screens/backup/: on a real X server (BackupShots) what the screen shows.
void BackupE2eShot(CWnd* w, const char* name) {
    ztest::Pump(20);
    ztest::KeepShot(w, std::string("backup/") + name);
}

// The 24-byte range request as the table lays it out: mask, kind byte, 11 zeros, start, end.
std::vector<BYTE> BackupE2eFixture(DWORD mask, BYTE kinds, DWORD start, DWORD end) {
    // Numbers go in high byte first on every family, unlike the index file, whose byte order
    // follows the model. A mask of 0x0F becomes 00 00 00 0F at bytes 0 to 3; start fills bytes 16
    // to 19 and end bytes 20 to 23.
    std::vector<BYTE> b(24, 0);
    const auto put = [&](int at, DWORD v) {
        b[at] = static_cast<BYTE>(v >> 24), b[at + 1] = static_cast<BYTE>(v >> 16);
        b[at + 2] = static_cast<BYTE>(v >> 8), b[at + 3] = static_cast<BYTE>(v);
    };
    put(0, mask);
    b[4] = kinds;
    put(16, start);
    put(20, end);
    return b;
}

// Walks all the messages the recorder has logged and keeps the payload of the latest one with this
// code. The result is empty when no such message came, which the tests use to show that no
// download was asked for.
std::vector<BYTE> BackupE2eLastPayload(CSimRecorder& rec, int code) {
    std::vector<BYTE> last;
    for (const SimMessage& m : rec.Sim().Messages())
        if (m.Command() == code) last.assign(m.payload.begin(), m.payload.end());
    return last;
}

// Notices are kept; everything else goes on to the windows as the application sends it.
struct BackupE2ePoster : IWindowPoster {
    explicit BackupE2ePoster(CWindowRoutes& r) : routes(r) {}
    void Post(PostTarget target, UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_ERROR_NOTICE) {
            // Notices may be posted while the test reads them, so both sides take the lock.
            std::lock_guard<std::mutex> g(m);
            notices.push_back(l);
            return;
        }
        // Post is not told a slot, so per-slot targets go to slot 0 and the others get -1. That is
        // enough for a test with a single connection.
        routes.Post(target, IsPerSlotTarget(target) ? 0 : -1, msg, w, l);
    }
    // Returns a copy made under the lock, so a caller can compare sizes and read the last entry
    // while more notices arrive.
    std::vector<LPARAM> Notices() {
        std::lock_guard<std::mutex> g(m);
        return notices;
    }
    CWindowRoutes& routes;
    std::mutex m;
    std::vector<LPARAM> notices;
};

// Answers the name box: the names in turn, each put in and confirmed once the box is up.
struct BackupE2eNames {
    // A name box runs its own loop inside the click that opened it, so no straight-line code could
    // answer it. The 10 ms timer keeps firing in that loop and fills the box in from there.
    explicit BackupE2eNames(std::vector<std::string> n) : names(std::move(n)) {
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [this] {
            CInputBoxDlg* box = CBackupStart::NameBox();
            const int opened = CBackupStart::NameBoxesOpened();
            // The count of opened boxes tells a new box from the one already answered. With the
            // names ".." and "Lobby", the first box takes "..", the refusal opens a second, the
            // count rises by one and "Lobby" goes in. Once the names run out, a further box is
            // left alone.
            if (!box || opened == answered || !box->IsWindow() || !box->IsWindowVisible() ||
                next >= names.size())
                return;
            // Marked before the Return key is sent: confirming may run another event loop, in
            // which the timer could fire again and must not answer the same box twice.
            answered = opened;
            // As a paste puts it there: the edit's key filter never sees it.
            box->m_edText.SetWindowText(names[next++].c_str());
            ztest::KeyClick(&box->m_edText, Qt::Key_Return);
        });
        watch.start();
    }
    std::vector<std::string> names;
    std::size_t next = 0;
    // Starts from the count so far, because boxes opened by earlier tests are in it and would
    // otherwise look like a new one.
    int answered = CBackupStart::NameBoxesOpened();
    QTimer watch;
};

// The main window registers every page of the panel; the other tests of this program expect none.
struct BackupE2ePagesGone {
    // Each test declares this object first, so it is destroyed last and the registrations are
    // cleared only after the window has gone.
    ~BackupE2ePagesGone() {
        for (int i = 0; i < kPanelPages; ++i) RegisterPanelPage(static_cast<PanelPage>(i), nullptr);
    }
};

// A stretch of channel 0's recording within one day, near the recorder's clock.
bool BackupE2eRange(CSimStore& store, std::uint32_t* start, std::uint32_t* end) {
    // Walks the spans from the back and takes the four seconds from end - 6 to end - 2. The span
    // must last at least 6 seconds and end at least 6 seconds into its day, so both marks fall on
    // one calendar day. An end at 00:00:06 gives 00:00:00 to 00:00:04; an end at 00:00:03 is
    // passed over, as its start would lie on the day before.
    const std::vector<SimSpan> spans = store.Spans(store.Config().now);
    for (auto it = spans.rbegin(); it != spans.rend(); ++it)
        if (it->channel == 0 && it->end - it->start >= 6 && it->end % 86400 >= 6) {
            *start = it->end - 6;
            *end = it->end - 2;
            return true;
        }
    return false;
}

}  // namespace

// Runs the whole path once for each of three recorder families. The clicks happen inside the
// panel's own loop and leave their findings in flags; the download, which outlives the panel, is
// checked afterwards, first by its request, then by the index file it wrote.
TEST(BackupPagesEndToEnd, CalendarDayMarkersCalculateAndBackupLeaveTheRangeOnDisk) {
    const BackupE2ePagesGone pagesGone;
    for (int family : {MF_P6000, MF_S7000, MF_K7000}) {
        SCOPED_TRACE(testing::Message() << "family " << family);
        const BackupModel* model = FindBackupModel(family);
        ASSERT_TRUE(model);
        apptest::ConnectedWindow w(family, 4);
        SimStoreConfig sc;
        sc.family = family;
        sc.channels = 4;
        w.rec.SetStore(sc);
        SimBackupConfig bc;
        bc.units = -1;
        bc.format = {352, 240, 2};
        bc.fragment = 3000;
        w.rec.Backup().SetConfig(bc);
        std::uint32_t start = 0, end = 0;
        ASSERT_TRUE(BackupE2eRange(w.rec.Store(), &start, &end));
        const CalendarFields day = CalendarFieldsOf(start);
        // A fixed 100000 MB takes the place of the real disk's free space, so the free-space rule
        // gives the same answer on every machine.
        w.dlg.m_freeSpaceStandIn = [](int& mb) {
            mb = 100000;
            return true;
        };
        std::vector<CString> boxes;
        // Box texts are gathered here, so their number and order can be checked after the panel
        // has closed.
        w.dlg.m_showBox = [&](const CString& line) { boxes.push_back(line); };
        ASSERT_TRUE(w.Connect());
        const int slot = w.c->m_nSlot;
        const DWORD gen = w.c->m_nConnGen;

        // An ASSERT inside the queued lambda leaves only the lambda, not the test. These flags
        // start false, so the checks after the panel's loop still fail if the clicks stopped
        // early.
        bool sized = false, fixtures = false, calendarSent = false;
        DWORD mask = 0;
        BackupE2eNames names({"..", "Lobby"});
        // RunRemotePanel below does not return until the panel closes, so the clicks are queued
        // beforehand and run within its loop. The captured locals stay alive because that loop
        // runs inside this scope.
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(ztest::PumpUntil([&] { return BackupE2ePanel(w.dlg, slot) != nullptr; }));
            CRemotePanelDlg* p = BackupE2ePanel(w.dlg, slot);
            struct Closer {
                CRemotePanelDlg* p;
                bool done = false;
                // Closes the panel when an ASSERT leaves the lambda early; otherwise
                // RunRemotePanel would go on waiting and the test would hang. On the full path
                // Backup closes the panel itself, so done keeps the destructor away from it.
                ~Closer() {
                    if (!done) p->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PANEL_CLOSE, BN_CLICKED), 0);
                }
            } closer{p};
            BackupE2eClick(p->m_btnMenu[static_cast<int>(PanelMenu::Backup)]);
            ASSERT_TRUE(ztest::PumpUntil([&] { return p->MenuPage(PanelMenu::Backup) != nullptr; }));
            BackupE2eClick(p->MenuPage(PanelMenu::Backup)->m_btn[2]);  // Calendar
            auto* cal = BackupE2ePage<CBackupCalendarDlg>(*p, PanelPage::BackupCalendar);
            ASSERT_NE(cal, nullptr);
            ASSERT_EQ(cal->Year(), day.year);
            if (cal->Month() != day.month) BackupE2eClick(cal->MonthButton(day.month));
            // A month change must have settled before a day is clicked, so this waits for the
            // panel to stop waiting as well as for the new month.
            ASSERT_TRUE(ztest::PumpUntil([&] { return cal->Month() == day.month && !p->Waiting(); }));
            if (family == MF_P6000) BackupE2eShot(p, "calendar.png");
            BackupE2eClick(cal->DayButton(day.day));
            auto* range = BackupE2ePage<CBackupTimeRangeDlg>(*p, PanelPage::BackupTimeRange);
            ASSERT_NE(range, nullptr);
            const std::vector<BYTE> dayReq = BackupE2eLastPayload(w.rec, cmd::TRANS_INFO_DAY_REQ);
            // The year goes as four bytes, high byte first, then month and day counted from 1,
            // then two zeros. The calendar fields count both from 0, hence the + 1: 5 March 2024
            // is held as month 2, day 4 and sent as 00 00 07 E8 03 05 00 00.
            calendarSent = dayReq == std::vector<BYTE>{static_cast<BYTE>(day.year >> 24),
                                                       static_cast<BYTE>(day.year >> 16),
                                                       static_cast<BYTE>(day.year >> 8),
                                                       static_cast<BYTE>(day.year),
                                                       static_cast<BYTE>(day.month + 1),
                                                       static_cast<BYTE>(day.day + 1),
                                                       0,
                                                       0};
            // The markers through their time popups.
            const int s0 = static_cast<int>(start % 86400), s1 = static_cast<int>(end % 86400);
            BackupE2eClick(range->MarkLabel(0));
            ASSERT_TRUE(ztest::PumpUntil([&] { return p->Popup() != nullptr; }));
            p->ClosePopups();  // untouched, it gives the time it showed: nothing moves
            // The pick is handed straight to the panel. Code 1 moves marker 0 and code 3 marker 1,
            // which the two MarkSeconds checks confirm.
            p->OnSliderPopupPick(range, 1, s0 / 3600, s0 % 3600 / 60, s0 % 60);
            BackupE2eClick(range->MarkLabel(1));
            ASSERT_TRUE(ztest::PumpUntil([&] { return p->Popup() != nullptr; }));
            p->ClosePopups();
            // 86399 is 23:59:59, where the end marker stands before any pick; closing its popup
            // untouched must leave it there.
            EXPECT_EQ(range->Marks().at[1], 86399);
            p->OnSliderPopupPick(range, 3, s1 / 3600, s1 % 3600 / 60, s1 % 60);
            ASSERT_EQ(range->MarkSeconds(0), start);
            ASSERT_EQ(range->MarkSeconds(1), end);
            // Backup stays off until a size has been worked out for the marked range.
            EXPECT_FALSE(range->BackupButton().IsButtonEnabled());
            // Kept outside the lambda, because the download request is compared with it once the
            // panel has gone.
            mask = p->m_dwChannelMask;
            BackupE2eClick(range->CalculateButton());
            ASSERT_TRUE(
                ztest::PumpUntil([&] { return !BackupE2eText(range->SizeLabel()).IsEmpty(); }, 15000));
            // The size answered is what the download would send.
            const DWORD kb = w.rec.Backup().DownloadKB({mask, start, end});
            // A size on show turns Backup on and Calculate off, so the same range is not asked for
            // twice. The expected text comes from the simulated recorder's own download size, not
            // from a fixed number.
            sized = BackupE2eText(range->SizeLabel()) == FormatBackupSize(kb).text &&
                    range->BackupButton().IsButtonEnabled() && !range->CalculateButton().IsButtonEnabled();
            fixtures =
                BackupE2eLastPayload(w.rec, cmd::TRANS_ON_REQ) == BackupE2eFixture(mask, 0x3F, start, end);
            if (family == MF_P6000) BackupE2eShot(p, "time_range.png");
            // Set before the click, since the click closes the panel and the destructor must not
            // send anything to it afterwards.
            closer.done = true;
            BackupE2eClick(range->BackupButton());  // the name box, then the panel closes
        });
        w.dlg.App().Connections().RunRemotePanel(slot, gen, FALSE, 0, 0);
        EXPECT_TRUE(calendarSent);
        EXPECT_TRUE(sized);
        EXPECT_TRUE(fixtures);
        // ".." was refused with a box and asked again.
        EXPECT_EQ(names.next, 2u);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], LoadResString(IDS_BACKUP_NAME_REFUSED));

        // Before the download starts there is no bar and no writer either, so waiting for idle
        // alone could succeed too soon. The flag holds on to having seen the bar once; only then
        // do the idle conditions count as the end.
        bool barSeen = false;
        ASSERT_TRUE(ztest::PumpUntil(
            [&] {
                barSeen = barSeen || w.dlg.TransferBar() != nullptr;
                return barSeen && !w.c->m_pBackupWriter.load() && !w.dlg.TransferBar() &&
                       w.c->m_bTransferOn.load() == 0 && !w.rec.Backup().Running();
            },
            30000));
        EXPECT_EQ(BackupE2eLastPayload(w.rec, cmd::TRANS_DATA_REQ), BackupE2eFixture(mask, 0x3F, start, end));
        // The folder depends on the model and lies under the save root from the preferences; the
        // file name is the one typed into the second box.
        const fs::path idx =
            BackupFolder(fs::path(static_cast<const char*>(w.dlg.App().Prefs().m_strSaveRoot)), *model) /
            "Lobby.idx";
        std::ifstream in(idx, std::ios::binary);
        ASSERT_TRUE(in) << idx;
        std::vector<BYTE> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The fields read below end at byte 64 + 32, so a shorter file has to stop the test here.
        ASSERT_GE(b.size(), 64u + 32u);
        // The index is written in the model's own byte order, so each field is read accordingly.
        const auto u32 = [&](std::size_t at) {
            return model->bigEndian ? bo::ReadBE32(b.data() + at) : bo::ReadLE32(b.data() + at);
        };
        EXPECT_EQ(u32(64 + 16), fileset::kSummaryMarker);
        // The set spans what the recorder sent of the asked range.
        std::uint32_t first = 0xFFFFFFFFu, last = 0;
        // Only video units count towards the span. The index must hold the earliest and latest
        // times really sent, which need not be the exact marks that were asked for.
        for (const SimBackupUnit& u : w.rec.Backup().Sent())
            if (u.kind == SimBackupUnitKind::Video)
                first = std::min(first, u.time), last = std::max(last, u.time);
        EXPECT_GE(first, start);
        EXPECT_EQ(u32(64 + 24), first);
        EXPECT_EQ(u32(64 + 28), last);
    }
}

namespace {

struct BackupE2eSizeCase {
    // What the simulated recorder answers as the size; long long holds 0xFFFFFFFF without going
    // negative.
    long long sizeKB;
    int freeMB;
    bool otherBusy;
    const char* text;  // "" when none shown
    // Whether the Backup button is on after the answer, and whether a notice is posted.
    bool backup, notice;
    // The volumes the connection holds after a notice, in KB but cut down to whole MB.
    DWORD requiredKB, limitKB;
};

}  // namespace

// The date/time page: sizes of any value, the 100 MiB left rule and another recorder's download.
TEST(BackupPagesEndToEnd, DateTimeSizesCapacityAndAnotherDownload) {
    const BackupE2ePagesGone pagesGone;
    // A size passes when at least 100 MB would stay free. 500 MB with 600 free leaves exactly 100
    // and passes; with 599 free it leaves 99 and is refused, with a limit of 599 - 100 = 499 MB.
    // 500 KB counts as 0 MB, so with 50 free the required volume is 0 and the limit is 0 as well.
    // A size of 0, or another download under way, shows the size but keeps Backup off.
    const BackupE2eSizeCase cases[] = {
        {0, 100000, false, "0 KByte", false, false, 0, 0},
        {1023, 100000, false, "1023 KByte", true, false, 0, 0},
        {1024, 100000, false, "1 MByte", true, false, 0, 0},
        {0xFFFFFFFFll, 100000, false, "", false, true, 4194303u << 10, 99900u << 10},
        {500 * 1024, 600, false, "500 MByte", true, false, 0, 0},
        {500 * 1024, 599, false, "", false, true, 500u << 10, 499u << 10},
        {500, 50, false, "", false, true, 0, 0},  // under 1 MB: the short notice with the margin
        {2048, 100000, true, "2 MByte", false, false, 0, 0},
    };
    apptest::ConnectedWindow w(MF_P6000, 4);
    BackupE2ePoster poster(w.dlg.App().Routes());
    int freeMB = 0;
    w.dlg.m_freeSpaceStandIn = [&](int& mb) {
        mb = freeMB;
        return true;
    };
    ASSERT_TRUE(w.Connect());
    const int slot = w.c->m_nSlot;
    const DWORD gen = w.c->m_nConnGen;
    // Put in only after connecting, so the notices gathered come from the panel's work and not
    // from the connection being made.
    w.dlg.App().SetPoster(&poster);
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(ztest::PumpUntil([&] { return BackupE2ePanel(w.dlg, slot) != nullptr; }));
        CRemotePanelDlg* p = BackupE2ePanel(w.dlg, slot);
        struct Closer {
            CRemotePanelDlg* p;
            // No backup is started in this test, so the panel is closed here on every way out of
            // the lambda.
            ~Closer() { p->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PANEL_CLOSE, BN_CLICKED), 0); }
        } closer{p};
        BackupE2eClick(p->m_btnMenu[static_cast<int>(PanelMenu::Backup)]);
        ASSERT_TRUE(ztest::PumpUntil([&] { return p->MenuPage(PanelMenu::Backup) != nullptr; }));
        BackupE2eClick(p->MenuPage(PanelMenu::Backup)->m_btn[0]);  // Date/Time
        auto* page = BackupE2ePage<CBackupIntervalDlg>(*p, PanelPage::BackupInterval);
        ASSERT_NE(page, nullptr);
        for (const BackupE2eSizeCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.sizeKB << " KB, " << c.freeMB << " MB free");
            // The configuration is copied, changed in one field and set again, so the recorder's
            // other settings carry over.
            SimSearchConfig sc = w.rec.Search().Config();
            sc.sizeKB = c.sizeKB;
            w.rec.Search().SetConfig(sc);
            freeMB = c.freeMB;
            w.c->m_bTransferOn = c.otherBusy ? 1 : 0;  // this one stands for another recorder
            // Cleared for each case, so volumes left by an earlier refusal cannot pass for this
            // one's.
            w.c->m_nBigDataRequired = 0;
            w.c->m_nBigDataLimit = 0;
            // Notices pile up over the cases, so a new one shows only as growth beyond this count.
            const std::size_t before = poster.Notices().size();
            // A pick clears the last size: Calculate is offered again.
            p->OnSliderPopupPick(page, 3, 0, 0, 1);
            ASSERT_TRUE(page->CalculateButton().IsButtonEnabled());
            BackupE2eClick(page->CalculateButton());
            // An answer ends in one of two ways, a size text or a notice, and either one has to
            // end the wait.
            ASSERT_TRUE(ztest::PumpUntil([&] {
                return !p->Waiting() &&
                       (!BackupE2eText(page->SizeLabel()).IsEmpty() || poster.Notices().size() > before);
            }));
            // Lets messages still queued arrive, so a notice posted beside a size would be noticed
            // too.
            ztest::Pump(5);
            EXPECT_EQ(BackupE2eText(page->SizeLabel()), CString(c.text));
            EXPECT_EQ(page->Button().IsButtonEnabled() != 0, c.backup);
            if (c.sizeKB == 1024) BackupE2eShot(p, "interval.png");
            const std::vector<LPARAM> n = poster.Notices();
            EXPECT_EQ(n.size() > before, c.notice);
            if (c.notice && n.size() > before) {
                EXPECT_EQ(SplitNoticeParam(n.back()).kind, 13);
                EXPECT_EQ(w.c->m_nBigDataRequired.load(), c.requiredKB);
                EXPECT_EQ(w.c->m_nBigDataLimit.load(), c.limitKB);
                // The margin is free space less the size in whole MB: 599 - 500 = 99, and 50 - 0 =
                // 50 for the 500 KB case. For the largest size it is negative, 100000 - 4194303 =
                // -4094303.
                EXPECT_EQ(p->m_nCapacityMargin, static_cast<int>(c.freeMB - (c.sizeKB >> 10)));
            }
            // Start and end are taken from the page's form, so the check does not depend on which
            // interval the page opened with.
            EXPECT_EQ(BackupE2eLastPayload(w.rec, cmd::TRANS_ON_REQ),
                      BackupE2eFixture(p->m_dwChannelMask, 0x3F, page->Form().StartSeconds(),
                                       page->Form().EndSeconds()));
        }
        w.c->m_bTransferOn = 0;
    });
    w.dlg.App().Connections().RunRemotePanel(slot, gen, FALSE, 0, 0);
    // The poster is a local, so the application has to let go of it before this scope ends.
    w.dlg.App().SetPoster(nullptr);
}

// The event page of a paged recorder (model type 5): the Motion event's size asks kind byte 0x04 and
// one minute from its start, the download byte 0; a writer the connection refuses sends nothing.
TEST(BackupPagesEndToEnd, EventPageSizesOneMinuteAndStartsOnlyWithItsWriter) {
    const BackupE2ePagesGone pagesGone;
    apptest::ConnectedWindow w(MF_S7000, 4);
    SimStoreConfig sc;
    sc.family = MF_S7000;
    sc.channels = 4;
    w.rec.SetStore(sc);
    SimBackupConfig bc;
    bc.units = -1;
    bc.format = {352, 240, 2};
    bc.fragment = 3000;
    w.rec.Backup().SetConfig(bc);
    w.dlg.m_freeSpaceStandIn = [](int& mb) {
        mb = 100000;
        return true;
    };
    std::vector<CString> boxes;
    w.dlg.m_showBox = [&](const CString& line) { boxes.push_back(line); };
    ASSERT_TRUE(w.Connect());
    const int slot = w.c->m_nSlot;
    const DWORD gen = w.c->m_nConnGen;
    // Two name boxes are expected: one for the attempt the connection refuses, one for the
    // download that goes through.
    BackupE2eNames names({"", ""});
    bool sized = false, refused = false;
    std::vector<BYTE> sizeReq, want;
    DWORD mask = 0, start = 0;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(ztest::PumpUntil([&] { return BackupE2ePanel(w.dlg, slot) != nullptr; }));
        CRemotePanelDlg* p = BackupE2ePanel(w.dlg, slot);
        struct Closer {
            CRemotePanelDlg* p;
            bool done = false;
            ~Closer() {
                if (!done) p->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PANEL_CLOSE, BN_CLICKED), 0);
            }
        } closer{p};
        ASSERT_EQ(p->ModelType(), 5);
        BackupE2eClick(p->m_btnMenu[static_cast<int>(PanelMenu::Backup)]);
        ASSERT_TRUE(ztest::PumpUntil([&] { return p->MenuPage(PanelMenu::Backup) != nullptr; }));
        BackupE2eClick(p->MenuPage(PanelMenu::Backup)->m_btn[1]);  // Event
        auto* page = BackupE2ePage<CBackupEventDlg>(*p, PanelPage::BackupEventList);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(
            ztest::PumpUntil([&] { return !p->Waiting() && page->List().GetItemCount() > 0; }, 15000));
        ASSERT_EQ(page->KindFilter(), 2);
        // With no event selected there is nothing to measure.
        EXPECT_FALSE(page->CalculateButton().IsButtonEnabled());
        RECT rc{};
        ASSERT_TRUE(page->List().GetItemRect(0, &rc, LVIR_BOUNDS));
        // Clicks the first row, 30 pixels in from its left edge and halfway down, which selects it
        // and turns Calculate on.
        ztest::MouseClick(&page->List(), CPoint(rc.left + 30, (rc.top + rc.bottom) / 2));
        ASSERT_TRUE(ztest::PumpUntil([&] { return page->CalculateButton().IsButtonEnabled(); }));
        const EventRow* row = nullptr;
        // The selection is an ordinal, matched together with kind 2, the kind the page filters on.
        // The row's start is copied below, so the pointer is not needed after the list changes.
        for (const EventRow& r : page->Rows().rows)
            if (static_cast<int>(r.kind) == 2 && r.ordinal == page->SelectedRow()) row = &r;
        ASSERT_NE(row, nullptr);
        mask = p->m_dwChannelMask;
        start = row->start;
        BackupE2eClick(page->CalculateButton());
        ASSERT_TRUE(ztest::PumpUntil([&] { return !BackupE2eText(page->SizeLabel()).IsEmpty(); }, 15000));
        sized = page->BackupButton().IsButtonEnabled() != 0;
        sizeReq = BackupE2eLastPayload(w.rec, cmd::TRANS_ON_REQ);
        // The minute is start to start + 60, whatever the event's own length. 0x04 is bit 2 alone,
        // in line with the kind filter of 2, where the range pages send 0x3F.
        want = BackupE2eFixture(mask, 0x04, start, start + 60);
        BackupE2eShot(p, "event.png");
        // Another download takes the one transfer first: this one sends nothing and says so.
        ASSERT_NE(w.dlg.StartBackupWriter(slot, 1, "Other"), nullptr);
        ztest::Pump(20);
        // The button is still on although another download runs, so the refusal comes only when
        // OnBackup tries to start its writer.
        ASSERT_TRUE(page->BackupButton().IsButtonEnabled());
        page->OnBackup();  // the other download's bar lies over the button's place on the screen
        // The refusal gives one box, sends no download request, turns Backup off and leaves the
        // panel open. This holds only if read now, before the second attempt sends its request.
        refused = boxes.size() == 1 && boxes[0] == LoadResString(IDS_BACKUP_WRITER_REFUSED) &&
                  BackupE2eLastPayload(w.rec, cmd::TRANS_DATA_REQ).empty() &&
                  !page->BackupButton().IsButtonEnabled() && p->IsWindow();
        w.c->StopTransfer();
        // The other download must be wholly gone, both bar and transfer flag, or the second
        // attempt would be refused too. The refusal also turned Backup off, so the size is
        // calculated again first.
        ASSERT_TRUE(ztest::PumpUntil([&] { return !w.dlg.TransferBar() && w.c->m_bTransferOn.load() == 0; }));
        BackupE2eClick(page->CalculateButton());
        ASSERT_TRUE(ztest::PumpUntil([&] { return page->BackupButton().IsButtonEnabled(); }, 15000));
        closer.done = true;
        BackupE2eClick(page->BackupButton());
    });
    w.dlg.App().Connections().RunRemotePanel(slot, gen, FALSE, 0, 0);
    EXPECT_TRUE(sized);
    EXPECT_EQ(sizeReq, want);
    EXPECT_TRUE(refused);
    EXPECT_EQ(names.next, 2u);
    ASSERT_TRUE(ztest::PumpUntil(
        [&] {
            return !w.c->m_pBackupWriter.load() && !w.dlg.TransferBar() && w.c->m_bTransferOn.load() == 0 &&
                   !w.rec.Backup().Running();
        },
        30000));
    EXPECT_EQ(BackupE2eLastPayload(w.rec, cmd::TRANS_DATA_REQ), BackupE2eFixture(mask, 0, start, start + 60));
}

// A range above what the recorder lets go: its "Big data!" refusal carries both volumes, the main
// window's box shows them in GByte and forgets them, and the page neither shows a size nor offers
// Backup; nothing is downloaded.
TEST(BackupPagesEndToEnd, BigDataRefusalShowsBothVolumesAndLeavesBackupOff) {
    const BackupE2ePagesGone pagesGone;
    const int family = MF_P6000;
    apptest::ConnectedWindow w(family, 4);
    SimStoreConfig sc;
    sc.family = family;
    sc.channels = 4;
    // At this rate a single channel over the four-second range comes to about 4 GByte, well above
    // the 2 GByte limit, so the refusal does not hang on how many channels the panel selects.
    sc.kbPerSecond = 1 << 20;       // a GByte a second and channel
    sc.limitKB = 2u * 1024 * 1024;  // 2 GByte
    w.rec.SetStore(sc);
    // The recorder claims the store's size by seconds: what its download would send stays small.
    w.rec.Search().SetDownloadSize([&rec = w.rec](std::uint32_t mask, std::uint32_t from, std::uint32_t to) {
        return rec.Store().SizeKB(mask, from, to, rec.Store().Config().now);
    });
    std::uint32_t start = 0, end = 0;
    ASSERT_TRUE(BackupE2eRange(w.rec.Store(), &start, &end));
    const CalendarFields day = CalendarFieldsOf(start);
    // Free space is set so high that the page's own disk rule cannot be what refuses; only the
    // recorder's limit is left.
    w.dlg.m_freeSpaceStandIn = [](int& mb) {
        mb = 100000000;
        return true;
    };
    ASSERT_TRUE(w.Connect());
    const int slot = w.c->m_nSlot;
    const DWORD gen = w.c->m_nConnGen;

    // The notice box runs inside the panel's loop: a timer reads and closes it.
    std::vector<std::string> lines;
    int boxes = 0;
    QTimer watch;
    watch.setInterval(10);
    // The box is modal and would hold up the panel until closed. Each box seen is counted and its
    // lines replace the earlier ones, then it is closed, so it is not counted again on the next
    // tick.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = dynamic_cast<CMessageBoxDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
        if (!box || !box->IsWindowVisible()) return;
        ++boxes;
        lines.clear();
        for (int i = 0; i < box->m_nLineCount; ++i) lines.emplace_back(box->m_szLine[i]);
        box->SendMessage(WM_CLOSE_WINDOW, 0, 0);
    });
    watch.start();

    // The held volumes start at 1, so a 0 at the end shows they were really read and found
    // cleared.
    DWORD mask = 0, requiredKB = 0, heldRequired = 1, heldLimit = 1;
    bool refusedPage = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(ztest::PumpUntil([&] { return BackupE2ePanel(w.dlg, slot) != nullptr; }));
        CRemotePanelDlg* p = BackupE2ePanel(w.dlg, slot);
        struct Closer {
            CRemotePanelDlg* p;
            ~Closer() { p->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PANEL_CLOSE, BN_CLICKED), 0); }
        } closer{p};
        BackupE2eClick(p->m_btnMenu[static_cast<int>(PanelMenu::Backup)]);
        ASSERT_TRUE(ztest::PumpUntil([&] { return p->MenuPage(PanelMenu::Backup) != nullptr; }));
        BackupE2eClick(p->MenuPage(PanelMenu::Backup)->m_btn[2]);  // Calendar
        auto* cal = BackupE2ePage<CBackupCalendarDlg>(*p, PanelPage::BackupCalendar);
        ASSERT_NE(cal, nullptr);
        if (cal->Month() != day.month) BackupE2eClick(cal->MonthButton(day.month));
        ASSERT_TRUE(ztest::PumpUntil([&] { return cal->Month() == day.month; }));
        BackupE2eClick(cal->DayButton(day.day));
        auto* range = BackupE2ePage<CBackupTimeRangeDlg>(*p, PanelPage::BackupTimeRange);
        ASSERT_NE(range, nullptr);
        // Each marker through its time popup.
        const int s0 = static_cast<int>(start % 86400), s1 = static_cast<int>(end % 86400);
        BackupE2eClick(range->MarkLabel(0));
        ASSERT_TRUE(ztest::PumpUntil([&] { return p->Popup() != nullptr; }));
        p->ClosePopups();
        p->OnSliderPopupPick(range, 1, s0 / 3600, s0 % 3600 / 60, s0 % 60);
        BackupE2eClick(range->MarkLabel(1));
        ASSERT_TRUE(ztest::PumpUntil([&] { return p->Popup() != nullptr; }));
        p->ClosePopups();
        p->OnSliderPopupPick(range, 3, s1 / 3600, s1 % 3600 / 60, s1 % 60);
        ASSERT_EQ(range->MarkSeconds(0), start);
        ASSERT_EQ(range->MarkSeconds(1), end);
        mask = p->m_dwChannelMask;
        requiredKB = w.rec.Store().SizeKB(mask, start, end, w.rec.Store().Config().now);
        // Makes sure the range really is over the limit; otherwise no refusal would come and the
        // wait below would run out.
        ASSERT_GT(requiredKB, sc.limitKB);
        BackupE2eClick(range->CalculateButton());
        ASSERT_TRUE(ztest::PumpUntil([&] { return boxes > 0 && !p->Waiting(); }, 15000));
        // Gives the panel a moment after the box has closed, so the volumes are read once they
        // have been cleared.
        ztest::Pump(10);
        heldRequired = w.c->m_nBigDataRequired.load();
        heldLimit = w.c->m_nBigDataLimit.load();
        refusedPage =
            BackupE2eText(range->SizeLabel()).IsEmpty() && !range->BackupButton().IsButtonEnabled() &&
            BackupE2eLastPayload(w.rec, cmd::TRANS_ON_REQ) == BackupE2eFixture(mask, 0x3F, start, end);
    });
    w.dlg.App().Connections().RunRemotePanel(slot, gen, FALSE, 0, 0);
    watch.stop();
    EXPECT_EQ(boxes, 1);
    // Whole GByte, with the fraction dropped by the two divisions: 16777216 KB gives 16.
    const std::string required = "Required Volume : " + std::to_string(requiredKB / 1024 / 1024) + " GByte";
    EXPECT_EQ(lines, (std::vector<std::string>{"Big data!", required, "Limited Volume : 2 GByte"}));
    EXPECT_TRUE(refusedPage);
    EXPECT_EQ(heldRequired, 0u) << "the box forgets the volumes it showed";
    EXPECT_EQ(heldLimit, 0u);
    // An empty payload means that no download request reached the recorder.
    EXPECT_TRUE(BackupE2eLastPayload(w.rec, cmd::TRANS_DATA_REQ).empty());
    EXPECT_FALSE(w.c->m_pBackupWriter.load());
}
