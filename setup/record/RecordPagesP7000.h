// The Normal (TL), Motion and Audio Event record pages of family 2: camera groups sharing a resolution
// and a budget, or with the link flag one resolution per camera bounded by what the whole recorder
// can still record.
#pragma once

#include "setup/record/RecordPage.h"

class CSetupRecordPageP7000 : public CSetupRecordPage {
public:
    CSetupRecordPageP7000(UINT nTemplate, const RecordPageSpec& spec) : CSetupRecordPage(nTemplate, spec) {}
    P7000RateSettings RateSettings() const;
    bool Linked() const;

protected:
    std::unique_ptr<IRecordRateRule> MakeRule() const override;
    int FamilyAudioRowCount(int channels) const override;
    bool ShowsCopyCam() const override { return false; }
    int ResolutionGroupSize() const override;
    UINT ResolutionStrip() const override;
    UINT Background() const override;
    // Linked, the Resolution and Rate tabs check all rows or none.
    void OnRowCheck(int r) override;
    bool SelectAllFiltered() const override { return false; }
    bool SilentRowsCheckable() const override { return true; }
};

class CSetupRecordNormalPage_P7000 : public CSetupRecordPageP7000 {
public:
    CSetupRecordNormalPage_P7000();
};

class CSetupRecordMotionPage_P7000 : public CSetupRecordPageP7000 {
public:
    CSetupRecordMotionPage_P7000();
};

class CSetupRecordAudioEventPage_P7000 : public CSetupRecordPageP7000 {
public:
    CSetupRecordAudioEventPage_P7000();
};
