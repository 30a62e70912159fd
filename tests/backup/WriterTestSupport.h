// A writer host that keeps what the writers post, and the transfer items the connection would queue.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "backup/WriterHost.h"
#include "records/CommandCodes.h"
#include "records/ProtocolHeader.h"

namespace backuptest {

using Bytes = std::vector<std::uint8_t>;

struct WriterPost {
    UINT msg;
    WPARAM w;
    LPARAM l;
};

// Stands in for the main program while a writer runs on its own thread. Posts and failures are
// added under the mutex, but root and format are read without it, so a test sets them before it
// starts the writer.
class FakeWriterHost : public IBackupWriterHost {
public:
    explicit FakeWriterHost(std::filesystem::path root) : root(std::move(root)) {}
    void PostTransfer(UINT msg, WPARAM w, LPARAM l) override {
        std::lock_guard<std::mutex> g(m);
        posts.push_back({msg, w, l});
    }
    std::filesystem::path SaveRoot() const override { return root; }
    void OnWriteFailure(int slot, const std::string& folder, const std::string& error) override {
        std::lock_guard<std::mutex> g(m);
        // Folder and error are joined into one string, as in "folder | error".
        failures.push_back({slot, folder + " | " + error});
    }
    std::array<int, 3> TransferFormat(int) const override { return format; }

    // Copies the matching posts under the lock, in the order they arrived, so the caller can walk
    // the result while a writer is still posting.
    std::vector<WriterPost> Posts(UINT msg) const {
        std::lock_guard<std::mutex> g(m);
        std::vector<WriterPost> out;
        for (const WriterPost& p : posts)
            if (p.msg == msg) out.push_back(p);
        return out;
    }

    std::filesystem::path root;
    std::array<int, 3> format{};
    // Mutable so that the const Posts can lock it.
    mutable std::mutex m;
    std::vector<WriterPost> posts;
    std::vector<std::pair<int, std::string>> failures;
};

// A file that cannot be opened gives no bytes, so a missing file shows up as a failed size or
// content check.
inline Bytes ReadAll(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Clamps to the buffer instead of reading past it: from 10 bytes, 4 at offset 8 gives 2 bytes, and
// offset 11 gives none. A short buffer therefore fails the comparison cleanly.
inline Bytes Slice(const Bytes& b, std::size_t at, std::size_t n) {
    if (at > b.size()) return {};
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at),
                 b.begin() + static_cast<std::ptrdiff_t>(std::min(b.size(), at + n)));
}

// Highest byte first: 0x01020304 becomes 01 02 03 04.
inline Bytes Be32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}
inline Bytes Le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}
// Zero-filled to 16 bytes. A tag of 16 characters has no terminator, and a longer one is cut.
inline Bytes Tag16(const char* tag) {
    Bytes b(16, 0);
    for (std::size_t i = 0; tag[i] && i < 16; ++i) b[i] = static_cast<std::uint8_t>(tag[i]);
    return b;
}

// The 16-byte header in host order, as the connection puts it in front of an item.
inline Bytes HostHeader(int command, int camId = 0) {
    ProtocolHeader h = ProtocolHeader::Make(command);
    // The channel sits in bits 22 to 25 of the second word; they are cleared first so that no old
    // value mixes in. Channel 12 sets 0x03000000, and only the low four bits count, so 16 would
    // become 0.
    h.w[1] = (h.w[1] & ~(0xFu << 22)) | (static_cast<std::uint32_t>(camId & 0xF) << 22);
    Bytes out(ProtocolHeader::kSize);
    std::memcpy(out.data(), h.w, out.size());
    return out;
}

// Copies the value as it lies in memory, unlike Be32 and Le32, whose byte order is fixed.
inline void AppendHost32(Bytes& b, std::uint32_t v) {
    std::uint8_t p[4];
    std::memcpy(p, &v, 4);
    b.insert(b.end(), p, p + 4);
}

// A newer transfer item: header, kind, length, payload.
inline Bytes BackupItem(std::uint32_t kind, const Bytes& payload, int command = cmd::TRANS_ON_DATA) {
    // The payload starts at byte 24, after the 16-byte header and two 4-byte fields. The length
    // counts the payload alone: 5 bytes give an item of 29.
    Bytes b = HostHeader(command);
    AppendHost32(b, kind);
    AppendHost32(b, static_cast<std::uint32_t>(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

}  // namespace backuptest
