// The dvrsim program as a child process of a test; killed when the object goes.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace ztest {

class DvrsimProcess {
public:
    DvrsimProcess() = default;
    ~DvrsimProcess() { Kill(); }
    DvrsimProcess(const DvrsimProcess&) = delete;
    DvrsimProcess& operator=(const DvrsimProcess&) = delete;

    // Starts build/<kind>/bin/dvrsim with `args` and reads the "port N" line it prints; false when the
    // program is missing or printed no port.
    bool Start(const std::vector<std::string>& args);
    int Port() const { return m_port; }
    pid_t Pid() const { return m_pid; }
    // Sends `sig` and waits: the wait status, or -1 when nothing runs.
    int Stop(int sig);
    void Kill();

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

}  // namespace ztest
