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

// With the Continue link (model variant 4) the Rate tab also edits the Continue rate (the Audio Event
// array), "Region" switching the view while the Rate tab is open; the budget counts the larger of a
// camera's two rates.
class CSetupRecordMotionPage_P6000 : public CSetupRecordPageP6000 {
public:
    CSetupRecordMotionPage_P6000();
    bool ContinueLink() const;
    int RateView() const { return m_nRateView; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnRegion() override;
    RecordModeValues ModeValues() const override;
    void AfterResolution(int code) override;

private:
    void SetRateView(int view);
    int m_nRateView = 0;
};

class CSetupRecordAudioEventPage_P6000 : public CSetupRecordPageP6000 {
public:
    CSetupRecordAudioEventPage_P6000();
};
