// The last connection's registry values.
#include "client/ServerIP.h"

#include <cstring>
#include <vector>

namespace {

// A text in a zero-padded buffer of `size` bytes, as the dialog has always written it.
void ServerIPWriteText(CRegKey& k, const char* name, const std::string& text, int size) {
    std::vector<BYTE> buf(static_cast<std::size_t>(size), 0);
    // At most size - 1 bytes are copied, so the last byte stays zero: a 20-character id in the
    // 16-byte field keeps its first 15.
    std::memcpy(buf.data(), text.data(), text.size() < buf.size() - 1 ? text.size() : buf.size() - 1);
    // The padding is written too, so the value has the same length whatever the text.
    RegSetValueEx(k, name, 0, REG_SZ, buf.data(), static_cast<DWORD>(buf.size()));
}

// A value of another type, or one too long for the buffer, reads as an empty text; it is not cut
// to fit.
std::string ServerIPReadText(const CRegKey& k, const char* name, int size) {
    std::vector<BYTE> buf(static_cast<std::size_t>(size), 0);
    DWORD type = 0, cb = static_cast<DWORD>(buf.size());
    if (RegQueryValueEx(k, name, nullptr, &type, buf.data(), &cb) != ERROR_SUCCESS || type != REG_SZ)
        return {};
    const char* c = reinterpret_cast<const char*>(buf.data());
    // Within the buffer, one byte short of it, as a zero-terminated text.
    return std::string(c, strnlen(c, buf.size() - 1 < cb ? buf.size() - 1 : cb));
}

}  // namespace

ServerIPRecord LoadServerIP(HKEY root) {
    ServerIPRecord r;
    CRegKey k;
    // Create opens the key or makes it, so loading can also leave a new, empty key behind. On
    // failure the defaults are returned.
    if (k.Create(root, kServerIPKey) != ERROR_SUCCESS) return r;
    r.address = ServerIPReadText(k, "IP", kServerIPTextSize);
    DWORD port = 0;
    // A missing port leaves hasPort false and the port at 2000.
    if (k.QueryDWORDValue("Port", port) == ERROR_SUCCESS) {
        r.hasPort = true;
        r.port = static_cast<int>(port);
    }
    r.userId = ServerIPReadText(k, "ID", kServerIPIdSize);
    r.description = ServerIPReadText(k, "Description", kServerIPTextSize);
    return r;
}

void SaveServerIP(HKEY root, const ServerIPRecord& r) {
    CRegKey k;
    // A failure to open the key is not reported to the caller.
    if (k.Create(root, kServerIPKey) != ERROR_SUCCESS) return;
    ServerIPWriteText(k, "IP", r.address, kServerIPTextSize);
    k.SetDWORDValue("Port", static_cast<DWORD>(r.port));
    ServerIPWriteText(k, "ID", r.userId, kServerIPIdSize);
    ServerIPWriteText(k, "Password", std::string(), kServerIPIdSize);
    ServerIPWriteText(k, "Description", r.description, kServerIPTextSize);
}
