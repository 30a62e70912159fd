// The IP address control: the address set and read by message and by call, a typed field reported to
// the parent as IPN_FIELDCHANGED with its value, and a value above 255 cut to 255.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/IPAddressCtrl.h"
#include "support/UiTestSupport.h"

namespace {

class IpHost : public CDialog {
public:
    std::vector<NMIPADDRESS> changes;
    IpHost() {
        Create(100);
        MoveWindow(40, 40, 300, 100);
        ztest::ShowAndWait(this);
    }

protected:
    BOOL OnNotify(WPARAM, LPARAM l, LRESULT* res) override {
        const auto* hdr = reinterpret_cast<const NMHDR*>(l);
        if (hdr->code == IPN_FIELDCHANGED) changes.push_back(*reinterpret_cast<const NMIPADDRESS*>(l));
        *res = 0;
        return TRUE;
    }
};

TEST(IPAddressCtrl, AddressByMessageAndTypedFields) {
    IpHost host;
    CIPAddressCtrl ip;
    ASSERT_TRUE(ip.Create(WS_VISIBLE, CRect(10, 10, 258, 29), &host, 990));
    EXPECT_TRUE(ip.IsBlank());
    DWORD a = 1;
    EXPECT_EQ(ip.SendMessage(IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&a)), 0);
    EXPECT_EQ(a, 0u);
    ip.SendMessage(IPM_SETADDRESS, 0, MAKEIPADDRESS(10, 1, 2, 254));
    EXPECT_EQ(ip.SendMessage(IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&a)), 4);
    EXPECT_EQ(a, static_cast<DWORD>(MAKEIPADDRESS(10, 1, 2, 254)));
    EXPECT_EQ(FIRST_IPADDRESS(a), 10);
    EXPECT_EQ(FOURTH_IPADDRESS(a), 254);
    EXPECT_TRUE(host.changes.empty());  // only the user's edits are reported
    ip.SendMessage(IPM_SETFOCUS, 1, 0);
    ztest::TypeText(&ip, "77");
    ASSERT_FALSE(host.changes.empty());
    EXPECT_EQ(host.changes.back().iField, 1);
    EXPECT_EQ(host.changes.back().iValue, 77);
    EXPECT_EQ(host.changes.back().hdr.idFrom, 990u);
    BYTE b1, b2, b3, b4;
    EXPECT_EQ(ip.GetAddress(b1, b2, b3, b4), 4);
    EXPECT_EQ(b2, 77);
    ip.SetFieldFocus(3);
    ztest::TypeText(&ip, "999");
    EXPECT_EQ(host.changes.back().iField, 3);
    EXPECT_EQ(host.changes.back().iValue, 255);
    ip.ClearAddress();
    EXPECT_TRUE(ip.SendMessage(IPM_ISBLANK, 0, 0));
    host.DestroyWindow();
}

}  // namespace
