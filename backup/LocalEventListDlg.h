// The local search window's event page: the events the model's downloaded sets hold, under the remote
// event list's three kind filters and in its columns, newest set first; Play scans the downloads from
// the chosen event's start and closes the window.
#pragma once

#include <filesystem>

#include "backup/LocalPage.h"
#include "playback/EventListDlg.h"
#include "ui/SkinListCtrl.h"

inline constexpr UINT IDD_LOCAL_EVENT_LIST = 139;

// The events of every set of the model, sets by earliest start (ties by name), each set's records in
// file order: S7000/VX3020 the event area up to the first record without channels, N2150 the range area
// block by block up to a record without times, the others their segment entries with start < end.
// Only the three filters' kinds are taken; at most kEventListMaxRows rows.
EventRows ReadLocalEvents(const std::filesystem::path& saveRoot, int localModelIndex);
// The list's columns by local model.
EventListColumns LocalEventListColumns(int localModelIndex);
// The row a list item shows: the list runs newest first, so item i is ordinal count - 1 - i; -1 for none.
int LocalEventOrdinalOfItem(const EventRows& rows, int kind, int item);

class CLocalEventListDlg : public CLocalPage {
public:
    explicit CLocalEventListDlg(CLocalSearchDlg* owner) : CLocalPage(owner, IDD_LOCAL_EVENT_LIST) {}
    void OnFilter(int button);
    void OnPlay();
    int KindFilter() const { return m_nKindFilter; }
    int SelectedRow() const { return m_nSelected; }
    const EventRows& Rows() const { return m_rows; }
    CSkinListCtrl& List() { return m_list; }
    CSkinTextButton& PlayButton() { return m_btnPlay; }
    CSkinTextButton& FilterButton(int i) { return m_btnFilter[i]; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    void FillList();

    CSkinTextButton m_btnFilter[3];
    CSkinListCtrl m_list;
    CSkinTextButton m_btnPlay;
    EventRows m_rows;
    int m_nModel = 1;
    int m_nKindFilter = 1, m_nSelected = -1;
};
