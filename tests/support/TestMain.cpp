// main() of every test program: offscreen Qt, a private home and config folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <unistd.h>

#include "TestSupport.h"

namespace fs = std::filesystem;

namespace ztest {

static fs::path g_home;

const fs::path& TestHome() { return g_home; }

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    m_path = g_home / ("tmp" + std::to_string(counter++));
    fs::remove_all(m_path);
    fs::create_directories(m_path);
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

}  // namespace ztest

int main(int argc, char** argv) {
    char templ[] = "/tmp/ztest-XXXXXX";
    const char* home = mkdtemp(templ);
    if (!home) return 2;
    ztest::g_home = home;
    fs::create_directories(ztest::g_home / ".config");
    setenv("HOME", home, 1);
    setenv("XDG_CONFIG_HOME", (ztest::g_home / ".config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home, 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    ::testing::InitGoogleTest(&argc, argv);
    int rc;
    {
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    std::error_code ec;
    fs::remove_all(ztest::g_home, ec);
    return rc;
}
