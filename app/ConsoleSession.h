// Zelkom without its main window: connects the sites named on the command line and reports what the
// connections do on standard output until it is stopped. The window's message handlers that the
// connections rely on (a closed connection is released and reconnected) run here on the Qt thread.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CmsDlg.h"
#include "protocol/ConnMessages.h"

class CConsoleSession : public QObject, public IWindowPoster {
public:
    // Writes its lines to `out`; the main window state must outlive the session.
    CConsoleSession(CCmsDlg& dlg, std::FILE* out);
    ~CConsoleSession() override;

    // "host:port" of a recorder that is not in the site registry (the built-in simulated one);
    // false with a reason in `error` when it is not a host and port.
    bool ConnectHost(const std::string& hostPort, const std::string& user, const std::string& password,
                     std::string* error);
    // "group/site" as the site tree shows it; false with a reason when it cannot start.
    bool ConnectRegistered(const std::string& groupSite, std::string* error);

    // Any thread: queued to the Qt thread.
    void Post(PostTarget target, UINT msg, WPARAM w, LPARAM l) override;

    // One status line per slot whose state changed since the last call.
    void ReportChanges();
    // Closes every connection (shut-down).
    void Close();

private:
    void Handle(PostTarget target, UINT msg, WPARAM w, LPARAM l);
    std::string SlotLine(int slot) const;

    CCmsDlg& m_dlg;
    std::FILE* m_out;
    QTimer m_timer;
    std::vector<std::string> m_last;
    bool m_closed = false;
};

// The simulated site's password from a file that only its owner may read or write (its first line);
// false with a reason in `error` when the file cannot be read or others may read it.
bool ReadPrivatePasswordFile(const std::string& path, std::string* password, std::string* error);

// Why ConnectSite refused, for a person.
const char* ConnectResultText(ConnectResult r);
