/*
 * Copies one camera's recording settings to other cameras within one record type and profile. The
 * page offers a source radio and a target box per channel, and OnCopy gathers them into a request
 * for CopyCamApply. That function tries the copy on a working set of columns, has CopyCamCheck
 * test the result against the model's rules, and touches the record only if it passes, so a
 * refused copy changes nothing. After a copy the page switches back to the record page of the same
 * type; after a refusal it stays open.
 */
#include "setup/record/CopyCamPage.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

namespace {

constexpr int kCopyCamRowStep = 23;
using CopyCamColumns = std::array<std::array<std::uint8_t, 16>, 4>;  // resolution, rate, audio, sensitivity

// The order must match CopyCamColumns, because CopyCamValues and CopyCamCheck pick columns by
// number: 0 is resolution, 1 is rate and 2 is audio.
std::array<const DbU8*, 4> CopyCamFields(const RecordArrays& a) {
    return {a.res, a.fps, a.audio, a.sens};
}

RecordModeValues CopyCamValues(const CopyCamColumns& w, int channels) {
    RecordModeValues v;
    v.channels = channels;
    v.res = w[0];
    v.fps = w[1];
    return v;
}

// The first rule of the record pages the copied values would break, checked on the targets only (a
// camera the copy leaves alone is not the copy's fault).
CopyCamOutcome CopyCamCheck(const DbRecord& db, const RecordArrays& a, const CopyCamColumns& w,
                            const std::vector<int>& targets, const CopyCamRequest& req,
                            const CopyCamRules& rules) {
    // w already holds the values as they would be after the copy. A target whose cam_enable is 0
    // may receive only a rate and audio of 0, so a source with rate 5 is refused for it while a
    // source with both at 0 passes.
    if (rules.camEnable)
        for (const int t : targets) {
            const std::size_t i = static_cast<std::size_t>(t);
            if (db.Get(db::cam_enable, t) == 0 && (w[1][i] != 0 || w[2][i] != 0))
                return CopyCamOutcome::EnableRule;
        }
    const RecordPageKind kind = CopyCamKind(req.type);
    // The enable rule above still applies to this type; only the rate rules below are skipped.
    if (kind == RecordPageKind::Duration) return CopyCamOutcome::Copied;  // its "rate" is a video switch
    const bool pal = db.Get(db::video_standard) != 0;
    const BYTE group = SetupGroupOf(rules.family);
    if (group == kGroupK7000) {
        K7000RateSettings s;
        s.pal = pal;
        s.subModel = rules.subModel;
        s.palMidFps = rules.palMidFps;
        s.major = rules.major;
        s.globalResolution = db.Get(db::pre_alarm_resolution);
        s.alarmMode = db.Get(db::alarm_mode);
        s.alwaysCap = kind == RecordPageKind::Normal || kind == RecordPageKind::Schedule;
        const CK7000RateRule rule(s);
        if (rule.Capped()) {
            // Usage is counted over all channels, not just the targets. With an allowance of 100
            // and 120 used now, a copy that ends at 110 passes and one that ends at 130 is
            // refused.
            const int after = rule.UsedUnits(CopyCamValues(w, req.channels));
            // A record already over the budget may still take a copy that lowers what it records.
            if (after > rule.Allowance() && after > rule.UsedUnits(ReadRecordMode(db, a, req.channels)))
                return CopyCamOutcome::BudgetRule;
        }
    }
    // Looks at the first camera alone, and only when it is a target, because this cap concerns its
    // rate at 1080P.
    if (rules.family == MF_VX3020N && std::find(targets.begin(), targets.end(), 0) != targets.end()) {
        const CVX3020NRateRule rule({pal, false});
        if (w[0][0] == kRes1080P && w[1][0] > rule.RowCap(0, kRes1080P))
            return CopyCamOutcome::Camera1At1080PRule;
    }
    return CopyCamOutcome::Copied;
}

// Copies the four preset entries of one camera row. The source row is read from the record itself,
// which works because the source is never among the targets.
void CopyCamPresetRow(DbRecord& db, int from, int to) {
    for (int k = 0; k < 4; ++k) {
        db.Set(db::preset_camera, to, k, db.Get(db::preset_camera, from, k));
        db.Set(db::preset_kind, to, k, db.Get(db::preset_kind, from, k));
        db.Set(db::preset_number, to, k, db.Get(db::preset_number, from, k));
    }
}

void CopyCamButton(CSkinTextButton& b, CWnd* parent, UINT id, int x, UINT caption) {
    const CRect rc(x, 396, x + 97, 396 + 22);
    b.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, parent, id);
    b.SetBitmap(IDB_SAVEDPOS_BUTTON);
    b.MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
    b.m_crCaption[0] = RGB(255, 255, 255);
    b.m_crCaption[1] = RGB(98, 235, 241);
    b.m_crCaption[2] = RGB(98, 235, 241);
    b.m_crCaption[3] = RGB(179, 185, 190);
    b.SetCaptionFont(9, 0, 700, "Arial Bold");
    b.SetCaption(0, LoadResString(caption), TRUE);
}

// camera counts from 0 and the text from 1, so camera 0 gets the IDS_CH text followed by 01.
void CopyCamLabel(CSkinLabel& l, CWnd* parent, UINT id, const CRect& rc, COLORREF colour, int camera,
                  bool shown) {
    l.Create("", WS_CHILD | (shown ? WS_VISIBLE : 0u), rc, parent, id);
    l.SetStyle(colour, colour, colour, FALSE, TRUE, 9, "Arial Bold");
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%02d", LoadResString(IDS_CH).c_str(), camera + 1);
    l.SetText(buf);
    l.MoveWindow(&rc);
}

}  // namespace

// The array order defines the type numbers used by the page; a number outside it falls back to
// Normal.
RecordPageKind CopyCamKind(int type) {
    constexpr RecordPageKind kKinds[kCopyCamTypes] = {RecordPageKind::Normal,     RecordPageKind::Alarm,
                                                      RecordPageKind::Motion,     RecordPageKind::Schedule,
                                                      RecordPageKind::AudioEvent, RecordPageKind::Duration};
    return type >= 0 && type < kCopyCamTypes ? kKinds[type] : RecordPageKind::Normal;
}

// Only the Normal type has profiles, and only when profiles is set; otherwise -1 is passed on.
// Type 0 with profile 5 is held to profile 3, while type 1 gets -1 whatever profile says.
RecordArrays CopyCamArrays(int type, int profile, bool profiles) {
    const RecordPageKind kind = CopyCamKind(type);
    return RecordArraysOf(kind, kind == RecordPageKind::Normal && profiles ? std::clamp(profile, 0, 3) : -1);
}

SetupSwitch CopyCamReturnPage(int type) {
    switch (CopyCamKind(type)) {
        case RecordPageKind::Alarm:
            return SetupSwitch::RecordAlarm;
        case RecordPageKind::Motion:
            return SetupSwitch::RecordMotion;
        case RecordPageKind::Schedule:
            return SetupSwitch::RecordSchedule;
        case RecordPageKind::AudioEvent:
            return SetupSwitch::RecordAudioEvent;
        case RecordPageKind::Duration:
            return SetupSwitch::RecordDuration;
        case RecordPageKind::Normal:
        default:
            return SetupSwitch::RecordNormal;
    }
}

// Works in three steps: read the columns of all 16 cameras, overwrite the targets in that working
// set and check it, then write the targets back. The check has to come before the first write, as
// nothing here undoes one.
CopyCamOutcome CopyCamApply(DbRecord& db, const CopyCamRequest& req, const CopyCamRules& rules) {
    const int channels = std::clamp(req.channels, 0, 16);
    const int s = req.source;
    if (s < 0 || s >= channels) return CopyCamOutcome::NoTarget;
    const RecordArrays a = CopyCamArrays(req.type, req.profile, req.profiles);
    const std::array<const DbU8*, 4> fields = CopyCamFields(a);
    CopyCamColumns w{};
    for (std::size_t k = 0; k < fields.size(); ++k)
        for (int c = 0; c < 16; ++c) w[k][static_cast<std::size_t>(c)] = RecordGet(db, a, fields[k], c);
    std::vector<int> targets;
    for (int j = 0; j < channels; ++j) {
        // A mark on the source itself is ignored. With 4 channels, source 0 and mask 7 the targets
        // are 1 and 2; mask 1 alone leaves none and gives NoTarget. Skipping the source also keeps
        // its column value unchanged while the others are filled from it.
        if (j == s || !(req.targets & (1u << j))) continue;
        targets.push_back(j);
        for (auto& col : w) col[static_cast<std::size_t>(j)] = col[static_cast<std::size_t>(s)];
    }
    if (targets.empty()) return CopyCamOutcome::NoTarget;
    // The check gets the clamped channel count, not the one the caller sent.
    CopyCamRequest checked = req;
    checked.channels = channels;
    if (const CopyCamOutcome o = CopyCamCheck(db, a, w, targets, checked, rules); o != CopyCamOutcome::Copied)
        return o;
    for (const int t : targets) {
        for (std::size_t k = 0; k < fields.size(); ++k)
            RecordSet(db, a, fields[k], t, w[k][static_cast<std::size_t>(t)]);
        if (CopyCamKind(req.type) == RecordPageKind::Alarm) CopyCamPresetRow(db, s, t);
    }
    return CopyCamOutcome::Copied;
}

// A result of 0 means there is no text to show, which covers NoTarget as well as Copied.
UINT CopyCamRefusalText(CopyCamOutcome outcome) {
    switch (outcome) {
        case CopyCamOutcome::EnableRule:
            return IDS_COPY_CAM_ENABLE_RULE;
        case CopyCamOutcome::BudgetRule:
            return IDS_COPY_CAM_BUDGET_RULE;
        case CopyCamOutcome::Camera1At1080PRule:
            return IDS_COPY_CAM_1080P_RULE;
        default:
            return 0;
    }
}

CSetupCopyCamPage::CSetupCopyCamPage(int type, int profile)
    : CSetupPage(IDD_COPY_CAM, {}, IDB_LOCALSETUP_DEINTERLACE_BG),
      m_nType(type >= 0 && type < kCopyCamTypes ? type : 0),
      m_nProfile(std::clamp(profile, 0, 3)) {}

// Creates all 16 rows whatever the model, so the member arrays are complete, and hides those past
// the channel count. m_pSetup must be set before this runs.
BOOL CSetupCopyCamPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    m_nChannels = SetupRowCount(m_pSetup->m_facts);
    // The radios first and the boxes next, each opening its group: checking a radio clears only radios.
    for (int i = 0; i < 16; ++i) {
        const DWORD shown = i < m_nChannels ? WS_VISIBLE : 0u;
        const int y = 7 + kCopyCamRowStep * i;
        CSkinCheckButton& r = m_source[static_cast<std::size_t>(i)];
        r.Create("", WS_CHILD | shown | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0u),
                 CRect(46, y, 61, y + 15), this, IDC_COPY_CAM_SOURCE_FIRST + static_cast<UINT>(i));
        r.SetSkin(IDB_RADIO_GREEN, IDB_RADIO_GREEN_DOWN, IDB_RADIO_GREEN, IDB_RADIO_GREEN, IDB_RADIO_GREEN,
                  IDB_RADIO_GREEN_MASK, 0, 0, 0);
    }
    for (int i = 0; i < 16; ++i) {
        const DWORD shown = i < m_nChannels ? WS_VISIBLE : 0u;
        const int y = 7 + kCopyCamRowStep * i;
        CSkinCheckButton& b = m_target[static_cast<std::size_t>(i)];
        b.Create("", WS_CHILD | shown | BS_AUTOCHECKBOX | (i == 0 ? WS_GROUP : 0u),
                 CRect(226, y, 241, y + 15), this, IDC_COPY_CAM_TARGET_FIRST + static_cast<UINT>(i));
        b.SetSkin(IDB_CHECK, IDB_CHECK_DOWN, IDB_CHECK, IDB_CHECK, IDB_CHECK, IDB_CHECK_MASK, 0, 0, 0);
    }
    for (int i = 0; i < 16; ++i) {
        const bool shown = i < m_nChannels;
        const int y = 9 + kCopyCamRowStep * i;
        const auto u = static_cast<UINT>(i);
        CopyCamLabel(m_sourceLabel[static_cast<std::size_t>(i)], this, IDC_COPY_CAM_SOURCE_LABEL_FIRST + u,
                     CRect(68, y, 138, y + 14), RGB(90, 90, 120), i, shown);
        CopyCamLabel(m_targetLabel[static_cast<std::size_t>(i)], this, IDC_COPY_CAM_TARGET_LABEL_FIRST + u,
                     CRect(248, y, 318, y + 14), RGB(60, 60, 120), i, shown);
    }
    // Rows past the channel count are never shown, whatever their parent does.
    for (int i = 0; i < 16; ++i) {
        const auto u = static_cast<std::size_t>(i);
        const int show = i < m_nChannels ? SW_SHOW : SW_HIDE;
        for (CWnd* w : {static_cast<CWnd*>(&m_source[u]), static_cast<CWnd*>(&m_target[u]),
                        static_cast<CWnd*>(&m_sourceLabel[u]), static_cast<CWnd*>(&m_targetLabel[u])})
            w->ShowWindow(show);
    }
    CopyCamButton(m_btnCopy, this, IDC_COPY_CAM_COPY, 204, IDS_COPY);
    CopyCamButton(m_btnCancel, this, IDC_COPY_CAM_CANCEL, 304, IDS_CANCEL);
    m_source[0].SetCheck(BST_CHECKED);
    return TRUE;
}

// Falls back to the first camera if no radio is checked.
int CSetupCopyCamPage::Source() const {
    for (int i = 0; i < m_nChannels && i < 16; ++i)
        if (m_source[static_cast<std::size_t>(i)].GetCheck() == BST_CHECKED) return i;
    return 0;
}

// Bit i stands for the box in row i: boxes for cameras 2 and 4 set bits 1 and 3, which gives 10.
// Hidden rows are not read.
unsigned CSetupCopyCamPage::TargetMask() const {
    unsigned mask = 0;
    for (int i = 0; i < m_nChannels && i < 16; ++i)
        if (m_target[static_cast<std::size_t>(i)].GetCheck() == BST_CHECKED) mask |= 1u << i;
    return mask;
}

// The values are matched to CopyCamRules by position, so their order must follow the member order
// of that struct.
CopyCamRules CSetupCopyCamPage::Rules() const {
    return {m_pSetup->m_nFamily, m_pSetup->m_nSubModel, m_pSetup->m_nPalMidFps, m_pSetup->m_nMajor,
            m_pSetup->m_bCamEnable != 0};
}

// The profile is handed back only for type 0, so a copy made in profile 2 returns there. With no
// target marked, the refusal text is 0 and the page stays open without a message.
void CSetupCopyCamPage::OnCopy() {
    const CopyCamRequest req{m_nType,     m_nProfile, m_pSetup->m_bProfiles != 0,
                             m_nChannels, Source(),   TargetMask()};
    m_lastOutcome = CopyCamApply(Record(), req, Rules());
    if (m_lastOutcome == CopyCamOutcome::Copied) {
        SwitchTo(CopyCamReturnPage(m_nType), m_nType == 0 ? m_nProfile : 0);
        return;
    }
    if (const UINT text = CopyCamRefusalText(m_lastOutcome)) m_pSetup->ShowBox(LoadResString(text));
}

BOOL CSetupCopyCamPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The guard comes first because the handlers below use m_pSetup unchecked and must not start
    // another switch while the page is leaving.
    if (Leaving() || !m_pSetup || HIWORD(wParam) != BN_CLICKED) return CSetupPage::OnCommand(wParam, lParam);
    switch (LOWORD(wParam)) {
        case IDC_COPY_CAM_COPY:
            OnCopy();
            return TRUE;
        case IDC_COPY_CAM_CANCEL:
            // Nothing copied; the Normal (TL) page comes back at its first profile.
            SwitchTo(CopyCamReturnPage(m_nType), 0);
            return TRUE;
        default:
            return CSetupPage::OnCommand(wParam, lParam);
    }
}
