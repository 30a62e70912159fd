// The Normal (TL), Motion and Audio Event record pages of family 3: one resolution for all cameras
// with the budget split evenly, drags capped by what the others leave, CIF cameras in groups of four
// on board variant 0, and one audio switch or one per wired camera by the sub-variant.
#pragma once

#include "setup/record/RecordPage.h"

class CSetupRecordPageP6000 : public CSetupRecordPage {
public:
    CSetupRecordPageP6000(UINT nTemplate, const RecordPageSpec& spec) : CSetupRecordPage(nTemplate, spec) {}
    P6000RateSettings RateSettings() const;

protected:
    std::unique_ptr<IRecordRateRule> MakeRule() const override;
    int FamilyAudioRowCount(int channels) const override;
    bool ShowsCopyCam() const override { return false; }
    bool SingleResolutionRow() const override { return true; }
    bool ChecksShown(int tab) const override;
    bool CameraLabelsShown(int tab) const override;
    bool SelectButtonsShown(int tab) const override;
    bool AudioUsable(int r) const override;
    bool AudioClearsHiddenRows() const override { return false; }
    bool Grouped() const;
};

class CSetupRecordNormalPage_P6000 : public CSetupRecordPageP6000 {
public:
    CSetupRecordNormalPage_P6000();
};

class CSetupRecordMotionPage_P6000 : public CSetupRecordPageP6000 {
public:
    CSetupRecordMotionPage_P6000();
};

class CSetupRecordAudioEventPage_P6000 : public CSetupRecordPageP6000 {
public:
    CSetupRecordAudioEventPage_P6000();
};
