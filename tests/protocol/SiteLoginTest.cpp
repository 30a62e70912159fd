#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "protocol/SiteLogin.h"

// Texts that fit their wire fields travel whole; a longer user or password is remembered as such, so
// that connecting refuses it rather than sending it cut.
TEST(SiteLogin, FieldsAndFit) {
    struct Case {
        const char *user, *password;
        LoginFit fit;
    } cases[] = {
        {"sixteen-chars!!!", "sixteen-chars!!!", LoginFit::Fits},
        {"seventeen-chars!!", "pw", LoginFit::UserTooLong},
        {"admin", "seventeen-chars!!", LoginFit::PasswordTooLong},
        {nullptr, nullptr, LoginFit::Fits},
    };
    for (const auto& c : cases) {
        const SiteLogin l = SiteLogin::Of("10.0.0.1:9000", 9000, c.user, c.password, "Gate");
        EXPECT_EQ(l.fit, c.fit) << (c.user ? c.user : "null");
        EXPECT_STREQ(l.host, "10.0.0.1:9000");
        EXPECT_EQ(l.port, 9000);
        EXPECT_STREQ(l.name, "Gate");
        EXPECT_LE(std::strlen(l.user), static_cast<std::size_t>(kLoginFieldSize));
        EXPECT_LE(std::strlen(l.password.c_str()), static_cast<std::size_t>(kLoginFieldSize));
    }
}

// A copy carries the password; a shorter one written over a longer leaves no tail of the old, and the
// storage is zero once the value has gone.
TEST(SiteLogin, PasswordCopiesAndWipes) {
    SiteLogin a = SiteLogin::Of("h", 1, "u", "longerpassword", "n");
    const SiteLogin b = SiteLogin::Of("h", 1, "u", "pw", "n");
    SiteLogin c = a;
    EXPECT_STREQ(c.password.c_str(), "longerpassword");
    c = b;
    EXPECT_STREQ(c.password.c_str(), "pw");
    EXPECT_EQ(std::memcmp(c.password.c_str(), "pw\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 17), 0);

    alignas(SiteLogin) unsigned char raw[sizeof(SiteLogin)];
    auto* p = new (raw) SiteLogin(a);
    const std::size_t at =
        static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(p->password.c_str()) - raw);
    p->~SiteLogin();
    for (std::size_t i = 0; i < p->password.size(); ++i) EXPECT_EQ(raw[at + i], 0) << i;
}
