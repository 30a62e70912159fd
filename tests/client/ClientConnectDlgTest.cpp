// The connect dialog by clicks: a first start in default-port mode, the port check, the last
// connection stored without its password, the book's record, and the address handed on dotted.
#include <gtest/gtest.h>

#include <vector>

#include "client/ClientConnectDlg.h"
#include "client/ConnectBook.h"
#include "client/ServerIP.h"
#include "platform/registry/Registry.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// One start of the dialog. Stored state lives in the registry and the book folder, not in this
// object, so a second run over the same folder behaves like the program started again.
struct ClientConnectDlgRun {
    CClientConnectDlg dlg;
    ClientConnectDlgRun(const std::filesystem::path& book, bool passSave)
        : dlg(nullptr, 255, HKEY_CURRENT_USER, book, passSave) {}
    // A failed assertion can leave a test with the window still open, so it is destroyed here
    // before the dialog object goes.
    ~ClientConnectDlgRun() {
        if (dlg.IsWindow()) dlg.DestroyWindow();
    }
    // Creates the dialog without a modal loop, which would hold the test up, and returns once it
    // is shown.
    bool Open() {
        if (!dlg.Create(IDD_CLIENT_CONNECT, nullptr)) return false;
        ztest::ShowAndWait(&dlg);
        return true;
    }
    // Clicks just inside the control's top left corner, so the control must be larger than 5 by 5.
    void Click(CWnd& w) { ztest::MouseClick(&w, CPoint(5, 5)); }
    CString Text(const CWnd& w) const {
        CString t;
        w.GetWindowText(t);
        return t;
    }
};

}  // namespace

// The first run accepts a connection in default-port mode, the registry and the book are then read
// directly, and a second run shows what was restored and tries ports on both sides of the limit.
TEST(ClientConnectDlg, FirstStartThenModifyModeAndThePortCheck) {
    ztest::TempDir dir;
    const std::filesystem::path book = dir.path() / "Log";
    {
        // The scope ends the first dialog before the stored values are checked and the second one
        // is opened.
        ClientConnectDlgRun r(book, true);
        ASSERT_TRUE(r.Open());
        // First start: default-port mode, the port edit empty and disabled.
        EXPECT_TRUE(r.dlg.m_btnModify.IsWindowVisible());
        EXPECT_FALSE(r.dlg.m_btnDefault.IsWindowVisible());
        EXPECT_FALSE(r.dlg.m_edPort.IsWindowEnabled());
        EXPECT_EQ(r.Text(r.dlg.m_edPort), "");
        r.dlg.m_edAddress.SetWindowText("localhost");
        r.dlg.m_edUser.SetWindowText("admin");
        r.dlg.m_edPassword.SetWindowText("secret");
        r.dlg.m_edDescription.SetWindowText("Gate");
        r.Click(r.dlg.m_btnOk);
        // An accepted dialog is hidden and not destroyed, so its members and controls can still be
        // read afterwards.
        ASSERT_TRUE(ztest::PumpUntil([&] { return !r.dlg.IsWindowVisible(); }));
        // The name is handed on dotted, stored as typed; the password is handed on, never stored.
        EXPECT_EQ(r.dlg.m_strAddress, "127.0.0.1");
        // No port was typed: 2000 is the default that the dialog supplies.
        EXPECT_EQ(r.dlg.m_nPort, 2000);
        EXPECT_EQ(r.dlg.m_strPassword, "secret");
        EXPECT_EQ(r.dlg.m_strDescription, "Gate");
        EXPECT_EQ(r.Text(r.dlg.m_edPassword), "");
    }
    const ServerIPRecord last = LoadServerIP(HKEY_CURRENT_USER);
    // The store keeps the name as typed, although the dialog handed on 127.0.0.1.
    EXPECT_EQ(last.address, "localhost");
    EXPECT_TRUE(last.hasPort);
    EXPECT_EQ(last.port, 2000);
    EXPECT_EQ(last.userId, "admin");
    CRegKey k;
    ASSERT_EQ(k.Open(HKEY_CURRENT_USER, kServerIPKey), ERROR_SUCCESS);
    // Starts as "x" so that the comparison tests what the query put there, not the string's
    // initial value.
    CString stored = "x";
    k.QueryStringValue("Password", stored);
    EXPECT_EQ(stored, "");
    std::vector<ConnectInfoRecord> records;
    // The book gets the same connection, and the description with it.
    ASSERT_TRUE(LoadConnectBook(book, &records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].address, "localhost");
    EXPECT_EQ(records[0].port, 2000);
    EXPECT_EQ(records[0].description, "Gate");

    ClientConnectDlgRun r(book, true);
    ASSERT_TRUE(r.Open());
    // The stored port: modify mode showing it.
    EXPECT_TRUE(r.dlg.m_btnDefault.IsWindowVisible());
    EXPECT_FALSE(r.dlg.m_btnModify.IsWindowVisible());
    EXPECT_EQ(r.Text(r.dlg.m_edPort), "2000");
    EXPECT_EQ(r.Text(r.dlg.m_edPassword), "");
    EXPECT_EQ(r.Text(r.dlg.m_edDescription), "Gate");
    // Both ends are refused, 0 and 65535, as is a number too large for a port. The edit is filled
    // anew in each round.
    for (const char* refused : {"0", "65535", "99999"}) {
        r.dlg.m_edPort.SetWindowText(refused);
        r.Click(r.dlg.m_btnOk);
        // Gives a wrongly accepted dialog the chance to hide before its visibility is checked.
        ztest::Pump();
        EXPECT_TRUE(r.dlg.IsWindowVisible()) << refused;
        EXPECT_EQ(r.Text(r.dlg.m_edPort), "") << refused;
    }
    // The largest port accepted, one below the refused 65535.
    r.dlg.m_edPort.SetWindowText("65534");
    r.Click(r.dlg.m_btnOk);
    ASSERT_TRUE(ztest::PumpUntil([&] { return !r.dlg.IsWindowVisible(); }));
    EXPECT_EQ(r.dlg.m_nPort, 65534);
    // A changed port is another recorder: its description went with the typing.
    EXPECT_EQ(r.dlg.m_strDescription, "");
}

// Starts from a stored port and switches between the two modes. The mode at the time of OK decides
// the port, whatever was stored.
TEST(ClientConnectDlg, DefaultAndModifyButtons) {
    ztest::TempDir dir;
    ServerIPRecord saved;
    saved.address = "10.0.0.9";
    saved.hasPort = true;
    saved.port = 3100;
    saved.userId = "op";
    // Saved before the dialog is made, so it opens on the stored port 3100 in modify mode, the
    // mode that shows the Default button clicked below.
    SaveServerIP(HKEY_CURRENT_USER, saved);
    ClientConnectDlgRun r(dir.path(), false);
    ASSERT_TRUE(r.Open());
    // Without PassSave the user id starts empty.
    EXPECT_EQ(r.Text(r.dlg.m_edUser), "");
    r.Click(r.dlg.m_btnDefault);
    EXPECT_FALSE(r.dlg.m_edPort.IsWindowEnabled());
    EXPECT_TRUE(r.dlg.m_btnModify.IsWindowVisible());
    r.Click(r.dlg.m_btnModify);
    EXPECT_TRUE(r.dlg.m_edPort.IsWindowEnabled());
    EXPECT_EQ(r.Text(r.dlg.m_edPort), "");
    // Back in default mode before OK, so 2000 is handed on and not the stored 3100.
    r.Click(r.dlg.m_btnDefault);
    r.Click(r.dlg.m_btnOk);
    ASSERT_TRUE(ztest::PumpUntil([&] { return !r.dlg.IsWindowVisible(); }));
    EXPECT_EQ(r.dlg.m_nPort, 2000);
    // An address that is already dotted is handed on unchanged.
    EXPECT_EQ(r.dlg.m_strAddress, "10.0.0.9");
}
