// The 16-row On/Off page: a check box, a channel label and an On / Off pair per row over one
// per-camera byte (1 = On, anything else shows Off and is kept until pressed); a click on a ticked row
// sets every ticked row. Sub-pages add "Prev" back to the page they came from.
#pragma once

#include <array>
#include <optional>

#include "setup/RemoteSetupDlg.h"
#include "setup/SetupPage.h"
#include "setup/display_system/SetupChannelRows.h"

inline constexpr UINT IDC_SETUP_ROW_ON = 550;
inline constexpr UINT IDC_SETUP_ROW_OFF = 570;
inline constexpr UINT IDC_SETUP_PREV = 482;

inline constexpr SetupRowControl kOnOffPageCheck = {IDC_SETUP_ROW_CHECK, 6, 7, 15, 15};
inline constexpr SetupRowControl kOnOffPageLabel = {IDC_SETUP_CHANNEL_LABEL, 28, 9, 60, 14};
inline constexpr SetupRowControl kOnOffPageOn = {IDC_SETUP_ROW_ON, 135, 6, 100, 17};
inline constexpr SetupRowControl kOnOffPageOff = {IDC_SETUP_ROW_OFF, 236, 6, 100, 17};

// Loads the On/Off pages' background into `bmp` and sets its rectangle (0, 0, 403, 417). Every window
// of this 16-row layout draws it.
void LoadPageBackground(CBitmap& bmp, CRect& rc);
inline void LoadOnOffPageBackground(CBitmap& bmp, CRect& rc) {
    LoadPageBackground(bmp, rc);
}

class CSetupOnOffRowsPage : public CSetupPage {
public:
    // `prev`: the page "Prev" returns to; none for a page of the menu.
    CSetupOnOffRowsPage(UINT nTemplate, const DbU8& field, std::optional<SetupSwitch> prev = {});
    void OnChannelOn(int row) { SetChannel(row, true); }
    void OnChannelOff(int row) { SetChannel(row, false); }
    void OnSelectAll() { m_channelRows.SetAll(true); }
    void OnUnselectAll() { m_channelRows.SetAll(false); }

    CSkinTextButton m_btnSelectAll, m_btnUnselectAll, m_btnPrev;
    CSetupChannelRows m_channelRows;
    std::array<CSkinTextButton, 16> m_btnOn, m_btnOff;
    CRect m_rcBack;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Whether the viewer may change the rows at all.
    virtual bool MayChange() const { return true; }
    // The row's byte, and its write; a page over another element of the field overrides both.
    virtual std::uint8_t RowValue(int row) const;
    virtual void SetRowValue(int row, std::uint8_t v);
    // "Prev": back to the page it came from.
    virtual void OnPrev();
    const DbU8& Field() const { return m_field; }

private:
    void SetChannel(int row, bool on);
    const DbU8& m_field;
    std::optional<SetupSwitch> m_prev;
};
