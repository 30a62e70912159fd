/*
 * Adapts the record page frame to the K7000 group by gathering the rate rule's inputs from the
 * setup window and the record. The rule gets a fresh copy of these settings each time MakeRule
 * runs, so a later change to the record needs a new rule to be seen.
 */
#include "setup/record/RecordPagesK7000.h"

#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/RemoteSetupDlg.h"

K7000RateSettings CSetupRecordPageK7000::RateSettings() const {
    K7000RateSettings s;
    const DbRecord& db = Record();
    s.pal = db.Get(db::video_standard) != 0;
    s.subModel = m_pSetup->m_nSubModel;
    s.palMidFps = m_pSetup->m_nPalMidFps;
    s.major = m_pSetup->m_nMajor;
    s.globalResolution = db.Get(db::pre_alarm_resolution);
    s.alarmMode = db.Get(db::alarm_mode);
    s.alwaysCap = m_spec.kind == RecordPageKind::Normal || m_spec.kind == RecordPageKind::Schedule;
    return s;
}

std::unique_ptr<IRecordRateRule> CSetupRecordPageK7000::MakeRule() const {
    return std::make_unique<CK7000RateRule>(RateSettings());
}

int CSetupRecordPageK7000::FamilyAudioRowCount(int channels) const {
    // The half-budget models record sound on their first four cameras only.
    return m_pSetup->m_nSubModel == 1 ? std::min(channels, 4) : channels;
}

// Must use the same version test as TabEnabled: at major 1 the first tab is Rate because
// Resolution is disabled there.
int CSetupRecordPageK7000::FirstTab() const {
    return m_pSetup->m_nMajor >= 2 ? kTabResolution : kTabRate;
}

bool CSetupRecordPageK7000::TabEnabled(int tab) const {
    return tab != kTabResolution || m_pSetup->m_nMajor >= 2;
}

bool CSetupRecordPageK7000::ShowsCopyCam() const {
    return m_pSetup->m_nFamily == MF_M7000;
}

// The base is given -1, for the plain arrays, and m_nProfile is set only afterwards, so with
// profile 2 Profile() returns 2.
CSetupRecordNormalPage_K7000::CSetupRecordNormalPage_K7000(int profile)
    : CSetupRecordPageK7000(1110, RecordPageSpec{RecordPageKind::Normal, false, false}, -1) {
    // Families 1 and 4 have no profiles: the profile only travels to Copy Cam and back.
    m_nProfile = profile;
}

CSetupRecordMotionPage_K7000::CSetupRecordMotionPage_K7000()
    : CSetupRecordPageK7000(1125, RecordPageSpec{RecordPageKind::Motion, true, true}) {}

CSetupRecordAudioEventPage_K7000::CSetupRecordAudioEventPage_K7000()
    : CSetupRecordPageK7000(1140, RecordPageSpec{RecordPageKind::AudioEvent, true, false, 26, 93}) {}
