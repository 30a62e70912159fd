// The login of one site as one value: it travels from the site registry to the connection, the slot
// record and the reconnect object. Its password wipes itself whenever it goes or is copied over.
#pragma once

#include <sodium.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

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

// A secret text of any length: wiped in its destructor, before it is written over, cut or moved from, so
// that no buffer it leaves behind keeps the text. It turns into no plain string by itself.
class SecretText {
public:
    SecretText() = default;
    SecretText(std::string_view text) { m_text.assign(text); }
    SecretText(const SecretText& o) : SecretText(o.view()) {}
    SecretText(SecretText&& o) noexcept : m_text(std::move(o.m_text)) { o.Wipe(); }
    SecretText& operator=(const SecretText& o) {
        if (this != &o) Assign(o.view());
        return *this;
    }
    SecretText& operator=(SecretText&& o) noexcept {
        if (this != &o) {
            Wipe();
            m_text = std::move(o.m_text);
            o.Wipe();
        }
        return *this;
    }
    SecretText& operator=(const char* text) {
        return Assign(text ? std::string_view(text) : std::string_view());
    }
    SecretText& operator=(std::string_view text) { return Assign(text); }
    ~SecretText() { Wipe(); }

    SecretText& Assign(std::string_view text) {
        if (!text.empty() && text.data() >= m_text.data() && text.data() < m_text.data() + m_text.size()) {
            // A part of itself: moved down in place, no copy elsewhere.
            const std::size_t n = text.size();
            std::memmove(m_text.data(), text.data(), n);
            Cut(n);
            return *this;
        }
        Wipe();
        m_text.assign(text);  // a larger text takes a new buffer; the old one was wiped
        return *this;
    }
    // Keeps the first n bytes.
    void Cut(std::size_t n) {
        if (n >= m_text.size()) return;
        sodium_memzero(m_text.data() + n, m_text.size() - n);
        m_text.resize(n);
    }
    // Zeroes the whole buffer, the unused part too (a moved or shortened text leaves bytes there).
    void Wipe() {
        m_text.resize(m_text.capacity());
        sodium_memzero(m_text.data(), m_text.size());
        m_text.clear();
    }
    const char* c_str() const { return m_text.c_str(); }
    std::string_view view() const { return m_text; }
    std::size_t size() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }

    friend bool operator==(const SecretText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const SecretText& a, const SecretText& b) { return a.view() == b.view(); }

private:
    std::string m_text;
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
