// soak: the main window's connections over many simulated recorders under a schedule of faults.
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/soak/Soak.h"

// Reads the options, gives the soak a throwaway home, runs it and prints the report. The exit
// status is 2 for bad arguments, 1 when the home could not be made, the soak could not start or a
// check failed, and 0 otherwise.
int main(int argc, char** argv) {
    SoakOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--seconds" && hasValue) {
            o.seconds = std::atof(argv[++i]);
        } else if (a == "--recorders" && hasValue) {
            o.recorders = std::atoi(argv[++i]);
        } else if (a == "--seed" && hasValue) {
            o.seed = static_cast<unsigned>(std::atoi(argv[++i]));
        } else if (a == "--dvrsim" && hasValue) {
            o.dvrsim = argv[++i];
        } else {
            std::fprintf(
                stderr,
                "usage: soak [--seconds S] [--recorders N] [--seed N] [--dvrsim PROGRAM]\n"
                "  N recorders (default 100, at most 100) under S seconds of faults (default 600)\n");
            return 2;
        }
    }
    // atof and atoi give 0 for text that is no number, so "--seconds abc" ends here too.
    if (o.seconds < 60 || o.recorders < 2) {
        std::fprintf(stderr, "soak: at least 60 seconds and 2 recorders\n");
        return 2;
    }
    // The window keeps its settings, site list and logs under HOME: a home of the soak's own.
    char home[] = "/tmp/zsoak-home-XXXXXX";
    if (!mkdtemp(home)) return 1;
    const std::filesystem::path h = home;
    std::filesystem::create_directories(h / ".config");
    // Set before the QApplication exists, because Qt chooses its platform plugin while that is
    // built. A last argument of 1 replaces the caller's value; 0 keeps it, so a QT_QPA_PLATFORM
    // from the shell wins over offscreen.
    setenv("HOME", home, 1);
    setenv("XDG_CONFIG_HOME", (h / ".config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home, 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    o.progress = [](const std::string& line) {
        std::printf("soak: %s\n", line.c_str());
        std::fflush(stdout);
    };
    SoakReport report;
    bool ran;
    {
        // The block destroys the application before the home directory is removed.
        QApplication app(argc, argv);
        ran = RunSoak(o, &report);
    }
    std::fputs(report.Text().c_str(), stdout);
    std::error_code ec;
    // With the error_code overload a failed removal neither throws nor changes the exit status.
    std::filesystem::remove_all(h, ec);
    return ran && report.Ok() ? 0 : 1;
}
