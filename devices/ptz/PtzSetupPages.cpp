#include "devices/ptz/PtzSetupPages.h"

#include "devices/ptz/SetupPtzControllerPage.h"
#include "devices/ptz/SetupPtzLimitPage.h"
#include "devices/ptz/SetupPtzSetupPage.h"
#include "devices/ptz/SetupSerialSetupPage.h"

CSetupPage* MakePtzSetupPage(SetupSwitch sw) {
    switch (sw) {
        case SetupSwitch::PtzSetup:
            return new CSetupPtzSetupPage;
        case SetupSwitch::PtzLimit:
            return new CSetupPtzLimitPage;
        case SetupSwitch::PtzController:
            return new CSetupPtzControllerPage;
        case SetupSwitch::SerialSetup:
            return new CSetupSerialSetupPage;
        default:
            return nullptr;
    }
}

void InstallPtzSetupPages(CRemoteSetupDlg& dlg) {
    for (SetupSwitch sw : {SetupSwitch::PtzSetup, SetupSwitch::PtzLimit, SetupSwitch::PtzController,
                           SetupSwitch::SerialSetup}) {
        BYTE results = 0;
        for (const SetupPageRow& r : SetupPageTable())
            if (r.sw == sw) results |= r.results;
        dlg.SetPageFactory(
            sw, [sw](CRemoteSetupDlg&, int, int) { return MakePtzSetupPage(sw); }, results);
    }
}
