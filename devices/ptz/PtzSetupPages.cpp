/*
 * Picks the dialog templates of the serial setup pages by program and registers a factory for each
 * page with the setup window, so that a page is made only when its factory is called.
 */
#include "devices/ptz/PtzSetupPages.h"

#include "devices/ptz/SetupPtzControllerPage.h"
#include "devices/ptz/SetupPtzLimitPage.h"
#include "devices/ptz/SetupPtzSetupPage.h"
#include "devices/ptz/SetupSerialSetupPage.h"

PtzSetupTemplates PtzSetupTemplatesOf(bool client) {
    // The values follow the field order, so the limit page's 182 comes before the controller
    // page's 181.
    if (client) return {180, 182, 181, 10029};
    return {IDD_SETUP_PTZ_SETUP, IDD_SETUP_PTZ_LIMIT, IDD_SETUP_PTZ_CONTROLLER, IDD_SETUP_SERIAL_SETUP};
}

CSetupPage* MakePtzSetupPage(SetupSwitch sw, bool client) {
    const PtzSetupTemplates t = PtzSetupTemplatesOf(client);
    switch (sw) {
        case SetupSwitch::PtzSetup:
            return new CSetupPtzSetupPage(t.ptzSetup);
        case SetupSwitch::PtzLimit:
            return new CSetupPtzLimitPage(t.ptzLimit);
        case SetupSwitch::PtzController:
            return new CSetupPtzControllerPage(t.ptzController);
        case SetupSwitch::SerialSetup:
            return new CSetupSerialSetupPage(t.serialSetup);
        default:
            return nullptr;
    }
}

void InstallPtzSetupPages(CRemoteSetupDlg& dlg, bool client) {
    for (SetupSwitch sw : {SetupSwitch::PtzSetup, SetupSwitch::PtzLimit, SetupSwitch::PtzController,
                           SetupSwitch::SerialSetup}) {
        // If a switcher has several rows in the table, their result bits are combined.
        BYTE results = 0;
        for (const SetupPageRow& r : SetupPageTable())
            if (r.sw == sw) results |= r.results;
        // The factory captures sw and client by value because it outlives this loop.
        dlg.SetPageFactory(
            sw, [sw, client](CRemoteSetupDlg&, int, int) { return MakePtzSetupPage(sw, client); }, results);
    }
}
