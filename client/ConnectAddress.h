// The connect dialog's rules for what it hands to the connection: the port, and the address turned
// into dotted IPv4 text (a name resolved, a numeric address written again without leading zeros).
#pragma once

#include <string>

inline constexpr int kClientDefaultPort = 2000;

// The decimal value of the port text; the first non-digit ends the number (no digit: 0).
int ParseConnectPort(const std::string& text);
// A port the dialog hands on: 1-65534.
constexpr bool ConnectPortValid(int port) {
    return port >= 1 && port <= 65534;
}

// Digits and dots only: four decimal parts of 0-255, printed again as "%d.%d.%d.%d"; a part above 255,
// another count of parts, or 0.0.0.0 gives empty text (never another host).
std::string NormaliseNumericAddress(const std::string& text);
// The address the connection gets: empty stays empty, numeric text as above, a name its first IPv4
// address, empty when it does not resolve.
std::string ResolveConnectAddress(const std::string& typed);
