// The older recorders' Remote Play On and Download Start from the site menu of the real main window on
// an in-process recorder: the list requests, the "Time set" dialogs and interval lists driven by clicks,
// and the play and download requests they end in, each checked byte for byte; Cancel at every dialog
// and a range with no recording send nothing more; a list whose connection has gone is dropped.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "ConnectedWindow.h"
#include "app/CmsDlg.h"
#include "app/MainMulti.h"
#include "app/MainOlderLists.h"
#include "app/SiteRegistry.h"
#include "live/MultiScreenDlg.h"
#include "platform/base/ByteOrder.h"
#include "platform/registry/Registry.h"
#include "playback/IntervalListDlg.h"
#include "playback/TimeRangeChDlg.h"
#include "playback/TimeRangeDlg.h"
#include "protocol/ConnMessages.h"
#include "protocol/DvrConnection.h"
#include "records/CommandCodes.h"
#include "sim/SimRecorder.h"
#include "support/ClipPictures.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "ui/CommonDlgs.h"
#include "app/MainMessages.h"
#include "app/SiteTree.h"
#include "app/TopBar.h"

namespace {

using OlderBytes = std::vector<std::uint8_t>;

OlderBytes OlderBE(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// Three big-endian words: the request records of the older lists, plays and transfers.
OlderBytes OlderWords(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    OlderBytes out = OlderBE(a);
    for (std::uint32_t v : {b, c}) {
        const OlderBytes w = OlderBE(v);
        out.insert(out.end(), w.begin(), w.end());
    }
    return out;
}

void OlderClick(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
    ztest::Pump(5);
}

// The main window, laid out and shown, with an older recorder registered as a site and logged in
// from the site menu.
struct OlderWindow : apptest::MainWindowOf<> {
    CSimRecorder rec;
    int port = 0;
    HTREEITEM site = nullptr;
    int slot = -1;
    CDvrConnection* c = nullptr;

    explicit OlderWindow(int channels) : rec(Config(channels)) {
        SimLiveConfig live;
        for (auto& f : live.format) f = {352, 240, 10};
        live.maxFragment = 3000;
        rec.Live().SetConfig(live);
        port = rec.Listen();
        const std::string key = "127.0.0.1:" + std::to_string(port);
        SiteValues v;
        v.port.Format("%d", port);
        v.id = "admin";
        v.password = "pw";
        if (!WriteSiteValues("Old", key.c_str(), v)) return;
        CRegKey k;
        if (k.Open(HKEY_CURRENT_USER, (std::string(kGroupIpKey) + "\\Old\\" + key).c_str()) != ERROR_SUCCESS)
            return;
        k.SetDWORDValue("IsRegistered", 1);
        if (!OpenWindow()) return;
        site = dlg.FindSiteItem("Old", key.c_str());
        if (!site) return;
        Menu(22020);
        ztest::PumpUntil(
            [&] {
                slot = dlg.GetSlotOfTreeItem(site);
                c = slot >= 0 ? dlg.App().SlotConnection(slot) : nullptr;
                return c && c->m_nLoginState == 2 && dlg.SiteTree().ItemHasChildren(site);
            },
            20000);
        // The plays go to Multi screens.
        if (c) Click(IDC_TOP_MULTI);
    }
    ~OlderWindow() {
        if (dlg.IsWindow()) dlg.DestroyWindow();
    }
    static SimConfig Config(int channels) {
        SimConfig sc;
        sc.generation = 0;
        sc.user = "admin";
        sc.password = "pw";
        sc.channels = channels;
        return sc;
    }
    bool Ready() const { return c && c->m_nLoginState == 2; }
    void Menu(UINT command) {
        dlg.SiteTree().SelectItem(site);
        dlg.OnSiteMenuCommand(command);
    }
    CMainOlderLists& Lists() { return dlg.Messages().OlderLists(); }
    // A span of channel 0 at least `seconds` long.
    SimSpan Span(std::uint32_t seconds) {
        for (const SimSpan& s : rec.Store().Spans(rec.Search().Now()))
            if (s.channel == 0 && s.end - s.start >= seconds) return s;
        return {};
    }
    // Waits for a request that the recorder is sure to log after everything sent before it, and says
    // whether any message of `code` came before it.
    bool SentBeforeMark(int code) {
        const std::size_t from = rec.Sim().Messages().size();
        c->RecordOn();
        const auto mark = rec.Sim().WaitForMessage(cmd::REC_ON_REQ, 15000, from);
        EXPECT_TRUE(mark);
        for (const SimMessage& m : rec.Sim().Messages())
            if (m.Command() == code) return true;
        return false;
    }
};

// Acts on each dialog of a sequence as it comes up: the n-th run of the sequence (from 0), the dialog
// standing open; boxes are answered with OK and their first lines kept.
struct OlderDriver {
    QTimer timer;
    int acted = 0;
    std::vector<std::string> boxes;
    OlderDriver(OlderWindow& w, std::function<void(int, CDialog&)> act) {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, &w, act] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            CWnd* top = CWnd::FromWidget(modal);
            if (auto* box = dynamic_cast<CMessageBoxDlg*>(top)) {
                if (!box->IsWindowVisible()) return;
                boxes.emplace_back(box->m_szLine[0]);
                box->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                return;
            }
            CDialog* d = w.Lists().Running();
            if (!d || top != d || !d->IsWindowVisible() || w.Lists().Runs() <= acted) return;
            ++acted;
            act(acted - 1, *d);
        });
        timer.start();
    }
};

void OlderSetRange(CTimeRangeDlg& d, std::int32_t from, std::int32_t to) {
    d.m_dtFromDate.SetTime(from);
    d.m_dtFromTime.SetTime(from);
    d.m_dtToDate.SetTime(to);
    d.m_dtToTime.SetTime(to);
}

// Clicks the list's row of `span` (its date and times) and sets the slider; false when none shows it.
bool OlderPickRow(CIntervalListDlg& d, const SimSpan& span, int pos) {
    RecordingListEntry e;
    e.start = static_cast<std::int32_t>(span.start);
    e.end = static_cast<std::int32_t>(span.end);
    for (int r = 0; r < d.m_list.GetItemCount(); ++r) {
        if (d.m_list.GetItemText(r, 4) != IntervalListRowText(e, 1, 4) ||
            d.m_list.GetItemText(r, 3) != IntervalListRowText(e, 1, 3))
            continue;
        CRect rc;
        d.m_list.GetItemRect(r, &rc, LVIR_BOUNDS);
        ztest::MouseClick(&d.m_list, CPoint(rc.left + 30, (rc.top + rc.bottom) / 2));
        ztest::Pump(5);
        d.m_slider.SetPos(pos);
        return true;
    }
    return false;
}

}  // namespace

// Remote Play On with live video running: the live stop, the list asked for with the mask the stop
// cleared, the range of one recorded span, its row at 7 s in, and the play of all channels from that
// second on the recorder's former live screen, decoded pictures and the play clock moving.
TEST(OlderListsEndToEnd, RemotePlayFromTheSiteMenu) {
    OlderWindow w(4);
    ASSERT_TRUE(w.Ready());
    // The recorder lists its intervals in time order.
    const OlderBytes list = w.rec.Store().OlderIntervalList(0, w.rec.Search().Now());
    ASSERT_GE(list.size(), 24u);
    for (std::size_t i = 12; i < list.size(); i += 12)
        EXPECT_LE(bo::ReadBE32(list.data() + i - 8), bo::ReadBE32(list.data() + i + 4)) << i / 12;

    // Entering Multi mode gives the recorder's live video a screen.
    ASSERT_EQ(w.dlg.Screens().m_nScreenMode, 0);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.c->m_bLiveOn && w.c->m_nScreenIdx > 0; }, 20000));
    const int screen = w.c->m_nScreenIdx;
    CMultiScreenDlg* live = w.dlg.Multi()->Screen(screen - 1);
    ASSERT_NE(live, nullptr);
    EXPECT_TRUE(ztest::PumpUntil(
        [&] { return live->TileDrawingOf(live->FindChannelTile(0)) == TileDrawing::Picture; }, 20000));
    const SimSpan span = w.Span(60);
    ASSERT_GT(span.end, 0u);
    bool rowFound = false;
    OlderDriver driver(w, [&](int n, CDialog& d) {
        if (n == 0) {
            auto& range = dynamic_cast<CTimeRangeDlg&>(d);
            OlderSetRange(range, static_cast<std::int32_t>(span.start), static_cast<std::int32_t>(span.end));
            OlderClick(range.m_btnOk);
        } else {
            auto& l = dynamic_cast<CIntervalListDlg&>(d);
            rowFound = OlderPickRow(l, span, 7);
            OlderClick(rowFound ? l.m_btnStart : l.m_btnCancel);
        }
    });
    const std::size_t from = w.rec.Sim().Messages().size();
    w.Menu(22022);
    const auto stop = w.rec.Sim().WaitForMessage(cmd::LIVE_STOP, 15000, from);
    ASSERT_TRUE(stop);
    std::optional<SimMessage> ask;
    ASSERT_TRUE(ztest::PumpUntil(
        [&] { return (ask = w.rec.Sim().WaitForMessage(cmd::PLAY_INFO_REQ, 0, from)).has_value(); }, 15000));
    EXPECT_EQ(ask->payload, OlderWords(0, 0, 0x7FFFFFFF));
    std::optional<SimMessage> play;
    ASSERT_TRUE(ztest::PumpUntil(
        [&] { return (play = w.rec.Sim().WaitForMessage(cmd::PLAY_ON_REQ_OLD, 0, from)).has_value(); },
        20000));
    EXPECT_TRUE(rowFound);
    EXPECT_EQ(driver.acted, 2);
    EXPECT_TRUE(driver.boxes.empty());
    // All channels from the chosen second, the end a day short of the largest time.
    EXPECT_EQ(play->payload, OlderWords(0xFFFF0000u, span.start + 7, 0x7FFEAE7Fu));

    EXPECT_EQ(w.c->m_nScreenIdx, screen) << "the live screen, made the current panel, plays";
    CMultiScreenDlg* s = w.dlg.Multi()->Screen(screen - 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Source(), 2);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.c->m_bRemotePlayOn.load() != 0; }, 15000));
    EXPECT_TRUE(ztest::PumpUntil(
        [&] { return s->TileDrawingOf(s->FindChannelTile(0)) == TileDrawing::Picture; }, 20000));
    // Decoded play pictures: channel 0's tile holds a picture of its clip, nearer to it than to channel
    // 1's, and then another one. Live video has stopped, so a tile that keeps its last live picture
    // never moves on.
    BYTE yuv = 0;
    s->GetDrawMode(&yuv);
    ASSERT_EQ(yuv, 1);
    const int family = w.rec.Sim().Config().family;
    const auto own = ztest::ClipPictures(0, family, 0, 352, 240, 10);
    const auto other = ztest::ClipPictures(0, family, 1, 352, 240, 10);
    ASSERT_FALSE(own.empty());
    ASSERT_FALSE(other.empty());
    auto clipPicture = [&](ztest::Picture* out) {
        // Copied under the decode object's picture lock, as a snapshot copies it: the loop writes the
        // tile's buffer meanwhile.
        if (!w.dlg.CopyLivePicture(w.slot, 0, 352 * 240 * 3 / 2, out) || out->size() < 352 * 240 * 3 / 2)
            return false;
        const double psnr = ztest::BestPsnr(*out, own);
        return psnr >= 40 && ztest::BestPsnr(*out, other) < psnr - 3;
    };
    ztest::Picture first, later;
    EXPECT_TRUE(ztest::PumpUntil([&] { return clipPicture(&first); }, 20000)) << "a picture of the clip";
    EXPECT_TRUE(ztest::PumpUntil([&] { return clipPicture(&later) && later != first; }, 20000))
        << "the pictures move on";
    DWORD shown = 0;
    ASSERT_TRUE(ztest::PumpUntil([&] { return (shown = w.dlg.App().Live().PlayClock(screen)) != 0; }, 20000));
    EXPECT_GE(shown, span.start + 7);
    EXPECT_TRUE(ztest::PumpUntil([&] { return w.dlg.App().Live().PlayClock(screen) > shown; }, 20000))
        << "the play moves on";

    // Remote Play Off ends it and gives the screen back.
    w.Menu(22022);
    EXPECT_TRUE(w.rec.Sim().WaitForMessage(cmd::RPLAY_STOP, 15000, from));
    EXPECT_EQ(s->Source(), 0);
}

// Download Start on an 8-channel recorder: the list asked for every channel, its eight boxes, one
// unchecked, a start 12 s into one span and an end 6 s after it, and the transfer of those channels
// and moments; Download Stop ends it.
TEST(OlderListsEndToEnd, DownloadFromTheSiteMenu) {
    OlderWindow w(8);
    ASSERT_TRUE(w.Ready());
    const SimSpan span = w.Span(60);
    ASSERT_GT(span.end, 0u);
    int enabled = 0;
    bool rows[2] = {};
    CString firstNumber;
    OlderDriver driver(w, [&](int n, CDialog& d) {
        if (n == 0) {
            auto& range = dynamic_cast<CTimeRangeChDlg&>(d);
            for (CSkinCheckButton& b : range.m_chkChannel) enabled += b.IsWindowEnabled() ? 1 : 0;
            OlderClick(range.m_chkChannel[2]);
            OlderSetRange(range, static_cast<std::int32_t>(span.start), static_cast<std::int32_t>(span.end));
            OlderClick(range.m_btnOk);
            return;
        }
        auto* pl = dynamic_cast<CIntervalListDlg*>(&d);
        if (!pl || n > 2) return d.EndDialog(IDCANCEL);
        CIntervalListDlg& l = *pl;
        if (n == 2) firstNumber = l.m_list.GetItemText(0, 0);
        rows[n - 1] = OlderPickRow(l, span, n == 1 ? 12 : 5);
        OlderClick(rows[n - 1] ? l.m_btnStart : l.m_btnCancel);
    });
    const std::size_t from = w.rec.Sim().Messages().size();
    w.Menu(22023);
    const auto ask = w.rec.Sim().WaitForMessage(cmd::TRANS_INFO_REQ, 15000, from);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->payload, OlderWords(0, 0, 0x7FFFFFFF));
    std::optional<SimMessage> start;
    ASSERT_TRUE(ztest::PumpUntil(
        [&] { return (start = w.rec.Sim().WaitForMessage(cmd::TRANS_ON_REQ_OLD, 0, from)).has_value(); },
        20000));
    EXPECT_EQ(driver.acted, 3);
    EXPECT_EQ(enabled, 8);
    EXPECT_TRUE(rows[0] && rows[1]);
    EXPECT_EQ(firstNumber, CString("        1")) << "the end list starts at the start's entry";
    // Channels 1, 2 and 4-8; from 12 s in to the end list's base plus 5 and one second.
    EXPECT_EQ(start->payload, OlderWords(0x00FB0000u, span.start + 12, span.start + 18));
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg.TransferBar() != nullptr; }, 20000));
    EXPECT_NE(w.c->m_pTransferWriter.load(), nullptr);

    ASSERT_TRUE(ztest::PumpUntil([&] { return w.c->m_bTransferOn.load() != 0; }, 20000));
    w.Menu(22023);
    EXPECT_TRUE(w.rec.Sim().WaitForMessage(cmd::TRANS_OFF_REQ, 15000, from));
    EXPECT_TRUE(ztest::PumpUntil([&] { return w.c->m_pTransferWriter.load() == nullptr; }, 20000));
}

// Cancel at each dialog of both sequences, and a range that holds no recording ("not found"), end the
// sequence with nothing further sent and no further dialog.
TEST(OlderListsEndToEnd, CancelAndNoDataSendNothingMore) {
    OlderWindow w(4);
    ASSERT_TRUE(w.Ready());
    const SimSpan span = w.Span(60);
    ASSERT_GT(span.end, 0u);
    struct Case {
        UINT command;
        int cancelAt;     // the run whose dialog is cancelled; -1: none
        bool emptyRange;  // a range before every recording
        const char* box;
    } cases[] = {
        {22022, 0, false, nullptr},
        {22022, 1, false, nullptr},
        {22022, -1, true, "Playback data not found!"},
        {22023, 0, false, nullptr},
        {22023, 1, false, nullptr},
        {22023, 2, false, nullptr},
        {22023, -1, true, "Download data not found!"},
    };
    for (const Case& k : cases) {
        const std::string what = std::to_string(k.command) + " at " + std::to_string(k.cancelAt);
        const int runsBefore = w.Lists().Runs();
        OlderDriver driver(w, [&](int n, CDialog& d) {
            if (n == k.cancelAt) {
                if (auto* range = dynamic_cast<CTimeRangeDlg*>(&d)) return OlderClick(range->m_btnCancel);
                return OlderClick(dynamic_cast<CIntervalListDlg&>(d).m_btnCancel);
            }
            if (auto* range = dynamic_cast<CTimeRangeDlg*>(&d)) {
                if (k.emptyRange)
                    OlderSetRange(*range, 100000, 200000);
                else
                    OlderSetRange(*range, static_cast<std::int32_t>(span.start),
                                  static_cast<std::int32_t>(span.end));
                return OlderClick(range->m_btnOk);
            }
            auto& l = dynamic_cast<CIntervalListDlg&>(d);
            OlderPickRow(l, span, 3);
            OlderClick(l.m_btnStart);
        });
        w.rec.Sim().ClearMessages();
        w.Menu(k.command);
        const int ask = k.command == 22022 ? cmd::PLAY_INFO_REQ : cmd::TRANS_INFO_REQ;
        // After a live stop the list is asked for a little later, from the window's loop.
        ASSERT_TRUE(ztest::PumpUntil([&] { return w.rec.Sim().WaitForMessage(ask, 0).has_value(); }, 15000))
            << what;
        ASSERT_TRUE(ztest::PumpUntil([&] { return w.Lists().Runs() > runsBefore; }, 15000)) << what;
        ASSERT_TRUE(ztest::PumpUntil([&] { return !w.Lists().Choosing(); }, 20000)) << what;
        EXPECT_EQ(driver.acted, k.emptyRange ? 1 : k.cancelAt + 1) << what;
        EXPECT_EQ(w.Lists().Runs() - runsBefore, driver.acted) << what << ": no dialog after the cancel";
        if (k.box) {
            ASSERT_EQ(driver.boxes.size(), 1u) << what;
            EXPECT_EQ(driver.boxes[0], k.box) << what;
        } else {
            EXPECT_TRUE(driver.boxes.empty()) << what;
        }
        EXPECT_FALSE(w.SentBeforeMark(cmd::PLAY_ON_REQ_OLD)) << what;
        EXPECT_FALSE(w.SentBeforeMark(cmd::TRANS_ON_REQ_OLD)) << what;
        EXPECT_FALSE(w.c->m_bRemotePlayOn.load()) << what;
        EXPECT_EQ(w.c->m_pTransferWriter.load(), nullptr) << what;
    }
}

// A list for a connection that is not the slot's (an older generation, an empty slot) is dropped
// without a dialog, as is a second list while one is being chosen from; a connection that goes while
// its "Time set" stands open gets no interval list after OK.
TEST(OlderListsEndToEnd, ListsOfAnotherConnectionAreDropped) {
    OlderWindow w(4);
    ASSERT_TRUE(w.Ready());
    const DWORD gen = w.c->m_nConnGen;
    const auto post = [&](UINT msg, int slot, DWORD g) {
        auto* records = new PlayIntervalRecord[2]{{1, 100000, 100600}, {1, 200000, 200600}};
        w.dlg.SendMessage(msg, reinterpret_cast<WPARAM>(records), IntervalListParam(slot, g, 2));
    };
    for (UINT msg : {WM_PLAY_INFO_RESULT, WM_TRANS_INFO_RESULT}) {
        post(msg, w.slot, gen + 1);
        post(msg, w.slot, gen - 1);
        post(msg, (w.slot + 1) % 100, gen);
    }
    EXPECT_EQ(w.Lists().Runs(), 0);

    // The slot's own list opens its dialog; another list meanwhile opens nothing.
    int runsInside = -1;
    OlderDriver inner(w, [&](int, CDialog& d) {
        post(WM_TRANS_INFO_RESULT, w.slot, gen);
        runsInside = w.Lists().Runs();
        OlderClick(dynamic_cast<CTimeRangeDlg&>(d).m_btnCancel);
    });
    post(WM_PLAY_INFO_RESULT, w.slot, gen);
    EXPECT_EQ(inner.acted, 1);
    EXPECT_EQ(runsInside, 1);
    EXPECT_EQ(w.Lists().Runs(), 1);
    inner.timer.stop();

    // The connection closes under the open "Time set": OK leads nowhere.
    OlderDriver closing(w, [&](int, CDialog& d) {
        w.Menu(22020);
        ztest::PumpUntil([&] { return w.dlg.App().SlotConnection(w.slot) == nullptr; }, 15000);
        OlderClick(dynamic_cast<CTimeRangeDlg&>(d).m_btnOk);
    });
    post(WM_PLAY_INFO_RESULT, w.slot, gen);
    EXPECT_EQ(closing.acted, 1);
    EXPECT_EQ(w.Lists().Runs(), 2) << "no interval list for a connection that has gone";
    EXPECT_TRUE(closing.boxes.empty());
}
