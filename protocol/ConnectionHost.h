// What a connection needs of the program that holds it: the window it posts to, the slot table it
// lives in, the logs it writes and the threads it starts, and the program's windows it hands work to.
// The application object implements it; tests use a small fake. Every call may come from any of the
// connection's threads. Where a call can answer none, the comment says which state that is.
#pragma once

#include <atomic>
#include <functional>
#include <source_location>

#include "platform/base/Types.h"
#include "platform/ui/WinDefs.h"
#include "protocol/ConnMessages.h"
#include "protocol/EMapLive.h"
#include "protocol/SiteLogin.h"

class CDvrConnection;
class DvrDB;
struct DbImageSet;
class IDeviceWindows;
class IEMapLive;
class ILiveScreenHost;
class IVideoThreadHost;
class IRemotePanel;
class IRemotePlayHost;
class ITransferWriter;

// Which connection a message is about: its slot and the generation that tells it from a later
// connection in the same slot.
struct ConnId {
    int slot = -1;
    DWORD gen = 0;
};

// What the main window keeps of a slot's login, so that a lost connection can be made again.
struct ConnSlotRecord {
    int state = 0;  // 1 connected, 2 lost
    int slot = 0;
    WORD liveMask = 0;  // live channels remembered when the slot was lost
    int screen = 0;     // and the screen that showed them
    HTREEITEM siteItem = nullptr;
    SiteLogin login;
};

// The program log's record size and the recorder events a connection writes to it.
constexpr int kProgramLogRecordSize = 184;
enum : DWORD { kLogKindRecorder = 2 };
enum : DWORD { kLogLogin = 1, kLogLogout = 2, kLogLoginFailed = 4 };

// Camera titles a site may have under its own name.
constexpr int kSiteCameraNames = 16, kSiteCameraNameSize = 260;

class IConnectionHost {
public:
    virtual ~IConnectionHost() = default;

    // Posts to a window of the program. The host drops a message whose connection is no longer the
    // one in its slot, so that a late message cannot act on a newer connection.
    virtual void Post(ConnId who, PostTarget target, UINT msg, WPARAM w, LPARAM l) = 0;

    // The slot table: the slot's login record and its connection.
    virtual ConnSlotRecord GetSlotRecord(int slot) const = 0;
    virtual void SetSlotRecord(int slot, const ConnSlotRecord& r) = 0;
    virtual void SetSlotState(int slot, int state) = 0;
    virtual void ClearSlotRecord(int slot) = 0;
    virtual CDvrConnection* SlotConnection(int slot) const = 0;
    // Runs `fn` on the slot's connection while no close can begin on it; false when the slot has none
    // or its close has begun. A thread other than the connection's own uses it to act on one.
    // `where` names the caller to the slot lock's watch.
    virtual bool WithSlotConnection(int slot, const std::function<void(CDvrConnection&)>& fn,
                                    std::source_location where = std::source_location::current()) {
        (void)where;
        CDvrConnection* c = SlotConnection(slot);
        if (!c) return false;
        fn(*c);
        return true;
    }
    // Puts a new connection in an empty slot and starts it; false when the slot is taken.
    virtual bool PlaceConnection(int slot, CDvrConnection* c) = 0;
    // Empties the slot when it still holds `c`.
    virtual void ClearSlotIf(int slot, const CDvrConnection* c) = 0;
    // Closes the slot's connection of generation `connGen` (0: whichever it holds).
    virtual void DisconnectSlot(int slot, HTREEITEM item, DWORD connGen) = 0;
    // Starts the slot's reconnect object.
    virtual void StartAutoConnect(int slot) = 0;

    // The program log and the connection event log.
    virtual void WriteProgramLog(int recordSize, int kind, int subKind, int reserved, const char* user,
                                 const char* site) = 0;
    virtual void WriteConnectionEvent(const char* site, const char* state, const char* detail,
                                      const char* extra, BOOL bBlink) = 0;

    // A thread the host counts until its body has returned.
    virtual bool StartWorker(std::function<void()> body, std::atomic<DWORD>* idOut) = 0;

    // The camera titles the site list keeps for host or name; false when it has none.
    virtual bool FindSiteCameraNames(const char* host, const char* name,
                                     char titles[kSiteCameraNames][kSiteCameraNameSize]) const = 0;
    // The site tree shows `channels` channels under the slot's site.
    virtual void FillSiteChannels(int slot, int channels, HTREEITEM item) = 0;

    // Whether the PC has sound output and whether the health-check window is open.
    virtual bool HasAudioOut() const = 0;
    virtual bool IsHealthCheckOpen() const = 0;

    // The screens live video goes to and what the decode objects ask of the program.
    virtual ILiveScreenHost* LiveScreens() = 0;
    virtual IVideoThreadHost* VideoThreadHost() = 0;
    // The e-map window while it is open (protocol/EMapLive.h): live frames and audio then go to its
    // popup. Null while it is closed.
    virtual IEMapLive* EMapLive() = 0;
    // The e-map window for a call through it, held alive while the use lasts; empty while it is
    // closed. A receive thread reaches the window only so: between reading EMapLive() and the call,
    // the window could go.
    virtual CEMapWindowGate::Use UseEMapLive() = 0;

    // ---- Remote panel and search
    // Whether any logged-in connection has a configuration operation open (the panel does not open
    // then).
    virtual bool IsRemoteSetupActive() const = 0;
    // A new remote panel for the slot's connection, to run modally and delete; null while the program
    // cannot make one (nothing opens then).
    virtual IRemotePanel* CreateRemotePanel(int slot) = 0;
    // The play panels, clocks and buttons of the main window.
    virtual IRemotePlayHost* RemotePlayHost() = 0;

    // ---- Transfer
    // The program's transfer buffer, held by one connection at a time: null while another holds it.
    // Given back by its holder when its transfer ends.
    virtual BYTE* AcquireTransferBuffer(const CDvrConnection* owner) = 0;
    virtual void ReleaseTransferBuffer(const CDvrConnection* owner) = 0;
    // The older transfer writer of a picked range; null while the program cannot make one.
    virtual ITransferWriter* CreateTransferWriterOld(int slot, int subType, DWORD start, DWORD end) = 0;
    // ---- Remote setup, PTZ, log list and firmware (protocol/DeviceWindows.h) ----
    // The one working record and its image buffers.
    virtual DvrDB* MainDvrDB() = 0;
    virtual DbImageSet* MainDbImages() = 0;
    // The device windows; null while the program has none to open.
    virtual IDeviceWindows* DeviceWindows() = 0;
    // The plain "Remote Setup Error!!!" box, where no device windows take it.
    virtual void ShowRemoteSetupError() = 0;
    // The PTZ pad mark: a pad is open for `slot`; closing clears it only while it names that slot.
    virtual void SetPtzPadMark(int slot, bool open) = 0;
    virtual int DateFormat() const = 0;
};
