// The client's last connection under "Software\Pellorn\PDVR6000\IPSetup\ServerIP": address as typed,
// port, user id and description. The password is never stored: its value is always written empty.
#pragma once

#include <string>

#include "platform/registry/Registry.h"

inline constexpr char kServerIPKey[] = "Software\\Pellorn\\PDVR6000\\IPSetup\\ServerIP";
inline constexpr int kServerIPTextSize = 260, kServerIPIdSize = 16;

struct ServerIPRecord {
    std::string address;
    bool hasPort = false;  // false: the dialog opens in default-port mode (2000)
    int port = 2000;
    std::string userId;
    std::string description;
};

ServerIPRecord LoadServerIP(HKEY root);
void SaveServerIP(HKEY root, const ServerIPRecord& r);
