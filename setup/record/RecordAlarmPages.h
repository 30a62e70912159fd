// Record > Alarm: the record frame on the Alarm arrays with its family's rule, and "Preset" leading to
// the alarm preset page on records new enough to hold the presets.
#pragma once

#include "setup/record/RecordPagesK7000.h"
#include "setup/record/RecordPagesP7000.h"

RecordPageSpec RecordAlarmSpec();

// Whether a record of this version holds the alarm presets, by the family's group (the K7000 group
// from 3.2, the P7000 and P6000 groups from 4.1; families 8 and 10 never).
bool RecordAlarmPresetShown(BYTE group, int major, int minor);

class CSetupRecordAlarmPage_K7000 : public CSetupRecordPageK7000 {
public:
    CSetupRecordAlarmPage_K7000();

protected:
    bool RegionShown() const override;
    void OnRegion() override;
};

class CSetupRecordAlarmPage_P7000 : public CSetupRecordPageP7000 {
public:
    CSetupRecordAlarmPage_P7000();

protected:
    bool RegionShown() const override;
    void OnRegion() override;
};
