/*
 * Describes the record frame for the schedule pages and gives each family's page its dialog number
 * and camera column, 26 or 28. The four classes differ in base class and constructor values but
 * act alike. OnRegion in each of them asks the setup window for the one ScheduleTable switch, and
 * the factory registered for that switch chooses the table that fits the family.
 */
#include "setup/record/RecordSchedulePages.h"

#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

RecordPageSpec RecordScheduleSpec(int cameraX) {
    RecordPageSpec s;
    s.kind = RecordPageKind::Schedule;
    s.region = true;
    s.cameraX = cameraX;
    s.regionCaption = IDS_SET;
    return s;
}

CSetupRecordSchedulePage_K7000::CSetupRecordSchedulePage_K7000()
    : CSetupRecordPageK7000(1130, RecordScheduleSpec(26)) {}

void CSetupRecordSchedulePage_K7000::OnRegion() {
    m_pSetup->ShowPage(SetupSwitch::ScheduleTable);
}

CSetupRecordSchedulePage_VX3020N::CSetupRecordSchedulePage_VX3020N()
    : CSetupRecordPageVX3020N(10097, RecordScheduleSpec(26)) {}

void CSetupRecordSchedulePage_VX3020N::OnRegion() {
    m_pSetup->ShowPage(SetupSwitch::ScheduleTable);
}

CSetupRecordSchedulePage_P6000::CSetupRecordSchedulePage_P6000()
    : CSetupRecordPageP6000(1131, RecordScheduleSpec(28)) {}

void CSetupRecordSchedulePage_P6000::OnRegion() {
    m_pSetup->ShowPage(SetupSwitch::ScheduleTable);
}

CSetupRecordSchedulePage_P7000::CSetupRecordSchedulePage_P7000()
    : CSetupRecordPageP7000(1131, RecordScheduleSpec(28)) {}

void CSetupRecordSchedulePage_P7000::OnRegion() {
    m_pSetup->ShowPage(SetupSwitch::ScheduleTable);
}
