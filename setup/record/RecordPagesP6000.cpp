#include "setup/record/RecordPagesP6000.h"

#include "records/DvrDBFields.h"
#include "setup/RemoteSetupDlg.h"

P6000RateSettings CSetupRecordPageP6000::RateSettings() const {
    P6000RateSettings s;
    const SetupFacts& f = m_pSetup->m_facts;
    s.pal = Record().Get(db::video_standard) != 0;
    s.ext = m_pSetup->m_bExtFlag != 0;
    s.connected = f.connected;
    s.boardVariant = f.hello15;
    s.modelVariant = f.hello14;
    s.zeroRateAllowed = (f.hello16 & 8) != 0;
    s.motionPage = m_spec.kind == RecordPageKind::Motion;
    s.alarmMode = Record().Get(db::alarm_mode);
    return s;
}

std::unique_ptr<IRecordRateRule> CSetupRecordPageP6000::MakeRule() const {
    return std::make_unique<CP6000RateRule>(RateSettings());
}

bool CSetupRecordPageP6000::Grouped() const {
    return CP6000RateRule(RateSettings()).Grouped(ModeValues());
}

int CSetupRecordPageP6000::FamilyAudioRowCount(int channels) const {
    // Without the sub-variant one switch stands for the whole recorder.
    return m_pSetup->m_nSubVariant ? channels : 1;
}

bool CSetupRecordPageP6000::ChecksShown(int tab) const {
    if (tab == kTabResolution) return false;
    if (tab == kTabRate) return !Grouped();
    if (tab == kTabAudio) return m_pSetup->m_nSubVariant != 0;
    return true;
}

bool CSetupRecordPageP6000::CameraLabelsShown(int tab) const {
    return tab != kTabResolution && (tab != kTabAudio || m_pSetup->m_nSubVariant != 0);
}

bool CSetupRecordPageP6000::SelectButtonsShown(int tab) const {
    return tab == kTabSensitivity || (tab == kTabRate && !Grouped());
}

bool CSetupRecordPageP6000::AudioUsable(int r) const {
    return Fps(r) != 0 && m_pSetup->IsAudioCamera(r);
}

CSetupRecordNormalPage_P6000::CSetupRecordNormalPage_P6000()
    : CSetupRecordPageP6000(1111, RecordPageSpec{RecordPageKind::Normal, false, false}) {}

CSetupRecordMotionPage_P6000::CSetupRecordMotionPage_P6000()
    : CSetupRecordPageP6000(1126, RecordPageSpec{RecordPageKind::Motion, true, true}) {}

CSetupRecordAudioEventPage_P6000::CSetupRecordAudioEventPage_P6000()
    : CSetupRecordPageP6000(1141, RecordPageSpec{RecordPageKind::AudioEvent, true, false}) {}
