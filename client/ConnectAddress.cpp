// The connect dialog's port and address rules.
#include "client/ConnectAddress.h"

#include <cstdio>

#include "platform/net/Socket.h"

// "80a" gives 80, while "" and "a80" give 0, which ConnectPortValid refuses just as it refuses -1.
int ParseConnectPort(const std::string& text) {
    long long v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
        // Tested after each digit, so a long run of digits cannot overflow v or the int returned.
        if (v > 1000000) return -1;  // far past any port: refused as one
    }
    return static_cast<int>(v);
}

std::string NormaliseNumericAddress(const std::string& text) {
    int parts[4] = {};
    int count = 0, digits = 0;
    long long value = 0;
    // Runs one step past the end with a made-up dot, so the last part is closed by the same branch
    // as the others.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '.';
        if (c == '.') {
            // No digits means a leading, trailing or doubled dot; the count test keeps a fifth
            // part from being written past the array.
            if (digits == 0 || count == 4 || value > 255) return {};
            parts[count++] = static_cast<int>(value);
            value = 0;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (value > 255) return {};
            ++digits;
        } else {
            return {};
        }
    }
    if (count != 4 || (parts[0] | parts[1] | parts[2] | parts[3]) == 0) return {};
    char out[16];
    std::snprintf(out, sizeof out, "%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
    return out;
}

std::string ResolveConnectAddress(const std::string& typed) {
    if (typed.empty()) return {};
    // Numeric text never reaches the resolver, so "1.2.3" is refused, not looked up.
    if (typed.find_first_not_of("0123456789.") == std::string::npos) return NormaliseNumericAddress(typed);
    std::uint32_t a = 0;
    if (!SockResolveIPv4(typed, &a)) return {};
    const auto* b = reinterpret_cast<const unsigned char*>(&a);  // network order: first byte first
    char out[16];
    std::snprintf(out, sizeof out, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    return out;
}
