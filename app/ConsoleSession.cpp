/*
 * Drives the connection table without windows: connections are started from text such as host:port
 * or group/site, and each slot's state is printed as a line of output. Messages posted by the
 * connections are queued to this object's thread, where a close is passed on to the dialog and
 * error and status notices are printed. A timer compares every slot's text with the one last
 * printed, so that only changes appear. Close ends the session, and the dialog must still exist
 * when it runs.
 */
#include "app/ConsoleSession.h"

#include <sodium.h>

#include <filesystem>
#include <fstream>

#include <QCoreApplication>
#include <QMetaObject>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "protocol/DvrConnection.h"

const char* ConnectResultText(ConnectResult r) {
    switch (r) {
        case ConnectResult::Started:
            return "connecting";
        case ConnectResult::NoFreeSlot:
            // The number repeats kMaxConnections and must change with it; ConnectSite also gives
            // this result during shut-down.
            return "all 100 connection slots are in use";
        case ConnectResult::AlreadyConnected:
            return "the site is already connected";
        case ConnectResult::BadSite:
            return "the site has no valid address or port";
        case ConnectResult::PasswordTooLong:
            return "the password is longer than 16 characters";
        case ConnectResult::UserTooLong:
            return "the user id is longer than 16 characters";
        case ConnectResult::NoSuchSite:
            return "no such site in the site registry";
    }
    return "refused";
}

CConsoleSession::CConsoleSession(CCmsDlg& dlg, std::FILE* out)
    : m_dlg(dlg), m_out(out), m_last(kMaxConnections) {
    m_dlg.m_pPoster = this;
    m_timer.setInterval(500);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { ReportChanges(); });
    m_timer.start();
}

CConsoleSession::~CConsoleSession() {
    Close();
}

void CConsoleSession::Close() {
    if (m_closed) return;
    // Set before the disconnect, so that messages still queued are dropped by Handle.
    // DisconnectAll waits for the worker threads, which may post until then; only afterwards can
    // the poster be cleared.
    m_closed = true;
    m_timer.stop();
    m_dlg.m_conns.DisconnectAll();
    m_dlg.m_pPoster = nullptr;
}

bool CConsoleSession::ConnectHost(const std::string& hostPort, const std::string& user,
                                  const std::string& password, std::string* error) {
    const auto colon = hostPort.rfind(':');
    char* end = nullptr;
    errno = 0;
    // Without a colon, end stays null and the text is refused. "host:80x" leaves end at the x,
    // "host:" yields port 0, and an overflow sets errno.
    const long port = colon == std::string::npos ? 0 : std::strtol(hostPort.c_str() + colon + 1, &end, 10);
    if (colon == 0 || colon == std::string::npos || errno || !end || *end || port <= 0 || port > 65535) {
        *error = "\"" + hostPort + "\" is not host:port";
        return false;
    }
    const ConnectResult r =
        m_dlg.m_conns.ConnectSite(SiteLogin::Of(hostPort.c_str(), static_cast<int>(port), user.c_str(),
                                                password.c_str(), hostPort.c_str()),
                                  nullptr);
    // Started means only that the attempt is under way; a login shows up later through
    // ReportChanges.
    if (r != ConnectResult::Started) *error = hostPort + ": " + ConnectResultText(r);
    return r == ConnectResult::Started;
}

bool CConsoleSession::ConnectRegistered(const std::string& groupSite, std::string* error) {
    // The first slash divides, so "A/B/C" is site "B/C" in group "A".
    const auto slash = groupSite.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == groupSite.size()) {
        *error = "\"" + groupSite + "\" is not group/site";
        return false;
    }
    const std::string group = groupSite.substr(0, slash), site = groupSite.substr(slash + 1);
    const ConnectResult r = m_dlg.m_conns.ConnectSite(group.c_str(), site.c_str(), nullptr);
    if (r != ConnectResult::Started) *error = groupSite + ": " + ConnectResultText(r);
    return r == ConnectResult::Started;
}

void CConsoleSession::Post(PostTarget target, UINT msg, WPARAM w, LPARAM l) {
    // Queued even on the same thread: a connection may post while holding its own locks, so Handle
    // must not run inside the call.
    QMetaObject::invokeMethod(
        this, [this, target, msg, w, l] { Handle(target, msg, w, l); }, Qt::QueuedConnection);
}

void CConsoleSession::Handle(PostTarget target, UINT msg, WPARAM w, LPARAM l) {
    if (m_closed || target != PostTarget::Main) return;
    if (msg == WM_CONN_CLOSED) {
        m_dlg.OnConnClosed(w, l);
        ReportChanges();
    } else if (msg == WM_ERROR_NOTICE || msg == WM_STATUS_NOTICE) {
        // Slot, kind and detail are packed from the top byte down: 0x05020300 prints slot 5, kind
        // 2, detail 3.
        const unsigned long v = static_cast<unsigned long>(l);
        std::fprintf(m_out, "slot %lu: %s notice kind %lu detail %lu\n", (v >> 24) & 0xFF,
                     msg == WM_ERROR_NOTICE ? "error" : "status", (v >> 16) & 0xFF, (v >> 8) & 0xFF);
        std::fflush(m_out);
    }
}

std::string CConsoleSession::SlotLine(int slot) const {
    const ConnSlotRecord r = m_dlg.GetSlotRecord(slot);
    // Held until return, since ClearSlotIf needs the same lock and so cannot empty the slot while
    // c is in use.
    CCsGuard g(m_dlg.m_conns.m_csSlots);
    const CDvrConnection* c = m_dlg.m_conns.m_pConn[slot];
    if (c) {
        const std::string who = std::strcmp(c->m_site.name, c->m_site.host) == 0 || !c->m_site.name[0]
                                    ? std::string(c->m_site.host)
                                    : std::string(c->m_site.name) + " (" + c->m_site.host + ")";
        char line[512];
        if (c->m_bLoggedIn)
            std::snprintf(line, sizeof line, "%s: logged in, family %d, %d channels, recording %s",
                          who.c_str(), c->m_nModelFamily.load(), c->m_nChannelNum.load(),
                          c->m_bRecording ? "on" : "off");
        else
            std::snprintf(line, sizeof line, "%s: connecting", who.c_str());
        return line;
    }
    // Takes m_csAutoConnect inside m_csSlots, as ConnectSite does; the opposite order elsewhere
    // could deadlock.
    if (r.state == 2 || m_dlg.m_conns.HasAutoConnect(slot))
        return std::string(r.login.name) + " (" + r.login.host + "): lost, reconnecting";
    return std::string();
}

void CConsoleSession::ReportChanges() {
    for (int s = 0; s < kMaxConnections; ++s) {
        std::string line = SlotLine(s);
        // Texts start empty, so unused slots print nothing at first. A change undone between two
        // checks goes unreported.
        if (line == m_last[s]) continue;
        if (line.empty())
            std::fprintf(m_out, "slot %d: closed\n", s);
        else
            std::fprintf(m_out, "slot %d: %s\n", s, line.c_str());
        m_last[s] = std::move(line);
    }
    std::fflush(m_out);
}

bool ReadPrivatePasswordFile(const std::string& path, std::string* password, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::is_regular_file(st)) {
        if (error) *error = "no such file: " + path;
        return false;
    }
    const auto others = fs::perms::group_all | fs::perms::others_all;
    // Any group or other bit refuses the file: 0600 passes, 0640 does not.
    if ((st.permissions() & others) != fs::perms::none) {
        if (error) *error = path + " may be read by others; give it mode 0600";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) line.clear();
    // Binary reading keeps the carriage return of a CRLF line end, which would otherwise become
    // part of the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (password) *password = line;
    // Wipes the local copy only; the caller's remains.
    sodium_memzero(line.data(), line.size());
    return true;
}
