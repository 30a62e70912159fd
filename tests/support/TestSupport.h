// Shared helpers for the test programs.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace ztest {

// The private home folder of the running test (HOME and XDG_CONFIG_HOME point into it); every test
// starts with a new empty one and a settings store loaded from it.
const std::filesystem::path& TestHome();

// A fresh empty folder under the test home, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Folder of the source tree and of the build, for fixtures and built programs.
inline std::filesystem::path SourceDir() {
    return Z_SOURCE_DIR;
}
inline std::filesystem::path BinaryDir() {
    return Z_BINARY_DIR;
}

// Real-time limits for waits that normally end far sooner. A limit written for an idle machine with
// four or more cores grows under sanitizers, on fewer cores and under load, so that a test fails for
// a fault, not for a busy machine; ZTEST_TIME_SCALE multiplies it further.
double TimeScale();
int TimeLimit(int ms);

// Polls done() until it holds; false once TimeLimit(ms) of real time has passed.
bool WaitUntil(const std::function<bool()>& done, int ms = 5000);

}  // namespace ztest
