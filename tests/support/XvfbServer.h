// A private Xvfb for the few tests that need a real X server; stopped when the object goes.
#pragma once

#include <QProcessEnvironment>
#include <string>
#include <sys/types.h>

namespace ztest {

class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer() { Stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Whether Xvfb is installed at all (tests skip when it is not).
    static bool Available();
    // Starts the server with one screen of the given geometry ("640x480x24"); false and a reason in
    // Error() when it gave no display number within 15 s.
    bool Start(const std::string& screen);
    void Stop();

    // ":N" once started.
    const std::string& Display() const { return m_display; }
    const std::string& Error() const { return m_error; }
    // The system environment with the xcb platform on this display.
    QProcessEnvironment Environment() const;

private:
    pid_t m_pid = -1;
    std::string m_display;
    std::string m_error;
};

}  // namespace ztest
