// The Info menu's pages in a remote panel over a fake connection: Status Info asks STATUS_INFO_REQ and
// opens on the answer, which it takes from the panel; pressing it again only shows the page; System
// Info asks nothing and shows the connection's login answer and site, or nothing once it has gone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "logs/RemoteStatusInfoDlg.h"
#include "logs/RemoteSystemInfoDlg.h"
#include "platform/base/ByteOrder.h"
#include "protocol/ConnMessages.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Runs a real panel window over a host that notes request codes and never answers, so the test
// plays the recorder: it fills the panel's answer buffer, sets the length and posts the result
// message. The page then appears through the message loop, which is why Page pumps until it is
// there. System Info takes a shorter path and reads what the host returns when the page opens.
// InfoPagesWindow works on the host through a pointer, so the host has to be declared first and
// outlive it.
struct InfoPagesHost : IRemotePanelHost {
    PanelConnInfo info;
    PanelSystemInfo system;
    std::vector<int> sent;
    explicit InfoPagesHost(int product) {
        info.present = true;
        info.family = MF_K7000;
        info.productNumber = product;
        info.major = 1;
        info.minor = 2;
        info.channels = 8;
        system.present = true;
        system.hello.assign(768, 0);
        // Bytes 8 to 13 are the hardware address, so this one byte shows as AB:00:00:00:00:00.
        system.hello[8] = 0xAB;
        std::memcpy(system.hello.data() + 592, "Kernel", 6);
        // One byte for each part of the version, highest first: 02 00 01 05 shows as 2.0.1.5.
        system.firmVer[17] = 0x02000105;
        system.siteKey = "192.168.7.7";
        system.name = "Yard";
        system.port = 8000;
    }
    PanelConnInfo ConnInfo() const override { return info; }
    // Read afresh when asked, so a test can clear system.present while the panel is open and the
    // next page sees it.
    PanelSystemInfo SystemInfo() const override { return system; }
    PlayOrigin GetPlayOrigin() const override { return {}; }
    void ClearPlayOrigin() override {}
    ConnSearchState::OriginAnswers OriginAnswers() const override { return {}; }
    // Puts the panel into the waiting state when the request asks for it, and nothing here ends
    // that state. The interface hands over a const panel, hence the cast.
    bool SendRequest(const IRemotePanel* panel, const PanelRequest& r, unsigned flags) override {
        sent.push_back(r.code);
        if (flags & kPanelWait) const_cast<IRemotePanel*>(panel)->SetWaiting(true);
        return true;
    }
    bool OriginStaysOnClose() const override { return true; }
    void SetRemotePlayMask(DWORD) override {}
    void RegisterWindow(PostTarget, HWND) override {}
    void UnregisterWindow(HWND) override {}
    void ShowMessage(CWnd*, const CString&) override {}
    void PostErrorNotice(int) override {}
    PanelScreens PlayScreens() const override { return {}; }
    void SetPlayOrigin(const PlayOrigin&, int, int) override {}
    void SetEventWords(DWORD, DWORD) override {}
    int DateFormat() const override { return 0; }
    bool ArchivePasswordMatches(const char*) const override { return false; }
    void SaveExtendedLog(const std::vector<std::vector<BYTE>>&) override {}
};

struct InfoPagesWindow {
    // The page makers are registered before the panel is created, so that a page can be made as
    // soon as a test asks for it. ASSERT macros cannot be used in a constructor, so the result
    // goes into ok and each test asserts it.
    explicit InfoPagesWindow(InfoPagesHost& host) : panel(0, &host) {
        RegisterPanelPage(PanelPage::StatusInfo, &CRemoteStatusInfoDlg::Make);
        RegisterPanelPage(PanelPage::SystemInfo, &CRemoteSystemInfoDlg::Make);
        panel.SetDialogStyle(WS_POPUP | WS_VISIBLE);
        ok = panel.Create(IDD_REMOTE_PANEL, nullptr);
        if (ok) ztest::ShowAndWait(&panel);
    }
    // The window goes first, while its pages' makers are still registered. The registry lies
    // outside the panel, so clearing it keeps these makers out of later tests.
    ~InfoPagesWindow() {
        if (panel.IsWindow()) panel.DestroyWindow();
        RegisterPanelPage(PanelPage::StatusInfo, nullptr);
        RegisterPanelPage(PanelPage::SystemInfo, nullptr);
    }
    // The pointer stays null when no page of type T turns up in the slot, so callers assert it
    // before use.
    template <class T>
    T* Page(PanelPage slot) {
        T* p = nullptr;
        ztest::PumpUntil([&] { return (p = dynamic_cast<T*>(panel.Page(slot))) != nullptr; });
        return p;
    }
    CRemotePanelDlg panel;
    bool ok = false;
};

}  // namespace

TEST(InfoPages, StatusInfoAsksAndOpensOnTheAnswer) {
    // The same answer must give a different text by model type: 1 and 3 use the mask and state
    // code, 5 and 7 the channel's own code with their own list, 6 the channel's own code with
    // another list.
    const struct {
        int product, modelType;
        const char* ch1;
    } cases[] = {{1, 1, "Motion Recording"},
                 {4, 3, "Motion Recording"},
                 {11, 5, "Event Recording"},
                 {20, 6, "Schedule Recording"},
                 {12, 7, "Event Recording"}};
    for (const auto& c : cases) {
        InfoPagesHost host(c.product);
        InfoPagesWindow w(host);
        ASSERT_TRUE(w.ok);
        ASSERT_EQ(w.panel.ModelType(), c.modelType);
        // Drops whatever the panel sent while it was being created, so that the comparison below
        // sees just this request.
        host.sent.clear();
        w.panel.ShowStatusInfo();
        ASSERT_EQ(host.sent, std::vector<int>{cmd::STATUS_INFO_REQ});
        EXPECT_TRUE(w.panel.Waiting());
        // Channel 1 records by motion (mask and code), and its own code 3 / 2.
        BYTE a[56] = {};
        bo::WriteBE32(a, 1);
        // State code 2 is motion. The used size is 1048576 - 1024 = 1047552 MByte, which shows as
        // 1023 GByte, just under the step to TByte.
        bo::WriteBE32(a + 4, 2);
        bo::WriteBE32(a + 8, 1048576);
        bo::WriteBE32(a + 12, 1024);
        // Byte 40 is the first channel's own code; 3 is Schedule for type 6, and 2 is Event for
        // types 5 and 7.
        a[40] = c.modelType == 6 ? 3 : 2;
        // Bytes and length must both be in place before the message is posted, as its handler
        // reads them.
        std::memcpy(w.panel.m_pAnswer.data(), a, sizeof a);
        w.panel.m_nAnswerLen = 56;
        w.panel.PostMessage(WM_STATUS_INFO_RESULT);
        auto* page = w.Page<CRemoteStatusInfoDlg>(PanelPage::StatusInfo);
        ASSERT_NE(page, nullptr) << c.product;
        EXPECT_FALSE(w.panel.Waiting());
        // A length of 0 shows that the answer was taken from the panel and cannot be read a second
        // time.
        EXPECT_EQ(w.panel.m_nAnswerLen.load(), 0);
        CSkinListCtrl& list = page->List();
        ASSERT_EQ(list.GetItemCount(), 4 + 8 + 1) << c.product;  // no disk present
        EXPECT_EQ(list.GetItemText(0, 1), "  1.00 TByte");
        EXPECT_EQ(list.GetItemText(1, 1), " 1023 GByte");
        EXPECT_EQ(list.GetItemText(4, 0), "CH 01");
        EXPECT_EQ(list.GetItemText(4, 1), c.ch1) << c.product;
        ztest::KeepShot(&w.panel, "health/status-info-type" + std::to_string(c.modelType) + ".png");
        // Pressed again: shown, not asked.
        w.panel.ShowStatusInfo();
        EXPECT_EQ(host.sent.size(), 1u);
        EXPECT_EQ(w.panel.Page(PanelPage::StatusInfo), page);
    }
}

TEST(InfoPages, SystemInfoAsksNothing) {
    InfoPagesHost host(20);
    InfoPagesWindow w(host);
    ASSERT_TRUE(w.ok);
    host.sent.clear();
    w.panel.ShowSystemInfo();
    auto* page = w.Page<CRemoteSystemInfoDlg>(PanelPage::SystemInfo);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(host.sent.empty());
    CSkinListCtrl& list = page->List();
    // Product 20 is model type 6: five site rows and three version rows.
    ASSERT_EQ(list.GetItemCount(), 8);
    EXPECT_EQ(list.GetItemText(0, 1), "192.168.7.7");
    EXPECT_EQ(list.GetItemText(1, 1), "8000");
    EXPECT_EQ(list.GetItemText(2, 1), "Yard");
    EXPECT_EQ(list.GetItemText(3, 1), "AB:00:00:00:00:00");
    EXPECT_EQ(list.GetItemText(5, 0), "Kernel");
    EXPECT_EQ(list.GetItemText(5, 1), "2.0.1.5");
    ztest::KeepShot(&w.panel, "health/system-info.png");

    // Shown again after the connection went: nothing.
    host.system.present = false;
    w.panel.ShowStatusInfo();
    // Status Info takes the System Info page down. Without this wait, Page could return the old
    // page, which still has its eight rows.
    ztest::PumpUntil([&] { return w.panel.Page(PanelPage::SystemInfo) == nullptr; });
    w.panel.ShowSystemInfo();
    page = w.Page<CRemoteSystemInfoDlg>(PanelPage::SystemInfo);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->List().GetItemCount(), 0);
}
