// Starting a program or opening a URL with an argument vector; never through a shell.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A started program. The object does not end the program when it goes.
class CProcess {
public:
    CProcess() = default;
    explicit CProcess(pid_t pid) : m_pid(pid) {}

    bool Valid() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // True while the program runs (the STILL_ACTIVE of the Win32 exit code); reaps it once it ended.
    bool IsRunning();
    // Ends the program (SIGTERM) and reaps it; true when it is gone.
    bool Terminate();
    // Waits (real time) up to `timeoutMs` for the end; the exit status, or -1.
    int Wait(int timeoutMs);

private:
    pid_t m_pid = -1;
    int m_status = -1;
    bool m_reaped = false;
};

// Starts `program` (a path, or a name looked up on PATH) with `args` as its arguments, each passed
// as one argument exactly as given. An invalid CProcess when it cannot be started.
CProcess LaunchProgram(const std::string& program, const std::vector<std::string>& args);

// Opens an http or https URL in the user's browser; other schemes are refused.
bool OpenUrl(const std::string& url);
