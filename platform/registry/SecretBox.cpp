/*
 * Seals secrets into self-contained byte strings and opens them again, under one random key kept
 * in a file. Protect and Reveal both get the key from GetKey, which serves a cached copy or reads
 * the file, and makes a new file only when none exists. They call GetKey under g_lock, while the
 * encryption itself runs outside the lock on a stack copy of the key that is wiped afterwards.
 */
#include "platform/registry/SecretBox.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/base/DebugTrace.h"
#include "platform/registry/RegistryStore.h"

namespace fs = std::filesystem;

namespace secretbox {

// The header writes these sizes into kOverhead as plain numbers, so a library with other sizes
// must stop the build rather than shift the layout.
static_assert(crypto_secretbox_NONCEBYTES == 24 && crypto_secretbox_MACBYTES == 16);

namespace {

std::mutex g_lock;
fs::path g_folder;  // empty: the store's folder
struct Key {
    fs::path file;
    unsigned char bytes[crypto_secretbox_KEYBYTES];
    bool loaded = false;
} g_key;

bool ReadKey(const fs::path& file, unsigned char* key) {
    // O_NOFOLLOW refuses a symbolic link as the last path part, and the checks below use the open
    // descriptor, so they hold for the very file that is read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
              st.st_size == crypto_secretbox_KEYBYTES;
    if (ok && (st.st_mode & 077)) {
        // Others could read it: take the access away before using it.
        DebugTrace("SecretBox...key file was readable by others, mode tightened\n");
        ok = ::fchmod(fd, 0600) == 0;
    }
    ok = ok && ::read(fd, key, crypto_secretbox_KEYBYTES) == crypto_secretbox_KEYBYTES;
    ::close(fd);
    return ok;
}

// Makes a new key file without ever showing a partly written one: the key goes to a private
// temporary file that is then linked under the final name (which fails if another process
// was first; its key is then used).
bool MakeKey(const fs::path& file, unsigned char* key) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    const fs::path temp = file.string() + ".new." + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    randombytes_buf(key, crypto_secretbox_KEYBYTES);
    // The data is synced before the link is made, so the final name does not appear ahead of the
    // key's contents.
    bool ok = ::write(fd, key, crypto_secretbox_KEYBYTES) == crypto_secretbox_KEYBYTES && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    const bool linked = ok && ::link(temp.c_str(), file.c_str()) == 0;
    // The unlink below may change errno, so the reason for a failed link is saved first.
    const int linkError = errno;
    ::unlink(temp.c_str());
    if (linked) return true;
    sodium_memzero(key, crypto_secretbox_KEYBYTES);
    return ok && linkError == EEXIST && ReadKey(file, key);
}

bool GetKey(unsigned char* out) {
    if (sodium_init() < 0) return false;
    const fs::path file = KeyFile();
    // The cache counts only for the path it was read from, since the store's folder can change
    // through Reset.
    if (!g_key.loaded || g_key.file != file) {
        g_key.loaded = false;
        if (!ReadKey(file, g_key.bytes)) {
            if (::access(file.c_str(), F_OK) == 0) {
                // A key file we cannot use is never replaced: that would lose every secret.
                DebugTrace("SecretBox...key file %s unusable\n", file.c_str());
                return false;
            }
            if (!MakeKey(file, g_key.bytes)) {
                DebugTrace("SecretBox...cannot make key file %s\n", file.c_str());
                return false;
            }
        }
        g_key.file = file;
        g_key.loaded = true;
    }
    std::memcpy(out, g_key.bytes, crypto_secretbox_KEYBYTES);
    return true;
}

}  // namespace

fs::path KeyFile() {
    const fs::path folder = g_folder.empty() ? CRegistryStore::Default().Folder() : g_folder;
    return folder / "secret.key";
}

void SetKeyFolder(const fs::path& folder) {
    std::lock_guard<std::mutex> g(g_lock);
    g_folder = folder;
    g_key.loaded = false;
    sodium_memzero(g_key.bytes, sizeof g_key.bytes);
}

bool LooksProtected(const BYTE* data, size_t size) {
    // The size test also guards Reveal's length arithmetic: with at least 44 bytes, neither
    // subtraction there can wrap below zero.
    return data && size >= kOverhead && std::memcmp(data, kMagic, 4) == 0;
}

bool Protect(std::string_view plain, std::vector<BYTE>& sealed) {
    sealed.clear();
    unsigned char key[crypto_secretbox_KEYBYTES];
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (!GetKey(key)) return false;
    }
    // A 5-byte text gives 49 bytes: mark at 0 to 3, nonce at 4 to 27, tag at 28 to 43, encrypted
    // text at 44 to 48.
    sealed.resize(kOverhead + plain.size());
    std::memcpy(sealed.data(), kMagic, 4);
    unsigned char* nonce = sealed.data() + 4;
    // A nonce must not repeat under one key, so each call draws a new one; sealing the same text
    // twice gives different bytes.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce, key);
    sodium_memzero(key, sizeof key);
    return true;
}

bool Reveal(const BYTE* sealed, size_t size, std::string& plain) {
    plain.clear();
    if (!LooksProtected(sealed, size)) return false;
    unsigned char key[crypto_secretbox_KEYBYTES];
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (!GetKey(key)) return false;
    }
    const unsigned char* nonce = sealed + 4;
    const size_t boxLen = size - 4 - crypto_secretbox_NONCEBYTES;
    // For 49 sealed bytes boxLen is 21, and taking off the 16-byte tag leaves room for the 5 bytes
    // of text.
    std::string out(boxLen - crypto_secretbox_MACBYTES, '\0');
    const bool ok = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()),
                                               nonce + crypto_secretbox_NONCEBYTES, boxLen, nonce, key) == 0;
    sodium_memzero(key, sizeof key);
    // Copied, not moved: a short text moved out of its string stays in that string's own buffer.
    if (ok) plain.assign(out);
    sodium_memzero(out.data(), out.size());
    return ok;
}

}  // namespace secretbox
