// The connect dialog's port and address rules.
#include <gtest/gtest.h>

#include <vector>

#include "client/ConnectAddress.h"
#include "client/ServerIP.h"

// The parser and the range check are tested as a pair: empty text, zero and numbers too large must
// all leave ParseConnectPort as a value that ConnectPortValid refuses. The highest port accepted
// is 65534, not 65535.
TEST(ConnectAddress, PortsOneTo65534) {
    EXPECT_FALSE(ConnectPortValid(ParseConnectPort("0")));
    EXPECT_FALSE(ConnectPortValid(ParseConnectPort("65535")));
    EXPECT_FALSE(ConnectPortValid(ParseConnectPort("99999")));
    EXPECT_FALSE(ConnectPortValid(ParseConnectPort("")));
    // Twenty digits exceed even a 64-bit integer, so the parser must not let them wrap round into
    // a valid port.
    EXPECT_FALSE(ConnectPortValid(ParseConnectPort("99999999999999999999")));
    EXPECT_TRUE(ConnectPortValid(ParseConnectPort("65534")));
    // Reading stops at the first character that is not a digit, so the tail is dropped: the result
    // is neither a refusal nor 20005.
    EXPECT_EQ(ParseConnectPort("2000x5"), 2000);
    EXPECT_EQ(kClientDefaultPort, 2000);
}

TEST(ConnectAddress, NumericAddressesAreWrittenAgainOrEmptied) {
    const std::pair<const char*, const char*> cases[] = {
        {"127.000.000.001", "127.0.0.1"},
        {"10.0.0.7", "10.0.0.7"},
        {"0.0.0.0", ""},
        {"300.1.1.1", ""},  // never another host
        {"1.2.3.256", ""},
        {"1.2.3", ""},
        {"1.2.3.4.5", ""},
        {"1..2.3", ""},
        {"1.2.3.4.", ""},
    };
    // An empty string is the refusal, and the input is printed to tell which case failed.
    for (auto [in, out] : cases) EXPECT_EQ(ResolveConnectAddress(in), out) << in;
    EXPECT_EQ(ResolveConnectAddress(""), "");
}

TEST(ConnectAddress, AHostNameIsHandedOnDotted) {
    EXPECT_EQ(ResolveConnectAddress("localhost"), "127.0.0.1");
    // The .invalid top-level domain is reserved and has no hosts, so this lookup has to fail.
    EXPECT_EQ(ResolveConnectAddress("no-such-host.invalid"), "");
}

TEST(ServerIPValues, TheLastConnectionWithoutItsPassword) {
    // This load must come before the save below, and it expects no values left under the key by an
    // earlier run.
    ServerIPRecord first = LoadServerIP(HKEY_CURRENT_USER);
    EXPECT_TRUE(first.address.empty());
    EXPECT_FALSE(first.hasPort) << "a first start opens in default-port mode";
    EXPECT_EQ(first.port, 2000);

    ServerIPRecord r;
    r.address = "dvr.example";
    r.port = 2000;
    r.userId = "operator";
    r.description = "Gate";
    SaveServerIP(HKEY_CURRENT_USER, r);
    CRegKey k;
    ASSERT_EQ(k.Open(HKEY_CURRENT_USER, kServerIPKey), ERROR_SUCCESS);
    const std::pair<const char*, DWORD> sizes[] = {
        {"IP", 260}, {"ID", 16}, {"Password", 16}, {"Description", 260}};
    // With a null data pointer RegQueryValueEx reports only type and size. The sizes are whole
    // fields, not text lengths: "Gate" still takes 260 bytes.
    for (auto [name, size] : sizes) {
        DWORD type = 0, cb = 0;
        ASSERT_EQ(RegQueryValueEx(k, name, nullptr, &type, nullptr, &cb), ERROR_SUCCESS) << name;
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(cb, size) << name;
    }
    // The buffer starts as 0xAA so that bytes the query left unwritten cannot pass for stored
    // zeros.
    std::vector<BYTE> pw(16, 0xAA);
    DWORD type = 0, cb = 16;
    ASSERT_EQ(RegQueryValueEx(k, "Password", nullptr, &type, pw.data(), &cb), ERROR_SUCCESS);
    EXPECT_EQ(pw, std::vector<BYTE>(16, 0));

    const ServerIPRecord back = LoadServerIP(HKEY_CURRENT_USER);
    EXPECT_EQ(back.address, "dvr.example");
    // The saved port equals the default, so only hasPort tells a stored 2000 from a missing one.
    EXPECT_TRUE(back.hasPort);
    EXPECT_EQ(back.port, 2000);
    EXPECT_EQ(back.userId, "operator");
    EXPECT_EQ(back.description, "Gate");
}
