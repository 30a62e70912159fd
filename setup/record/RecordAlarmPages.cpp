#include "setup/record/RecordAlarmPages.h"

#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

RecordPageSpec RecordAlarmSpec() {
    RecordPageSpec s;
    s.kind = RecordPageKind::Alarm;
    s.region = true;
    s.regionCaption = IDS_PTZ_PRESET;
    return s;
}

bool RecordAlarmPresetShown(BYTE group, int major, int minor) {
    int fromMajor = 0, fromMinor = 0;
    switch (group) {
        case kGroupK7000:
            fromMajor = 3;
            fromMinor = 2;
            break;
        case kGroupP7000:
        case kGroupP6000:
            fromMajor = 4;
            fromMinor = 1;
            break;
        default:
            return false;
    }
    return major > fromMajor || (major == fromMajor && minor >= fromMinor);
}

RecordAlarmP6000Layout RecordAlarmP6000LayoutOf(bool connected, bool subVariant, BYTE func1) {
    if (connected && subVariant) return RecordAlarmP6000Layout::SubVariant;
    if (connected && (func1 & 4) != 0) return RecordAlarmP6000Layout::SensorLink;
    return RecordAlarmP6000Layout::Plain;
}

namespace {

bool RecordAlarmPresetFor(const CRemoteSetupDlg* d) {
    return d && RecordAlarmPresetShown(SetupGroupOf(d->m_nFamily), d->m_nMajor, d->m_nMinor);
}

}  // namespace

CSetupRecordAlarmPage_K7000::CSetupRecordAlarmPage_K7000() : CSetupRecordPageK7000(1115, RecordAlarmSpec()) {}

bool CSetupRecordAlarmPage_K7000::RegionShown() const {
    return RecordAlarmPresetFor(m_pSetup);
}

void CSetupRecordAlarmPage_K7000::OnRegion() {
    m_pSetup->ShowPage(SetupSwitch::AlarmPreset);
}

CSetupRecordAlarmPage_P7000::CSetupRecordAlarmPage_P7000() : CSetupRecordPageP7000(1116, RecordAlarmSpec()) {}

bool CSetupRecordAlarmPage_P7000::RegionShown() const {
    return RecordAlarmPresetFor(m_pSetup);
}

void CSetupRecordAlarmPage_P7000::OnRegion() {
    m_pSetup->ShowPage(SetupSwitch::AlarmPreset);
}

CSetupRecordAlarmPage_P6000::CSetupRecordAlarmPage_P6000() : CSetupRecordPageP6000(1117, RecordAlarmSpec()) {}

bool CSetupRecordAlarmPage_P6000::RegionShown() const {
    return RecordAlarmPresetFor(m_pSetup);
}

void CSetupRecordAlarmPage_P6000::OnRegion() {
    m_pSetup->ShowPage(SetupSwitch::AlarmPreset);
}
