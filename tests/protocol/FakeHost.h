// A connection host that records what a connection asks of it, for tests that drive a connection
// without a main window.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sys/Thread.h"
#include "protocol/ConnectionHost.h"
#include "protocol/EMapLive.h"

namespace conntest {

// Stands in for a connection's host: it records the posts, log entries and slot changes a
// connection asks for, and answers queries from plain fields that a test sets. One slot record
// serves whatever slot number is passed, so a host suits a single slot. The posts, the record, the
// program log and the events are guarded by the mutex m, since bodies given to StartWorker run
// beside the test's own thread. Screens, panels and buffers are answered with null or false.
class FakeHost : public IConnectionHost {
public:
    struct Message {
        ConnId who;
        PostTarget target;
        UINT msg;
        WPARAM w;
        LPARAM l;
    };
    void Post(ConnId who, PostTarget target, UINT msg, WPARAM w, LPARAM l) override {
        std::lock_guard<std::mutex> g(m);
        posts.push_back({who, target, msg, w, l});
    }
    ConnSlotRecord GetSlotRecord(int) const override {
        std::lock_guard<std::mutex> g(m);
        return record;
    }
    void SetSlotRecord(int, const ConnSlotRecord& r) override {
        std::lock_guard<std::mutex> g(m);
        record = r;
    }
    void SetSlotState(int, int state) override {
        std::lock_guard<std::mutex> g(m);
        // A record whose state is 0 stays at 0 whatever is passed; SetSlotRecord is the way to
        // leave it.
        if (record.state != 0) record.state = state;
    }
    void ClearSlotRecord(int) override {
        std::lock_guard<std::mutex> g(m);
        record = ConnSlotRecord{};
    }
    CDvrConnection* SlotConnection(int) const override { return nullptr; }
    bool PlaceConnection(int, CDvrConnection*) override { return false; }
    void ClearSlotIf(int, const CDvrConnection*) override {}
    void DisconnectSlot(int slot, HTREEITEM, DWORD) override { disconnects.push_back(slot); }
    void StartAutoConnect(int slot) override { reconnects.push_back(slot); }
    void WriteProgramLog(int, int kind, int subKind, int, const char*, const char*) override {
        std::lock_guard<std::mutex> g(m);
        // Packs both numbers into one entry: kind 2 with subKind 5 is stored as 0x205. They stay
        // apart only while subKind is within 0 to 255.
        programLog.push_back(kind << 8 | subKind);
    }
    void WriteConnectionEvent(const char*, const char* state, const char* detail, const char*,
                              BOOL) override {
        std::lock_guard<std::mutex> g(m);
        // Both strings must be non-null; tests compare the joined form, state before the bar.
        events.push_back(std::string(state) + "|" + detail);
    }
    bool StartWorker(std::function<void()> body, std::atomic<DWORD>* idOut) override {
        return BeginThread(std::move(body), idOut);
    }
    bool FindSiteCameraNames(const char*, const char*,
                             char[kSiteCameraNames][kSiteCameraNameSize]) const override {
        return false;
    }
    void FillSiteChannels(int, int channels, HTREEITEM) override { filledChannels = channels; }
    bool HasAudioOut() const override { return audioOut; }
    IEMapLive* EMapLive() override { return emapLive.load(); }
    CEMapWindowGate::Use UseEMapLive() override {
        // With a gate set, emapLive is not read here; without one the Use is made straight from
        // that pointer, which may be null.
        return emapGate ? emapGate->Enter() : CEMapWindowGate::Use(emapLive.load());
    }
    bool IsHealthCheckOpen() const override { return healthCheckOpen; }
    // A host without screens, panels, buffers or device windows: what a connection does alone.
    ILiveScreenHost* LiveScreens() override { return nullptr; }
    IVideoThreadHost* VideoThreadHost() override { return nullptr; }
    bool IsRemoteSetupActive() const override { return false; }
    IRemotePanel* CreateRemotePanel(int) override { return nullptr; }
    IRemotePlayHost* RemotePlayHost() override { return nullptr; }
    BYTE* AcquireTransferBuffer(const CDvrConnection*) override { return nullptr; }
    void ReleaseTransferBuffer(const CDvrConnection*) override {}
    ITransferWriter* CreateTransferWriterOld(int, int, DWORD, DWORD) override { return nullptr; }
    DvrDB* MainDvrDB() override { return nullptr; }
    DbImageSet* MainDbImages() override { return nullptr; }
    IDeviceWindows* DeviceWindows() override { return nullptr; }
    void ShowRemoteSetupError() override {}
    void SetPtzPadMark(int, bool) override {}
    int DateFormat() const override { return 0; }

    // Returns a copy made under the lock, so a test can walk it while the connection goes on
    // posting.
    std::vector<Message> Posts() const {
        std::lock_guard<std::mutex> g(m);
        return posts;
    }
    // Filters the copy from Posts() and keeps its order. Posts() locks m itself, so m must not be
    // held here: a std::mutex cannot be locked twice by one thread.
    std::vector<Message> Posts(UINT msg) const {
        std::vector<Message> out;
        for (const auto& p : Posts())
            if (p.msg == msg) out.push_back(p);
        return out;
    }

    mutable std::mutex m;
    std::vector<Message> posts;
    ConnSlotRecord record;
    std::vector<int> programLog;
    std::vector<std::string> events;
    std::vector<int> disconnects, reconnects;
    // Stays -1 until FillSiteChannels is called, which tells a call with 0 channels from no call.
    std::atomic<int> filledChannels{-1};
    bool audioOut = true;
    bool healthCheckOpen = true;
    std::atomic<IEMapLive*> emapLive{nullptr};  // the e-map window, while a test holds it open
    // Set: the window is reached through this gate, as the program's host reaches it.
    CEMapWindowGate* emapGate = nullptr;
};

}  // namespace conntest
