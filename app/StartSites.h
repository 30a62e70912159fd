// The sites named on Zelkom's command line, which the main window connects once it is up: a recorder that
// is not registered ("host:port", the built-in simulated one) or a registered site ("group/site").
#pragma once

#include <string>
#include <vector>

#include "app/ConnectionTable.h"
#include "protocol/SiteLogin.h"

struct StartSite {
    bool registered = false;
    std::string hostPort;  // or "group/site"
    std::string user = "admin";
    SiteLogin login;  // the unregistered recorder's, password included
};

// "host:port" with a port of 1-65535; false with a reason in `error` otherwise.
bool ParseHostPort(const std::string& hostPort, std::string* host, int* port, std::string* error);
// "group/site" with both parts; false with a reason otherwise.
bool ParseGroupSite(const std::string& groupSite, std::string* group, std::string* site, std::string* error);
// Starts the connection of one command-line site; false with a reason when it cannot start.
bool ConnectStartSite(CConnectionTable& conns, const StartSite& s, std::string* error);

// The simulated site's password from a file that only its owner may read or write (its first line);
// false with a reason in `error` when the file cannot be read or others may read it.
bool ReadPrivatePasswordFile(const std::string& path, std::string* password, std::string* error);

// Why ConnectSite refused, for a person.
const char* ConnectResultText(ConnectResult r);
