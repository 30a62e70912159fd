// The System menu's Basic page, one class per page family over one implementation: language, date
// format, video standard, IR remote address (System ID), live resolution and quality, bandwidth and the
// family's own rows, "Initialize" and "DeInterlace". A change of the video standard rewrites the rates
// the standard bounds (SetupVideoStandard).
#pragma once

#include <array>
#include <vector>

#include "records/DvrDB.h"
#include "records/ModelFamily.h"
#include "setup/SetupHost.h"
#include "setup/SetupPage.h"
#include "ui/SkinButton.h"

enum BasicRow : int {
    kBasicLanguage,
    kBasicDateFormat,
    kBasicVideo,
    kBasicIr,
    kBasicLiveResolution,
    kBasicLiveQuality,
    kBasicVga,
    kBasicRowCount
};
// The pickers' item numbers of the rows above, and of the IR address's slider.
inline constexpr int kBasicIrSliderItem = 8;

inline constexpr UINT IDC_BASIC_CAPTION = 790;  // 790 + row's caption, see the layout
inline constexpr UINT IDC_BASIC_UNLIMITED = 550;
inline constexpr UINT IDC_BASIC_BANDWIDTH = 570;
inline constexpr UINT IDC_BASIC_INITIALIZE = 482;
inline constexpr UINT IDC_BASIC_DEINTERLACE = 483;
inline constexpr UINT IDC_BASIC_4CIF = 490;

struct BasicPageInput {
    int family = MF_K7000;
    int subModel = 0;
    DbVersion version;
    bool connected = false;
    BYTE productMinor = 0;
    BYTE hello14 = 0;
    bool extFlag = false;
};

struct BasicPageLayout {
    struct Row {
        bool shown = false;
        UINT captionId = 0, valueId = 0, caption = 0;
        CRect captionRc, valueRc;
    };
    std::array<Row, kBasicRowCount> rows;
    bool liveQuality = false, bandwidth = false, qcif = false;
    bool check4Cif = false;  // the P7000's "4CIF to 2CIF" row
    bool deinterlace = false;
    bool irSlider = false;  // the IR address 0..99 through the slider picker
    UINT bandwidthCaption = 0;
    CRect bandwidthCaptionRc, unlimitedRc, bandwidthRc, check4CifRc, check4CifLabelRc, check4CifCaptionRc;
    UINT background = 0;
    std::vector<int> bars;  // row bars' y
};
BasicPageLayout ComputeBasicPageLayout(const BasicPageInput& in);

// The language list the recorder offers: its names when it sent them (or without a connection), else
// its code table's built-in names; empty positions skipped, names cut at 15 characters.
std::vector<CString> BasicLanguageList(const SetupFacts& facts);
// The entries of a row's picker (and the texts its cell shows by stored code).
std::vector<CString> BasicChoiceTexts(int row, const BasicPageInput& in, const BasicPageLayout& layout,
                                      const SetupFacts& facts);
// The popup width of a row's list.
int BasicPickerWidth(int row, int family);

class CSetupBasicPage : public CSetupPage {
public:
    CSetupBasicPage(UINT nTemplate);
    void OnListPopupResult(int nItem, int nIndex) override;
    void OnSliderPopupResult(int nItem, int a, int b, int c) override;
    void OnNumberPopupResult(int nItem, int nValue) override;
    const BasicPageLayout& Layout() const { return m_layout; }
    CSetupCell* ValueCell(int row) {
        return row >= 0 && row < kBasicRowCount && m_layout.rows[static_cast<std::size_t>(row)].shown
                   ? &m_value[static_cast<std::size_t>(row)]
                   : nullptr;
    }
    void OpenRow(int row);

    std::array<CSkinLabel, kBasicRowCount> m_caption;
    std::array<CSetupCell, kBasicRowCount> m_value;
    CSkinLabel m_bandwidthCaption, m_check4CifCaption, m_check4CifLabel;
    CSkinTextButton m_btnUnlimited, m_btnBandwidth, m_btnInitialize, m_btnDeinterlace;
    CSkinCheckButton m_check4Cif;

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    BasicPageInput Input() const;
    std::uint32_t Stored(int row) const;
    void ShowRow(int row);
    void ShowBandwidth();
    void ChangeVideoStandard(int standard);
    BasicPageInput m_in;
    BasicPageLayout m_layout;
    std::array<std::vector<CString>, kBasicRowCount> m_texts;
    CBitmap m_bmpBar;
};

class CSetupBasicPage_K7000 : public CSetupBasicPage {
public:
    CSetupBasicPage_K7000() : CSetupBasicPage(1150) {}
};
class CSetupBasicPage_P7000 : public CSetupBasicPage {
public:
    CSetupBasicPage_P7000() : CSetupBasicPage(1151) {}
};
class CSetupBasicPage_P6000 : public CSetupBasicPage {
public:
    CSetupBasicPage_P6000() : CSetupBasicPage(1152) {}
};
class CSetupBasicPage_VX3020N : public CSetupBasicPage {
public:
    CSetupBasicPage_VX3020N() : CSetupBasicPage(10099) {}
};
