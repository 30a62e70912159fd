/*
 * Connects the setup window's record switches to the pages they open. RegisterRecordPages installs
 * one factory per switch; when the window runs a factory, the family set in the window at that
 * moment picks the page class through its group. Schedule, Duration and Alarm have helpers of
 * their own, while RecordPageRegistryMake handles Normal, Motion and Audio Event itself. A group
 * without a case gets a placeholder page built from the page table.
 */
#include "setup/record/RecordPageRegistry.h"

#include "setup/RemoteSetupDlg.h"
#include "setup/SetupPlaceholderPage.h"
#include "setup/record/CopyCamPage.h"
#include "setup/record/RecordAlarmPages.h"
#include "setup/record/RecordDurationPages.h"
#include "setup/record/RecordGlobalPage.h"
#include "setup/record/RecordPagesK7000.h"
#include "setup/record/RecordPagesP6000.h"
#include "setup/record/RecordPagesP7000.h"
#include "setup/record/RecordPagesVX3020N.h"
#include "setup/record/RecordSchedulePages.h"

namespace {

// A switch and family with no row in the page table give null, and the factories pass that on, so
// a caller must be ready to get no page.
CSetupPage* RecordPageRegistryPlaceholder(CRemoteSetupDlg& dlg, SetupSwitch sw) {
    const SetupPageRow* row = FindSetupPage(sw, dlg.m_nFamily);
    return row ? new CSetupPlaceholderPage(row->dialog, row->caption) : nullptr;
}

CSetupPage* RecordPageRegistrySchedule(CRemoteSetupDlg& d) {
    switch (SetupGroupOf(d.m_nFamily)) {
        case kGroupK7000:
            return new CSetupRecordSchedulePage_K7000;
        case kGroupP7000:
            return new CSetupRecordSchedulePage_P7000;
        case kGroupP6000:
            return new CSetupRecordSchedulePage_P6000;
        case kGroupVX3020N:
            return new CSetupRecordSchedulePage_VX3020N;
        default:
            return RecordPageRegistryPlaceholder(d, SetupSwitch::RecordSchedule);
    }
}

CSetupPage* RecordPageRegistryDuration(CRemoteSetupDlg& d) {
    switch (SetupGroupOf(d.m_nFamily)) {
        case kGroupK7000:
            return new CSetupRecordDurationPage_K7000;
        case kGroupP7000:
            return new CSetupRecordDurationPage_P7000;
        case kGroupP6000:
            return new CSetupRecordDurationPage_P6000;
        case kGroupVX3020N:
            return new CSetupRecordDurationPage_VX3020N;
        default:
            return RecordPageRegistryPlaceholder(d, SetupSwitch::RecordDuration);
    }
}

// Families 8 and 10 have no Alarm page: the switcher finds no row for them and never gets here.
CSetupPage* RecordPageRegistryAlarm(CRemoteSetupDlg& d) {
    // The choice has no case for kGroupVX3020N, so that group would take the default branch and
    // its table lookup.
    switch (SetupGroupOf(d.m_nFamily)) {
        case kGroupK7000:
            return new CSetupRecordAlarmPage_K7000;
        case kGroupP7000:
            return new CSetupRecordAlarmPage_P7000;
        case kGroupP6000: {
            // The connected fact counts only together with a recorder index of 0 or more; with
            // index -1 the layout is worked out as not connected, whatever the facts hold.
            const bool connected = d.m_nDvrIndex >= 0 && d.m_facts.connected;
            return new CSetupRecordAlarmPage_P6000(
                RecordAlarmP6000LayoutOf(connected, d.m_nSubVariant != 0, d.m_facts.hello16));
        }
        default:
            return RecordPageRegistryPlaceholder(d, SetupSwitch::RecordAlarm);
    }
}

// The three tests come first because the switch below treats whatever is neither Normal nor Motion
// as Audio Event: without them, RecordSchedule in the P7000 group would open the Audio Event page.
// The profile reaches only the Normal pages of the K7000 and VX3020N groups and is dropped for the
// others.
CSetupPage* RecordPageRegistryMake(CRemoteSetupDlg& d, SetupSwitch sw, int profile) {
    if (sw == SetupSwitch::RecordSchedule) return RecordPageRegistrySchedule(d);
    if (sw == SetupSwitch::RecordDuration) return RecordPageRegistryDuration(d);
    if (sw == SetupSwitch::RecordAlarm) return RecordPageRegistryAlarm(d);
    switch (SetupGroupOf(d.m_nFamily)) {
        case kGroupK7000:
            if (sw == SetupSwitch::RecordNormal) return new CSetupRecordNormalPage_K7000(profile);
            if (sw == SetupSwitch::RecordMotion) return new CSetupRecordMotionPage_K7000;
            return new CSetupRecordAudioEventPage_K7000;
        case kGroupP7000:
            if (sw == SetupSwitch::RecordNormal) return new CSetupRecordNormalPage_P7000;
            if (sw == SetupSwitch::RecordMotion) return new CSetupRecordMotionPage_P7000;
            return new CSetupRecordAudioEventPage_P7000;
        case kGroupP6000:
            if (sw == SetupSwitch::RecordNormal) return new CSetupRecordNormalPage_P6000;
            if (sw == SetupSwitch::RecordMotion) return new CSetupRecordMotionPage_P6000;
            return new CSetupRecordAudioEventPage_P6000;
        case kGroupVX3020N:
            if (sw == SetupSwitch::RecordNormal) return new CSetupRecordNormalPage_VX3020N(profile);
            if (sw == SetupSwitch::RecordMotion) return new CSetupRecordMotionPage_VX3020N;
            return new CSetupRecordAudioEventPage_VX3020N;
        default:
            return RecordPageRegistryPlaceholder(d, sw);  // a family without record pages
    }
}

}  // namespace

void RegisterRecordPages(CRemoteSetupDlg& dlg) {
    RegisterRecordGlobalPages(dlg);
    // Each lambda holds its own copy of sw, since the loop variable is gone by the time the window
    // calls it. The family is read from the d passed in at the call, so one registration serves a
    // window whose family changes later.
    for (const SetupSwitch sw :
         {SetupSwitch::RecordNormal, SetupSwitch::RecordMotion, SetupSwitch::RecordAudioEvent,
          SetupSwitch::RecordSchedule, SetupSwitch::RecordDuration, SetupSwitch::RecordAlarm})
        dlg.SetPageFactory(
            sw, [sw](CRemoteSetupDlg& d, int arg1, int) { return RecordPageRegistryMake(d, sw, arg1); },
            kResultList);
    // Copy Cam uses both arguments, the page type and the profile, and opens the same class for
    // every family, so it does not go through the group switch.
    dlg.SetPageFactory(
        SetupSwitch::CopyCam,
        [](CRemoteSetupDlg&, int type, int profile) -> CSetupPage* {
            return new CSetupCopyCamPage(type, profile);
        },
        0);
}
