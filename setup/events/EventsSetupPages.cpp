/*
 * Registers with the remote setup dialog how each event page is made: alarm, beep and e-mail
 * output, sensors, relays and alarm presets. Each registration ties a SetupSwitch value to a small
 * factory and a set of result flags. Where the page differs by model, the factory chooses the
 * class from the dialog's family when it runs; otherwise it builds one class, sometimes passing on
 * a mode or event number.
 */
#include "setup/events/EventsSetupPages.h"

#include "records/ModelFamily.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/events/SetupAlarmPresetPage.h"
#include "setup/events/SetupEmailChannelPage.h"
#include "setup/events/SetupEmailRegistrationPage.h"
#include "setup/events/SetupEmailReportTimePage.h"
#include "setup/events/SetupEventOutPage.h"
#include "setup/events/SetupRelayBitsPage.h"
#include "setup/events/SetupRelaySelectPage.h"
#include "setup/events/SetupSensorDetailPage.h"
#include "setup/events/SetupSensorLinkPage.h"
#include "setup/events/SetupSensorPage.h"

// The factories capture nothing and read m_nFamily from the dialog they are handed, so a family
// set after this call still decides the page. Each returns a new object and keeps no pointer to
// it.
void InstallEventsSetupPages(CRemoteSetupDlg& dlg) {
    dlg.SetPageFactory(
        SetupSwitch::AlarmOut,
        [](CRemoteSetupDlg& d, int, int) -> CSetupPage* {
            // Here the default is the VX3020N page, so K7000 needs its own case, unlike in the
            // switches below.
            switch (SetupGroupOf(d.m_nFamily)) {
                case kGroupK7000:
                    return new CSetupAlarmOutPage_K7000;
                case kGroupP7000:
                    return new CSetupAlarmOutPage_P7000;
                case kGroupP6000:
                    return new CSetupAlarmOutPage_P6000;
                default:
                    return new CSetupAlarmOutPage_VX3020N;
            }
        },
        kResultList | kResultSlider);
    dlg.SetPageFactory(
        SetupSwitch::BeepOut,
        [](CRemoteSetupDlg& d, int, int) -> CSetupPage* {
            // No VX3020N case: that group falls to the K7000 page, as it does for e-mail output
            // and sensors.
            switch (SetupGroupOf(d.m_nFamily)) {
                case kGroupP7000:
                    return new CSetupBeepOutPage_P7000;
                case kGroupP6000:
                    return new CSetupBeepOutPage_P6000;
                default:
                    return new CSetupBeepOutPage_K7000;
            }
        },
        kResultList | kResultSlider);
    dlg.SetPageFactory(
        SetupSwitch::EmailOut,
        [](CRemoteSetupDlg& d, int, int) -> CSetupPage* {
            switch (SetupGroupOf(d.m_nFamily)) {
                case kGroupP7000:
                    return new CSetupEmailOutPage_P7000;
                case kGroupP6000:
                    return new CSetupEmailOutPage_P6000;
                default:
                    return new CSetupEmailOutPage_K7000;
            }
        },
        0);
    dlg.SetPageFactory(
        SetupSwitch::EmailChannel,
        [](CRemoteSetupDlg&, int, int) -> CSetupPage* { return new CSetupEmailChannelPage; }, 0);
    dlg.SetPageFactory(
        SetupSwitch::EmailRegistration,
        [](CRemoteSetupDlg&, int, int) -> CSetupPage* { return new CSetupEmailRegistrationPage; },
        kResultList);
    // The first number selects the page's mode, so one class serves several uses; the second is
    // ignored by every factory here.
    dlg.SetPageFactory(
        SetupSwitch::EmailReportTime,
        [](CRemoteSetupDlg&, int mode, int) -> CSetupPage* { return new CSetupEmailReportTimePage(mode); },
        kResultList | kResultSlider);
    dlg.SetPageFactory(
        SetupSwitch::Sensor,
        [](CRemoteSetupDlg& d, int, int) -> CSetupPage* {
            switch (SetupGroupOf(d.m_nFamily)) {
                case kGroupP7000:
                    return new CSetupSensorPage_P7000;
                case kGroupP6000:
                    return new CSetupSensorPage_P6000;
                default:
                    return new CSetupSensorPage_K7000;
            }
        },
        kResultList);
    dlg.SetPageFactory(
        SetupSwitch::SensorDetail,
        [](CRemoteSetupDlg&, int, int) -> CSetupPage* { return new CSetupSensorDetailPage; },
        kResultList | kResultNumber);
    // The first number is an event here, handed to the constructor; the relay grid below takes it
    // the same way.
    dlg.SetPageFactory(
        SetupSwitch::RelayMap,
        [](CRemoteSetupDlg&, int event, int) -> CSetupPage* { return new CSetupRelayMapPage(event); }, 0);
    dlg.SetPageFactory(
        SetupSwitch::RelayGrid,
        [](CRemoteSetupDlg&, int event, int) -> CSetupPage* { return new CSetupRelayGridPage(event); }, 0);
    dlg.SetPageFactory(
        SetupSwitch::RelaySelect,
        [](CRemoteSetupDlg&, int mode, int) -> CSetupPage* { return new CSetupRelaySelectPage(mode); },
        kResultList);
    dlg.SetPageFactory(
        SetupSwitch::AlarmPreset,
        [](CRemoteSetupDlg& d, int, int) -> CSetupPage* {
            // Tests the exact family, not its group, so any family other than MF_P6000 gets the
            // K7000 page, whatever SetupGroupOf would return for it.
            if (d.m_nFamily == MF_P6000) return new CSetupAlarmPresetPage_P6000;
            return new CSetupAlarmPresetPage_K7000;
        },
        kResultList);
    dlg.SetPageFactory(
        SetupSwitch::SensorLink,
        [](CRemoteSetupDlg&, int, int) -> CSetupPage* { return new CSetupSensorLinkPage; }, 0);
}
