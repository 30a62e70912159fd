// The relay pages of families 8 and 10's Alarm Out: which relays an event drives, per channel (four on
// the map page, sixteen on the grid page) or, for Power Loss and Smart, once for the recorder. A box
// changes its own relay's bit alone; the upper four bits of a byte are never touched.
#pragma once

#include <array>
#include <memory>

#include "records/DbRecord.h"
#include "setup/SetupPage.h"
#include "ui/SkinButton.h"
#include "ui/SkinCheckButton.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDD_SETUP_RELAY_MAP = 10101;
inline constexpr UINT IDD_SETUP_RELAY_GRID = 21726;
inline constexpr UINT IDC_RELAYMAP_BOX = 490;   // + 4 x channel + relay - 1
inline constexpr UINT IDC_RELAYGRID_BOX = 610;  // + 24 x (relay - 1) + channel
inline constexpr UINT IDC_RELAYBITS_LABEL = 790;

struct RelayBitsLayout {
    int channels = 4;  // box rows shown: 4 or 16, one for Power Loss, Smart and unknown events
    bool rowLabels = true;
    UINT eventText = 0;  // 0: an unknown event, whose title stays empty and whose boxes change nothing
    CRect title;
    std::array<CRect, 4> heads{};
    int bands = 0;  // row bands drawn
};
RelayBitsLayout ComputeRelayBitsLayout(bool grid, int event);
CRect RelayBoxRect(bool grid, int channel, int relay);  // relay 1-4
UINT RelayBoxId(bool grid, int channel, int relay);
// The stored byte with relay's bit (relay 1-4 is bit relay - 1) set or cleared; the other bits kept.
BYTE RelayBitsWith(BYTE stored, int relay, bool on);
// The byte an event's box of a channel edits: events 0-3 per channel, 4 Power Loss and 5 Smart once;
// null for any other event.
BYTE* RelayBitsByte(DbRecord& db, int event, int channel);

class CSetupRelayBitsPage : public CSetupPage {
public:
    CSetupRelayBitsPage(bool grid, int event);
    ~CSetupRelayBitsPage() override;

    int Event() const { return m_nEvent; }
    CSkinCheckButton* Box(int channel, int relay) const;
    CSkinTextButton* PrevButton() const { return m_btnPrev.get(); }
    void OnRelayCheck(int channel, int relay);

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    bool m_bGrid;
    int m_nEvent;
    RelayBitsLayout m_layout;
    std::array<std::array<std::unique_ptr<CSkinCheckButton>, 4>, 16> m_box;
    std::vector<std::unique_ptr<CSkinLabel>> m_labels;
    std::unique_ptr<CSkinTextButton> m_btnPrev;
    CBitmap m_bmpBand;
};

class CSetupRelayMapPage : public CSetupRelayBitsPage {
public:
    explicit CSetupRelayMapPage(int event) : CSetupRelayBitsPage(false, event) {}
};
class CSetupRelayGridPage : public CSetupRelayBitsPage {
public:
    explicit CSetupRelayGridPage(int event) : CSetupRelayBitsPage(true, event) {}
};
