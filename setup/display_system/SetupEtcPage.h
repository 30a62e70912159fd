// The System menu's ETC. page, one class per family: the key beep on both; on family 3 also the mouse
// sensitivity and, where the recorder has them, the RS485 port's role and the alarm server switch.
#pragma once

#include <span>

#include "records/DvrDB.h"
#include "setup/SetupHost.h"
#include "setup/SetupPage.h"

inline constexpr UINT IDD_SETUP_ETC_P7000 = 1165;
inline constexpr UINT IDD_SETUP_ETC_P6000 = 1166;

// Which conditional rows the family-3 page shows, from the connection and the record's version.
struct EtcRowFlags {
    bool rs485 = false;
    bool alarmServer = false;
    bool operator==(const EtcRowFlags&) const = default;
};
EtcRowFlags ComputeEtcRowFlags(bool connected, const SetupFacts& facts, DbVersion version);
// The rows of the family-3 page for those flags, in order on the page; and the family-2 page's.
std::span<const SetupRow> EtcRowsP6000(const EtcRowFlags& flags);
std::span<const SetupRow> EtcRowsP7000();
// The row bars' tops (each 23 high) of a page with that many rows.
std::vector<int> EtcRowBars(int rows);

class CSetupEtcPage : public CSetupPage {
public:
    BOOL Create(CRemoteSetupDlg* pSetup, int nSlot) override;
    void OnListPopupResult(int nItemType, int nIndex) override;

protected:
    explicit CSetupEtcPage(UINT nTemplate);
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    // The page's rows, once the window is known.
    virtual std::span<const SetupRow> RowsFor(const CRemoteSetupDlg& setup) const = 0;

private:
    CBitmap m_bmpBar;
};

class CSetupEtcPage_P6000 : public CSetupEtcPage {
public:
    CSetupEtcPage_P6000() : CSetupEtcPage(IDD_SETUP_ETC_P6000) {}
    const EtcRowFlags& Flags() const { return m_flags; }

protected:
    std::span<const SetupRow> RowsFor(const CRemoteSetupDlg& setup) const override;

private:
    mutable EtcRowFlags m_flags;
};

class CSetupEtcPage_P7000 : public CSetupEtcPage {
public:
    CSetupEtcPage_P7000() : CSetupEtcPage(IDD_SETUP_ETC_P7000) {}

protected:
    std::span<const SetupRow> RowsFor(const CRemoteSetupDlg&) const override { return EtcRowsP7000(); }
};
