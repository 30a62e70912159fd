#include "support/XvfbServer.h"

#include <QStandardPaths>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ztest {

namespace {
QString XvfbPath() {
    return QStandardPaths::findExecutable("Xvfb");
}
}  // namespace

bool XvfbServer::Available() {
    return !XvfbPath().isEmpty();
}

bool XvfbServer::Start(const std::string& screen) {
    Stop();
    const std::string path = XvfbPath().toStdString();
    if (path.empty()) {
        m_error = "Xvfb not installed";
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        m_error = "pipe failed";
        return false;
    }
    m_pid = fork();
    if (m_pid < 0) {
        close(fds[0]);
        close(fds[1]);
        m_error = "fork failed";
        return false;
    }
    if (m_pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execl(path.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
              "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // Xvfb writes the display number it chose, then a newline, once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char buf[32];
    while (number.find('\n') == std::string::npos && poll(&p, 1, 15000) > 0) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    const auto nl = number.find('\n');
    if (nl == std::string::npos || nl == 0) {
        Stop();
        m_error = "Xvfb gave no display number";
        return false;
    }
    m_display = ":" + number.substr(0, nl);
    return true;
}

void XvfbServer::Stop() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
    m_display.clear();
}

QProcessEnvironment XvfbServer::Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", QString::fromStdString(m_display));
    return env;
}

}  // namespace ztest
