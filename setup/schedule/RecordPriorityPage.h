// Record > Priority: the record type that wins at each of five ranks when several apply at once. A
// type holds one rank only: picked again elsewhere, its old rank becomes No Recording.
#pragma once

#include <array>
#include <vector>

#include "setup/SetupPage.h"

inline constexpr UINT IDD_RECORD_PRIORITY = 171;
inline constexpr UINT IDC_RECORD_PRIORITY_RANK_FIRST = 790;
inline constexpr UINT IDC_RECORD_PRIORITY_VALUE_FIRST = 795;
inline constexpr int kRecordPriorityRanks = 5;
inline constexpr BYTE kRecordPriorityNone = 6;  // No Recording

// The codes rank r (0-4) offers on the family, in list order: Duration on the first rank only, no
// Audio Event on family 3.
std::vector<BYTE> RecordPriorityCodes(int family, int rank);
// A code's name; a code above 6 has none.
CString RecordPriorityName(int code);
// A pick of list row `row` for rank `rank`: the rank takes the row's code and, unless it is No
// Recording, every other rank holding it becomes No Recording. False (nothing changed) for a row or
// rank out of range.
bool ApplyRecordPriorityPick(std::array<BYTE, kRecordPriorityRanks>& ranks, int family, int rank, int row);

class CSetupRecordPriorityPage : public CSetupPage {
public:
    CSetupRecordPriorityPage();
    void OnListPopupResult(int nItemType, int nIndex) override;
    // Opens rank r's list as a click on its cell does.
    void OpenRankList(int r);
    CString ValueText(int r) const { return m_valueText[static_cast<std::size_t>(r)]; }

    std::array<CSkinLabel, kRecordPriorityRanks> m_rank;
    std::array<CSetupCell, kRecordPriorityRanks> m_value;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    std::array<BYTE, kRecordPriorityRanks> Ranks() const;
    void ShowRanks();
    std::array<CString, kRecordPriorityRanks> m_valueText;
};
