// The connection book's list by clicks: newest first, a row picked, deleted (kept by Cancel too), a
// description edited and saved; and ">" of the connect dialog filling its edits from the choice.
#include <gtest/gtest.h>

#include <vector>

#include "client/ClientConnectDlg.h"
#include "client/ConnectBook.h"
#include "client/ConnectionListDlg.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Clicks 5 pixels inside the row's left edge at half its height, so the selection goes through the
// list's own mouse handling. A failed ASSERT leaves only this helper; the calling test goes on.
void ConnectionListClickRow(CConnectionListDlg& d, int row) {
    RECT rc{};
    ASSERT_TRUE(d.m_list.GetItemRect(row, &rc, LVIR_BOUNDS));
    ztest::MouseClick(&d.m_list, CPoint(rc.left + 5, (rc.top + rc.bottom) / 2));
}

// Reads the book from disk, not from a dialog, to show what was really saved. EXPECT is used
// because ASSERT cannot stand in a function that returns a value.
std::vector<ConnectInfoRecord> ConnectionListBook(const std::filesystem::path& folder) {
    std::vector<ConnectInfoRecord> out;
    EXPECT_TRUE(LoadConnectBook(folder, &out));
    return out;
}

}  // namespace

TEST(ConnectionList, PickDeleteAndEditByClicks) {
    ztest::TempDir dir;
    const auto folder = dir.path() / "Log";
    const char* hosts[] = {"10.0.0.1", "10.0.0.2", "10.0.0.3"};
    for (int i = 0; i < 3; ++i) {
        ConnectInfoRecord r;
        r.address = hosts[i];
        r.port = 2000 + i;
        r.userId = "op";
        r.description = std::string("site ") + std::to_string(i + 1);
        ASSERT_EQ(AppendConnectInfo(folder, r, 1000 + i), ConnectAppendResult::Appended);
    }
    {
        CConnectionListDlg d(nullptr, folder, true);
        ASSERT_TRUE(d.Create(IDD_CONNECTION_LIST, nullptr));
        ztest::ShowAndWait(&d);
        ASSERT_EQ(d.m_list.GetItemCount(), 3);
        EXPECT_EQ(d.m_list.GetItemText(0, 0), "10.0.0.3");  // newest first
        // With no row picked yet there is nothing to hand back, so OK is disabled.
        EXPECT_FALSE(d.m_btnOk.IsWindowEnabled());
        ConnectionListClickRow(d, 1);
        EXPECT_TRUE(d.m_btnDelete.IsWindowEnabled());
        ztest::MouseClick(&d.m_btnDelete, CPoint(5, 5));
        ASSERT_EQ(d.m_list.GetItemCount(), 2);
        EXPECT_EQ(d.m_list.GetItemText(1, 0), "10.0.0.1");
        ztest::MouseClick(&d.m_btnCancel, CPoint(5, 5));
        // The closed dialog is hidden but its window still exists, so the test destroys it before
        // the object leaves scope.
        ASSERT_TRUE(ztest::PumpUntil([&] { return !d.IsWindowVisible(); }));
        d.DestroyWindow();
    }
    ASSERT_EQ(ConnectionListBook(folder).size(), 2u) << "Cancel keeps the deletion";
    {
        CConnectionListDlg d(nullptr, folder, true);
        ASSERT_TRUE(d.Create(IDD_CONNECTION_LIST, nullptr));
        ztest::ShowAndWait(&d);
        ConnectionListClickRow(d, 1);
        ztest::MouseClick(&d.m_btnEdit, CPoint(5, 5));
        // This needs its own check, because SetWindowText also works on a disabled edit and would
        // not reveal one.
        EXPECT_TRUE(d.m_edDescription.IsWindowEnabled());
        d.m_edDescription.SetWindowText("Back gate");
        ztest::MouseClick(&d.m_btnSave, CPoint(5, 5));
        // Column 3 holds the description, and Save updates the row before OK is clicked.
        EXPECT_EQ(d.m_list.GetItemText(1, 3), "Back gate");
        ztest::MouseClick(&d.m_btnOk, CPoint(5, 5));
        ASSERT_TRUE(ztest::PumpUntil([&] { return !d.IsWindowVisible(); }));
        EXPECT_EQ(d.m_chosen.address, "10.0.0.1");
        EXPECT_EQ(d.m_chosen.port, 2000);
        d.DestroyWindow();
    }
    const auto book = ConnectionListBook(folder);
    ASSERT_EQ(book.size(), 2u);
    // The edited record is still second: saving a description does not move it to the front as the
    // newest.
    EXPECT_EQ(book[1].description, "Back gate");

    // ">" in the connect dialog: the choice fills the edits, its description kept, its port taken.
    CClientConnectDlg c(nullptr, 255, HKEY_CURRENT_USER, folder, true);
    // This stands in for running the list dialog, so the click on the button needs no second
    // window. Returning true reports that a choice was made. The lambda refers to book, which is
    // declared before the dialog and so outlives it.
    c.m_runBook = [&](ConnectInfoRecord* out) {
        *out = book[1];
        return true;
    };
    ASSERT_TRUE(c.Create(IDD_CLIENT_CONNECT, nullptr));
    ztest::ShowAndWait(&c);
    ztest::MouseClick(&c.m_btnBook, CPoint(3, 3));
    CString t;
    c.m_edAddress.GetWindowText(t);
    EXPECT_EQ(t, "10.0.0.1");
    c.m_edPort.GetWindowText(t);
    EXPECT_EQ(t, "2000");
    c.m_edUser.GetWindowText(t);
    EXPECT_EQ(t, "op");
    c.m_edDescription.GetWindowText(t);
    EXPECT_EQ(t, "Back gate");
    ztest::MouseClick(&c.m_btnOk, CPoint(5, 5));
    ASSERT_TRUE(ztest::PumpUntil([&] { return !c.IsWindowVisible(); }));
    EXPECT_EQ(c.m_strAddress, "10.0.0.1");
    c.DestroyWindow();
}
