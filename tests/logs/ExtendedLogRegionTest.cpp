// The extended log's region viewer: the cell rectangles and the channel rule as tables, Region on the
// detail page of a motion change opening it on the new block with the record's cells (written by hand
// in the record's column order), Before and After switching the grid, a channel byte outside 1-16
// asking for no picture, the marked cells tinted over the live picture in pixels, and Prev back to the
// detail page of the same record.
#include <gtest/gtest.h>

#include <cstring>

#include "logs/RemoteLogDetailExDlg.h"
#include "logs/RemoteLogListExDlg.h"
#include "logs/RemoteLogRegionExDlg.h"
#include "platform/base/ByteOrder.h"
#include "protocol/ConnMessages.h"
#include "records/ModelFamily.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Accepts each request without acting on it and notes which channel each picture is asked for.
// With `picture` left empty the viewer gets no image, and the tests look only at the grid and the
// grabs.
struct ExRegionHost : IRemotePanelHost {
    PanelConnInfo info;
    std::vector<CString> messages;
    std::vector<int> grabs;  // the channel of each grab
    std::vector<BYTE> picture;
    int width = 0, height = 0;
    ExRegionHost() {
        info.present = true;
        info.family = MF_N2150;
        info.productNumber = 20;  // model type 6
        info.major = 1;
        info.minor = 2;
        info.channels = 16;
        info.extendedLog = true;
    }
    PanelConnInfo ConnInfo() const override { return info; }
    PlayOrigin GetPlayOrigin() const override { return {}; }
    void ClearPlayOrigin() override {}
    ConnSearchState::OriginAnswers OriginAnswers() const override { return {}; }
    bool SendRequest(const IRemotePanel*, const PanelRequest&, unsigned) override { return true; }
    bool OriginStaysOnClose() const override { return true; }
    void SetRemotePlayMask(DWORD) override {}
    void RegisterWindow(PostTarget, HWND) override {}
    void UnregisterWindow(HWND) override {}
    void ShowMessage(CWnd*, const CString& text) override { messages.push_back(text); }
    void PostErrorNotice(int) override {}
    PanelScreens PlayScreens() const override { return {}; }
    void SetPlayOrigin(const PlayOrigin&, int, int) override {}
    void SetEventWords(DWORD, DWORD) override {}
    int DateFormat() const override { return 0; }
    bool ArchivePasswordMatches(const char*) const override { return false; }
    void SaveExtendedLog(const std::vector<std::vector<BYTE>>&) override {}
    void GrabChannelPicture(IPictureHolder& holder, int channel) override {
        grabs.push_back(channel);
        // The picture is handed over before it is marked as received. The mark is set even when
        // there is no picture, so every grab counts as finished.
        if (!picture.empty()) holder.SetPicture(nullptr, picture.data(), 0, width, height);
        holder.SetPictureReceived();
    }
};

// Paired by index with the factories below. The All page is needed because loading an answer opens
// it.
constexpr PanelPage kExRegionSlots[] = {PanelPage::ExLogAll, PanelPage::ExSetupDetail,
                                        PanelPage::ExRegionDetail};

// Owns a panel with just the three pages this path uses. They are registered before the panel is
// created and cleared after it is destroyed, so one test leaves no factories behind for the next.
struct ExRegionWindow {
    explicit ExRegionWindow(ExRegionHost& host) : panel(0, &host) {
        const PanelPageFactory makes[] = {&CRemoteLogListDlg_N2150Ex::Make<0>,
                                          &CRemoteLogDetailDlg_N2150Ex::Make,
                                          &CRemoteLogRegionDlg_N2150Ex::Make};
        for (int i = 0; i < 3; ++i) RegisterPanelPage(kExRegionSlots[i], makes[i]);
        panel.SetDialogStyle(WS_POPUP | WS_VISIBLE);
        ok = panel.Create(IDD_REMOTE_PANEL, nullptr);
        if (ok) ztest::ShowAndWait(&panel);
    }
    ~ExRegionWindow() {
        if (panel.IsWindow()) panel.DestroyWindow();
        for (PanelPage s : kExRegionSlots) RegisterPanelPage(s, nullptr);
    }
    template <class T>
    T* Page(PanelPage slot) {
        T* p = nullptr;
        ztest::PumpUntil([&] { return (p = dynamic_cast<T*>(panel.Page(slot))) != nullptr; });
        return p;
    }
    // The answer to the panel, as the connection leaves it; true once the All page lists it.
    bool Load(const std::vector<BYTE>& answer) {
        // Data and length come before the message, as the panel reads both while handling it. The
        // answer must fit into the panel's buffer.
        std::memcpy(panel.m_pAnswer.data(), answer.data(), answer.size());
        panel.m_nAnswerLen = static_cast<int>(answer.size());
        panel.PostMessage(WM_LOG_INFO_RESULT);
        return Page<CRemoteLogListDlg_N2150Ex>(PanelPage::ExLogAll) != nullptr;
    }
    // Opens the detail page directly, without clicking a list row. Option 1 is the value the All
    // page gives for a "new log detail" motion change, and `record` is an index into the loaded
    // table.
    CRemoteLogDetailDlg_N2150Ex* OpenDetail(int record) {
        PanelPageArgs a;
        a.record = record;
        a.option = 1;
        a.sourcePage = 0;
        panel.OpenPage(PanelPage::ExSetupDetail, a);
        return Page<CRemoteLogDetailDlg_N2150Ex>(PanelPage::ExSetupDetail);
    }
    CRemotePanelDlg panel;
    bool ok = false;
};

// Two "new log detail" motion changes (type 2, sub-code 19) with hand-placed cells, block byte
// 2 + 12 c + r for cell (r, c): record 0 on channel byte `channel`, record 1 on channel byte 0.
// Old block: (0, 0) and (3, 1); new block: (0, 1), (2, 5) and (11, 15); a stray 2 at (5, 5) is off.
std::vector<BYTE> ExRegionAnswer(BYTE channel) {
    std::vector<BYTE> a(608 * 2, 0);
    for (int i = 0; i < 2; ++i) {
        BYTE* r = a.data() + 608 * i;
        bo::WriteBE32(r, 2);
        bo::WriteBE32(r + 4, 5000u + static_cast<std::uint32_t>(i));
        bo::WriteBE32(r + 8, 19);
        bo::WriteBE32(r + 12, 0xFFFFFFFFu);
        std::memcpy(r + 20, "admin", 5);
        std::memcpy(r + 32, "new log detail", 14);
        // Only record 0 uses the parameter. Record 1 has byte 0, which stands for no channel.
        r[512] = i == 0 ? channel : 0;
        // The old block starts at byte 112 and the new one at 312. The first byte of each is the
        // off or on state, and the cells start two bytes in.
        r[112] = 0;
        r[312] = 1;
        r[112 + 2 + 0] = 1;           // old (0, 0)
        r[112 + 2 + 12 * 1 + 3] = 1;  // old (3, 1)
        r[312 + 2 + 12 * 1 + 0] = 1;  // new (0, 1)
        r[312 + 2 + 12 * 5 + 2] = 1;  // new (2, 5)
        // The last cell, (11, 15), falls on 312 + 2 + 180 + 11 = 505, so the new block ends before
        // the channel byte at 512.
        r[312 + 2 + 12 * 15 + 11] = 1;
        // Only the value 1 marks a cell, so this one must not show.
        r[312 + 2 + 12 * 5 + 5] = 2;
    }
    return a;
}

void ExRegionClick(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
}

// The cells the canvas shows on, as (row, col).
std::vector<std::pair<int, int>> ExRegionOnCells(CRegionGridCanvas& canvas) {
    // Cells are collected row by row, then by column. Expected lists must be written in that
    // order, since they are compared as vectors.
    std::vector<std::pair<int, int>> on;
    for (int r = 0; r < kExLogRegionRows; ++r)
        for (int c = 0; c < kExLogRegionCols; ++c)
            if (canvas.Model().IsCellOn(ExLogRegionCellRect(r, c))) on.emplace_back(r, c);
    return on;
}

}  // namespace

TEST(ExtendedLogRegion, CellRectanglesAndChannelRule) {
    struct CellCase {
        int row, col;
        CRect rect;
    };
    // A cell is 23 wide and 24 high. For (2, 5) the left edge is 5 * 23 = 115 and the top 2 * 24 =
    // 48, and the right and bottom edges follow at 138 and 72.
    const CellCase cells[] = {
        {0, 0, CRect(0, 0, 23, 24)},
        {2, 5, CRect(115, 48, 138, 72)},
        {11, 15, CRect(345, 264, 368, 288)},
    };
    for (const CellCase& c : cells) {
        SCOPED_TRACE(testing::Message() << "cell " << c.row << ", " << c.col);
        EXPECT_EQ(ExLogRegionCellRect(c.row, c.col), c.rect);
    }
    // The canvas is 363 by 288. Twelve rows fill the height exactly, but sixteen columns need 368,
    // so the last column is cut by 5 pixels at the right.
    EXPECT_EQ(kExLogRegionCanvas, CRect(21, 72, 384, 360));

    struct ChannelCase {
        int byte, channel;
    };
    // Bytes 1 to 16 become channels 0 to 15 and the rest give -1. 0x80 and 0xFF would turn
    // negative if the byte were read as signed.
    const ChannelCase channels[] = {{0, -1}, {1, 0}, {2, 1}, {16, 15}, {17, -1}, {0x80, -1}, {0xFF, -1}};
    for (const ChannelCase& c : channels) {
        SCOPED_TRACE(testing::Message() << "byte " << c.byte);
        ExLogRecord r(608, 0);
        r[512] = static_cast<BYTE>(c.byte);
        EXPECT_EQ(ExLogRegionChannel(r), c.channel);
    }
    // A record of 512 bytes ends at index 511. It is filled with 3, a valid channel byte, so only
    // the length check can give -1.
    EXPECT_EQ(ExLogRegionChannel(ExLogRecord(512, 3)), -1);  // too short to hold the byte
}

TEST(ExtendedLogRegion, RegionOpensTheNewBlockBeforeSwitchesAndPrevReturns) {
    ExRegionHost host;
    ExRegionWindow w(host);
    ASSERT_TRUE(w.ok);
    ASSERT_TRUE(w.Load(ExRegionAnswer(3)));
    auto* detail = w.OpenDetail(0);
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(detail->RegionButton().IsWindowVisible());
    // Drops what was shown while the panel and the detail page opened, so the check below covers
    // the Region click alone.
    host.messages.clear();

    ExRegionClick(detail->RegionButton());
    auto* region = w.Page<CRemoteLogRegionDlg_N2150Ex>(PanelPage::ExRegionDetail);
    ASSERT_NE(region, nullptr);
    ztest::KeepShot(&w.panel, "health/extended-log-region.png");
    EXPECT_TRUE(host.messages.empty());  // no "not available yet"
    EXPECT_EQ(w.panel.Page(PanelPage::ExSetupDetail), nullptr);
    EXPECT_EQ(region->Record(), 0);
    // The viewer starts on the new block, and the channel byte 3 of this record becomes channel 2.
    EXPECT_EQ(region->ShownBlock(), 1);
    EXPECT_EQ(region->Channel(), 2);
    ASSERT_FALSE(host.grabs.empty());
    EXPECT_EQ(host.grabs.front(), 2);
    CRegionGridCanvas& canvas = region->Canvas();
    // The model holds a cell for each of the 12 * 16 positions, marked or not.
    EXPECT_EQ(canvas.Model().Cells().size(), 192u);
    EXPECT_EQ(canvas.Model().m_bReadOnly, 1);
    using Cells = std::vector<std::pair<int, int>>;
    EXPECT_EQ(ExRegionOnCells(canvas), (Cells{{0, 1}, {2, 5}, {11, 15}}));
    // The two buttons work as a pair: state 1 marks the block on show, and the other button goes
    // back to 0.
    EXPECT_EQ(region->AfterButton().m_nState, 1);
    EXPECT_EQ(region->BeforeButton().m_nState, 0);

    // The timer keeps asking for the picture of the same channel.
    const std::size_t asked = host.grabs.size();
    // At least two more grabs are needed, so a single late one does not pass for a running timer.
    ASSERT_TRUE(ztest::PumpUntil([&] { return host.grabs.size() > asked + 1; }));
    EXPECT_EQ(host.grabs.back(), 2);

    ExRegionClick(region->BeforeButton());
    ASSERT_TRUE(ztest::PumpUntil([&] { return region->ShownBlock() == 0; }));
    // The page stays open while the block changes, so the same canvas is read again with its cells
    // replaced.
    EXPECT_EQ(ExRegionOnCells(canvas), (Cells{{0, 0}, {3, 1}}));
    EXPECT_EQ(region->BeforeButton().m_nState, 1);
    EXPECT_EQ(region->AfterButton().m_nState, 0);
    // Read-only: a click on an off cell turns nothing on.
    ztest::MouseClick(&canvas, CPoint(100, 100));
    ztest::Pump(5);
    EXPECT_EQ(ExRegionOnCells(canvas), (Cells{{0, 0}, {3, 1}}));
    ExRegionClick(region->AfterButton());
    ASSERT_TRUE(ztest::PumpUntil([&] { return region->ShownBlock() == 1; }));
    EXPECT_EQ(ExRegionOnCells(canvas), (Cells{{0, 1}, {2, 5}, {11, 15}}));

    ExRegionClick(region->PrevButton());
    detail = w.Page<CRemoteLogDetailDlg_N2150Ex>(PanelPage::ExSetupDetail);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(w.panel.Page(PanelPage::ExRegionDetail), nullptr);
    // The record index travels through the viewer and back, so the detail page shows the record it
    // was left on.
    EXPECT_EQ(detail->Record(), 0);
    EXPECT_TRUE(detail->RegionButton().IsWindowVisible());
}

TEST(ExtendedLogRegion, ChannelOutsideTheRangeOrRecordOutsideTheTableTakesNoPicture) {
    // The values just below and just above the range, and the largest byte. Each pass makes its
    // own host, so `grabs` starts empty.
    for (const BYTE channel : {BYTE{0}, BYTE{17}, BYTE{0xFF}}) {
        SCOPED_TRACE(testing::Message() << "channel byte " << int(channel));
        ExRegionHost host;
        ExRegionWindow w(host);
        ASSERT_TRUE(w.ok);
        ASSERT_TRUE(w.Load(ExRegionAnswer(channel)));
        auto* detail = w.OpenDetail(0);
        ASSERT_NE(detail, nullptr);
        ExRegionClick(detail->RegionButton());
        auto* region = w.Page<CRemoteLogRegionDlg_N2150Ex>(PanelPage::ExRegionDetail);
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(region->Channel(), -1);
        // The cells still show, and neither the opening nor the timer asks for a picture.
        EXPECT_EQ(ExRegionOnCells(region->Canvas()).size(), 3u);
        // Gives the timer time to fire. Without the pump an empty `grabs` would only speak for the
        // opening of the page.
        ztest::Pump(30);
        EXPECT_TRUE(host.grabs.empty());
        EXPECT_EQ(region->Canvas().m_bPictureValid, 0);
    }
    // An index past the table: an empty grid and no picture.
    ExRegionHost host;
    ExRegionWindow w(host);
    ASSERT_TRUE(w.ok);
    ASSERT_TRUE(w.Load(ExRegionAnswer(3)));
    PanelPageArgs a;
    // The loaded table has two records, so index 7 is past its end. The page is opened directly
    // because no list row leads to such an index.
    a.record = 7;
    a.option = 1;
    w.panel.OpenPage(PanelPage::ExRegionDetail, a);
    auto* region = w.Page<CRemoteLogRegionDlg_N2150Ex>(PanelPage::ExRegionDetail);
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(ExRegionOnCells(region->Canvas()).empty());
    // The grid is still built in full, with every cell off.
    EXPECT_EQ(region->Canvas().Model().Cells().size(), 192u);
    ztest::Pump(30);
    EXPECT_TRUE(host.grabs.empty());
}

TEST(ExtendedLogRegion, MarkedCellsShowTintedOverThePicture) {
    ExRegionHost host;
    host.width = 352;
    host.height = 288;
    // Three bytes per pixel in the order blue, green, red. One colour fills the whole picture, so
    // stretching it from 352 to the canvas width of 363 does not change the expected pixels.
    host.picture.assign(352 * 288 * 3, 0);
    for (std::size_t i = 0; i < host.picture.size(); i += 3) {
        host.picture[i] = 40;       // blue
        host.picture[i + 1] = 100;  // green
        host.picture[i + 2] = 150;  // red
    }
    ExRegionWindow w(host);
    ASSERT_TRUE(w.ok);
    ASSERT_TRUE(w.Load(ExRegionAnswer(1)));
    auto* detail = w.OpenDetail(0);
    ASSERT_NE(detail, nullptr);
    ExRegionClick(detail->RegionButton());
    auto* region = w.Page<CRemoteLogRegionDlg_N2150Ex>(PanelPage::ExRegionDetail);
    ASSERT_NE(region, nullptr);
    CRegionGridCanvas& canvas = region->Canvas();
    // Rendering before the picture has arrived would show no background to compare the tint with.
    ASSERT_TRUE(ztest::PumpUntil([&] { return canvas.m_bPictureValid == 1; }));
    const QImage img = ztest::RenderWindow(&canvas);
    ASSERT_EQ(img.width(), 363);
    ASSERT_EQ(img.height(), 288);
    // The tint raises red from 150 to 230 and green from 100 to 180, and takes blue from 40 to 0.
    const COLORREF tinted = RGB(230, 180, 0), plain = RGB(150, 100, 40);
    // The samples are taken inside the cells, away from the frames: column 1 starts at x = 23, and
    // 11 more is about its middle.
    EXPECT_EQ(ztest::PixelAt(img, 23 + 11, 12), tinted);              // (0, 1)
    EXPECT_EQ(ztest::PixelAt(img, 5 * 23 + 11, 48 + 12), tinted);     // (2, 5)
    EXPECT_EQ(ztest::PixelAt(img, 350, 276), tinted);                 // (11, 15), inside the canvas
    EXPECT_EQ(ztest::PixelAt(img, 11, 12), plain);                    // (0, 0): marked only before
    EXPECT_EQ(ztest::PixelAt(img, 5 * 23 + 11, 5 * 24 + 12), plain);  // the stray 2
    // The left edge of the marked cell (0, 1). The frame is drawn black there and not tinted.
    EXPECT_EQ(ztest::PixelAt(img, 23, 12), RGB(0, 0, 0));             // a cell's frame

    ExRegionClick(region->BeforeButton());
    ASSERT_TRUE(ztest::PumpUntil([&] { return region->ShownBlock() == 0; }));
    ASSERT_TRUE(ztest::PumpUntil([&] { return canvas.m_bPictureValid == 1; }));
    const QImage before = ztest::RenderWindow(&canvas);
    EXPECT_EQ(ztest::PixelAt(before, 11, 12), tinted);
    EXPECT_EQ(ztest::PixelAt(before, 23 + 11, 3 * 24 + 12), tinted);  // (3, 1)
    // Cell (0, 1) is marked only in the new block, so its tint must be gone after the switch.
    EXPECT_EQ(ztest::PixelAt(before, 23 + 11, 12), plain);
}
