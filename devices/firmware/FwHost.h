// What the firmware dialogs need of the program: the slot's connection (by slot and the generation the
// dialog was made for), the posts it routes to the dialog, the main window's notices and the save root.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/firmware/FwScan.h"
#include "platform/base/Types.h"
#include "platform/ui/WinDefs.h"
#include "records/ProtocolHeader.h"

class IFwUpgradeHost {
public:
    virtual ~IFwUpgradeHost() = default;
    virtual int Slot() const = 0;
    // Sends one packet through the slot's connection while it is still the one the dialog was made for
    // and logged in; false otherwise or when the send failed. Any thread.
    virtual bool SendPacket(ProtocolHeader& h, const void* payload, int length) = 0;
    virtual bool Connected() const = 0;
    // Whether a packet sent now would wait for the recorder to read; false once the connection has gone
    // (its send then fails at once). Any thread.
    virtual bool SendWouldWait() const = 0;
    // The newer recorder's images as its login reported them; false when the connection has gone.
    virtual bool ReadNewRecorder(NewFwRecorder* out) const = 0;
    // The older recorder's expected image names by kind (empty: the built-in table).
    virtual std::vector<std::string> OldExpectedNames() const = 0;
    virtual std::filesystem::path SaveRoot() const = 0;
    // The connection's answers reach the window registered here.
    virtual void RegisterWindow(HWND hWnd) = 0;
    virtual void UnregisterWindow(HWND hWnd) = 0;
    // To the main window's queue.
    virtual void PostMain(UINT msg, WPARAM w, LPARAM l) = 0;
};

// Made for a slot once the connection has set it.
using FwHostFactory = std::function<std::shared_ptr<IFwUpgradeHost>(int slot)>;
