// What every fuzz program shares: an offscreen Qt application (pictures are read through Qt), a home,
// config and scratch folder of its own under /tmp, and in a libFuzzer build the start-up hook.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "fuzz/FuzzTarget.h"
#include "fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

namespace zfuzz {

namespace {
fs::path g_fuzzRoot;
fs::path g_fuzzScratch;
}  // namespace

const fs::path& ScratchFolder() {
    return g_fuzzScratch;
}

fs::path WriteScratchFile(const char* name, const std::uint8_t* data, std::size_t size) {
    fs::path p = g_fuzzScratch / name;
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (size) out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return p;
}

void StartFuzzProcess(int* argc, char** argv) {
    char templ[] = "/tmp/zfuzz-XXXXXX";
    const char* root = mkdtemp(templ);
    if (!root) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    g_fuzzRoot = root;
    g_fuzzScratch = g_fuzzRoot / "scratch";
    fs::create_directories(g_fuzzScratch);
    fs::create_directories(g_fuzzRoot / "home/.config");
    setenv("HOME", (g_fuzzRoot / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_fuzzRoot / "home/.config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", root, 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Traces are formatted, so a text taken from the input and printed is read as far as it runs.
    setenv("ZELKOM_TRACE", "/dev/null", 0);
    static int qtArgc = 1;
    static char name[] = "zfuzz";
    static char* qtArgv[] = {name, nullptr};
    (void)argc;
    (void)argv;
    new QApplication(qtArgc, qtArgv);  // lives as long as the process
    // Qt's image readers warn about every broken picture; a run reads thousands.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_fuzzRoot, ec);
    });
}

}  // namespace zfuzz

#ifdef Z_FUZZ_LIBFUZZER
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    zfuzz::StartFuzzProcess(argc, *argv);
    return 0;
}
#endif
