// Shared pieces of the application-state tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/registry/SecretBox.h"
#include "support/TestSupport.h"

namespace apptest {

// Sets the process time zone for the life of the object.
class ScopedTz {
public:
    explicit ScopedTz(const char* tz) {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old) m_old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTz() {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

// Each test gets its own settings store and key file in a fresh folder.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { RegSetStoreFolder((m_dir.path() / "config").string()); }
    void TearDown() override { RegSetStoreFolder((m_dir.path() / "unused").string()); }
    std::filesystem::path Root() const { return m_dir.path(); }
    std::filesystem::path StoreFile() const { return m_dir.path() / "config" / "registry.dat"; }

    ztest::TempDir m_dir;
};

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Little-endian words and zero-padded texts, for writing expected file bytes by hand.
inline void Le32(std::string& out, unsigned v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void Text(std::string& out, const std::string& s, size_t width) {
    std::string f = s;
    f.resize(width, '\0');
    out += f;
}

}  // namespace apptest
