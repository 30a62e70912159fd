// Zelkom: the central management program.
#include <fcntl.h>
#include <signal.h>
#include <sodium.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/CmsDlg.h"
#include "app/DeviceWindows.h"
#include "app/ZelkomApp.h"
#include "app/StartSites.h"
#include "platform/sys/Heap.h"
#include "platform/sys/SingleInstance.h"
#include "platform/ui/Wnd.h"
#include "app/SiteTree.h"

namespace {

// Stop signals write a byte here; the user-interface thread reads it.
int g_stopPipe[2] = {-1, -1};

void OnStopSignal(int) {
    const char c = 1;
    (void)!write(g_stopPipe[1], &c, 1);
}

void Usage() {
    std::printf(
        "usage: Zelkom [--sim-site HOST:PORT [--sim-user ID] [--sim-password-file FILE]]... [--connect "
        "GROUP/SITE]...\n"
        "  --sim-site connects a simulated recorder (user admin); the first is registered as \"Simulated\n"
        "    recorder\" in group \"Simulator\", replacing the one an earlier run registered;\n"
        "    its password comes from FILE (mode 0600, first line) or the variable ZELKOM_SIM_PASSWORD,\n"
        "    never from the command line, where every user of the machine could read it;\n"
        "  --connect connects a registered site by its group and the name the site list shows.\n"
        "  The main window connects them once it is up.\n");
}

// Asks the main window to close; before it exists, OnInitDialog finds the request and closes it then.
void RequestEnd(CCmsDlg& dlg) {
    dlg.m_bEndRequested = true;
    // A box open over the window would hold the close back until somebody answered it.
    EndModalLoops(&dlg);
    if (dlg.IsWindow()) dlg.PostMessage(WM_CLOSE_WINDOW, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
    KeepLargeBlocksOffTheHeap();
    std::vector<StartSite> sites;
    std::vector<std::string> passwords;  // beside sites; a login's own field could not tell a cut one
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--version") {
            std::printf("Zelkom %s\n", Z_PROGRAM_VERSION);
            return 0;
        } else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else if (a == "--sim-site" && hasValue) {
            StartSite s;
            s.hostPort = argv[++i];
            std::string error;
            if (!ParseHostPort(s.hostPort, nullptr, nullptr, &error)) {
                std::fprintf(stderr, "Zelkom: %s\n", error.c_str());
                return 2;
            }
            const char* env = std::getenv("ZELKOM_SIM_PASSWORD");
            passwords.push_back(env ? env : "");
            sites.push_back(std::move(s));
        } else if (a == "--sim-user" && hasValue && !sites.empty() && !sites.back().registered) {
            sites.back().user = argv[++i];
        } else if (a == "--sim-password-file" && hasValue && !sites.empty() && !sites.back().registered) {
            std::string error;
            sodium_memzero(passwords.back().data(), passwords.back().size());
            if (!ReadPrivatePasswordFile(argv[++i], &passwords.back(), &error)) {
                std::fprintf(stderr, "Zelkom: %s\n", error.c_str());
                return 2;
            }
        } else if (a == "--connect" && hasValue) {
            StartSite s;
            s.registered = true;
            s.hostPort = argv[++i];
            std::string error;
            if (!ParseGroupSite(s.hostPort, nullptr, nullptr, &error)) {
                std::fprintf(stderr, "Zelkom: %s\n", error.c_str());
                return 2;
            }
            sites.push_back(std::move(s));
            passwords.emplace_back();
        } else {
            std::fprintf(stderr, "Zelkom: bad argument %s\n", a.c_str());
            Usage();
            return 2;
        }
    }
    for (size_t i = 0; i < sites.size(); ++i) {
        StartSite& s = sites[i];
        if (!s.registered) {
            int port = 0;
            ParseHostPort(s.hostPort, nullptr, &port, nullptr);
            // The site key is host:port, as the site list keeps it.
            s.login = SiteLogin::Of(s.hostPort.c_str(), port, s.user.c_str(), passwords[i].c_str(),
                                    s.hostPort.c_str());
        }
        sodium_memzero(passwords[i].data(), passwords[i].size());
    }

    // Ctrl+C, SIGTERM and a closed terminal ask the window to close, so shut-down always runs.
    if (pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("Zelkom: pipe");
        return 1;
    }
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    // One copy per user: a second one ends at once.
    CSingleInstance instance;
    if (!instance.Acquire("DUR_OZU")) {
        std::printf("Zelkom is already running.\n");
        return 0;
    }

    // The first simulated recorder joins the site list, so that the tree connects it like any site.
    for (StartSite& s : sites) {
        if (s.registered) continue;
        const std::string groupSite = RegisterSimulatedSite(s.login);
        if (!groupSite.empty()) {
            s.registered = true;
            s.hostPort = groupSite;
            s.login = SiteLogin{};
        }
        break;
    }
    CCmsDlg dlg;
    CMainDeviceWindows deviceWindows(dlg);
    dlg.App().SetDeviceWindows(&deviceWindows);
    dlg.m_startSites = std::move(sites);
    QSocketNotifier stop(g_stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, [&dlg] {
        char buf[16];
        while (read(g_stopPipe[0], buf, sizeof buf) > 0) {
        }
        RequestEnd(dlg);
    });
    // A desktop logout ends the program the same way.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [&dlg] { RequestEnd(dlg); });
    dlg.DoModal();
    dlg.App().SetDeviceWindows(nullptr);
    return 0;
}
