/*
 * Connects the display and system entries of the setup window to their page classes.
 * InstallDisplaySystemPages registers one factory per listed switch, along with the result flags
 * gathered from the page table. When a factory runs, it passes the dialog's current family and two
 * arguments to MakeDisplaySystemPage, which creates the page. Some switches have one class for
 * every family, while others choose a variant by the family's group.
 */
#include "setup/display_system/DisplaySystemPages.h"

#include "setup/display_system/SetupAccountPage.h"
#include "setup/display_system/SetupBasicPage.h"
#include "setup/display_system/SetupCameraCovertPage.h"
#include "setup/display_system/SetupCameraNamePage.h"
#include "setup/display_system/SetupCameraSettingPage.h"
#include "setup/display_system/SetupCameraStatusPage.h"
#include "setup/display_system/SetupDeinterlacePage.h"
#include "setup/display_system/SetupDstSetupPage.h"
#include "setup/display_system/SetupEtcPage.h"
#include "setup/display_system/SetupLiveChannelPage.h"
#include "setup/display_system/SetupNtpSetupPage.h"
#include "setup/display_system/SetupOsdSettingPage.h"
#include "setup/display_system/SetupSmartPage.h"
#include "setup/display_system/SetupSpotEtcPage.h"
#include "setup/display_system/SetupSpotSettingPage.h"

namespace {

// A new page needs an entry here and a case in MakeDisplaySystemPage. With the entry alone its
// factory returns null; with the case alone no factory is registered here.
constexpr SetupSwitch kDisplaySystemBuilt[] = {
    SetupSwitch::CameraSetting, SetupSwitch::CameraCovert, SetupSwitch::CameraName, SetupSwitch::CameraStatus,
    SetupSwitch::Deinterlace,   SetupSwitch::SystemBasic,  SetupSwitch::Account,    SetupSwitch::LiveChannel,
    SetupSwitch::OsdSetting,    SetupSwitch::DstSetup,     SetupSwitch::NtpSetup,   SetupSwitch::SpotSetting,
    SetupSwitch::SpotEtc,       SetupSwitch::Etc,          SetupSwitch::Smart,
};

// Groups without a case of their own, kGroupVX3020N among them, get the K7000 page, unlike the OSD
// and basic pages, which have a VX3020N variant.
CSetupAccountPage* DisplaySystemAccountPage(int family) {
    switch (SetupGroupOf(family)) {
        case kGroupP7000:
            return new CSetupAccountPage_P7000;
        case kGroupP6000:
            return new CSetupAccountPage_P6000;
        default:
            return new CSetupAccountPage_K7000;
    }
}

}  // namespace

// Returns a new page that nothing here keeps or deletes, or null when the switch, or the family
// for that switch, has no page.
CSetupPage* MakeDisplaySystemPage(SetupSwitch sw, int family, int arg1, int arg2) {
    switch (sw) {
        case SetupSwitch::CameraSetting:
            return new CSetupCameraSettingPage;
        case SetupSwitch::CameraCovert:
            return new CSetupCameraCovertPage;
        case SetupSwitch::CameraName:
            return new CSetupCameraNamePage;
        case SetupSwitch::CameraStatus:
            return new CSetupCameraStatusPage;
        case SetupSwitch::Deinterlace:
            return new CSetupDeinterlacePage;
        case SetupSwitch::Account: {
            // arg1: returning from the Live CH page, arg2 the user it was opened for.
            CSetupAccountPage* p = DisplaySystemAccountPage(family);
            // Exactly 1 marks a return; other values of arg1 open the page normally, though arg2
            // is still passed along.
            p->SetReturn(arg1 == 1, arg2);
            return p;
        }
        case SetupSwitch::OsdSetting:
            switch (SetupGroupOf(family)) {
                case kGroupP7000:
                    return new CSetupOsdSettingPage_P7000;
                case kGroupP6000:
                    return new CSetupOsdSettingPage_P6000;
                case kGroupVX3020N:
                    return new CSetupOsdSettingPage_VX3020N;
                default:
                    return new CSetupOsdSettingPage_K7000;
            }
        case SetupSwitch::LiveChannel:
            // Here arg1 is not a return flag: it goes unchanged to the page's constructor, and
            // arg2 is unused.
            return new CSetupLiveChannelPage(arg1);
        case SetupSwitch::DstSetup:
            return new CSetupDstSetupPage;
        case SetupSwitch::NtpSetup:
            return new CSetupNtpSetupPage;
        case SetupSwitch::SystemBasic:
            switch (SetupGroupOf(family)) {
                case kGroupP7000:
                    return new CSetupBasicPage_P7000;
                case kGroupP6000:
                    return new CSetupBasicPage_P6000;
                case kGroupVX3020N:
                    return new CSetupBasicPage_VX3020N;
                default:
                    return new CSetupBasicPage_K7000;
            }
        case SetupSwitch::SpotSetting:
            return new CSetupSpotSettingPage;
        case SetupSwitch::SpotEtc:
            return new CSetupSpotEtcPage;
        case SetupSwitch::Smart:
            return new CSetupSmartPage;
        case SetupSwitch::Etc:
            // Just two groups have this page. The switch is registered for every family all the
            // same, so its factory can return null and the code that calls it must expect that.
            switch (SetupGroupOf(family)) {
                case kGroupP7000:
                    return new CSetupEtcPage_P7000;
                case kGroupP6000:
                    return new CSetupEtcPage_P6000;
                default:
                    return nullptr;
            }
        default:
            return nullptr;
    }
}

void InstallDisplaySystemPages(CRemoteSetupDlg& dlg) {
    for (SetupSwitch sw : kDisplaySystemBuilt) {
        // A switch can have several rows in the table, so their flags are combined: rows with 1
        // and 4 give 5. A switch without a row is registered with 0.
        BYTE results = 0;
        for (const SetupPageRow& r : SetupPageTable())
            if (r.sw == sw) results |= r.results;
        dlg.SetPageFactory(
            sw,
            [sw](CRemoteSetupDlg& d, int a, int b) { return MakeDisplaySystemPage(sw, d.m_nFamily, a, b); },
            results);
    }
}
