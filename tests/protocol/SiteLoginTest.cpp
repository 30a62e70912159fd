#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <utility>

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

namespace {

// Whether `text` stands anywhere in the bytes of `raw`.
bool Holds(const unsigned char* raw, std::size_t size, const char* text) {
    const std::size_t n = std::strlen(text);
    for (std::size_t i = 0; i + n <= size; ++i)
        if (std::memcmp(raw + i, text, n) == 0) return true;
    return false;
}

}  // namespace

// A secret text of any length: copies and moves carry it, a part of itself can be kept, and neither a
// moved-from value, a value written over with a shorter one, a cut one nor a gone one keeps its old text
// in its own storage (where a short text lives).
TEST(SecretText, CarriesItsTextAndLeavesNoneBehind) {
    SecretText a;
    EXPECT_TRUE(a.empty());
    a = "Tr0ub4dor&3";
    EXPECT_EQ(a, "Tr0ub4dor&3");
    const SecretText copy = a;
    EXPECT_EQ(copy, a);
    a.Assign(a.view().substr(3, 5));
    EXPECT_EQ(a, "ub4do");
    a = static_cast<const char*>(nullptr);
    EXPECT_EQ(a, "");
    const std::string longer(300, 'x');
    a = longer;
    EXPECT_EQ(a.size(), 300u);

    alignas(SecretText) unsigned char raw[sizeof(SecretText)];
    auto* p = new (raw) SecretText("short-pw-11");
    {
        const SecretText taken = std::move(*p);
        EXPECT_EQ(taken, "short-pw-11");
        EXPECT_TRUE(p->empty());
        EXPECT_FALSE(Holds(raw, sizeof raw, "hort-pw")) << "moved from";
    }
    *p = "secret12345";
    *p = "ab";
    EXPECT_EQ(*p, "ab");
    EXPECT_FALSE(Holds(raw, sizeof raw, "cret123")) << "written over";
    *p = "keep-cut";
    p->Cut(4);
    EXPECT_EQ(*p, "keep");
    EXPECT_FALSE(Holds(raw, sizeof raw, "-cut")) << "cut";
    p->~SecretText();
    EXPECT_FALSE(Holds(raw, sizeof raw, "keep")) << "gone";
}
