// Both firmware dialogs on a fake host: their pictures where the layout matters (status strip, rows a
// family hides), stray answers ignored, and pictures of each mid-upload saved for people to look at.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QImage>
#include <atomic>
#include <fstream>

#include "devices/firmware/FwUpgradeDlg.h"
#include "devices/firmware/FwUpgradeExDlg.h"
#include "platform/base/ByteOrder.h"
#include "platform/resources/ResourceModule.h"
#include "platform/resources/ResourceStrings.h"
#include "protocol/ConnMessages.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

struct FwDlgFakeHost final : IFwUpgradeHost {
    int Slot() const override { return 3; }
    bool SendPacket(ProtocolHeader&, const void*, int) override { return ++sent, true; }
    bool Connected() const override { return true; }
    bool SendWouldWait() const override { return false; }
    bool ReadNewRecorder(NewFwRecorder* out) const override {
        *out = rec;
        return true;
    }
    std::vector<std::string> OldExpectedNames() const override { return {}; }
    std::filesystem::path SaveRoot() const override { return root; }
    void RegisterWindow(HWND) override {}
    void UnregisterWindow(HWND) override {}
    void PostMain(UINT msg, WPARAM w, LPARAM l) override {
        mainPosts.push_back(msg);
        lastW = w;
        lastL = l;
    }

    NewFwRecorder rec;
    std::filesystem::path root;
    std::atomic<int> sent{0};
    std::vector<UINT> mainPosts;
    WPARAM lastW = 0;
    LPARAM lastL = 0;
};

std::vector<std::uint8_t> FwDlgImage(const char* name, std::uint32_t time, std::size_t data) {
    std::vector<std::uint8_t> f(64 + data, 0x3C);
    bo::WriteBE32(f.data(), 0x27051956);
    bo::WriteBE32(f.data() + 4, 0);
    bo::WriteBE32(f.data() + 8, time);
    bo::WriteBE32(f.data() + 12, static_cast<std::uint32_t>(data));
    bo::WriteBE32(f.data() + 24,
                  static_cast<std::uint32_t>(crc32(0L, f.data() + 64, static_cast<uInt>(data))));
    std::memset(f.data() + 32, 0, 32);
    std::memcpy(f.data() + 32, name, std::strlen(name));
    bo::WriteBE32(f.data() + 4, static_cast<std::uint32_t>(crc32(0L, f.data(), 64)));
    return f;
}

void FwDlgWrite(const std::filesystem::path& p, const std::vector<std::uint8_t>& b) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
}

void FwDlgSave(const QImage& img, const char* name) {
    const auto dir = ztest::BinaryDir() / "screens";
    std::filesystem::create_directories(dir);
    img.save(QString::fromStdString((dir / name).string()));
}

}  // namespace

TEST(FwDialogs, NewerDialogsPictureAndStrayAnswers) {
    ztest::TempDir dir;
    auto host = std::make_shared<FwDlgFakeHost>();
    host->root = dir.path();
    host->rec.family = MF_N2150;
    host->rec.names[0] = "SYSTEM N2150";
    host->rec.names[1] = "CLIENT N2150";
    FwDlgWrite(dir.path() / "Upgrade" / "system.bin", FwDlgImage("SYSTEM N2150", 50, 4'000'000));
    CFwUpgradeExDlg dlg(nullptr, [host](int) { return host; });
    dlg.SetSlot(3);
    ASSERT_EQ(dlg.ScanUpgradeFolder(), 1);
    ASSERT_TRUE(dlg.Create(IDD_FW_UPGRADE_EX, nullptr));
    ztest::ShowAndWait(&dlg);
    // Answers before anything was announced do nothing.
    for (UINT m : {WM_FW_UPDATE_ACK, WM_FW_UPDATE_DONE, WM_FW_UPDATE_FAIL, WM_FW_DATA_RX_DONE})
        dlg.SendMessage(m, 0, 0);
    EXPECT_FALSE(dlg.WorkerRunning());
    EXPECT_EQ(dlg.SuccessCount(), 0);
    EXPECT_EQ(dlg.Status(), 0);
    EXPECT_EQ(dlg.m_check[0].GetCheck(), BST_CHECKED);
    EXPECT_EQ(dlg.m_check[1].GetCheck(), BST_UNCHECKED);
    EXPECT_FALSE(dlg.m_check[4].IsWindowVisible());  // N2150 shows three rows

    const QImage back = ResLoadBitmap(IDB_FW_EX_BG), strip = ResLoadBitmap(IDB_FW_STATUS_STRIP);
    QImage img = ztest::RenderWindow(&dlg);
    EXPECT_EQ(ztest::PixelAt(img, 19 + 4, 155 + 3), ztest::PixelAt(strip, 4, 3));  // status strip, no text
    EXPECT_EQ(ztest::PixelAt(img, 60, 19 + 23 * 4 + 6),
              ztest::PixelAt(back, 60, 19 + 23 * 4 + 6));  // hidden row

    // Mid-upload: the recorder accepted, the worker runs, the status text is on the strip.
    dlg.OnStart();
    EXPECT_TRUE(dlg.Announced());
    EXPECT_EQ(host->sent.load(), 1);
    dlg.SendMessage(WM_FW_UPDATE_ACK, 0, 0);
    EXPECT_EQ(dlg.Status(), 1);
    // A second acceptance of the same image is stray.
    dlg.SendMessage(WM_FW_UPDATE_ACK, 0, 0);
    ASSERT_TRUE(ztest::PumpUntil([&] { return dlg.m_progress[0].GetPos() > 0; }, ztest::TimeLimit(10000)));
    img = ztest::RenderWindow(&dlg);
    FwDlgSave(img, "fw_upgrade_ex_mid_upload.png");
    dlg.OnStop();
    // Stop does not wait for the packet on its way: the worker ends after it.
    ASSERT_TRUE(ztest::PumpUntil([&] { return !dlg.WorkerRunning(); }, ztest::TimeLimit(10000)));
    EXPECT_EQ(dlg.RowResult(0), LoadResString(IDS_FW_STOPPED));
    const int sent = host->sent.load();
    EXPECT_LE(sent, 1 + 501);  // never more than the image's 501 packets
    // The recorder's verdict on the stopped image ends the run.
    dlg.SendMessage(WM_FW_UPDATE_FAIL, 8, 0);
    EXPECT_EQ(dlg.RowResult(0), LoadResString(IDS_FW_FAILURE));
    EXPECT_FALSE(dlg.Announced());
    // Escape ends the dialog; without a success there is no reboot offer.
    ztest::KeyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_TRUE(host->mainPosts.empty());
}

TEST(FwDialogs, OlderDialogsPictureEnterAndEscape) {
    ztest::TempDir dir;
    auto host = std::make_shared<FwDlgFakeHost>();
    host->root = dir.path();
    FwDlgWrite(dir.path() / "Upgrade" / "kernel.bin", FwDlgImage("KERNEL K3021", 50, 4'000'000));
    OldFwRecorder rec;
    CFwUpgradeDlg dlg(nullptr, host, rec);
    ASSERT_EQ(dlg.ScanUpgradeFolder(), 2);
    ASSERT_TRUE(dlg.Create(IDD_FW_UPGRADE, nullptr));
    ztest::ShowAndWait(&dlg);
    EXPECT_EQ(host->sent.load(), 1);  // the first FW_UPDATE_REQ
    // Enter and Escape do nothing; Cancel is not enabled before an image goes.
    ztest::KeyClick(&dlg, Qt::Key_Escape);
    ztest::KeyClick(&dlg, Qt::Key_Return);
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_FALSE(dlg.m_btnCancel.IsButtonEnabled());
    // Answers while nothing is sent are ignored.
    dlg.SendMessage(WM_FW_IMAGE_DONE, 0, 0);
    EXPECT_EQ(dlg.SuccessCount(), 0);

    dlg.SendMessage(WM_FW_START, 0, 0);
    EXPECT_EQ(dlg.StatusPicture(), 1);
    EXPECT_EQ(dlg.LabelText(IDC_FW_KIND), "KERNEL");
    EXPECT_EQ(dlg.LabelText(IDC_FW_SIZE), "4000064");
    ASSERT_TRUE(ztest::PumpUntil([&] { return dlg.m_progress.GetPos() > 0; }, ztest::TimeLimit(10000)));
    const QImage img = ztest::RenderWindow(&dlg);
    const QImage sending = ResLoadBitmap(IDB_FW_SENDING);
    EXPECT_EQ(ztest::PixelAt(img, 40 + 3, 116 + 3), ztest::PixelAt(sending, 3, 3));
    FwDlgSave(img, "fw_upgrade_mid_upload.png");
    dlg.OnCancelButton();
    // Cancel returns at once; the report and the window's end follow the worker's posted end.
    ASSERT_TRUE(ztest::PumpUntil([&] { return dlg.Finished(); }, ztest::TimeLimit(10000)));
    EXPECT_FALSE(dlg.WorkerRunning());
    ASSERT_EQ(host->mainPosts.size(), 1u);
    EXPECT_EQ(host->mainPosts[0], kFwFailureMessage);
    EXPECT_FALSE(dlg.IsWindowVisible());
}

TEST(FwDialogs, TheClientsFormReadsItsRecorderAsP6000AndReportsToItsMainDialog) {
    ztest::TempDir dir;
    auto host = std::make_shared<FwDlgFakeHost>();
    host->root = dir.path();
    host->rec.family = MF_K7000;  // whatever the recorder says, the client checks P6000 images
    host->rec.productMajor = 1;
    host->rec.productMinor = 2;
    host->rec.names[5] = "APP P6000";
    // The P6000 trailer form: 14 00 00 EA first, the header last.
    std::vector<std::uint8_t> f(4000, 0x11);
    f[0] = 0x14, f[1] = 0, f[2] = 0, f[3] = 0xEA;
    const auto h = FwDlgImage("APP P6000", 70, 0);
    f.insert(f.end(), h.begin(), h.begin() + 64);
    bo::WriteBE32(f.data() + f.size() - 64 + 12, 4000);
    bo::WriteBE32(f.data() + f.size() - 64 + 4, 0);
    bo::WriteBE32(f.data() + f.size() - 64 + 4,
                  static_cast<std::uint32_t>(crc32(0L, f.data() + f.size() - 64, 64)));
    FwDlgWrite(dir.path() / "Upgrade" / "app.bin", f);
    CFwUpgradeExDlg dlg(nullptr, {});
    dlg.SetClientForm(host, ResProgramModule());
    ASSERT_EQ(dlg.ScanUpgradeFolder(), 1);
    EXPECT_FALSE(dlg.Candidates().playerRow);
    ASSERT_TRUE(dlg.Create(IDD_FW_UPGRADE_EX, nullptr));
    const int appRow = GetTypeToIdx(FwRowLayout::WithoutPlayer, 5);
    EXPECT_EQ(dlg.m_check[appRow].GetCheck(), BST_CHECKED);
    EXPECT_FALSE(dlg.m_check[5].IsWindowVisible());
    EXPECT_EQ(ResGetCurrentModule(), ResProgramModule());  // restored after building the window
    dlg.OnStart();
    dlg.SendMessage(WM_FW_UPDATE_ACK, 0, 0);
    ASSERT_TRUE(ztest::PumpUntil([&] { return !dlg.WorkerRunning(); }, ztest::TimeLimit(10000)));
    dlg.SendMessage(WM_FW_DATA_RX_DONE, 0, 0);
    dlg.SendMessage(WM_FW_UPDATE_DONE, 0, 0);
    EXPECT_EQ(dlg.SuccessCount(), 1);
    dlg.OnCloseButton();
    ASSERT_EQ(host->mainPosts.size(), 1u);
    EXPECT_EQ(host->mainPosts[0], kFwClientNoticeMessage);
    EXPECT_EQ(host->lastW, reinterpret_cast<WPARAM>(&dlg));
    EXPECT_EQ(host->lastL, 0x80005);
}
