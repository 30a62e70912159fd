/*
 * Opens the remote setup window from a test's main window, drives it, and tells which bytes of the
 * record changed. SetupMainWindow answers the password prompt and collects message boxes.
 * SetupWindowDrive installs a hook that copies the record when the window opens, and a ModalDriver
 * that runs the test's action on it. Both are set up in the constructor, so the drive must exist
 * before Open is called, and the SetupMainWindow must outlive it.
 */
#include "SetupEndToEnd.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "SiteSupport.h"
#include "UiTestSupport.h"
#include "app/ZelkomApp.h"
#include "records/DbImageLayout.h"
#include "records/DvrDB.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupHost.h"

namespace ztest {

SimConfig SetupSimConfig(int family, int channels) {
    SimConfig sc;
    sc.family = family;
    sc.user = "admin";
    sc.password = "pw";
    sc.channels = channels;
    return sc;
}

SimSetupConfig SetupRecord(BYTE major, BYTE minor) {
    SimSetupConfig s;
    s.dbMajor = major;
    s.dbMinor = minor;
    return s;
}

std::set<int> ChangedBytes(const BYTE* a, const BYTE* b, std::size_t n) {
    std::set<int> out;
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) out.insert(static_cast<int>(i));
    return out;
}

// Only the common length is compared, so extra bytes at the end of the longer run are not
// reported.
std::set<int> ChangedBytes(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    return ChangedBytes(a.data(), b.data(), std::min(a.size(), b.size()));
}

// Shifts each offset by the distance between its block's place in the record and in the image:
// with db 100, length 10 and image 300, offset 104 becomes 304, while 110 is outside. Offsets in
// no block are dropped. The family must have a layout, as the result is dereferenced.
std::set<int> ImageOffsetsOf(int family, const std::set<int>& working) {
    std::set<int> out;
    for (const DbBlock& b : DbBlockMap(*DbImageLayoutForFamily(family)))
        for (int off : working)
            if (off >= b.db && off < b.db + b.length) out.insert(b.image + off - b.db);
    return out;
}

// As the base of SetupMainWindow this runs before dlg is constructed, so HOME is already in place
// for it. The home member is declared after dir and is therefore destroyed first, before the
// folder is removed.
SetupHome::SetupHome(bool own) {
    if (!own) return;
    dir.emplace();
    home.emplace("HOME", dir->path().c_str());
}

SetupMainWindow::SetupMainWindow(bool ownHome) : SetupHome(ownHome) {}

SetupMainWindow::~SetupMainWindow() {
    Destroy();
}

void SetupMainWindow::Create() {
    dlg.m_showBox = [this](const CString& l) { boxes.push_back(l); };
    // Remote Setup asks the login's password first.
    dlg.m_askPassword = [](CString& out) {
        out = "pw";
        return true;
    };
    dlg.App().SetDeviceWindows(&windows);
    ASSERT_TRUE(dlg.Create(103));
}

int SetupMainWindow::Connect(int port, const char* group) {
    if (!RegisterLocalSite(group, port)) return -1;
    Create();
    return ConnectLocalSite(dlg, group, port);
}

// The windows member is destroyed before dlg, so the app's pointer to it is cleared here. The
// IsWindow test lets the destructor call this again after a test has done so.
void SetupMainWindow::Destroy() {
    if (dlg.IsWindow()) dlg.DestroyWindow();
    dlg.App().SetDeviceWindows(nullptr);
}

struct SetupWindowDrive::Impl {
    SetupMainWindow* w = nullptr;
    std::vector<BYTE> recordBefore;
    std::function<void(CRemoteSetupDlg&)> onOpen;
    QTimer closer;
    std::optional<ModalDriver> driver;
};

SetupWindowDrive::SetupWindowDrive(SetupMainWindow& w, std::function<void(CRemoteSetupDlg&)> act, int limitMs)
    : m_p(std::make_unique<Impl>()) {
    m_p->w = &w;
    // Each tick closes just the active modal window, so nested ones go one after another, from the
    // innermost out.
    QObject::connect(&m_p->closer, &QTimer::timeout, [] {
        if (QWidget* m = QApplication::activeModalWidget()) m->close();
    });
    w.windows.m_onRemoteSetup = [impl = m_p.get()](CRemoteSetupDlg& d) {
        // The copy is taken before onOpen runs, so whatever that callback changes in the record
        // counts as a change.
        impl->recordBefore.assign(d.m_pDB->Bytes(), d.m_pDB->Bytes() + d.m_pDB->Size());
        if (impl->onOpen) impl->onOpen(d);
    };
    m_p->driver.emplace([&w]() -> CWnd* { return w.windows.RunningSetup(); },
                        [act = std::move(act)](CWnd& wnd) { act(static_cast<CRemoteSetupDlg&>(wnd)); },
                        WM_SETUP_CLOSE, limitMs);
}

SetupWindowDrive::~SetupWindowDrive() {
    // The hook holds a bare pointer to Impl, which is about to be freed.
    m_p->w->windows.m_onRemoteSetup = nullptr;
}

void SetupWindowDrive::OnOpen(std::function<void(CRemoteSetupDlg&)> f) {
    m_p->onOpen = std::move(f);
}

void SetupWindowDrive::Open() {
    m_p->w->dlg.OnSiteMenuCommand(22023);
}

void SetupWindowDrive::CloseModals() {
    m_p->closer.start(50);
}

void SetupWindowDrive::StopClosingModals() {
    m_p->closer.stop();
}

bool SetupWindowDrive::Acted() const {
    return m_p->driver->Acted();
}

std::string SetupWindowDrive::Report() const {
    return m_p->driver->Report();
}

std::string SetupWindowDrive::ReportWithBoxes() const {
    std::string out = Report();
    for (const CString& b : m_p->w->boxes) out += std::string("; box \"") + b.c_str() + "\"";
    return out;
}

const std::vector<BYTE>& SetupWindowDrive::RecordBefore() const {
    return m_p->recordBefore;
}

// Empty until the window has opened, because there is no earlier copy to compare with.
std::set<int> SetupWindowDrive::WorkingChanges() const {
    const DvrDB& after = m_p->w->dlg.App().WorkingRecord();
    const std::vector<BYTE>& before = m_p->recordBefore;
    return ChangedBytes(before.data(), after.Bytes(), std::min(before.size(), after.Size()));
}

}  // namespace ztest
