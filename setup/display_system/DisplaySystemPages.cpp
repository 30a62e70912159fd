#include "setup/display_system/DisplaySystemPages.h"

#include "setup/display_system/SetupBasicPage.h"
#include "setup/display_system/SetupCameraCovertPage.h"
#include "setup/display_system/SetupCameraNamePage.h"
#include "setup/display_system/SetupCameraSettingPage.h"
#include "setup/display_system/SetupCameraStatusPage.h"
#include "setup/display_system/SetupDeinterlacePage.h"

namespace {

constexpr SetupSwitch kDisplaySystemBuilt[] = {
    SetupSwitch::CameraSetting, SetupSwitch::CameraCovert, SetupSwitch::CameraName,
    SetupSwitch::CameraStatus,  SetupSwitch::Deinterlace,  SetupSwitch::SystemBasic,
};

}  // namespace

CSetupPage* MakeDisplaySystemPage(SetupSwitch sw, int family, int, int) {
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
        default:
            return nullptr;
    }
}

void InstallDisplaySystemPages(CRemoteSetupDlg& dlg) {
    for (SetupSwitch sw : kDisplaySystemBuilt) {
        BYTE results = 0;
        for (const SetupPageRow& r : SetupPageTable())
            if (r.sw == sw) results |= r.results;
        dlg.SetPageFactory(
            sw,
            [sw](CRemoteSetupDlg& d, int a, int b) { return MakeDisplaySystemPage(sw, d.m_nFamily, a, b); },
            results);
    }
}
