/*
 * Registers with the setup window one factory for each of five page switches. A factory runs with
 * the dialog it is given and returns a newly allocated page, so registering builds no page by
 * itself.
 */
#include "setup/schedule/AreaSchedulePages.h"

#include "setup/RemoteSetupDlg.h"
#include "setup/schedule/AudioConfigPage.h"
#include "setup/schedule/MotionAreaPage.h"
#include "setup/schedule/PrivacyRegionPage.h"
#include "setup/schedule/RecordPriorityPage.h"
#include "setup/schedule/ScheduleTablePage.h"

void RegisterAreaSchedulePages(CRemoteSetupDlg& dlg) {
    dlg.SetPageFactory(
        SetupSwitch::MotionArea,
        [](CRemoteSetupDlg&, int, int) -> CSetupPage* { return new CSetupMotionAreaPage; }, 0);
    dlg.SetPageFactory(
        SetupSwitch::PrivacyRegion,
        [](CRemoteSetupDlg&, int, int) -> CSetupPage* { return new CSetupPrivacyRegionPage; }, 0);
    dlg.SetPageFactory(
        SetupSwitch::RecordPriority,
        [](CRemoteSetupDlg&, int, int) -> CSetupPage* { return new CSetupRecordPriorityPage; }, kResultList);
    // The audio page takes its choices back through OnListPopupResult, hence kResultList here.
    dlg.SetPageFactory(
        SetupSwitch::AudioConfig,
        [](CRemoteSetupDlg&, int, int) -> CSetupPage* { return new CSetupAudioConfigPage; }, kResultList);
    dlg.SetPageFactory(
        SetupSwitch::ScheduleTable,
        [](CRemoteSetupDlg& d, int, int) -> CSetupPage* {
            // The family is read when the page is built, not at registration. Groups other than
            // P6000 and P7000 share the K7000 table.
            switch (SetupGroupOf(d.m_nFamily)) {
                case kGroupP6000:
                    return new CSetupScheduleTablePage_P6000;
                case kGroupP7000:
                    return new CSetupScheduleTablePage_P7000;
                default:
                    return new CSetupScheduleTablePage_K7000;
            }
        },
        0);
}
