/*
 * Supplies the family 8 and 10 record pages with their rate rule, resolution list and tabs.
 * Family10() feeds the rate settings as well as the code list and names, so the three always
 * follow the same family.
 */
#include "setup/record/RecordPagesVX3020N.h"

#include <algorithm>

#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/RemoteSetupDlg.h"

bool CSetupRecordPageVX3020N::Family10() const {
    return m_pSetup && m_pSetup->m_nFamily == MF_TW7000;
}

VX3020NRateSettings CSetupRecordPageVX3020N::RateSettings() const {
    return {Record().Get(db::video_standard) != 0, Family10()};
}

std::unique_ptr<IRecordRateRule> CSetupRecordPageVX3020N::MakeRule() const {
    return std::make_unique<CVX3020NRateRule>(RateSettings());
}

// Falls back to the Rate tab when TabEnabled() refuses Resolution, so the page does not open on a
// disabled tab.
int CSetupRecordPageVX3020N::FirstTab() const {
    return TabEnabled(kTabResolution) ? kTabResolution : kTabRate;
}

bool CSetupRecordPageVX3020N::TabEnabled(int tab) const {
    // The Normal (TL) page keeps its Resolution tab on every version.
    return tab != kTabResolution || m_spec.kind == RecordPageKind::Normal || m_pSetup->m_nMajor >= 2;
}

std::vector<std::uint8_t> CSetupRecordPageVX3020N::ResolutionListCodes() const {
    const std::span<const std::uint8_t> c = VX3020NResolutionCodes(Family10());
    return {c.begin(), c.end()};
}

CString CSetupRecordPageVX3020N::ResolutionName(std::uint8_t code) const {
    return VX3020NResolutionName(code, Family10());
}

// The clamp also keeps the profile from being negative, which RecordArraysOf would take as a
// request for the plain arrays: -1 becomes profile 0, 7 becomes 3.
CSetupRecordNormalPage_VX3020N::CSetupRecordNormalPage_VX3020N(int profile)
    : CSetupRecordPageVX3020N(10096, RecordPageSpec{RecordPageKind::Normal, false, false},
                              std::clamp(profile, 0, 3)) {}

CSetupRecordMotionPage_VX3020N::CSetupRecordMotionPage_VX3020N()
    : CSetupRecordPageVX3020N(10095, RecordPageSpec{RecordPageKind::Motion, true, true}) {}

CSetupRecordAudioEventPage_VX3020N::CSetupRecordAudioEventPage_VX3020N()
    : CSetupRecordPageVX3020N(10093, RecordPageSpec{RecordPageKind::AudioEvent, true, false, 26, 93}) {}
