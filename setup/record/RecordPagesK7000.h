// The Normal (TL), Motion and Audio Event record pages of families 1 and 4: the frame on one budget
// shared by all cameras, rates snapped to the recorder's steps.
#pragma once

#include "setup/record/RecordPage.h"

class CSetupRecordPageK7000 : public CSetupRecordPage {
public:
    CSetupRecordPageK7000(UINT nTemplate, const RecordPageSpec& spec, int profile = -1)
        : CSetupRecordPage(nTemplate, spec, profile) {}
    // The rule's settings from the window and the record as they stand.
    K7000RateSettings RateSettings() const;

protected:
    std::unique_ptr<IRecordRateRule> MakeRule() const override;
    int FamilyAudioRowCount(int channels) const override;
    // Records before version 2 keep one global resolution: the Resolution tab stays off.
    int FirstTab() const override;
    bool TabEnabled(int tab) const override;
    bool ShowsCopyCam() const override;
};

class CSetupRecordNormalPage_K7000 : public CSetupRecordPageK7000 {
public:
    explicit CSetupRecordNormalPage_K7000(int profile = 0);
};

class CSetupRecordMotionPage_K7000 : public CSetupRecordPageK7000 {
public:
    CSetupRecordMotionPage_K7000();
};

class CSetupRecordAudioEventPage_K7000 : public CSetupRecordPageK7000 {
public:
    CSetupRecordAudioEventPage_K7000();
};
