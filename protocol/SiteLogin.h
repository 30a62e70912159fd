// The login of one site as one value: it travels from the site registry to the connection, the slot
// record and the reconnect object. Its password wipes itself whenever it goes or is copied over.
#pragma once

#include <sodium.h>

#include <cstddef>
#include <cstring>

// Copies `src` into a fixed field of `size` bytes: cut to size - 1, zero-filled.
inline void CopyText(char* dst, std::size_t size, const char* src) {
    if (!dst || size == 0) return;
    std::memset(dst, 0, size);
    if (src) std::memcpy(dst, src, strnlen(src, size - 1));
}

// A fixed text field that holds a secret: wiped in its destructor and before anything is written over
// it, so neither freed memory nor an overwritten copy keeps the old text.
template <std::size_t N>
class Secret {
public:
    Secret() = default;
    Secret(const Secret& o) { std::memcpy(m_text, o.m_text, N); }
    Secret& operator=(const Secret& o) {
        if (this != &o) {
            Wipe();
            std::memcpy(m_text, o.m_text, N);
        }
        return *this;
    }
    ~Secret() { Wipe(); }

    void Assign(const char* text) {
        Wipe();
        if (text) std::memcpy(m_text, text, strnlen(text, N - 1));
    }
    void Wipe() { sodium_memzero(m_text, N); }
    char* data() { return m_text; }
    const char* c_str() const { return m_text; }
    static constexpr std::size_t size() { return N; }

private:
    char m_text[N] = {};
};

constexpr int kLoginFieldSize = 16;  // user and password on the wire

// Whether the texts a login was made of fitted its fields.
enum class LoginFit { Fits, UserTooLong, PasswordTooLong };

struct SiteLogin {
    char host[128] = {};
    int port = 0;
    char user[kLoginFieldSize + 1] = {};   // 16 characters and a terminator
    Secret<kLoginFieldSize + 1> password;  // in memory only: never traced, logged or shown
    char name[260] = {};
    // A user or password longer than its 16 wire bytes would be cut and fail in a way the user cannot
    // see: the login remembers it, so that it is refused rather than sent cut.
    LoginFit fit = LoginFit::Fits;

    static SiteLogin Of(const char* host, int port, const char* user, const char* password,
                        const char* name) {
        SiteLogin l;
        CopyText(l.host, sizeof l.host, host);
        l.port = port;
        CopyText(l.user, sizeof l.user, user);
        l.password.Assign(password);
        CopyText(l.name, sizeof l.name, name);
        if (user && std::strlen(user) > kLoginFieldSize)
            l.fit = LoginFit::UserTooLong;
        else if (password && std::strlen(password) > kLoginFieldSize)
            l.fit = LoginFit::PasswordTooLong;
        return l;
    }
};
