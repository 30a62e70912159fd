// Record > Duration: the record frame on the Duration arrays of each family, whose Rate tab switches
// each camera's video and whose fourth tab holds the recording's length in days.
#pragma once

#include "setup/record/RecordPagesK7000.h"
#include "setup/record/RecordPagesP6000.h"
#include "setup/record/RecordPagesP7000.h"
#include "setup/record/RecordPagesVX3020N.h"

RecordPageSpec RecordDurationSpec();

class CSetupRecordDurationPage_K7000 : public CSetupRecordPageK7000 {
public:
    CSetupRecordDurationPage_K7000();

protected:
    bool ShowsCopyCam() const override { return true; }
};

class CSetupRecordDurationPage_VX3020N : public CSetupRecordPageVX3020N {
public:
    CSetupRecordDurationPage_VX3020N();
};

class CSetupRecordDurationPage_P6000 : public CSetupRecordPageP6000 {
public:
    CSetupRecordDurationPage_P6000();

protected:
    bool DaysInTens() const override { return true; }
    // CIF on a recorder of the group rule: a group of four records video when one of it does.
    void AfterResolution(int code) override;
};

class CSetupRecordDurationPage_P7000 : public CSetupRecordPageP7000 {
public:
    CSetupRecordDurationPage_P7000();

protected:
    // Linked, only the Resolution tab's checks move together.
    void OnRowCheck(int r) override;
};
