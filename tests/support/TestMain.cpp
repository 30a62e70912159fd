// main() of every test program: offscreen Qt, and a private home and config folder for each test,
// so no test sees the settings, secrets or files that another one left behind.
#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/registry/RegistryStore.h"
#include "platform/registry/SecretBox.h"

namespace fs = std::filesystem;

namespace ztest {

static fs::path g_root;  // the process's folder under /tmp
static fs::path g_home;  // the running test's home inside it

const fs::path& TestHome() {
    return g_home;
}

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

// Points HOME and XDG_CONFIG_HOME at `home` and reloads what was read from them: the settings
// store and the secret key.
static void UseHome(const fs::path& home) {
    g_home = home;
    fs::create_directories(home / ".config");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    CRegistryStore::Default().Reset(CRegistryStore::DefaultFolder());
    secretbox::SetKeyFolder({});
}

namespace {

// Each test gets a new empty home; it goes when the test ends, with whatever the test left there.
class FreshHomePerTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        UseHome(g_root / ("test" + std::to_string(m_count++)));
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        const fs::path done = g_home;
        UseHome(g_root / "between");
        std::error_code ec;
        fs::remove_all(done, ec);
    }

private:
    int m_count = 0;
};

}  // namespace

}  // namespace ztest

int main(int argc, char** argv) {
    char templ[] = "/tmp/ztest-XXXXXX";
    const char* root = mkdtemp(templ);
    if (!root) return 2;
    ztest::g_root = root;
    setenv("XDG_RUNTIME_DIR", root, 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ztest::UseHome(ztest::g_root / "between");

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ztest::FreshHomePerTest);
    int rc;
    {
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    std::error_code ec;
    fs::remove_all(ztest::g_root, ec);
    return rc;
}
