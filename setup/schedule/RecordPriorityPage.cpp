/*
 * Lets the user pick a record type for each of five ranks and keeps the ranks in the record. A
 * click on a value cell goes through OnCommand to OpenRankList, and the chosen row returns to
 * OnListPopupResult, which applies it, writes the ranks back and refreshes the cells. Both
 * directions build the list with RecordPriorityCodes, so a row number means the same code when
 * shown and when picked.
 */
#include "setup/schedule/RecordPriorityPage.h"

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

// A row is not the same as a code. On MF_P6000 rank 1 offers 0, 1, 2, 3, 6, so row 4 there means
// No Recording, while on another family row 4 is code 4. A rank out of range gives an empty list.
std::vector<BYTE> RecordPriorityCodes(int family, int rank) {
    if (rank < 0 || rank >= kRecordPriorityRanks) return {};
    std::vector<BYTE> codes = {0, 1, 2, 3};
    if (family != MF_P6000) codes.push_back(4);
    if (rank == 0) codes.push_back(5);
    codes.push_back(kRecordPriorityNone);
    return codes;
}

CString RecordPriorityName(int code) {
    // Indexed by code, so the order is fixed by the stored values; the last entry, index 6, is
    // kRecordPriorityNone.
    constexpr UINT kNames[] = {IDS_NORMAL_TL,   IDS_ALARM,    IDS_MOTION,      IDS_SCHEDULE,
                               IDS_AUDIO_EVENT, IDS_DURATION, IDS_NO_RECORDING};
    if (code < 0 || code >= static_cast<int>(std::size(kNames))) return CString();
    return LoadResString(kNames[code]);
}

bool ApplyRecordPriorityPick(std::array<BYTE, kRecordPriorityRanks>& ranks, int family, int rank, int row) {
    const std::vector<BYTE> codes = RecordPriorityCodes(family, rank);
    // This also rejects a bad rank: its code list is empty, so no row fits and ranks is never
    // indexed with it.
    if (row < 0 || static_cast<std::size_t>(row) >= codes.size()) return false;
    const BYTE code = codes[static_cast<std::size_t>(row)];
    ranks[static_cast<std::size_t>(rank)] = code;
    // No Recording may stand on several ranks; other codes may not. With ranks 0, 1, 2, 3, 6,
    // picking code 2 for rank 0 gives 2, 1, 6, 3, 6.
    if (code != kRecordPriorityNone)
        for (int r = 0; r < kRecordPriorityRanks; ++r)
            if (r != rank && ranks[static_cast<std::size_t>(r)] == code)
                ranks[static_cast<std::size_t>(r)] = kRecordPriorityNone;
    return true;
}

CSetupRecordPriorityPage::CSetupRecordPriorityPage()
    : CSetupPage(IDD_RECORD_PRIORITY, {}, IDB_RECORD_PRIORITY_BG) {}

std::array<BYTE, kRecordPriorityRanks> CSetupRecordPriorityPage::Ranks() const {
    std::array<BYTE, kRecordPriorityRanks> ranks{};
    for (int r = 0; r < kRecordPriorityRanks; ++r)
        ranks[static_cast<std::size_t>(r)] = Record().Get(db::rec_priority, r);
    return ranks;
}

BOOL CSetupRecordPriorityPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    constexpr UINT kRankNames[kRecordPriorityRanks] = {IDS_RANK_1ST, IDS_RANK_2ND, IDS_RANK_3RD, IDS_RANK_4TH,
                                                       IDS_RANK_5TH};
    // Labels and value cells share a pitch of 23 pixels, and their control ids run upwards by
    // rank, which lets OnCommand get the rank back by subtraction.
    for (int r = 0; r < kRecordPriorityRanks; ++r) {
        const auto i = static_cast<std::size_t>(r);
        const CRect rank(15, 9 + 23 * r, 15 + 80, 9 + 23 * r + 14);
        m_rank[i].Create("", WS_CHILD | WS_VISIBLE, rank, this,
                         IDC_RECORD_PRIORITY_RANK_FIRST + static_cast<UINT>(r));
        m_rank[i].SetStyle(RGB(90, 90, 120), RGB(90, 90, 120), RGB(90, 90, 120), FALSE, TRUE, 9,
                           "Arial Bold");
        m_rank[i].SetText(LoadResString(kRankNames[r]).c_str());
        m_rank[i].MoveWindow(&rank);
        const CRect value(165, 8 + 23 * r, 165 + 190, 8 + 23 * r + 14);
        // SS_NOTIFY makes the static control report clicks to the page; without it OnCommand would
        // not hear of them.
        m_value[i].Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, value, this,
                          IDC_RECORD_PRIORITY_VALUE_FIRST + static_cast<UINT>(r));
        m_value[i].SetBitmap(0, IDB_VALUE_LABEL);
        m_value[i].SetStyle(RGB(0, 210, 230), RGB(60, 60, 120), RGB(60, 60, 120), FALSE, TRUE, 9,
                            "Arial Bold");
        m_value[i].MoveWindow(&value);
    }
    ShowRanks();
    return TRUE;
}

void CSetupRecordPriorityPage::ShowRanks() {
    const std::array<BYTE, kRecordPriorityRanks> ranks = Ranks();
    for (int r = 0; r < kRecordPriorityRanks; ++r) {
        const auto i = static_cast<std::size_t>(r);
        // The text is kept as well as shown, because ValueText reads it from here.
        m_valueText[i] = RecordPriorityName(ranks[i]);
        m_value[i].SetText(m_valueText[i].c_str());
    }
}

// A code without a name shows an empty cell that still opens its list.
void CSetupRecordPriorityPage::OpenRankList(int r) {
    if (r < 0 || r >= kRecordPriorityRanks || !m_pSetup) return;
    ListPopupRequest req;
    // The texts must be added in exactly this order, since only the row number is used to find the
    // code again.
    for (const BYTE code : RecordPriorityCodes(m_pSetup->m_nFamily, r))
        req.texts.push_back(RecordPriorityName(code));
    RECT rc;
    m_value[static_cast<std::size_t>(r)].GetWindowRect(&rc);
    req.rcAnchor = rc;
    const CPoint pt = m_value[static_cast<std::size_t>(r)].PressPoint();
    req.nAnchorX = pt.x;
    req.nAnchorY = pt.y;
    req.nWidth = 166;
    // The rank is passed as the item type and is what OnListPopupResult takes as nItemType.
    m_pSetup->OpenListPopup(this, r, req, FALSE);
}

void CSetupRecordPriorityPage::OnListPopupResult(int nItemType, int nIndex) {
    if (nItemType < 0 || nItemType >= kRecordPriorityRanks || !m_pSetup) return;
    std::array<BYTE, kRecordPriorityRanks> ranks = Ranks();
    if (!ApplyRecordPriorityPick(ranks, m_pSetup->m_nFamily, nItemType, nIndex)) return;
    // All five ranks are written, because one pick can also change the rank that held the code
    // before.
    for (int r = 0; r < kRecordPriorityRanks; ++r)
        Record().Set(db::rec_priority, r, ranks[static_cast<std::size_t>(r)]);
    ShowRanks();
}

BOOL CSetupRecordPriorityPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // A click on a static control arrives with notification code 0 (STN_CLICKED). The id range
    // takes the value cells only, and nothing opens once the page is leaving.
    if (HIWORD(wParam) == 0 && id >= IDC_RECORD_PRIORITY_VALUE_FIRST &&
        id < IDC_RECORD_PRIORITY_VALUE_FIRST + kRecordPriorityRanks && !Leaving()) {
        OpenRankList(static_cast<int>(id - IDC_RECORD_PRIORITY_VALUE_FIRST));
        return TRUE;
    }
    return CSetupPage::OnCommand(wParam, lParam);
}
