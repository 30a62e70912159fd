// Record > Global: the recorder-wide record settings (watermark, overwrite, quality, the alarm mode, the
// pre-alarm and non-alarmed recording, durations). Every setting is a row of one table: a caption, an
// On/Off pair or a value label whose click opens a picker, and a unit. The four family pages differ in
// their rows, lists and what a pick writes besides its own field.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <vector>

#include "setup/SetupPage.h"
#include "setup/record/RecordGlobalRules.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDC_GLOBAL_ON_FIRST = 550;   // 550 watermark, 551 HDD overwrite
inline constexpr UINT IDC_GLOBAL_OFF_FIRST = 570;  // 570, 571
inline constexpr UINT IDC_GLOBAL_PRIVACY = 482;
inline constexpr UINT IDC_GLOBAL_AUDIO_CONFIG = 483;

// What a value label offers.
enum class GlobalList : BYTE {
    OnOff,  // the row's On/Off pair
    Resolution,
    NonAlarmRate,
    PreRate,
    PreDuration,
    PostSlider,
    Quality,
    AlarmMode,
    NonAlarmMode,
    DisplayMode,
    DisplayFreeze,
    Camera,
    SmallRate,  // "0".."n - 1", n in the row's count
};

// One setting. Positions come from the page's layout; the key names the row in the row sets.
struct GlobalRowDef {
    int key;
    UINT captionId;
    UINT valueId;  // OnOff rows: the row's On/Off switch number (0 watermark, 1 overwrite)
    UINT unitId;   // 0: none
    UINT caption;
    UINT oldCaption;  // the caption before the alarm wording (0: the same)
    UINT unitText;
    GlobalList list;
    SetupField field;
    int item;  // the number the picker hands back
    int width;
    int count = 0;  // SmallRate: the entries
    int index = 0;  // the field's element
};

// Where a shown row stands.
struct GlobalRowPlace {
    std::size_t def;
    CRect caption, value, unit;
};

class CSetupRecordGlobalPage : public CSetupPage {
public:
    CSetupRecordGlobalPage(UINT nTemplate, std::span<const GlobalRowDef> rows);

    // The shown rows' controls, by the value label's (or On button's) id; null when not shown.
    CSetupCell* ValueLabel(UINT id) const;
    CSkinLabel* CaptionLabel(UINT id) const;
    CSkinTextButton& OnButton(int r) { return m_on[r ? 1 : 0]; }
    CSkinTextButton& OffButton(int r) { return m_off[r ? 1 : 0]; }
    // The text a value label shows, and the place list (for the tests and the screenshots).
    CString ValueText(UINT id) const;
    const std::vector<GlobalRowPlace>& GlobalPlaces() const { return m_globalPlaces; }
    // A row's caption as shown, by its key.
    CString CaptionOf(int key) const;
    bool RowShown(int key) const;
    // Opens the picker of the value label `id` as a click on it does.
    void OpenPicker(UINT id);

    void OnListPopupResult(int nItemType, int nIndex) override;
    void OnSliderPopupResult(int nItemType, int a, int b, int c) override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The rows shown and where, the background, the captions by wording and the entries of a list.
    virtual std::vector<GlobalRowPlace> Layout() const = 0;
    virtual UINT BackgroundBitmap() const = 0;
    virtual CString Caption(const GlobalRowDef& row) const;
    // A list's texts by stored index, the entries a click offers, and the entry a stored value shows
    // (out of the texts' range: an empty label that still opens its list).
    virtual std::vector<CString> Texts(const GlobalRowDef& row) const;
    virtual std::vector<CString> Offered(const GlobalRowDef& row) const;
    virtual int ShownIndex(const GlobalRowDef& row) const;
    virtual bool Grid(const GlobalRowDef&) const { return false; }
    virtual void SliderRange(int& min, int& max) const {
        min = 10;
        max = 240;
    }
    virtual const char* SliderFormat() const { return "%d"; }
    // What a pick stores; the labels are shown again afterwards.
    virtual void Apply(const GlobalRowDef& row, int index) = 0;
    virtual bool SwitchEnabled(int) const { return true; }
    virtual void InitExtra() {}

    // The K7000/VX3020N placement of key `key` on row n.
    GlobalRowPlace PlaceRow(int key, int n) const;
    const GlobalRowDef* RowOfKey(int key) const;
    const GlobalRowDef* RowOfItem(int item, bool slider) const;
    void ShowLabels();
    void SetSwitch(int r, bool on);
    bool Pal() const;
    int Channels() const;
    std::uint32_t Stored(const GlobalRowDef& row) const;
    void Store(const GlobalRowDef& row, std::uint32_t v);
    static CString Number(int v, const char* fmt = "%d");

    std::span<const GlobalRowDef> m_defs;
    std::vector<GlobalRowPlace> m_globalPlaces;
    std::map<UINT, std::unique_ptr<CSkinLabel>> m_captions, m_units;
    std::map<UINT, std::unique_ptr<CSetupCell>> m_values;
    std::map<UINT, CString> m_texts, m_captionTexts;
    CSkinTextButton m_on[2], m_off[2];
    CString m_sliderText;  // the post duration as the slider last printed it (empty: from the record)
};

// Families 1 and 4: seven, eight or ten rows by the record's version.
class CSetupRecordGlobalPage_K7000 : public CSetupRecordGlobalPage {
public:
    CSetupRecordGlobalPage_K7000();
    bool AlarmWording() const { return m_bAlarmWording; }

protected:
    BOOL OnInitDialog() override;
    std::vector<GlobalRowPlace> Layout() const override;
    UINT BackgroundBitmap() const override;
    CString Caption(const GlobalRowDef& row) const override;
    std::vector<CString> Texts(const GlobalRowDef& row) const override;
    std::vector<CString> Offered(const GlobalRowDef& row) const override;
    int ShownIndex(const GlobalRowDef& row) const override;
    void SliderRange(int& min, int& max) const override;
    void Apply(const GlobalRowDef& row, int index) override;

private:
    bool m_bAlarmEventMode = false;
    bool m_bAlarmWording = false;
};

// Families 8 and 10: thirteen rows, the wide resolution list and one rate list.
class CSetupRecordGlobalPage_VX3020N : public CSetupRecordGlobalPage {
public:
    CSetupRecordGlobalPage_VX3020N();

protected:
    std::vector<GlobalRowPlace> Layout() const override;
    UINT BackgroundBitmap() const override;
    std::vector<CString> Texts(const GlobalRowDef& row) const override;
    std::vector<CString> Offered(const GlobalRowDef& row) const override;
    int ShownIndex(const GlobalRowDef& row) const override;
    void SliderRange(int& min, int& max) const override;
    void Apply(const GlobalRowDef& row, int index) override;
    bool Family10() const;
};

// Family 2: six fixed rows.
class CSetupRecordGlobalPage_P7000 : public CSetupRecordGlobalPage {
public:
    CSetupRecordGlobalPage_P7000();

protected:
    std::vector<GlobalRowPlace> Layout() const override;
    UINT BackgroundBitmap() const override;
    std::vector<CString> Texts(const GlobalRowDef& row) const override;
    const char* SliderFormat() const override { return "%02d"; }
    void Apply(const GlobalRowDef& row, int index) override;
};

// Family 3: the layouts by version and the login answer's flags, the non-event block, the bars, and
// the Privacy Region and Audio Configuration buttons.
class CSetupRecordGlobalPage_P6000 : public CSetupRecordGlobalPage {
public:
    CSetupRecordGlobalPage_P6000();
    const GlobalP6000Layout& P6000Layout() const { return m_layout; }
    CSkinTextButton m_btnPrivacy, m_btnAudioConfig;

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    std::vector<GlobalRowPlace> Layout() const override;
    UINT BackgroundBitmap() const override;
    CString Caption(const GlobalRowDef& row) const override;
    std::vector<CString> Texts(const GlobalRowDef& row) const override;
    std::vector<CString> Offered(const GlobalRowDef& row) const override;
    int ShownIndex(const GlobalRowDef& row) const override;
    bool Grid(const GlobalRowDef& row) const override;
    const char* SliderFormat() const override { return "%02d"; }
    void Apply(const GlobalRowDef& row, int index) override;
    bool SwitchEnabled(int r) const override { return r != 0; }
    void InitExtra() override;

private:
    GlobalP6000Input Input() const;
    GlobalP6000Layout m_layout;
};

// Has the Record menu's Global entry open the family's page in place of its placeholder.
class CRemoteSetupDlg;
void RegisterRecordGlobalPages(CRemoteSetupDlg& dlg);
