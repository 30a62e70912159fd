/*
 * Starts programs with posix_spawnp, follows them by polling waitpid, and hands web URLs to the
 * desktop through Qt. Wait and Terminate both rest on IsRunning, which alone reaps the child and
 * records its status.
 */
#include "platform/sys/Launch.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QUrl>
#include <chrono>
#include <thread>

extern char** environ;

bool CProcess::IsRunning() {
    if (m_pid <= 0 || m_reaped) return false;
    int status = 0;
    const pid_t r = waitpid(m_pid, &status, WNOHANG);
    if (r == 0) return true;
    // Once reaped, the pid may go to another process, so it is not polled or signalled again. A
    // waitpid error also lands here and leaves the status at -1.
    m_reaped = true;
    if (r == m_pid) m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

bool CProcess::Terminate() {
    if (!IsRunning()) return true;
    kill(m_pid, SIGTERM);
    // Wait also returns -1 for a program ended by a signal, so IsRunning tells that from a
    // timeout.
    if (Wait(2000) == -1 && IsRunning()) {
        kill(m_pid, SIGKILL);
        Wait(2000);
    }
    return !IsRunning();
}

int CProcess::Wait(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (IsRunning()) {
        if (std::chrono::steady_clock::now() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return m_status;
}

CProcess LaunchProgram(const std::string& program, const std::vector<std::string>& args) {
    if (program.empty()) return {};
    std::vector<char*> argv;
    // The pointers borrow the strings' storage, which outlives the spawn call.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return {};
    return CProcess(pid);
}

bool OpenUrl(const std::string& url) {
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty()) return false;
    const QString scheme = u.scheme().toLower();
    if (scheme != "http" && scheme != "https") return false;
    return QDesktopServices::openUrl(u);
}
