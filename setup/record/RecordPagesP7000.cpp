/*
 * Turns what is known of the recorder into the settings of the family 2 record pages: rate rule,
 * audio rows, resolution groups and pictures. RateSettings() gathers the video standard, sub-model
 * and link flag, and both MakeRule() and ResolutionGroupSize() build their rule from it, so the
 * groups drawn and the budget applied rest on the same values. The three page classes add only a
 * template number and a spec.
 */
#include "setup/record/RecordPagesP7000.h"

#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

bool CSetupRecordPageP7000::Linked() const {
    return m_pSetup && m_pSetup->m_facts.connected && m_pSetup->m_facts.hello14 == 1;
}

// Every sub-model other than 3 is passed on as 2, the full-budget setting.
P7000RateSettings CSetupRecordPageP7000::RateSettings() const {
    return {Record().Get(db::video_standard) != 0, m_pSetup->m_nSubModel == 3 ? 3 : 2, Linked()};
}

std::unique_ptr<IRecordRateRule> CSetupRecordPageP7000::MakeRule() const {
    return std::make_unique<CP7000RateRule>(RateSettings());
}

int CSetupRecordPageP7000::FamilyAudioRowCount(int channels) const {
    return m_pSetup->m_nSubModel == 3 ? std::min(channels, 4) : channels;
}

int CSetupRecordPageP7000::ResolutionGroupSize() const {
    return Linked() ? 1 : CP7000RateRule(RateSettings()).GroupSize(m_nRowCount);
}

UINT CSetupRecordPageP7000::ResolutionStrip() const {
    return m_nRowCount > 4 && !Linked() ? IDB_RECORD_GROUP_BUTTON : IDB_LOCALSETUP_OFF;
}

// Size 1 takes the plain rows picture; 16 rows on sub-model 3 give 4 * 2 = 8, the eight-camera
// one.
UINT CSetupRecordPageP7000::Background() const {
    if (m_nCurTab != kTabResolution) return CSetupRecordPage::Background();
    switch (ResolutionGroupSize()) {
        case 2:
            return IDB_RECORD_GROUPS2_BG;
        case 4:
            return IDB_RECORD_GROUPS4_BG;
        case 8:
            return IDB_RECORD_GROUPS8_BG;
        default:
            return IDB_SETUP_ROWS_PAGE_BG;
    }
}

void CSetupRecordPageP7000::OnRowCheck(int r) {
    if (!Linked() || (m_nCurTab != kTabResolution && m_nCurTab != kTabRate)) return;
    SetAllChecks(RowCheck(r).GetCheck() == BST_CHECKED);
}

CSetupRecordNormalPage_P7000::CSetupRecordNormalPage_P7000()
    : CSetupRecordPageP7000(1111, RecordPageSpec{RecordPageKind::Normal, false, false}) {}

CSetupRecordMotionPage_P7000::CSetupRecordMotionPage_P7000()
    : CSetupRecordPageP7000(1126, RecordPageSpec{RecordPageKind::Motion, true, true}) {}

CSetupRecordAudioEventPage_P7000::CSetupRecordAudioEventPage_P7000()
    : CSetupRecordPageP7000(1141, RecordPageSpec{RecordPageKind::AudioEvent, true, false}) {}
