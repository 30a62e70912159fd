// The remote panel's event list: the recorder's events split by kind under three filter buttons, in
// whole-answer mode (the answer is in the panel when the page opens) or paged mode (model types 2, 5
// and 7: the page asks for each page itself), and remote play of the chosen event.
#pragma once

#include <vector>

#include "playback/RemotePanelDlg.h"
#include "ui/FilterEdit.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"
#include "ui/SkinListCtrl.h"

inline constexpr UINT IDD_EVENT_LIST = 225;
inline constexpr UINT IDC_EVENT_ALARM = 470;  // 470-472: Alarm, Motion, Audio (or Video loss)
inline constexpr UINT IDC_EVENT_PREV = 481;
inline constexpr UINT IDC_EVENT_PLAY = 482;
inline constexpr UINT IDC_EVENT_OK = 483;
inline constexpr UINT IDC_EVENT_PAGE_BACK = 484;
inline constexpr UINT IDC_EVENT_PAGE_FORWARD = 485;
inline constexpr UINT IDC_EVENT_PAGE_FIELD = 530;
inline constexpr UINT IDC_EVENT_PAGE_COUNT = 790;
inline constexpr UINT IDC_EVENT_LIST = 914;

// One event of the answer.
struct EventRow {
    DWORD channels = 0;  // model type 6: the channel number; else the channel mask
    DWORD kind = 0;
    int ordinal = -1;         // its place among the rows of its kind (4 and 7 count together); other kinds -1
    DWORD words[2] = {0, 0};  // bytes 8-15 of the record, read in network order; sent back unchanged
    DWORD start = 0, end = 0;
};
inline constexpr int kEventListMaxRows = 1600000;

struct EventRows {
    std::vector<EventRow> rows;
    int counts[3] = {0, 0, 0};  // Alarm, Motion, Audio or Video loss
};
// Appends a row with its ordinal among its kind's rows; false (nothing added) once the table is full.
bool AppendEventRow(EventRows& rows, EventRow row);
// Rows of `count` answer records (12 bytes each for model type 6, else 24), at most kEventListMaxRows.
EventRows BuildEventRows(int modelType, const BYTE* records, int count);

bool EventListPaged(int modelType);
// The kind value of filter button 0-2.
int EventFilterKind(int modelType, int button);
// The origin's kind index of a kind value, and back.
int EventKindIndex(int kind);
int EventKindOfIndex(int modelType, int index);
// "%04d-%02d-%02d %02d:%02d:%02d" by date format 0, 1 (month first), 2 (day first); a negative time
// counts as 0; another format gives "".
CString FormatEventTime(long long t, int dateFormat);
// Model type 6: "%02d" of channel + 1; else "%02d " per set bit of channels 0-15.
CString EventChannelText(int modelType, DWORD channels);
// The list's columns: count and widths.
struct EventListColumns {
    int count = 3;
    int width[3] = {180, 180, 334};
    bool channels = true;  // the last column shows the channels (else a two-column list ends with the end)
};
EventListColumns EventListColumnsOf(int modelType);
// The text of a row's column: start, end (or, in a two-column list, what its last column shows), channels.
CString EventListCellText(const EventRow& r, int column, int modelType, const EventListColumns& cols,
                          int dateFormat);
// Lays the list's columns out and fills it with the rows of `kind`, in row order or newest first.
class CListCtrl;
void FillEventListCtrl(CListCtrl& list, const EventRows& rows, int kind, int modelType,
                       const EventListColumns& cols, int dateFormat, bool newestFirst);
// The page the field asks for (counted from 0), or -1 when the field names no page from 1 to
// lastPage + 1.
int EventPageFromField(const CString& text, int lastPage);
// A step of the page number, wrapping at both ends.
int StepEventPage(int page, int lastPage, int step);
// Whether Play can go: never in Single mode; with a live or playing connection, or an idle screen.
bool EventPlayAvailable(const PanelScreens& s, bool connected);

class CEventListDlg : public CPanelPage {
public:
    explicit CEventListDlg(CRemotePanelDlg* panel);
    static CPanelPage* Make(CRemotePanelDlg& panel, const PanelPageArgs& args);

    void OnFilter(int button);
    void OnPlay();
    void OnBack();
    void OnPageStep(int step);
    void OnPageOk();
    void OnEventPageResult(int page, int lastPage);

    int KindFilter() const { return m_nKindFilter; }
    int PageIndex() const { return m_nPage; }
    int LastPage() const { return m_nLastPage; }
    int SelectedRow() const { return m_nSelected; }
    const EventRows& Rows() const { return m_rows; }
    CSkinListCtrl& List() { return m_list; }
    CSkinTextButton& PlayButton() { return m_btnPlay; }
    CSkinTextButton& FilterButton(int i) { return m_btnFilter[i]; }
    CDigitEdit& PageField() { return m_edPage; }
    CSkinLabel& PageCount() { return m_lblPages; }

protected:
    // The backup event list: the same list in its own slot, with nothing restored from a play.
    CEventListDlg(CRemotePanelDlg* panel, PanelPage slot, bool backup);
    // The row of the kind filter at the selected ordinal, or none.
    const EventRow* SelectedEventRow() const;
    // After every refill of the list.
    virtual void OnListFilled() {}
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

    void RebuildRows();
    void FillEventList();
    void SelectFilterButton(int button);
    void UpdatePageControls();
    void SendEventPageRequest(int kind, int page);
    void RestoreSelection(int row);

    CSkinTextButton m_btnFilter[3];
    CSkinListCtrl m_list;
    CSkinTextButton m_btnPrev, m_btnPlay, m_btnOk;
    CSkinButton m_btnBack, m_btnForward;
    CSkinLabel m_lblPages;
    CDigitEdit m_edPage;
    CBitmap m_bmpBack;
    EventRows m_rows;
    // The list's rows: places in m_rows of the filter's kind; the list asks for their texts as it
    // draws them.
    std::vector<int> m_shown;
    EventListColumns m_cols;
    int m_nListType = 0, m_nDateFormat = 0;
    bool m_bPaged = false;
    const bool m_bBackup = false;
    int m_nKindFilter = 0, m_nPage = 0, m_nLastPage = 0, m_nSelected = -1;
};
