// The Normal (TL), Motion and Audio Event record pages of families 8 and 10: a resolution list per
// camera, rates reset by a pick, no budget, family 8's 1080P caps and the Normal (TL) record profiles.
#pragma once

#include "setup/record/RecordPage.h"

class CSetupRecordPageVX3020N : public CSetupRecordPage {
public:
    CSetupRecordPageVX3020N(UINT nTemplate, const RecordPageSpec& spec, int profile = -1)
        : CSetupRecordPage(nTemplate, spec, profile) {}
    VX3020NRateSettings RateSettings() const;

protected:
    std::unique_ptr<IRecordRateRule> MakeRule() const override;
    int FirstTab() const override;
    bool TabEnabled(int tab) const override;
    bool ResolutionCells() const override { return true; }
    std::vector<std::uint8_t> ResolutionListCodes() const override;
    CString ResolutionName(std::uint8_t code) const override;
    bool Family10() const;
};

class CSetupRecordNormalPage_VX3020N : public CSetupRecordPageVX3020N {
public:
    // Edits the arrays of record profile `profile` (0..3).
    explicit CSetupRecordNormalPage_VX3020N(int profile = 0);
};

class CSetupRecordMotionPage_VX3020N : public CSetupRecordPageVX3020N {
public:
    CSetupRecordMotionPage_VX3020N();
};

class CSetupRecordAudioEventPage_VX3020N : public CSetupRecordPageVX3020N {
public:
    CSetupRecordAudioEventPage_VX3020N();
};
