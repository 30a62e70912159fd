// What a transfer writer needs of the main window: its messages, the save root, and the one box a
// failed transfer gives. Called from the writer's thread; tests fake it.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "platform/base/Types.h"

class IBackupWriterHost {
public:
    virtual ~IBackupWriterHost() = default;
    // WM_TRANSFER_START / PROGRESS / END to the main window; must not block.
    virtual void PostTransfer(UINT msg, WPARAM w, LPARAM l) = 0;
    virtual std::filesystem::path SaveRoot() const = 0;
    // A part could not be created or written and the writer has ended: the host stops the slot's
    // transfer and shows one box naming the folder and the error. Must not block.
    virtual void OnWriteFailure(int slot, const std::string& folder, const std::string& error) = 0;
    // The older transfer's latest channel-information values of the slot's connection: bits 20-22,
    // bit 23 and bits 24-25 of its word.
    virtual std::array<int, 3> TransferFormat(int slot) const = 0;
};
