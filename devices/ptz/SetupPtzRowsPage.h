// The serial PTZ pages' common part: three tabs (ID, Protocol, Baud Rate) over rows of a slider and a
// value label, the lists each tab opens and the rules a choice follows. PTZ Setup has a row per camera
// (CSetupPtzSetupPage), PTZ Controller the one keyboard row (CSetupPtzControllerPage).
#pragma once

#include <array>
#include <vector>

#include "devices/ptz/PtzSetupRules.h"
#include "setup/SetupPage.h"
#include "ui/SkinSlider.h"

inline constexpr UINT IDC_PTZPAGE_TAB = 470;
inline constexpr UINT IDC_PTZPAGE_SLIDER = 510;
inline constexpr UINT IDC_PTZPAGE_NEXT = 482;  // "Next" on PTZ Setup, "Prev" on the limit page
inline constexpr UINT IDC_PTZPAGE_UP = 483;

enum PtzPageTab { kPtzTabId = 0, kPtzTabProtocol = 1, kPtzTabBaud = 2 };

// A row's value label: beside the slider on the ID tab, wide on the others.
CRect PtzValueRect(int tab, int row);
CRect PtzSliderRect(int row);

// The pages' tab keys and command keys as they are drawn.
void PtzStyleTab(CSkinTextButton& b, CWnd* parent, UINT id, UINT caption, UINT bitmap, const CRect& rc);
void PtzStyleKey(CSkinTextButton& b, CWnd* parent, UINT id, const CString& caption, UINT bitmap,
                 const CRect& rc);
void PtzStyleValue(CSetupCell& v, CWnd* parent, UINT id, const CRect& rc);
void PtzStyleSlider(CSkinSlider& s, CWnd* parent, UINT id, const CRect& rc);

class CSetupPtzRowsPage : public CSetupPage {
public:
    void OnTab(int n);
    void OnSliderMove(int row);
    // A click on a row's value label opens the current tab's list.
    void OnValueClick(int row);
    void OnListPopupResult(int nRow, int nIndex) override;
    int Tab() const { return m_nTab; }
    int Rows() const { return m_nRows; }
    // What the current tab's list offers for a row.
    std::vector<CString> ListFor(int row) const;

    std::array<CSkinTextButton, 3> m_btnTab;
    std::array<CSkinSlider, 16> m_slider;
    std::array<CSetupCell, 16> m_value;
    CSkinTextButton m_btnUp;

protected:
    CSetupPtzRowsPage(UINT nTemplate, UINT nBack, PtzProtoKind kind, UINT valueId);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The rows a change on `row` reaches, in row order.
    virtual std::vector<int> Targets(int row) const = 0;
    virtual void ClearChecks() {}
    // Creates what the page has beside the tabs and rows; m_nRows is set before.
    virtual void CreateExtras() {}
    virtual int RowCountOf() const = 0;
    virtual CPoint UpKeyAt() const = 0;

    int m_nRows = 0;

private:
    int IdOf(int row) const;
    int ProtocolOf(int row) const;
    int BaudOf(int row) const;
    void SetId(int row, int id);
    void SetProtocol(int row, int protocol);
    void SetBaud(int row, int baud);
    void ShowRow(int row);

    PtzProtoKind m_kind;
    UINT m_nValueId;
    int m_nTab = 0;
    PtzProtocolTable m_table;
};
