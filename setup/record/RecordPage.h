// The frame of the per-camera record pages: one row per camera, the tab bar (Resolution, Rate, Audio
// and Sensitivity), the row checks that carry a change to every checked row, the coupling of a 0 rate
// to audio off, Select all and the bottom buttons. A page kind gives its arrays; a family gives its
// frame-rate rule through MakeRule and its differences through the virtuals below.
#pragma once

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "setup/SetupPage.h"
#include "setup/record/RecordRules.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"
#include "ui/SkinSlider.h"

inline constexpr UINT IDC_RECORD_TAB_FIRST = 470;  // 470 Resolution, 471 Rate, 472 Audio, 473 Sensitivity
inline constexpr UINT IDC_RECORD_SELECT_ALL = 480;
inline constexpr UINT IDC_RECORD_UNSELECT_ALL = 481;
inline constexpr UINT IDC_RECORD_REGION = 482;
inline constexpr UINT IDC_RECORD_COPY_CAM = 483;
inline constexpr UINT IDC_RECORD_CHECK_FIRST = 490;
inline constexpr UINT IDC_RECORD_SLIDER_FIRST = 510;
inline constexpr UINT IDC_RECORD_AUDIO_ON_FIRST = 550;
inline constexpr UINT IDC_RECORD_AUDIO_OFF_FIRST = 570;
inline constexpr UINT IDC_RECORD_CAMERA_FIRST = 790;
inline constexpr UINT IDC_RECORD_VALUE_FIRST = 806;
inline constexpr UINT IDC_RECORD_RES_CELL_FIRST = 822;  // the list families' resolution cells
inline constexpr UINT IDC_RECORD_RES_FIRST = 920;       // + 20 k + row: 920 4CIF, 940 2CIF, 960 CIF
// Posted to the page itself: open the sub-page of the button in wParam.
inline constexpr UINT WM_RECORD_PAGE_SUBPAGE = WM_APP + 0x138;

// What a page of the frame is.
struct RecordPageSpec {
    RecordPageKind kind = RecordPageKind::Normal;
    bool sensitivityTab = false;
    bool region = false;  // 482 "Region" at the bottom right
    int cameraX = 28, sliderX = 103;
    UINT regionCaption = 0;  // the caption of 482 when it is not "Region" (the Schedule pages' "Set")
};

class CSetupRecordPage : public CSetupPage {
public:
    enum Tab { kTabResolution, kTabRate, kTabAudio, kTabSensitivity };

    // `profile` is the Normal (TL) profile whose arrays the page edits (-1 the plain arrays).
    CSetupRecordPage(UINT nTemplate, const RecordPageSpec& spec, int profile = -1);

    int CurrentTab() const { return m_nCurTab; }
    int RowCount() const { return m_nRowCount; }
    int AudioRowCount() const { return m_nAudioRowCount; }
    const RecordArrays& Arrays() const { return m_arrays; }
    const RecordPageSpec& Spec() const { return m_spec; }
    int Profile() const { return m_nProfile; }
    // The rows checked now, one bit per row.
    unsigned CheckedMask() const;

    // The controls, for the family pages and the tests that drive them.
    CSkinCheckButton& RowCheck(int r) { return m_check[Row(r)]; }
    CSkinLabel& CameraLabel(int r) { return m_camera[Row(r)]; }
    CSkinSlider& Slider(int r) { return m_slider[Row(r)]; }
    CSkinLabel& ValueLabel(int r) { return m_value[Row(r)]; }
    CSkinTextButton& ResolutionButton(int r, int code) {
        return m_res[static_cast<std::size_t>(std::clamp(code, 0, 2))][Row(r)];
    }
    CSetupCell& ResolutionCell(int r) { return m_cell[Row(r)]; }
    CSkinTextButton& AudioOn(int r) { return m_on[Row(r)]; }
    CSkinTextButton& AudioOff(int r) { return m_off[Row(r)]; }
    CSkinTextButton& TabButton(int t) { return m_tab[static_cast<std::size_t>(std::clamp(t, 0, 3))]; }
    CSkinTextButton& SelectAllButton() { return m_select; }
    CSkinTextButton& UnselectAllButton() { return m_unselect; }
    CSkinTextButton& CopyCamButton() { return m_copyCam; }
    CSkinTextButton& RegionButton() { return m_region; }
    // The text a value label shows now.
    CString ValueText(int r) const { return m_valueText[Row(r)]; }

    // The tab switch of the tab buttons.
    void ShowTab(int tab);
    // A pick from a resolution cell's list (families with resolution lists).
    void OnListPopupResult(int nItemType, int nIndex) override;
    // Opens the list of row r's resolution cell as a click on it does.
    void OpenResolutionList(int r);

protected:
    // The family's frame-rate rule, made from the window's facts and the record as it stands.
    virtual std::unique_ptr<IRecordRateRule> MakeRule() const = 0;
    virtual int FamilyAudioRowCount(int channels) const { return channels; }
    virtual int FirstTab() const { return kTabResolution; }
    virtual bool TabEnabled(int) const { return true; }
    virtual bool ShowsCopyCam() const { return true; }
    virtual void OnCopyCam();
    virtual void OnRegion();
    // Whether 482 is shown and answers (the Alarm pages gate it by the record's version).
    virtual bool RegionShown() const { return m_spec.region; }
    // Families with one resolution cell per row in place of the three buttons: the codes the cell's
    // list offers in order, and the name a cell shows for a stored code (empty without one).
    virtual bool ResolutionCells() const { return false; }
    virtual std::vector<std::uint8_t> ResolutionListCodes() const { return {}; }
    virtual CString ResolutionName(std::uint8_t) const { return CString(); }
    // Families whose cameras share a resolution in groups: the cameras per group on the Resolution
    // tab, whose first row alone shows a check and the buttons, in the middle of its rows.
    virtual int ResolutionGroupSize() const { return 1; }
    virtual UINT ResolutionStrip() const;
    // The picture behind the rows on the current tab.
    virtual UINT Background() const;
    // After a click toggled row r's check.
    virtual void OnRowCheck(int) {}
    // Whether Select all leaves out the rows a change cannot reach (disabled cameras, silent rows on
    // the Audio tab), and whether a silent row's check stays usable on the Audio tab.
    virtual bool SelectAllFiltered() const { return true; }
    virtual bool SilentRowsCheckable() const { return false; }
    // Families that show fewer controls on a tab: one row of resolution buttons for all cameras, no row
    // checks, no camera labels, no Select all / Unselect all.
    virtual bool SingleResolutionRow() const { return false; }
    virtual bool ChecksShown(int) const { return true; }
    virtual bool CameraLabelsShown(int) const { return true; }
    virtual bool SelectButtonsShown(int) const { return true; }
    // Whether row r's audio switches can be used (a camera that records, with a sound input).
    virtual bool AudioUsable(int r) const { return DurationPage() ? Fps(r) == 1 : Fps(r) != 0; }
    // Whether the Audio tab clears the audio of silent cameras past the audio row count too.
    virtual bool AudioClearsHiddenRows() const { return true; }
    // The values the rules read, the checked rows among them.
    virtual RecordModeValues ModeValues() const;
    void SetAllChecks(bool on);

    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The Duration pages: the Rate tab switches video on and off, the fourth tab holds the days.
    bool DurationPage() const { return m_spec.kind == RecordPageKind::Duration; }
    bool DaysTab() const { return DurationPage() && m_nCurTab == kTabSensitivity; }
    virtual bool DaysInTens() const { return false; }
    // After a resolution pick wrote its cameras' codes.
    virtual void AfterResolution(int /*code*/) {}
    int TabCount() const { return m_spec.sensitivityTab || DurationPage() ? 4 : 3; }
    bool Pal() const;
    bool CameraDisabled(int cam) const;
    std::uint8_t Fps(int cam) const { return RecordGet(Record(), m_arrays, m_arrays.fps, cam); }

    RecordPageSpec m_spec;
    RecordArrays m_arrays;
    int m_nProfile;
    int m_nRowCount = 16;
    int m_nAudioRowCount = 16;
    int m_nCurTab = kTabResolution;

private:
    static std::size_t Row(int r) { return static_cast<std::size_t>(std::clamp(r, 0, 15)); }
    void CreateControls();
    void SetValueText(int r, const CString& text);
    void SetRowAudio(int r, bool on, bool enabled);
    void LatchResolution(int r, std::uint8_t code);
    void OnRateSlider(int r);
    void OnSensitivitySlider(int r);
    void OnResolution(int r, int code);
    void OnAudioSwitch(int r, bool on);
    void OnDaysSlider();
    void OnSelectAll();

    std::array<CSkinCheckButton, 16> m_check;
    std::array<CSkinLabel, 16> m_camera, m_value;
    std::array<CSkinSlider, 16> m_slider;
    std::array<std::array<CSkinTextButton, 16>, 3> m_res;
    std::array<CSkinTextButton, 16> m_on, m_off;
    std::array<CSetupCell, 16> m_cell;
    std::array<CString, 16> m_valueText;
    std::array<CSkinTextButton, 4> m_tab;
    CSkinTextButton m_select, m_unselect, m_copyCam, m_region;
    CBitmap m_bmpShown;
    UINT m_nShownBack = 0;
};
