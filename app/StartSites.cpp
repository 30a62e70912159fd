/*
 * Checks the command line's site texts, starts their connections and reads the simulated site's
 * password from a file. ConnectStartSite is the way in for a connection: it parses the text by its
 * kind, hands the site to the connection table and turns a refusal into a sentence. The error and
 * output pointers may be null, and the parsers leave the outputs untouched when they fail.
 */
#include "app/StartSites.h"

#include <sodium.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

const char* ConnectResultText(ConnectResult r) {
    switch (r) {
        case ConnectResult::Started:
            return "connecting";
        case ConnectResult::NoFreeSlot:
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

// Splits at the last colon, so "a:b:80" gives host "a:b" and port 80. The port must run to the end
// of the text: "rec:80x" stops at the x and fails, "rec:" reads as 0 and fails.
bool ParseHostPort(const std::string& hostPort, std::string* host, int* port, std::string* error) {
    const auto colon = hostPort.rfind(':');
    char* end = nullptr;
    // Cleared because strtol reports an overflow through errno and does not reset it on success.
    errno = 0;
    const long p = colon == std::string::npos ? 0 : std::strtol(hostPort.c_str() + colon + 1, &end, 10);
    if (colon == 0 || colon == std::string::npos || errno || !end || *end || p <= 0 || p > 65535) {
        if (error) *error = "\"" + hostPort + "\" is not host:port";
        return false;
    }
    if (host) *host = hostPort.substr(0, colon);
    if (port) *port = static_cast<int>(p);
    return true;
}

// Splits at the first slash, so a site text may hold further ones: "A/b/c" gives group "A" and
// site "b/c".
bool ParseGroupSite(const std::string& groupSite, std::string* group, std::string* site, std::string* error) {
    const auto slash = groupSite.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == groupSite.size()) {
        if (error) *error = "\"" + groupSite + "\" is not group/site";
        return false;
    }
    if (group) *group = groupSite.substr(0, slash);
    if (site) *site = groupSite.substr(slash + 1);
    return true;
}

bool ConnectStartSite(CConnectionTable& conns, const StartSite& s, std::string* error) {
    ConnectResult r;
    if (s.registered) {
        std::string group, site;
        if (!ParseGroupSite(s.hostPort, &group, &site, error)) return false;
        r = conns.ConnectSite(group.c_str(), site.c_str(), nullptr);
    } else {
        // Only the form of the text is checked here; the connection uses s.login, which must be
        // filled in beforehand.
        if (!ParseHostPort(s.hostPort, nullptr, nullptr, error)) return false;
        r = conns.ConnectSite(s.login, nullptr);
    }
    if (r != ConnectResult::Started && error) *error = s.hostPort + ": " + ConnectResultText(r);
    return r == ConnectResult::Started;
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
    // One permission bit for the group or others is enough to refuse: 0640 fails, 0600 passes.
    if ((st.permissions() & others) != fs::perms::none) {
        if (error) *error = path + " may be read by others; give it mode 0600";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) line.clear();
    // getline removes the line feed only, so a file with CRLF line ends would leave a carriage
    // return in the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (password) *password = line;
    // Wipes the local copy after the caller has received its own; sodium_memzero is not optimised
    // away as a plain clear could be.
    sodium_memzero(line.data(), line.size());
    return true;
}
