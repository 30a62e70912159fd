// Zelkom: the central management program.
#include <pthread.h>
#include <signal.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/CmsDlg.h"
#include "app/Helpers.h"
#include "app/ConsoleSession.h"
#include "platform/sys/SingleInstance.h"

namespace {

void Usage() {
    std::printf(
        "usage: Zelkom [--sim-site HOST:PORT [--sim-user ID] [--sim-password-file FILE]]... [--connect "
        "GROUP/SITE]...\n"
        "  --sim-site connects a recorder that is not registered (the built-in simulated one, user admin);\n"
        "    its password comes from FILE (mode 0600, first line) or the variable ZELKOM_SIM_PASSWORD,\n"
        "    never from the command line, where every user of the machine could read it;\n"
        "  --connect connects a registered site by its group and the name the site list shows.\n"
        "  With either, the connections are reported here until Ctrl+C.\n");
}

}  // namespace

int main(int argc, char** argv) {
    struct HostSite {
        std::string hostPort, user = "admin", password;
    };
    std::vector<HostSite> hosts;
    std::vector<std::string> registered;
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
            const char* env = std::getenv("ZELKOM_SIM_PASSWORD");
            hosts.push_back({argv[++i], "admin", env ? env : ""});
        } else if (a == "--sim-user" && hasValue && !hosts.empty()) {
            hosts.back().user = argv[++i];
        } else if (a == "--sim-password-file" && hasValue && !hosts.empty()) {
            std::string error;
            if (!ReadPrivatePasswordFile(argv[++i], &hosts.back().password, &error)) {
                std::fprintf(stderr, "Zelkom: %s\n", error.c_str());
                return 2;
            }
        } else if (a == "--connect" && hasValue) {
            registered.push_back(argv[++i]);
        } else {
            std::fprintf(stderr, "Zelkom: bad argument %s\n", a.c_str());
            Usage();
            return 2;
        }
    }

    // Stop signals go to a thread of their own, which ends the event loop.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);

    // One instance per user, as the recorders allow one login per site.
    CSingleInstance instance;
    if (!instance.Acquire("DUR_OZU")) {
        std::printf("Zelkom is already running.\n");
        return 0;
    }

    std::error_code ec;
    const std::filesystem::path programFolder =
        std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    CCmsDlg dlg;
    dlg.InitAppState(programFolder);
    int sites = 0;
    if (dlg.m_sites.m_pSiteTable)
        for (const auto& group : *dlg.m_sites.m_pSiteTable) sites += static_cast<int>(group.sites.size());
    std::printf("%s %s: save root %s, %d site group(s), %d site(s).\n", dlg.m_branding.m_strTitle.c_str(),
                Z_PROGRAM_VERSION, dlg.m_prefs.m_strSaveRoot.c_str(),
                dlg.m_sites.m_pSiteTable ? static_cast<int>(dlg.m_sites.m_pSiteTable->size()) : 0, sites);
    std::printf("The main window is not built yet.\n");

    int status = 0;
    if (!hosts.empty() || !registered.empty()) {
        CConsoleSession session(dlg, stdout);
        int started = 0;
        std::string error;
        for (const HostSite& h : hosts) {
            if (session.ConnectHost(h.hostPort, h.user, h.password, &error))
                ++started;
            else
                std::fprintf(stderr, "Zelkom: %s\n", error.c_str());
        }
        for (const std::string& s : registered) {
            if (session.ConnectRegistered(s, &error))
                ++started;
            else
                std::fprintf(stderr, "Zelkom: %s\n", error.c_str());
        }
        if (started > 0) {
            std::printf("Connections are reported below; Ctrl+C ends.\n");
            std::fflush(stdout);
            std::thread([&app, stopSignals] {
                int sig = 0;
                sigwait(&stopSignals, &sig);
                QMetaObject::invokeMethod(
                    &app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
            }).detach();
            app.exec();
        } else {
            status = 1;
        }
        session.Close();
    }
    dlg.ShutdownAppState();
    return status;
}
