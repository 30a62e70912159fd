// The setup, PTZ, System Message and firmware windows as the connection sees them, recording every
// call as a line of text; what they answer is set by the test.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/DeviceWindows.h"
#include "records/DbRecord.h"
#include "records/DvrDB.h"

namespace conntest {

// Funnels the calls of the windows, panels and dialogs into one list of text lines, so a test can
// check their order across objects. Each nested type reaches that list through its pointer w back
// to this object, which therefore has to outlive the upgrade dialogs it hands out. The panels are
// members returned as plain pointers, while the upgrade dialogs are new objects that the caller
// owns.
class FakeDeviceWindows : public IDeviceWindows {
public:
    struct Pad : IPtzPad {
        FakeDeviceWindows* w;
        int zoom = 0;
        void Focus() override { w->Note("pad focus"); }
        void Close() override { w->Note("pad close"); }
        int ZoomMode() const override { return zoom; }
        void EnableKeys(unsigned keys, bool on) override {
            w->Note("pad keys " + std::to_string(keys) + (on ? " on" : " off"));
        }
        void SetPresetKeysState(int s) override { w->Note("pad preset state " + std::to_string(s)); }
    };
    struct Preset : IPtzPresetPanel {
        FakeDeviceWindows* w;
        void SetModeFocusRepaint(int mode) override { w->Note("preset mode " + std::to_string(mode)); }
        void Close() override { w->Note("preset close"); }
    };
    struct Dome : IDomeMenuPanel {
        FakeDeviceWindows* w;
        void FocusRepaint() override { w->Note("dome focus"); }
        void Close() override { w->Note("dome close"); }
    };
    struct OldFw : IOldFwUpgradeDlg {
        FakeDeviceWindows* w;
        void SetRecorderVersions(const BYTE* d, int n) override {
            // The lock is taken here rather than through Note, so the bytes and their line appear
            // together; calling Note while holding m would lock a non-recursive mutex twice.
            std::lock_guard<std::mutex> g(w->m);
            w->versions.assign(d, d + n);
            w->calls.push_back("old fw versions");
        }
        void SetBootBanner(const char* t, int n) override {
            std::lock_guard<std::mutex> g(w->m);
            // The text ends at the first zero byte or after n bytes, so it needs no terminator.
            w->banner.assign(t, strnlen(t, static_cast<std::size_t>(n)));
            w->calls.push_back("old fw banner");
        }
    };
    struct NewFw : INewFwUpgradeDlg {
        FakeDeviceWindows* w;
        void SetSlot(int slot) override { w->Note("new fw slot " + std::to_string(slot)); }
        // Leaves no line in the list; only the preset answer goes back.
        int ScanUpgradeFolder() override { return w->scanResult; }
    };

    void Note(const std::string& s) {
        std::lock_guard<std::mutex> g(m);
        calls.push_back(s);
    }
    // Returns a copy, so a test can walk the lines while another thread adds more.
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> g(m);
        return calls;
    }
    // Matches a whole line: after "pad keys 3 on", asking for "pad keys 3" gives false.
    bool Called(const std::string& s) {
        for (const auto& c : Calls())
            if (c == s) return true;
        return false;
    }
    void ClearCalls() {
        std::lock_guard<std::mutex> g(m);
        calls.clear();
    }

    bool RunRemoteSetup(int slot, DvrDB& db) override {
        Note("setup window " + std::to_string(slot));
        // The hook runs without the lock, so it may call Note, and its edits to db stay even when
        // setupOk is false.
        if (editSetup) editSetup(db);
        return setupOk;
    }
    int RunOldSetupPage(const OldSetupPageArgs& a, DbRecord& r2200, DbRecord& r1280) override {
        Note("page " + std::to_string(a.page) + " version " + std::to_string(a.dbVersion));
        if (editPage) editPage(a, r2200, r1280);
        std::lock_guard<std::mutex> g(m);
        // Answers are used up from the front: with {5, 6} the first call returns 5, the second 6,
        // and later ones kOldPageClosed until more are added.
        if (pageAnswers.empty()) return kOldPageClosed;
        const int next = pageAnswers.front();
        pageAnswers.erase(pageAnswers.begin());
        return next;
    }
    bool OpenWebSetup(const std::string& url, CProcess* launcher) override {
        Note("browser " + url);
        // Without a program to launch, launcher is left untouched and openOk decides; otherwise
        // launcher must not be null and openOk is ignored.
        if (launchWith.empty()) return openOk;
        *launcher = LaunchProgram(launchWith, {url});
        return launcher->Valid();
    }
    void ShowRemoteSetupError() override { Note("Remote Setup Error!!!"); }

    MainGeometry GetMainGeometry() const override { return geometry; }
    IPtzPad* CreatePtzPad(int slot, SOCKET, const ScreenRect& r) override {
        Note("pad create " + std::to_string(slot) + " at " + Rect(r));
        // The same pad comes back on every call, so its zoom carries over, and Close only records
        // a line, leaving the pointer valid.
        return &pad;
    }
    IPtzPresetPanel* CreatePresetPanel(int, SOCKET, int mode, const ScreenRect& r) override {
        Note("preset create mode " + std::to_string(mode) + " at " + Rect(r));
        return &preset;
    }
    IDomeMenuPanel* CreateDomeMenuPanel(int, SOCKET, const ScreenRect& r) override {
        Note("dome create at " + Rect(r));
        return &dome;
    }
    // One bit per channel: with visible at 0x0005, channels 0 and 2 are shown and channel 1 is
    // not.
    bool PtzChannelVisible(int, int, int channel) const override { return (visible >> channel) & 1; }
    void SetTilePtzState(int, int, int channel, int state) override {
        Note("mark ch" + std::to_string(channel) + " " + std::to_string(state));
        // Note has released the lock by now, so the hook can read Calls itself.
        if (onTileMark) onTileMark();
    }
    // Runs in each tile mark, on the thread that marks.
    std::function<void()> onTileMark;
    std::unique_ptr<IOldFwUpgradeDlg> CreateOldFwUpgradeDlg(int slot) override {
        Note("old fw create " + std::to_string(slot));
        auto d = std::make_unique<OldFw>();
        d->w = this;
        return d;
    }
    std::unique_ptr<INewFwUpgradeDlg> CreateNewFwUpgradeDlg(SOCKET, int alpha) override {
        Note("new fw create alpha " + std::to_string(alpha));
        auto d = std::make_unique<NewFw>();
        d->w = this;
        return d;
    }
    void RunSystemMessage(int slot, const SystemMessageList& list, int) override {
        Note("system message " + std::to_string(slot));
        std::lock_guard<std::mutex> g(m);
        // Keeps its own copy of the latest list, replacing the one from an earlier call.
        shown = std::make_unique<SystemMessageList>(list);
    }

    static std::string Rect(const ScreenRect& r) {
        // A rectangle at x 0, y 20, 1280 wide and 1000 high reads "0,20 1280x1000".
        return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.cx) + "x" +
               std::to_string(r.cy);
    }

    // Held while recording calls, versions, banner and shown, and while taking a page answer. The
    // other settings and hooks are read without it, so set them before another thread uses this
    // object.
    std::mutex m;
    std::vector<std::string> calls;
    bool setupOk = true;
    std::function<void(DvrDB&)> editSetup;
    std::vector<int> pageAnswers;
    std::function<void(const OldSetupPageArgs&, DbRecord&, DbRecord&)> editPage;
    bool openOk = true;
    std::string launchWith;  // a program started with the URL as its argument
    MainGeometry geometry{1280, 1024, 0, 20, 1280, 1000};
    WORD visible = 0xFFFF;
    int scanResult = 1;
    std::vector<BYTE> versions;
    std::string banner;
    std::unique_ptr<SystemMessageList> shown;
    Pad pad{};
    Preset preset{};
    Dome dome{};
    FakeDeviceWindows() {
        // The panels start with a null w, and their recording methods go through it, so it is set
        // before any of them can be handed out.
        pad.w = this;
        preset.w = this;
        dome.w = this;
    }
};

}  // namespace conntest
