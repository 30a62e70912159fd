// client: the single-recorder program.
#include <fcntl.h>
#include <signal.h>
#include <sodium.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "client/ClientApp.h"
#include "client/ClientDlg.h"
#include "platform/registry/Registry.h"
#include "platform/sys/Heap.h"
#include "platform/ui/Wnd.h"

namespace {

// Starts the client: reads the options, routes stop signals, builds the Qt application and the app
// object, and runs it. A stop signal crosses this pipe: the handler writes a byte, and the
// notifier in the event loop reads it, ends open modal loops and posts the quit command. The pipe
// is made before the handlers are installed, so a handler has a descriptor to write to.
int g_clientStopPipe[2] = {-1, -1};

// Runs in signal context, where few calls are allowed; write is one of them. The pipe does not
// block, and a byte lost to a full pipe costs nothing, since unread bytes already wake the
// notifier.
void ClientOnStopSignal(int) {
    const char c = 1;
    (void)!write(g_clientStopPipe[1], &c, 1);
}

void ClientUsage() {
    std::printf(
        "usage: client [--player-only] [--connect HOST:PORT [--user ID]]\n"
        "  --connect connects the recorder once the window is up and starts its live video; the password\n"
        "    comes from the variable CLIENT_PASSWORD, never from the command line.\n"
        "  --player-only connects to nothing and writes nothing.\n");
}

}  // namespace

int main(int argc, char** argv) {
    KeepLargeBlocksOffTheHeap();
    const ClientStartOptions o = ParseClientOptions(argc, argv);
    if (o.version) {
        std::printf("client %s\n", Z_PROGRAM_VERSION);
        return 0;
    }
    if (o.help) {
        ClientUsage();
        return 0;
    }
    if (!o.unknown.empty()) {
        std::fprintf(stderr, "client: bad argument %s\n", o.unknown.c_str());
        ClientUsage();
        return 2;
    }
    std::error_code ec;
    // With ec given, a failed read throws nothing and leaves the path empty.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const bool playerOnly = ClientRunsPlayerOnly(o, ClientProgramDrive(exe.string()));

    if (pipe2(g_clientStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("client: pipe");
        return 1;
    }
    struct sigaction sa {};
    sa.sa_handler = ClientOnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
    // A write to a peer that has closed then fails with EPIPE instead of ending the process.
    signal(SIGPIPE, SIG_IGN);

    QApplication qapp(argc, argv);
    // Closing the last window does not by itself end the event loop.
    QApplication::setQuitOnLastWindowClosed(false);

    CClientApp app;
    app.Init(o, exe.parent_path(), std::filesystem::current_path(ec), playerOnly, HKEY_CURRENT_USER);
    SiteLogin start;
    const bool hasStart = !o.connectHost.empty();
    if (hasStart) {
        std::string password;
        if (const char* env = std::getenv("CLIENT_PASSWORD")) password = env;
        start = SiteLogin::Of(o.connectHost.c_str(), o.connectPort, o.user.c_str(), password.c_str(),
                              o.connectHost.c_str());
        // Wiped before the length check, so the early return leaves no filled copy in this string.
        sodium_memzero(password.data(), password.size());
        if (start.fit != LoginFit::Fits) {
            std::fprintf(stderr, "client: the user id or password is longer than 16 characters\n");
            return 2;
        }
    }
    QSocketNotifier stop(g_clientStopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &qapp, [&app] {
        // Bytes left in the pipe would fire the notifier again, so it is drained; once empty, the
        // non-blocking read returns -1 and ends the loop.
        char buf[16];
        while (read(g_clientStopPipe[0], buf, sizeof buf) > 0) {
        }
        // A box open over the window would hold the quit back until somebody answered it; before the
        // window, the start dialog ends as cancelled.
        CClientDlg* w = app.MainWindow();
        EndModalLoops(w);
        if (w && w->IsWindow()) w->PostMessage(WM_COMMAND, IDC_CLIENT_QUIT, 0);
    });
    return app.Run(hasStart ? &start : nullptr);
}
