// A page declared from the pattern's row table over real fields of the record, one row of each kind,
// for the window's and the end-to-end tests; and a host that answers with given facts.
#pragma once

#include <vector>

#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupHost.h"
#include "setup/SetupPage.h"

namespace setuptest {

// The Choice row points at this array and states its length as 3, so both change together.
inline constexpr UINT kTestChoices[] = {IDS_GLOBAL, IDS_BASIC, IDS_SMART};
// The enumerators index kTestRows and must keep its order: kRowSlider is 2, the entry with ids 802
// and 822. kRowCount stays last so that it equals the number of rows.
enum TestRow { kRowChoice, kRowOnOff, kRowSlider, kRowNumber, kRowText, kRowCheck, kRowV810, kRowCount };
// Three rows before the last and the last itself draw on per-camera fields; those over cam_covert
// use indexes 0, 3 and 5, so editing one leaves the others' bytes alone.
inline constexpr SetupRow kTestRows[] = {
    {800, 820, IDS_SPOT_SETTING, SetupRowKind::Choice, FieldOf(db::spot_mode), 0, kTestChoices, 3, 0, 0, 0,
     140},
    {801,
     821,
     IDS_CAMERA_COVERT,
     SetupRowKind::OnOff,
     FieldOf(db::cam_covert),
     0,
     nullptr,
     0,
     0,
     0,
     1,
     100,
     0,
     {},
     23},
    {802,
     822,
     IDS_CAMERA_SETTING,
     SetupRowKind::Slider,
     FieldOf(db::cam_brightness),
     1,
     nullptr,
     0,
     0,
     100,
     2,
     100,
     0,
     {},
     46},
    {803,
     823,
     IDS_DURATION,
     SetupRowKind::Number,
     FieldOf(db::post_alarm_duration),
     0,
     nullptr,
     0,
     1,
     999,
     3,
     100,
     0,
     {},
     69},
    {804,
     824,
     IDS_CAMERA_NAME,
     SetupRowKind::Text,
     FieldOf(db::cam_title),
     2,
     nullptr,
     0,
     0,
     0,
     4,
     160,
     0,
     {},
     92},
    {805,
     825,
     IDS_CAMERA_COVERT,
     SetupRowKind::Check,
     FieldOf(db::cam_covert),
     3,
     nullptr,
     0,
     0,
     0,
     5,
     15,
     0,
     {},
     115},
    // Families 8 and 10 only.
    {806,
     826,
     IDS_SMART,
     SetupRowKind::OnOff,
     FieldOf(db::cam_covert),
     5,
     nullptr,
     0,
     0,
     0,
     6,
     100,
     0,
     {kGroupVX3020N, 0, 0, kFlagNone},
     138},
};
// Catches a row added to only one of enum and table, but not two rows swapped.
static_assert(std::size(kTestRows) == kRowCount);

// What the test pages saw; it outlives them.
struct PageLog {
    int leaves = 0;
    std::vector<DWORD> times;
};

class CTestPage : public CSetupPage {
public:
    explicit CTestPage(PageLog* log = nullptr) : CSetupPage(155, kTestRows), m_log(log) {}
    // Counts the call before the base class does its own work.
    void BeforeLeave() override {
        if (m_log) ++m_log->leaves;
        CSetupPage::BeforeLeave();
    }
    // Only records the time; the base class is not called.
    void OnDvrTime(DWORD t) override {
        if (m_log) m_log->times.push_back(t);
    }

private:
    // Not owned, and may be null, in which case nothing is recorded.
    PageLog* m_log;
};

// Installs the test page as the Camera Setting page (or another), taking every picker's results.
inline void UseTestPage(CRemoteSetupDlg& dlg, CTestPage** made = nullptr, PageLog* log = nullptr,
                        SetupSwitch sw = SetupSwitch::CameraSetting) {
    // The factory keeps `made` and `log` as plain pointers, so what they point to must live as
    // long as the window can build pages. Each new page overwrites `*made`.
    dlg.SetPageFactory(
        sw,
        [made, log](CRemoteSetupDlg&, int, int) {
            auto* p = new CTestPage(log);
            if (made) *made = p;
            return p;
        },
        kResultList | kResultSlider | kResultNumber);
}

struct FakeHost : ISetupHost {
    SetupFacts facts;
    int timeRequests = 0, initNotices = 0;
    std::vector<HWND> registered;
    SetupFacts Facts() const override { return facts; }
    // Counts the request even when it then answers false for an unconnected recorder.
    bool RequestDvrTime() override {
        ++timeRequests;
        return facts.connected;
    }
    void PostInitializeNotice(HWND) override { ++initNotices; }
    void RegisterWindow(HWND h) override { registered.push_back(h); }
    // Removes every equal handle; an unknown one changes nothing.
    void UnregisterWindow(HWND h) override { std::erase(registered, h); }
    void GrabChannelPicture(IPictureHolder&, int, bool) override {}
    bool SendTestMail(const BYTE*, int) override { return false; }
};

// Fields not set here keep the defaults of SetupFacts.
inline SetupFacts Connected(int product, int channels = 16) {
    SetupFacts f;
    f.connected = true;
    f.productNumber = product;
    f.channelNum = channels;
    return f;
}

}  // namespace setuptest
