// Both firmware dialogs against an in-process recorder, through the main window's host (slot and
// generation) and the connection's answers: an accepted image enters the recorder's inventory byte for
// byte, each refusal shows its text, a connection dropped mid-upload gives its error, and Stop and
// Cancel leave no worker behind, without waiting on the window's thread for a recorder that reads nothing.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QApplication>
#include <QTimer>
#include <fstream>

#include "app/DeviceWindows.h"
#include "app/MainMessages.h"
#include "devices/firmware/FwUpgradeDlg.h"
#include "devices/firmware/FwUpgradeExDlg.h"
#include "FwE2eFixture.h"
#include "platform/resources/ResourceStrings.h"
#include "protocol/SetupTestUtil.h"
#include "resources/ResourceIds.h"
#include "support/UiTestSupport.h"
#include "ui/CommonDlgs.h"

using namespace conntest;
using namespace fwe2e;

TEST(FwUpgradeEndToEnd, NewerImagesEnterTheInventoryOneAfterTheOthersVerdict) {
    FwE2e e(MF_K7000, 1, FwE2eNewerInventory());
    ASSERT_TRUE(e.ok);
    const auto app = FwE2eImage("APP K7000", 2000, 16001);
    const auto kernel = FwE2eImage("KERNEL K7000", 3000, 100);
    e.Write("app.bin", app);
    e.Write("kernel.bin", kernel);
    e.Write("old.bin", FwE2eImage("APP K7000", 900, 10));
    auto dlg = e.NewDialog();
    EXPECT_EQ(dlg->ScanUpgradeFolder(), 2);
    ASSERT_TRUE(dlg->Create(IDD_FW_UPGRADE_EX, nullptr));
    EXPECT_EQ(dlg->m_check[kFwE2eKernelRow].GetCheck(), BST_CHECKED);
    EXPECT_EQ(dlg->m_check[kFwE2eAppRow].GetCheck(), BST_CHECKED);
    EXPECT_EQ(dlg->m_check[0].GetCheck(), BST_UNCHECKED);
    EXPECT_TRUE(dlg->m_btnStart.IsButtonEnabled());

    dlg->OnStart();
    const CString success = LoadResString(IDS_FW_SUCCESS);
    ASSERT_TRUE(e.PumpUntil(*dlg, [&] { return dlg->RowResult(kFwE2eAppRow) == success; }));
    EXPECT_EQ(dlg->RowResult(kFwE2eKernelRow), success);
    EXPECT_EQ(dlg->SuccessCount(), 2);
    EXPECT_EQ(dlg->m_progress[kFwE2eAppRow].GetPos(), 100);
    const auto inv = e.t.rec.Firmware().Inventory();
    EXPECT_EQ(inv[3].time, 3000u);
    EXPECT_EQ(inv[5].time, 2000u);
    const auto uploads = e.t.rec.Firmware().Uploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].type, 3);
    EXPECT_EQ(uploads[0].bytes, kernel);
    EXPECT_EQ(uploads[1].type, 5);
    EXPECT_EQ(uploads[1].bytes, app);
    EXPECT_EQ(uploads[1].packets, 3);
    // The second image was announced only after the recorder's verdict on the first.
    const auto msgs = e.t.rec.Sim().Messages();
    std::vector<int> order;
    for (const SimMessage& m : msgs)
        if (m.conn == e.conn &&
            (m.header.Command() == cmd::FW_UPDATE_REQ || m.header.Command() == cmd::FW_DATA))
            order.push_back(m.header.Command() == cmd::FW_UPDATE_REQ ? 0 : m.header.LastFragment() ? 2 : 1);
    EXPECT_EQ(order, (std::vector<int>{0, 2, 0, 1, 1, 2}));
    // The run has ended: Start shown but disabled, Close enabled.
    EXPECT_FALSE(dlg->m_btnStart.IsButtonEnabled());
    EXPECT_TRUE(dlg->m_btnClose.IsButtonEnabled());
    // A stray acceptance after the run starts nothing.
    dlg->SendMessage(WM_FW_UPDATE_ACK, 0, 0);
    EXPECT_FALSE(dlg->WorkerRunning());
    // Close after successes offers the reboot.
    dlg->OnCloseButton();
    EXPECT_EQ(e.MainPosts(WM_ERROR_NOTICE, reinterpret_cast<WPARAM>(e.t.f.dlg.GetSafeHwnd()),
                          NoticeParam(e.slot, 8, 5)),
              1);
    EXPECT_FALSE(dlg->WorkerRunning());
}

TEST(FwUpgradeEndToEnd, TheRecordersWritingShowsBeforeItsVerdict) {
    SimFwFaults slow;
    slow.writeMs = 100;
    FwE2e e(MF_K7000, 1, FwE2eNewerInventory(), slow);
    ASSERT_TRUE(e.ok);
    e.Write("kernel.bin", FwE2eImage("KERNEL K7000", 3000, 9000));
    auto dlg = e.NewDialog();
    ASSERT_EQ(dlg->ScanUpgradeFolder(), 1);
    ASSERT_TRUE(dlg->Create(IDD_FW_UPGRADE_EX, nullptr));
    std::vector<std::pair<UINT, int>> statuses;
    e.onForward = [&](UINT msg) { statuses.emplace_back(msg, dlg->Status()); };
    dlg->OnStart();
    ASSERT_TRUE(e.PumpUntil(*dlg, [&] { return dlg->SuccessCount() == 1; }));
    EXPECT_EQ(statuses, (std::vector<std::pair<UINT, int>>{
                            {WM_FW_UPDATE_ACK, 1}, {WM_FW_DATA_RX_DONE, 3}, {WM_FW_UPDATE_DONE, 0}}));
}

TEST(FwUpgradeEndToEnd, EachRefusalShowsItsText) {
    struct Case {
        const char* name;
        SimFwFaults faults;
        UINT text;  // 0: empty
    } cases[] = {
        {"version mismatch", {17, 0, 0, 0, 0}, IDS_FW_VERSION_MISMATCH},
        {"old version", {18, 0, 0, 0, 0}, IDS_FW_OLD_VERSION},
        {"system error", {1, 0, 0, 0, 0}, IDS_SYSTEM_ERROR},
        {"another code", {5, 0, 0, 0, 0}, 0},
        {"data refused", {0, 3, 0, 0, 0}, IDS_FW_FAILURE},
        {"writing refused", {0, 0, 0, 4, 0}, IDS_FW_FAILURE},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FwE2e e(MF_K7000, 1, FwE2eNewerInventory(), k.faults);
        ASSERT_TRUE(e.ok);
        e.Write("kernel.bin", FwE2eImage("KERNEL K7000", 3000, 9000));
        auto dlg = e.NewDialog();
        ASSERT_EQ(dlg->ScanUpgradeFolder(), 1);
        ASSERT_TRUE(dlg->Create(IDD_FW_UPGRADE_EX, nullptr));
        dlg->OnStart();
        ASSERT_TRUE(e.PumpUntil(*dlg, [&] { return !dlg->Announced(); }));
        EXPECT_EQ(dlg->RowResult(kFwE2eKernelRow), k.text ? LoadResString(k.text) : CString());
        EXPECT_EQ(dlg->SuccessCount(), 0);
        EXPECT_EQ(e.t.rec.Firmware().Inventory()[3].time, 1000u);
        EXPECT_TRUE(dlg->m_btnClose.IsButtonEnabled());
        // No success: Close offers nothing.
        dlg->OnCloseButton();
        EXPECT_EQ(e.MainPosts(WM_ERROR_NOTICE, reinterpret_cast<WPARAM>(e.t.f.dlg.GetSafeHwnd()),
                              NoticeParam(e.slot, 8, 5)),
                  0);
    }
}

TEST(FwUpgradeEndToEnd, NewerDropMidUploadEndsTheRunWithItsError) {
    SimFwFaults drop;
    drop.dropAfterBytes = 8000;
    FwE2e e(MF_K7000, 1, FwE2eNewerInventory(), drop);
    ASSERT_TRUE(e.ok);
    e.Write("app.bin", FwE2eImage("APP K7000", 2000, 400000));
    auto dlg = e.NewDialog();
    ASSERT_EQ(dlg->ScanUpgradeFolder(), 1);
    ASSERT_TRUE(dlg->Create(IDD_FW_UPGRADE_EX, nullptr));
    dlg->OnStart();
    ASSERT_TRUE(e.PumpUntil(*dlg, [&] { return !dlg->Announced() && !dlg->WorkerRunning(); }));
    EXPECT_EQ(dlg->RowResult(kFwE2eAppRow), LoadResString(IDS_FW_FAILURE));
    EXPECT_TRUE(dlg->m_btnClose.IsButtonEnabled());
    EXPECT_EQ(e.t.rec.Firmware().Inventory()[5].time, 1000u);
    const auto uploads = e.t.rec.Firmware().Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(uploads[0].dropped);
    // Answers when no upload runs are ignored.
    dlg->SendMessage(WM_FW_UPDATE_DONE, 0, 0);
    EXPECT_EQ(dlg->SuccessCount(), 0);
}

TEST(FwUpgradeEndToEnd, NewerStopJoinsTheWorker) {
    FwE2e e(MF_K7000, 1, FwE2eNewerInventory());
    ASSERT_TRUE(e.ok);
    e.Write("app.bin", FwE2eImage("APP K7000", 2000, 8'000'000));
    auto dlg = e.NewDialog();
    ASSERT_EQ(dlg->ScanUpgradeFolder(), 1);
    ASSERT_TRUE(dlg->Create(IDD_FW_UPGRADE_EX, nullptr));
    dlg->OnStart();
    ASSERT_TRUE(e.PumpUntil(*dlg, [&] { return dlg->Status() == 1 || dlg->Status() == 3; }));
    dlg->OnStop();
    // Stop returns at once; the worker ends after its packet and Close comes back on its posted end.
    ASSERT_TRUE(e.PumpUntil(*dlg, [&] { return dlg->m_btnClose.IsButtonEnabled(); }));
    EXPECT_FALSE(dlg->WorkerRunning());
    EXPECT_EQ(dlg->RowResult(kFwE2eAppRow), LoadResString(IDS_FW_STOPPED));
    EXPECT_TRUE(dlg->m_btnClose.IsButtonEnabled());
    EXPECT_EQ(dlg->Status(), 0);
}

TEST(FwUpgradeEndToEnd, OlderImagesInKindOrderThenTheReport) {
    FwE2e e(MF_K7000, 0, FwE2eOlderInventory());
    ASSERT_TRUE(e.ok);
    const auto kernel = FwE2eImage("KERNEL K3021", 5000, 16001);
    const auto app = FwE2eImage("APP K3021", 6000, 100);
    e.Write("kernel.bin", kernel);
    e.Write("app.bin", app);
    auto dlg = FwE2eOlderDialog(e);
    EXPECT_EQ(dlg->ScanUpgradeFolder(), 2);
    ASSERT_TRUE(dlg->Create(IDD_FW_UPGRADE, nullptr));
    ASSERT_TRUE(e.PumpUntil(*dlg, [&] { return e.MainPosts(kFwSuccessMessage, 0, e.slot) == 1; }));
    EXPECT_EQ(dlg->SuccessCount(), 2);
    const auto inv = e.t.rec.Firmware().Inventory();
    EXPECT_EQ(inv[2].time, 5000u);
    EXPECT_EQ(inv[4].time, 6000u);
    // The last request, which found nothing left to send, was accepted with nothing after it.
    const auto uploads = e.t.rec.Firmware().Uploads();
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_TRUE(uploads[2].bytes.empty());
    EXPECT_EQ(uploads[0].bytes, kernel);
    EXPECT_EQ(uploads[0].packets, 3);
    EXPECT_EQ(uploads[1].bytes, app);
    EXPECT_FALSE(dlg->WorkerRunning());
}

TEST(FwUpgradeEndToEnd, OlderRefusedDroppedAndCancelled) {
    struct Case {
        const char* name;
        SimFwFaults faults;
        bool cancel;
        UINT msg;
        WPARAM reason;
    } cases[] = {
        {"refused after its data", {0, 0, 3, 0, 0}, false, kFwFailureMessage, 3},
        {"writing refused", {0, 0, 0, 4, 0}, false, kFwFailureMessage, 3},
        {"dropped mid-upload", {0, 0, 0, 0, 8000}, false, kFwFailureMessage, kFwFailureConnectionLost},
        {"cancelled", {}, true, kFwFailureMessage, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FwE2e e(MF_K7000, 0, FwE2eOlderInventory(), k.faults);
        ASSERT_TRUE(e.ok);
        e.Write("kernel.bin", FwE2eImage("KERNEL K3021", 5000, k.cancel ? 8'000'000 : 400000));
        auto dlg = FwE2eOlderDialog(e);
        ASSERT_EQ(dlg->ScanUpgradeFolder(), 2);
        ASSERT_TRUE(dlg->Create(IDD_FW_UPGRADE, nullptr));
        if (k.cancel) {
            ASSERT_TRUE(e.PumpUntil(*dlg, [&] { return dlg->StatusPicture() == 1; }));
            dlg->OnCancelButton();
            ASSERT_TRUE(e.PumpUntil(*dlg, [&] { return dlg->Finished(); }));
            EXPECT_FALSE(dlg->WorkerRunning());
        }
        ASSERT_TRUE(e.PumpUntil(*dlg, [&] { return e.MainPosts(k.msg, k.reason, e.slot) == 1; }));
        EXPECT_EQ(e.t.rec.Firmware().Inventory()[2].time, 10u);
        EXPECT_FALSE(dlg->WorkerRunning());
        EXPECT_EQ(e.MainPosts(kFwSuccessMessage, 0, e.slot), 0);
    }
}

namespace {

// Answers the main window's boxes with OK while it runs, and hands the running firmware dialog its
// posts; the newer one is started, and closed once `done` holds.
class FwE2eDriver {
public:
    FwE2eDriver(FwE2e& e, CMainDeviceWindows& w) : m_e(e), m_w(w) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start();
    }
    std::vector<std::string> boxes;  // each box's first line
    std::function<bool(CFwUpgradeExDlg&)> done;

private:
    void Tick() {
        if (auto* box = dynamic_cast<CMessageBoxDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()))) {
            boxes.emplace_back(box->m_szLine[0]);
            box->EndDialog(IDOK);
            return;
        }
        if (CFwUpgradeExDlg* d = m_w.RunningFwUpgradeEx(); d && d->IsWindow()) {
            m_e.Forward(*d);
            if (!m_started) {
                m_started = true;
                d->OnStart();
            } else if (done && done(*d)) {
                d->OnCloseButton();
            }
        }
        if (CFwUpgradeDlg* d = m_w.RunningFwUpgrade(); d && d->IsWindow()) m_e.Forward(*d);
    }

    FwE2e& m_e;
    CMainDeviceWindows& m_w;
    QTimer m_timer;
    bool m_started = false;
};

}  // namespace

TEST(FwUpgradeEndToEnd, TheMainWindowRunsBothGenerations) {
    {
        // Newer: the site menu's call, the found box, the dialog its connection made.
        FwE2e e(MF_K7000, 1, FwE2eNewerInventory());
        ASSERT_TRUE(e.ok);
        CMainDeviceWindows windows(e.t.f.dlg);
        e.t.f.dlg.App().SetDeviceWindows(&windows);
        const auto app = FwE2eImage("APP K7000", 2000, 20000);
        e.Write("app.bin", app);
        e.c->OpenFirmwareUpgrade();
        ASSERT_EQ(e.t.CountPosts(WM_ERROR_NOTICE, 0), 1);
        FwE2eDriver driver(e, windows);
        driver.done = [](CFwUpgradeExDlg& d) { return d.SuccessCount() == 1; };
        e.t.f.dlg.SendMessage(WM_ERROR_NOTICE, 0, NoticeParam(e.slot, 11, 0));
        EXPECT_EQ(driver.boxes, (std::vector<std::string>{LoadResString(IDS_NEW_PROGRAM_FOUND).c_str()}));
        EXPECT_EQ(e.t.rec.Firmware().Inventory()[5].time, 2000u);
        EXPECT_EQ(e.t.rec.Firmware().Uploads().at(0).bytes, app);
        EXPECT_FALSE(windows.FirmwareRunning());
        EXPECT_EQ(windows.RunningFwUpgradeEx(), nullptr);
        EXPECT_EQ(e.c->TakeFwUpgradeExDlg(), nullptr);  // the main window took it and it has gone
        EXPECT_EQ(e.MainPosts(WM_ERROR_NOTICE, reinterpret_cast<WPARAM>(e.t.f.dlg.GetSafeHwnd()),
                              NoticeParam(e.slot, 8, 5)),
                  1);
        e.t.f.dlg.App().SetDeviceWindows(nullptr);
    }
    {
        // Older: the log list's answer, WM_FW_CHECK's scan and box, the dialog to its report.
        FwE2e e(MF_K7000, 0, FwE2eOlderInventory());
        ASSERT_TRUE(e.ok);
        CMainDeviceWindows windows(e.t.f.dlg);
        e.t.f.dlg.App().SetDeviceWindows(&windows);
        const auto kernel = FwE2eImage("KERNEL K3021", 5000, 9000);
        e.Write("kernel.bin", kernel);
        e.c->OpenFirmwareUpgrade();
        ASSERT_TRUE(e.t.WaitPost(WM_FW_CHECK, static_cast<WPARAM>(e.slot)));
        FwE2eDriver driver(e, windows);
        e.t.f.dlg.SendMessage(WM_FW_CHECK, static_cast<WPARAM>(e.slot), 0);
        EXPECT_EQ(driver.boxes, (std::vector<std::string>{LoadResString(IDS_NEW_PROGRAM_FOUND).c_str()}));
        EXPECT_EQ(e.t.rec.Firmware().Inventory()[2].time, 5000u);
        EXPECT_EQ(e.t.rec.Firmware().Uploads().at(0).bytes, kernel);
        EXPECT_EQ(e.MainPosts(WM_FW_SUCCESS, 0, e.slot), 1);
        EXPECT_FALSE(windows.FirmwareRunning());
        // Nothing newer in the folder: "New program not found!" and no dialog.
        std::filesystem::remove(e.Folder() / "kernel.bin");
        e.c->OpenFirmwareUpgrade();
        ASSERT_TRUE(e.t.WaitPost(WM_FW_CHECK, static_cast<WPARAM>(e.slot), 2));
        e.t.f.dlg.SendMessage(WM_FW_CHECK, static_cast<WPARAM>(e.slot), 0);
        EXPECT_EQ(driver.boxes.back(), LoadResString(IDS_NEW_PROGRAM_NOT_FOUND).c_str());
        e.t.f.dlg.App().SetDeviceWindows(nullptr);
    }
}

TEST(FwUpgradeEndToEnd, AFileChangedSinceTheScanNeverReachesTheRecorder) {
    {
        FwE2e e(MF_K7000, 1, FwE2eNewerInventory());
        ASSERT_TRUE(e.ok);
        auto kernel = FwE2eImage("KERNEL K7000", 3000, 5000);
        const auto app = FwE2eImage("APP K7000", 2000, 5000);
        e.Write("kernel.bin", kernel);
        e.Write("app.bin", app);
        auto dlg = e.NewDialog();
        ASSERT_EQ(dlg->ScanUpgradeFolder(), 2);
        ASSERT_TRUE(dlg->Create(IDD_FW_UPGRADE_EX, nullptr));
        kernel[3000] ^= 0x55;  // its data CRC no longer holds
        e.Write("kernel.bin", kernel);
        dlg->OnStart();
        ASSERT_TRUE(
            e.PumpUntil(*dlg, [&] { return dlg->RowResult(kFwE2eAppRow) == LoadResString(IDS_FW_SUCCESS); }));
        EXPECT_EQ(dlg->RowResult(kFwE2eKernelRow), LoadResString(IDS_FW_FAILURE));
        const auto uploads = e.t.rec.Firmware().Uploads();
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].bytes, app);
        EXPECT_EQ(e.t.rec.Firmware().Inventory()[3].time, 1000u);
    }
    {
        // Older: the changed kernel is dropped and the application goes under the same acceptance.
        FwE2e e(MF_K7000, 0, FwE2eOlderInventory());
        ASSERT_TRUE(e.ok);
        auto kernel = FwE2eImage("KERNEL K3021", 5000, 5000);
        const auto app = FwE2eImage("APP K3021", 6000, 100);
        e.Write("kernel.bin", kernel);
        e.Write("app.bin", app);
        auto dlg = FwE2eOlderDialog(e);
        ASSERT_EQ(dlg->ScanUpgradeFolder(), 2);
        kernel.resize(3000);  // cut short
        e.Write("kernel.bin", kernel);
        ASSERT_TRUE(dlg->Create(IDD_FW_UPGRADE, nullptr));
        ASSERT_TRUE(e.PumpUntil(*dlg, [&] { return e.MainPosts(kFwSuccessMessage, 0, e.slot) == 1; }));
        const auto uploads = e.t.rec.Firmware().Uploads();
        ASSERT_GE(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].bytes, app);
        EXPECT_EQ(e.t.rec.Firmware().Inventory()[2].time, 10u);
        EXPECT_EQ(e.t.rec.Firmware().Inventory()[4].time, 6000u);
    }
}

// A P6000 reports its images in an order of its own, which the connection keeps in the program's
// slots (OS 3, CLIENT 4, APP 5, DATA 6 from the recorder's 2, 5, 3, 4). The request names the
// program's slot, byte for byte as written here from the descriptor's table; the recorder takes it
// for the image of its own list that slot stands for.
TEST(FwUpgradeEndToEnd, AP6000ImageIsAnnouncedByItsProgramSlotAndEntersTheRecordersOwnPlace) {
    std::vector<SimFirmwareImage> inv(6);
    inv[2] = {"OS P6000", 1000};
    inv[3] = {"APP P6000", 1000};
    inv[4] = {"DATA P6000", 1000};
    inv[5] = {"CLIENT P6000", 1000};
    FwE2e e(MF_P6000, 1, inv);
    ASSERT_TRUE(e.ok);
    ASSERT_EQ(e.c->m_nModelFamily, MF_P6000);
    const auto slotName = [&](int slot) {
        return std::string(reinterpret_cast<const char*>(e.c->m_hello_480) + 48 + 32 * slot);
    };
    EXPECT_EQ(slotName(3), "OS P6000");
    EXPECT_EQ(slotName(4), "CLIENT P6000");
    EXPECT_EQ(slotName(5), "APP P6000");
    EXPECT_EQ(slotName(6), "DATA P6000");
    EXPECT_EQ(slotName(2), "");

    const auto app = FwE2eImage("APP P6000", 2000, 9000);
    e.Write("app.bin", app);
    auto dlg = e.NewDialog();
    ASSERT_EQ(dlg->ScanUpgradeFolder(), 1);
    ASSERT_TRUE(dlg->Create(IDD_FW_UPGRADE_EX, nullptr));
    const int appRow = 3;  // BOOT, OS, CLIENT, APP, DATA
    EXPECT_EQ(dlg->m_check[appRow].GetCheck(), BST_CHECKED);
    dlg->OnStart();
    ASSERT_TRUE(e.PumpUntil(*dlg, [&] { return dlg->RowResult(appRow) == LoadResString(IDS_FW_SUCCESS); }))
        << static_cast<const char*>(dlg->RowResult(appRow));

    // zero 4 | time 2000 | zero 8 | type 5 | zero 4 | the header's 32-byte name | zero 3
    std::vector<std::uint8_t> descriptor = {0, 0,   0,   0,   0x00, 0x00, 0x07, 0xD0, 0,   0,
                                            0, 0,   0,   0,   0,    0,    0x05, 0,    0,   0,
                                            0, 'A', 'P', 'P', ' ',  'P',  '6',  '0',  '0', '0'};
    descriptor.resize(56, 0);
    std::vector<std::vector<std::uint8_t>> requests;
    for (const SimMessage& m : e.t.rec.Sim().Messages())
        if (m.conn == e.conn && m.header.Command() == cmd::FW_UPDATE_REQ) requests.push_back(m.payload);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], descriptor);
    const auto after = e.t.rec.Firmware().Inventory();
    EXPECT_EQ(after[3].time, 2000u);
    EXPECT_EQ(after[5].time, 1000u);
    const auto uploads = e.t.rec.Firmware().Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].type, 3);
    EXPECT_EQ(uploads[0].bytes, app);
}

namespace {

// The S7000 trailer form: the data first (starting 16 00 00 EA), the header last; only the header's own
// CRC is checked.
std::vector<std::uint8_t> FwE2eS7000Trailer(const char* name, std::uint32_t time, std::size_t data) {
    std::vector<std::uint8_t> f(data, 0x5A);
    f[0] = 0x16, f[1] = 0, f[2] = 0, f[3] = 0xEA;
    std::uint8_t h[64] = {};
    bo::WriteBE32(h, 0x27051956);
    bo::WriteBE32(h + 8, time);
    bo::WriteBE32(h + 12, static_cast<std::uint32_t>(data));
    std::memcpy(h + 32, name, std::strlen(name));
    bo::WriteBE32(h + 4, static_cast<std::uint32_t>(crc32(0L, h, 64)));
    f.insert(f.end(), h, h + 64);
    return f;
}

}  // namespace

// Every family that takes newer images: a kernel image (the OS row, which every family but N2150 shows)
// goes up through the dialog and enters the recorder's inventory byte for byte; N2150 takes its own form.
// P6000's own place is the test above.
TEST(FwUpgradeEndToEnd, EachNewerFamilyTakesAnImageByteForByte) {
    struct Case {
        int family;
        bool trailer;
    } cases[] = {
        {MF_K7000, false},  {MF_P7000, false},   {MF_M7000, false}, {MF_S7000, true},
        {MF_VX3020, false}, {MF_VX3020N, false}, {MF_TW7000, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.family);
        std::vector<SimFirmwareImage> inv(6);
        inv[0] = {"Boot-K70001", 1000};
        inv[3] = {"KERNEL K7000", 1000};
        FwE2e e(k.family, 1, inv);
        ASSERT_TRUE(e.ok);
        const auto image = k.trailer ? FwE2eS7000Trailer("KERNEL K7000", 3000, 16001)
                                     : FwE2eImage("KERNEL K7000", 3000, 16001);
        e.Write("kernel.bin", image);
        auto dlg = e.NewDialog();
        ASSERT_EQ(dlg->ScanUpgradeFolder(), 1);
        ASSERT_TRUE(dlg->Create(IDD_FW_UPGRADE_EX, nullptr));
        int row = -1;
        for (int r = 0; r < kFwExRows; ++r)
            if (dlg->m_check[r].GetCheck() == BST_CHECKED) row = r;
        ASSERT_GE(row, 0);
        dlg->OnStart();
        ASSERT_TRUE(e.PumpUntil(*dlg, [&] { return !dlg->Announced() && !dlg->WorkerRunning(); }));
        EXPECT_EQ(dlg->RowResult(row), LoadResString(IDS_FW_SUCCESS));
        const auto uploads = e.t.rec.Firmware().Uploads();
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].bytes, image);
        EXPECT_EQ(uploads[0].packets, 3);
        EXPECT_EQ(e.t.rec.Firmware().Inventory()[3].time, 3000u);
        dlg->DestroyWindow();
    }
    // N2150's special image, its time in decimal, fills its third row.
    std::vector<SimFirmwareImage> inv(3, SimFirmwareImage{"n2151-system", 1000});
    FwE2e e(MF_N2150, 1, inv);
    ASSERT_TRUE(e.ok);
    std::vector<std::uint8_t> special(400, 0);
    std::memcpy(special.data() + 68, "n2151-system", 12);
    std::memcpy(special.data() + 80, "1700000000", 10);
    e.Write("n2150.bin", special);
    auto dlg = e.NewDialog();
    ASSERT_EQ(dlg->ScanUpgradeFolder(), 1);
    ASSERT_TRUE(dlg->Create(IDD_FW_UPGRADE_EX, nullptr));
    EXPECT_EQ(dlg->m_check[2].GetCheck(), BST_CHECKED);
    dlg->OnStart();
    ASSERT_TRUE(e.PumpUntil(*dlg, [&] { return !dlg->Announced() && !dlg->WorkerRunning(); }));
    EXPECT_EQ(dlg->RowResult(2), LoadResString(IDS_FW_SUCCESS));
    const auto uploads = e.t.rec.Firmware().Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].bytes, special);
    EXPECT_EQ(e.t.rec.Firmware().Inventory()[2].time, 1700000000u);
}

namespace {

// The recorder stops reading 200 KB into the image and reads again only when the test lifts the stall.
SimFwFaults FwHeldStall() {
    SimFwFaults f;
    f.stallAfterBytes = 200'000;
    f.stallMs = 600'000;
    return f;
}
constexpr std::size_t kFwStallImage = 12'000'000;

// The recorder has stalled and the worker sends nothing more while the window's thread goes round its
// loop many times: it waits for the recorder to read.
bool FwWorkerHeld(FwE2e& e, CWnd& dlg, const std::function<bool()>& running,
                  const std::function<std::uint64_t()>& sent) {
    std::uint64_t last = ~0ull;
    int still = 0;
    return e.PumpUntil(dlg, [&] {
        const auto up = e.t.rec.Firmware().Uploads();
        const std::uint64_t now = sent();
        still = running() && now == last ? still + 1 : 0;
        last = now;
        return !up.empty() && up.back().stalled && still >= 200;
    });
}

// A zero-time timer ran on the window's thread: the call before it has returned and the loop is free.
bool FwWindowThreadFree(FwE2e& e, CWnd& dlg) {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    return e.PumpUntil(dlg, [&] { return ran; });
}

// What reached the recorder is the image's start in whole packets: no packet was cut.
void FwExpectWholePackets(FwE2e& e, const std::vector<std::uint8_t>& image) {
    const auto up = e.t.rec.Firmware().Uploads();
    ASSERT_FALSE(up.empty());
    const auto& got = up.back().bytes;
    EXPECT_FALSE(up.back().finished);
    EXPECT_GT(got.size(), 0u);
    EXPECT_LT(got.size(), image.size());
    EXPECT_EQ(got.size() % kFwPacketBytes, 0u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), image.begin()));
}

}  // namespace

// Stop, Close and Escape while the recorder takes nothing: the window's thread is free at once and the
// dialog reaches its end while the recorder still reads nothing (well inside the send stall limit, which
// a wait for the packet would take), with whole packets on the wire; the rest of the image never goes.
TEST(FwUpgradeEndToEnd, NewerStopAndCloseNeverWaitOnAStalledSend) {
    enum class Act { Stop, Close, Escape };
    for (const Act act : {Act::Stop, Act::Close, Act::Escape}) {
        SCOPED_TRACE(static_cast<int>(act));
        FwE2e e(MF_K7000, 1, FwE2eNewerInventory(), FwHeldStall());
        ASSERT_TRUE(e.ok);
        const auto image = FwE2eImage("APP K7000", 2000, kFwStallImage);
        e.Write("app.bin", image);
        auto dlg = e.NewDialog();
        ASSERT_EQ(dlg->ScanUpgradeFolder(), 1);
        ASSERT_TRUE(dlg->Create(IDD_FW_UPGRADE_EX, nullptr));
        dlg->OnStart();
        ASSERT_TRUE(FwWorkerHeld(
            e, *dlg, [&] { return dlg->WorkerRunning(); }, [&] { return dlg->WorkerSentBytes(); }));
        if (act == Act::Stop)
            dlg->OnStop();
        else if (act == Act::Close)
            dlg->OnCloseButton();
        else
            dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        ASSERT_TRUE(FwWindowThreadFree(e, *dlg));
        if (act == Act::Stop) {
            EXPECT_EQ(dlg->RowResult(kFwE2eAppRow), LoadResString(IDS_FW_STOPPED));
            EXPECT_EQ(dlg->Status(), 0);
            ASSERT_TRUE(e.PumpUntil(*dlg, [&] { return dlg->m_btnClose.IsButtonEnabled(); }));
            EXPECT_EQ(dlg->RowResult(kFwE2eAppRow), LoadResString(IDS_FW_STOPPED));
            EXPECT_FALSE(dlg->m_btnStop.IsButtonEnabled());
        } else {
            ASSERT_TRUE(e.PumpUntil(*dlg, [&] { return dlg->Finished(); }));
            EXPECT_FALSE(dlg->Closing());
        }
        EXPECT_FALSE(dlg->WorkerRunning());
        e.t.rec.Sim().Stall(e.conn, false);
        // Once the recorder reads again, what it has is the image's start; nothing more comes.
        ASSERT_TRUE(e.PumpUntil(*dlg, [&] {
            return e.t.rec.Firmware().Uploads().back().bytes.size() == dlg->WorkerSentBytes();
        }));
        FwExpectWholePackets(e, image);
        EXPECT_EQ(e.t.rec.Firmware().Inventory()[5].time, 1000u);
        // The worker ended on the stop, not by giving up a send the recorder did not take.
        ASSERT_TRUE(e.PumpUntil(*dlg, [&] { return dlg->LastWorkerEnd() >= 0; }));
        EXPECT_EQ(dlg->LastWorkerEnd(), static_cast<int>(FwUploadEnd::Stopped));
        if (act == Act::Stop) {
            EXPECT_EQ(dlg->RowResult(kFwE2eAppRow), LoadResString(IDS_FW_STOPPED));
        }
    }
}

// Cancel, and a close while the connection stays, on the older dialog: the same, and Cancel's report
// reaches the main window once the worker has ended.
TEST(FwUpgradeEndToEnd, OlderCancelAndCloseNeverWaitOnAStalledSend) {
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancel" : "close");
        FwE2e e(MF_K7000, 0, FwE2eOlderInventory(), FwHeldStall());
        ASSERT_TRUE(e.ok);
        const auto image = FwE2eImage("KERNEL K3021", 5000, kFwStallImage);
        e.Write("kernel.bin", image);
        auto dlg = FwE2eOlderDialog(e);
        ASSERT_EQ(dlg->ScanUpgradeFolder(), 2);
        ASSERT_TRUE(dlg->Create(IDD_FW_UPGRADE, nullptr));
        ASSERT_TRUE(FwWorkerHeld(
            e, *dlg, [&] { return dlg->WorkerRunning(); }, [&] { return dlg->WorkerSentBytes(); }));
        if (cancel)
            dlg->OnCancelButton();
        else
            dlg->SendMessage(WM_CLOSE, 0, 0);
        ASSERT_TRUE(FwWindowThreadFree(e, *dlg));
        ASSERT_TRUE(e.PumpUntil(*dlg, [&] { return dlg->Finished(); }));
        EXPECT_FALSE(dlg->WorkerRunning());
        EXPECT_EQ(e.MainPosts(kFwFailureMessage, 4, e.slot), cancel ? 1 : 0);
        e.t.rec.Sim().Stall(e.conn, false);
        ASSERT_TRUE(e.PumpUntil(*dlg, [&] {
            return e.t.rec.Firmware().Uploads().back().bytes.size() == dlg->WorkerSentBytes();
        }));
        FwExpectWholePackets(e, image);
        EXPECT_EQ(e.t.rec.Firmware().Inventory()[2].time, 10u);
        ASSERT_TRUE(e.PumpUntil(*dlg, [&] { return dlg->LastWorkerEnd() >= 0; }));
        EXPECT_EQ(dlg->LastWorkerEnd(), static_cast<int>(FwUploadEnd::Stopped));
    }
}
