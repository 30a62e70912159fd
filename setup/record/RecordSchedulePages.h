// Record > Schedule: the record frame on the Schedule arrays of each family, with "Set" opening the
// weekly schedule table in place of the motion pages' "Region".
#pragma once

#include "setup/record/RecordPagesK7000.h"
#include "setup/record/RecordPagesP6000.h"
#include "setup/record/RecordPagesP7000.h"
#include "setup/record/RecordPagesVX3020N.h"

RecordPageSpec RecordScheduleSpec(int cameraX);

class CSetupRecordSchedulePage_K7000 : public CSetupRecordPageK7000 {
public:
    CSetupRecordSchedulePage_K7000();

protected:
    void OnRegion() override;
};

class CSetupRecordSchedulePage_VX3020N : public CSetupRecordPageVX3020N {
public:
    CSetupRecordSchedulePage_VX3020N();

protected:
    void OnRegion() override;
};

class CSetupRecordSchedulePage_P6000 : public CSetupRecordPageP6000 {
public:
    CSetupRecordSchedulePage_P6000();

protected:
    void OnRegion() override;
};

class CSetupRecordSchedulePage_P7000 : public CSetupRecordPageP7000 {
public:
    CSetupRecordSchedulePage_P7000();

protected:
    void OnRegion() override;
};
