/*
 * Runs dvrsim by fork and exec with its standard output on a pipe, and reads the port from the
 * first line it prints. m_pid carries the state between calls: above zero it names a child not yet
 * reaped, which Stop reaps before setting it back to -1.
 */
#include "support/DvrsimProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "support/TestSupport.h"

namespace ztest {

bool DvrsimProcess::Start(const std::vector<std::string>& args) {
    Kill();
    const std::string exe = (BinaryDir() / "bin" / "dvrsim").string();
    if (!std::filesystem::exists(exe)) return false;
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return false;
    m_pid = fork();
    if (m_pid < 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    if (m_pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        execv(exe.c_str(), argv.data());
        // _exit, not exit, so the child does not flush the stdio buffers or run the exit handlers
        // copied from the test.
        _exit(127);
    }
    // With this copy of the write end open, read would never see the end of file if the child died
    // silent.
    close(out[1]);
    char line[64] = {};
    std::size_t n = 0;
    while (n < sizeof line - 1) {
        const ssize_t r = read(out[0], line + n, 1);
        if (r <= 0 || line[n] == '\n') break;
        ++n;
    }
    close(out[0]);
    return std::sscanf(line, "port %d", &m_port) == 1;
}

int DvrsimProcess::Stop(int sig) {
    if (m_pid <= 0) return -1;
    kill(m_pid, sig);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return status;
}

void DvrsimProcess::Kill() {
    Stop(SIGKILL);
}

}  // namespace ztest
