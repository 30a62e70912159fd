// Copy Cam: one camera's settings of one record type copied onto ticked cameras in one step, then back
// to the record page of the type. A copy the record pages' own rules would not allow (a disabled
// camera recording, the frame budget, family 8's camera 1 at 1080P) is refused with a box and writes
// nothing.
#pragma once

#include <array>

#include "records/DbRecord.h"
#include "setup/SetupPage.h"
#include "setup/record/RecordRules.h"
#include "ui/SkinCheckButton.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDD_COPY_CAM = 1056;
inline constexpr UINT IDC_COPY_CAM_COPY = 482;
inline constexpr UINT IDC_COPY_CAM_CANCEL = 483;
inline constexpr UINT IDC_COPY_CAM_TARGET_FIRST = 490;        // + camera: the target boxes
inline constexpr UINT IDC_COPY_CAM_SOURCE_LABEL_FIRST = 790;  // + camera
inline constexpr UINT IDC_COPY_CAM_TARGET_LABEL_FIRST = 806;  // + camera
inline constexpr UINT IDC_COPY_CAM_SOURCE_FIRST = 1040;       // + camera: the source radios
inline constexpr int kCopyCamTypes = 6;  // Normal (TL), Alarm, Motion, Schedule, Audio Event, Duration

// The record page kind of a Copy Cam type (0-5; others are taken as Normal (TL)), and its arrays:
// type 0 takes profile `profile`'s arrays while the window has profiles.
RecordPageKind CopyCamKind(int type);
RecordArrays CopyCamArrays(int type, int profile, bool profiles);
// The switcher of the record page a type returns to.
SetupSwitch CopyCamReturnPage(int type);

// What a copy is checked against: the window's facts as the record pages read them.
struct CopyCamRules {
    int family = 1;
    int subModel = 0;
    int palMidFps = 5;
    int major = 3;
    bool camEnable = false;
};

struct CopyCamRequest {
    int type = 0;
    int profile = 0;
    bool profiles = false;
    int channels = 16;     // cameras at or past it are never read or written
    int source = 0;        // the camera copied from
    unsigned targets = 0;  // the cameras copied to, one bit each; the source's own bit counts for none
};

enum class CopyCamOutcome : BYTE { NoTarget, Copied, EnableRule, BudgetRule, Camera1At1080PRule };

// Copies the source camera's elements of every array of the type (type 1 also its four preset links)
// onto the targets, unless the result breaks a rule; then nothing is written.
CopyCamOutcome CopyCamApply(DbRecord& db, const CopyCamRequest& req, const CopyCamRules& rules);
// The IDS_ of the box that names a refusal's rule; 0 for an outcome that shows none.
UINT CopyCamRefusalText(CopyCamOutcome outcome);

class CSetupCopyCamPage : public CSetupPage {
public:
    CSetupCopyCamPage(int type, int profile);
    int Type() const { return m_nType; }
    int Profile() const { return m_nProfile; }
    int Channels() const { return m_nChannels; }
    // The camera Copy copies from: the first checked radio below the channel count, else 0.
    int Source() const;
    unsigned TargetMask() const;
    // What the last Copy did (NoTarget before any).
    CopyCamOutcome LastOutcome() const { return m_lastOutcome; }

    std::array<CSkinCheckButton, 16> m_source, m_target;
    std::array<CSkinLabel, 16> m_sourceLabel, m_targetLabel;
    CSkinTextButton m_btnCopy, m_btnCancel;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void OnCopy();
    CopyCamRules Rules() const;

    int m_nType;
    int m_nProfile;
    int m_nChannels = 16;
    CopyCamOutcome m_lastOutcome = CopyCamOutcome::NoTarget;
};
