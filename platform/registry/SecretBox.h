// Protection of stored secrets (site and e-mail passwords) for the current user.
//
// A secret is sealed with libsodium's secretbox under a random per-user key that lives in
// the file "secret.key" (mode 0600) beside the settings store; the key is made at first use
// and no key is built into the program. Sealed form: "ZSB1", 24-byte nonce, 16-byte tag,
// then the encrypted text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Types.h"

namespace secretbox {

constexpr BYTE kMagic[4] = {'Z', 'S', 'B', '1'};
constexpr size_t kOverhead = 4 + 24 + 16;

// Seals `plain`; false (and `sealed` empty) when no key can be had.
bool Protect(std::string_view plain, std::vector<BYTE>& sealed);

// Opens a sealed secret; false when it is not in the sealed form, was made under another
// key, or was altered.
bool Reveal(const BYTE* sealed, size_t size, std::string& plain);
inline bool Reveal(const std::vector<BYTE>& sealed, std::string& plain) {
    return Reveal(sealed.data(), sealed.size(), plain);
}

// True when the bytes carry the sealed form's mark (says nothing of the key).
bool LooksProtected(const BYTE* data, size_t size);

// Where the key file is: the settings store's folder unless set (tests set it).
std::filesystem::path KeyFile();
void SetKeyFolder(const std::filesystem::path& folder);

}  // namespace secretbox
