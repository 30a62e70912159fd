/*
 * Adapts the record page frame to the P6000 group, where grouping of cameras and the sub-variant
 * decide which checks, labels and buttons a tab shows. On some recorders the Motion page also
 * edits a second rate, Continue, kept in the audio event rate field. SetRateView switches between
 * the two by pointing m_arrays.fps at another field, so code that reads rates through m_arrays
 * follows the view. The rule's counted values and the resolution preset instead name both fields
 * directly.
 */
#include "setup/record/RecordPagesP6000.h"

#include <algorithm>
#include <cstdio>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

P6000RateSettings CSetupRecordPageP6000::RateSettings() const {
    P6000RateSettings s;
    const SetupFacts& f = m_pSetup->m_facts;
    s.pal = Record().Get(db::video_standard) != 0;
    s.ext = m_pSetup->m_bExtFlag != 0;
    s.connected = f.connected;
    s.boardVariant = f.hello15;
    s.modelVariant = f.hello14;
    // Only the bit of value 8 counts: a hello16 of 12 allows a zero rate, a hello16 of 7 does not.
    s.zeroRateAllowed = (f.hello16 & 8) != 0;
    s.motionPage = m_spec.kind == RecordPageKind::Motion;
    s.alarmMode = Record().Get(db::alarm_mode);
    return s;
}

std::unique_ptr<IRecordRateRule> CSetupRecordPageP6000::MakeRule() const {
    return std::make_unique<CP6000RateRule>(RateSettings());
}

// Builds a throwaway rule on each call, so the answer follows the record as it stands. ModeValues
// is virtual, so on the Motion page the counted rates are passed in too.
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

// The Audio tab has no Select all buttons even with the sub-variant, although ChecksShown gives
// its rows checks there.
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

bool CSetupRecordMotionPage_P6000::ContinueLink() const {
    return m_pSetup && m_pSetup->m_facts.connected && m_pSetup->m_facts.hello14 == 4;
}

// Without the Continue link any view is forced to 0, so the page stays on the motion rates and the
// captions are left alone. The captions depend on m_nCurTab, so after a tab change this must run
// again.
void CSetupRecordMotionPage_P6000::SetRateView(int view) {
    m_nRateView = ContinueLink() ? view : 0;
    m_arrays.fps = m_nRateView ? &db::audio_event_fps : &db::motion_fps;
    if (!ContinueLink()) return;
    auto caption = [](UINT first, UINT second) {
        char buf[64];
        // A first id of 0 leaves that part empty but keeps the space before the second word. A
        // text longer than 63 characters is cut to fit the buffer.
        std::snprintf(buf, sizeof buf, "%s %s", first ? LoadResString(first).c_str() : "",
                      LoadResString(second).c_str());
        return CString(buf);
    };
    const bool rate = m_nCurTab == kTabRate;
    // On the Rate tab the captions name the rate shown and the one 482 switches to.
    const UINT shown = m_nRateView ? IDS_CONTINUE : IDS_MOTION;
    const UINT other = m_nRateView ? IDS_MOTION : IDS_CONTINUE;
    TabButton(kTabRate).SetCaption(0, caption(rate ? shown : 0, IDS_RATE), TRUE);
    RegionButton().SetCaption(0, rate ? caption(other, IDS_RATE) : caption(0, IDS_REGION), TRUE);
    TabButton(kTabRate).Invalidate();
    RegionButton().Invalidate();
}

BOOL CSetupRecordMotionPage_P6000::OnInitDialog() {
    CSetupRecordPageP6000::OnInitDialog();
    SetRateView(0);
    return TRUE;
}

// A tab click sets the view twice because the base call between them changes the open tab. Leaving
// Rate for Audio while Continue is shown, the first call puts motion_fps back before the base
// loads the tab, and the second words the captions for Audio.
BOOL CSetupRecordMotionPage_P6000::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && id >= IDC_RECORD_TAB_FIRST && id < IDC_RECORD_TAB_FIRST + 4) {
        const int tab = static_cast<int>(id - IDC_RECORD_TAB_FIRST);
        // Another tab shows the Motion rate again; a click on the open Rate tab keeps the view.
        const int view = tab == kTabRate && m_nCurTab == kTabRate ? m_nRateView : 0;
        SetRateView(view);  // the arrays the tab loads
        const BOOL r = CSetupRecordPageP6000::OnCommand(wParam, lParam);
        SetRateView(view);  // the captions of the tab now open
        return r;
    }
    return CSetupRecordPageP6000::OnCommand(wParam, lParam);
}

void CSetupRecordMotionPage_P6000::OnRegion() {
    if (ContinueLink() && m_nCurTab == kTabRate) {
        SetRateView(m_nRateView ? 0 : 1);
        // Showing the same tab again makes the rows load from the field SetRateView has just
        // selected.
        ShowTab(kTabRate);
        return;
    }
    CSetupRecordPageP6000::OnRegion();
}

RecordModeValues CSetupRecordMotionPage_P6000::ModeValues() const {
    RecordModeValues v = CSetupRecordPageP6000::ModeValues();
    if (ContinueLink()) {
        const DbRecord& db = Record();
        v.hasCounted = true;
        // Each camera counts with the higher of its two rates, whichever is on view: motion 5 and
        // Continue 10 count as 10.
        for (int c = 0; c < 16; ++c)
            v.counted[static_cast<std::size_t>(c)] =
                std::max(db.Get(db::motion_fps, c), db.Get(db::audio_event_fps, c));
    }
    return v;
}

void CSetupRecordMotionPage_P6000::AfterResolution(int) {
    // The preset goes into the Continue rate too.
    if (!ContinueLink() || (m_nRowCount != 4 && m_nRowCount != 8 && m_nRowCount != 16)) return;
    DbRecord& db = Record();
    // Copies only the rows in use: with 8 rows, cameras 0 to 7 take their motion rate and the
    // stored Continue rates of 8 to 15 stay as they were.
    for (int c = 0; c < m_nRowCount; ++c) db.Set(db::audio_event_fps, c, db.Get(db::motion_fps, c));
}

CSetupRecordAudioEventPage_P6000::CSetupRecordAudioEventPage_P6000()
    : CSetupRecordPageP6000(1141, RecordPageSpec{RecordPageKind::AudioEvent, true, false}) {}
