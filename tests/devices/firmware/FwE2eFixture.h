// The firmware dialogs' end-to-end fixture: an in-process recorder with its inventory and faults, a
// logged-in connection, and the dialogs of both generations made as the main window makes them.
#pragma once

#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "app/DeviceWindows.h"
#include "app/MainMessages.h"
#include "devices/firmware/FwUpgradeDlg.h"
#include "devices/firmware/FwUpgradeExDlg.h"
#include "protocol/SetupTestUtil.h"
#include "support/UiTestSupport.h"

namespace fwe2e {

using namespace conntest;

inline std::vector<std::uint8_t> FwE2eImage(const char* name, std::uint32_t time, std::size_t data) {
    std::vector<std::uint8_t> f(64 + data, 0);
    for (std::size_t i = 0; i < data; ++i) f[64 + i] = static_cast<std::uint8_t>(i * 11 + 5);
    bo::WriteBE32(f.data(), 0x27051956);
    bo::WriteBE32(f.data() + 8, time);
    bo::WriteBE32(f.data() + 12, static_cast<std::uint32_t>(data));
    bo::WriteBE32(f.data() + 24,
                  static_cast<std::uint32_t>(crc32(0L, f.data() + 64, static_cast<uInt>(data))));
    std::memcpy(f.data() + 32, name, std::strlen(name));
    bo::WriteBE32(f.data() + 4, static_cast<std::uint32_t>(crc32(0L, f.data(), 64)));
    return f;
}

// A recorder whose inventory is set before a second login, so that login reports it; the connection's
// posts for the firmware dialog are handed to it, and closes handled as the main window does.
struct FwE2e {
    FwE2e(int family, int generation, const std::vector<SimFirmwareImage>& inventory,
          const SimFwFaults& faults = {})
        : t(family, generation) {
        t.rec.Firmware().SetInventory(inventory);
        t.rec.Firmware().SetFaults(faults);
        ok = t.ok && t.Connect(&slot, &c, &conn, "127.0.0.1:firmware");
        std::filesystem::create_directories(Folder());
    }
    std::filesystem::path Folder() const { return std::filesystem::path(t.f.dir.path()) / "Upgrade"; }
    void Write(const char* name, const std::vector<std::uint8_t>& b) {
        std::ofstream(Folder() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
    }
    void Forward(CWnd& wnd) {
        const auto all = t.f.poster.Take();
        for (; next < all.size(); ++next) {
            const Posted& p = all[next];
            if (p.target == PostTarget::FwUpgrade && wnd.IsWindow()) {
                wnd.SendMessage(p.msg, p.w, p.l);
                if (onForward) onForward(p.msg);
            }
            if (p.msg == WM_CONN_CLOSED) t.f.dlg.OnConnClosed(p.w, p.l);
        }
    }
    bool PumpUntil(CWnd& wnd, const std::function<bool()>& done) {
        return ztest::PumpUntil(
            [&] {
                Forward(wnd);
                return done();
            },
            ztest::TimeLimit(20000));
    }
    int MainPosts(UINT msg, WPARAM w, LPARAM l) {
        int n = 0;
        for (const auto& p : t.f.poster.Take())
            n += p.target == PostTarget::Main && p.msg == msg && p.w == w && p.l == l;
        return n;
    }
    std::unique_ptr<CFwUpgradeExDlg> NewDialog() {
        CCmsDlg* main = &t.f.dlg;
        auto d = std::make_unique<CFwUpgradeExDlg>(main, [main](int s) { return MakeMainFwHost(*main, s); });
        d->SetSlot(slot);
        return d;
    }

    SetupLogged t;
    int slot = -1, conn = 0;
    CDvrConnection* c = nullptr;
    bool ok = false;
    std::size_t next = 0;
    std::function<void(UINT)> onForward;  // after each answer handed to the dialog
};

inline std::vector<SimFirmwareImage> FwE2eNewerInventory() {
    std::vector<SimFirmwareImage> inv(6);
    inv[0] = {"Boot-K70001", 1000};
    inv[3] = {"KERNEL K7000", 1000};
    inv[5] = {"APP K7000", 1000};
    return inv;
}

// K7000 1.2: the layout with the player row.
inline const int kFwE2eKernelRow = GetTypeToIdx(FwRowLayout::WithPlayer, 3);
inline const int kFwE2eAppRow = GetTypeToIdx(FwRowLayout::WithPlayer, 5);

inline std::vector<SimFirmwareImage> FwE2eOlderInventory() {
    return {{"vuboot3021", 10},
            {"FPGA K3021", 10},
            {"KERNEL K3021", 10},
            {"RAMDISK K3021", 10},
            {"APP K3021", 10}};
}

// The older check as the log list starts it: the answer, then the dialog on the recorder it describes.
inline std::unique_ptr<CFwUpgradeDlg> FwE2eOlderDialog(FwE2e& e) {
    CMainDeviceWindows windows(e.t.f.dlg);
    auto check = windows.CreateOldFwUpgradeDlg(e.slot);
    const std::uint8_t words[16] = {0, 0, 0, 0x10, 0, 0, 0, 0x20, 0, 0, 0, 0x30, 0, 0, 0, 0x40};
    check->SetRecorderVersions(words, 16);
    auto* made = dynamic_cast<CFwOldCheck*>(check.get());
    return std::make_unique<CFwUpgradeDlg>(&e.t.f.dlg, MakeMainFwHost(e.t.f.dlg, e.slot), made->Recorder());
}

}  // namespace fwe2e
