// What the older pages' tests share: a host that records registrations, records built from hand-written
// network-order bytes, a byte diff, and a modal run of a page driven once its loop runs.
#pragma once

#include <QTimer>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "records/OldDvrDB.h"
#include "setup/old/OldSetupPages.h"
#include "support/ByteFixture.h"
#include "support/TestSupport.h"

namespace oldsetuptest {

struct OldPageFakeHost final : ISetupHost {
    SetupFacts Facts() const override { return {}; }
    bool RequestDvrTime() override {
        ++timeRequests;
        return false;
    }
    void PostInitializeNotice(HWND) override {}
    void RegisterWindow(HWND h) override { registered.push_back(h); }
    void UnregisterWindow(HWND h) override { unregistered.push_back(h); }
    void GrabChannelPicture(IPictureHolder&, int, bool) override {}
    bool SendTestMail(const BYTE*, int) override { return false; }
    std::vector<HWND> registered, unregistered;
    int timeRequests = 0;
};

// Records as the connection hands them over: network-order bytes converted to host order.
template <class Rec>
inline Rec OldPageRecord(const std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>>& runs) {
    Rec r;
    const auto b = ztest::Fixture(r.Size(), runs);
    std::memcpy(r.Bytes(), b.data(), b.size());
    r.ToHostOrder();
    return r;
}

inline std::set<int> OldPageDiff(const DbRecord& a, const DbRecord& b) {
    std::set<int> out;
    for (std::size_t i = 0; i < a.Size() && i < b.Size(); ++i)
        if (a.Bytes()[i] != b.Bytes()[i]) out.insert(static_cast<int>(i));
    return out;
}

// A modal run of the page, driven once its loop runs; a watchdog owned by the case ends a page the
// clicks did not end, so the case fails instead of waiting.
struct OldPageRun {
    OldPageFakeHost host;
    std::unique_ptr<COldSetupPage> page;
    QTimer start, guard, sub;
    COldSetupDialog* subDlg = nullptr;
    std::function<void(COldSetupDialog&)> driveSub;

    OldPageRun(int code, int kind, int version, const DbRecord& r2200, const DbRecord& r1280,
               DWORD extFlag = 0) {
        OldPageArgs a;
        a.extFlag = extFlag;
        a.modelKind = kind;
        a.dbVersion = version;
        a.slot = 3;
        a.host = &host;
        page = CreateOldSetupPage(code, nullptr, a, r2200, r1280);
        start.setSingleShot(true);
        guard.setSingleShot(true);
        sub.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [this] {
            if (subDlg && subDlg->IsWindow()) subDlg->EndDialog(IDCANCEL);
            if (page->IsWindow()) page->EndDialog(IDCANCEL);
        });
        QObject::connect(&sub, &QTimer::timeout, [this] {
            if (subDlg && driveSub) driveSub(*subDlg);
        });
        page->m_onSubDialog = [this](COldSetupDialog& d) {
            subDlg = &d;
            sub.start(0);
        };
    }
    template <class Page>
    void Run(std::function<void(Page&)> drive) {
        QObject::connect(&start, &QTimer::timeout, [this, drive] { drive(static_cast<Page&>(*page)); });
        start.start(0);
        guard.start(ztest::TimeLimit(15000));
        page->DoModal();
        guard.stop();
    }
};

}  // namespace oldsetuptest
