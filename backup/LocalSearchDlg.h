// The local search window: the downloaded recordings, bookmarks and program log of one model on this
// PC. It hosts a menu column and one content page; a page's Play posts WM_SCAN_DOWNLOADS and the window
// turns the moment into a screen's play list and starts the file player.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <vector>

#include "backup/LocalScan.h"
#include "backup/ScreenEventIndex.h"
#include "playback/PopupOwner.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Wnd.h"
#include "ui/SkinButton.h"
#include "ui/SkinPainter.h"

inline constexpr UINT IDD_LOCAL_SEARCH = 130;
inline constexpr UINT IDC_LOCAL_TAB_SEARCH = 430, IDC_LOCAL_TAB_LOG = 432, IDC_LOCAL_TAB_INFO = 433;
inline constexpr UINT IDC_LOCAL_SEARCH_CLOSE = 435;
inline constexpr UINT WM_SCAN_DOWNLOADS = 0x5229;
inline constexpr std::size_t kProgramLogSize = 16588800;

class CLocalSearchDlg;

// What the window needs of the main window.
class ILocalSearchHost {
public:
    virtual ~ILocalSearchHost() = default;
    virtual std::filesystem::path SaveRoot() const = 0;
    virtual int ModelIndex() const = 0;  // 1-10
    virtual int DateFormat() const = 0;
    virtual std::array<int, 4> ProgramVersion() const = 0;
    // Stops and releases the local player and its list, if one runs.
    virtual void StopLocalPlayback() = 0;
    // The list becomes screen `screen`'s and a file player starts on it; false when it could not.
    virtual bool StartLocalPlayback(int screen, PlayList list, int localModelIndex) = 0;
    // The event rows screen `screen` keeps for the playback about to start (not loaded: none, which
    // clears what an earlier event play left there).
    virtual void SetScreenEventIndex(int screen, ScreenEventIndex index) {
        (void)screen;
        (void)index;
    }
    // The main window's "No data!".
    virtual void NoticeNoData() = 0;
    // Sets of the model's tag whose files failed their checks: the first one's name and how many.
    virtual void NoticeDamagedSets(const std::string& first, int count) = 0;
    // A page that is still to come (text id of its name).
    virtual void NoticeNotAvailable(UINT what) = 0;
    // The Log menu's page, made and shown as a child of `owner` (the log and its page are the host's);
    // it calls owner.ForgetPage when it goes. Null: the page is still to come.
    virtual CWnd* CreateLocalLogPage(CLocalSearchDlg& owner) {
        (void)owner;
        return nullptr;
    }
};

enum class LocalPage : int { DateTime, Event, Calendar, TimeLine, Bookmark, FileList, LocalLog, Info, Count };
enum class LocalMenu : int { Search, Log, Info, Count };

// Places of the tabs for a window opened at page 0 (Search) or 1 (Log): shown or not, and where.
struct LocalTabPlaces {
    bool shown[3] = {true, false, false};
    CRect rect[3];
};
LocalTabPlaces ComputeLocalTabPlaces(int initialPage);

class CLocalMenuDlg;
struct LocalDayEntry;
struct ListPopupItems;
struct SliderPopupItems;

class CLocalSearchDlg : public CDialog, public CSkinPainter, public IPopupOwner {
public:
    CLocalSearchDlg(ILocalSearchHost* host, CWnd* parent, int screenIndex, int initialPage, BYTE alpha);
    ~CLocalSearchDlg() override;

    ILocalSearchHost* Host() const { return m_pHost; }
    int ScreenIndex() const { return m_nScreenIndex; }
    bool BookmarkMode() const { return m_bBookmarkMode; }
    void SetBookmarkMode(bool on) { m_bBookmarkMode = on; }

    void ShowSearchMenu();
    void ShowLogMenu();
    void ShowInfoMenu();
    void ShowPage(LocalPage page);
    // A page that asks for another from its own handler: the switch is posted, so it does not go
    // from under itself.
    void PostShowPage(LocalPage page);
    // A calendar day's recordings for the time line; the window keeps them for that page.
    void ShowTimeLinePage(int year, int month, int day, std::vector<LocalDayEntry> entries);
    const std::vector<LocalDayEntry>& DayEntries() const;
    int DayYear() const { return m_nDayYear; }
    int DayMonth() const { return m_nDayMonth; }
    int DayOfMonth() const { return m_nDay; }
    CWnd* Page(LocalPage page) const { return m_pPage[static_cast<int>(page)]; }
    CLocalMenuDlg* Menu(LocalMenu m) const { return m_pMenu[static_cast<int>(m)]; }
    // A page's PostNcDestroy.
    void ForgetPage(const CWnd* page);
    void ForgetMenu(const CLocalMenuDlg* menu);
    // Popups: one at a time, opening either closes both; a pick goes to the page that opened it.
    bool ShowListPopup(CWnd* opener, int listId, const ListPopupItems& items, int firstEnabled,
                       bool fourColumns);
    bool ShowSliderPopup(CWnd* opener, int id, const SliderPopupItems& items);
    void ClosePopups();
    CWnd* Popup() const { return m_pPopup; }
    void OnListPopupPick(CWnd* opener, int listId, int index) override;
    void OnSliderPopupPick(CWnd* opener, int id, int v1, int v2, int v3) override;
    void ForgetPopup(const CWnd* popup) override {
        if (m_pPopup == popup) m_pPopup = nullptr;
    }
    CWnd* PopupParent() override { return this; }

    // Posted by a content page's Play: stops what plays, scans from t and closes the window after it.
    void PostPlay(DWORD t, DWORD t2 = 0, bool rangeMode = false);
    // The event page's Play: as PostPlay from the event's start, the screen keeping `index`.
    void PostEventPlay(ScreenEventIndex index, DWORD t, DWORD t2);

    // The program log of the save root, read whole.
    void LoadProgramLog();
    const std::vector<BYTE>& ProgramLog() const { return m_programLog; }
    // The page lists' styling and columns (at most six), and their text: column 0 a new row.
    static void InitPageList(CListCtrl& list, int columnCount, const int* widths);
    static void AddPageListText(CListCtrl& list, int column, const char* text);

    CSkinButton m_tab[3];
    CSkinTextButton m_btnOk, m_btnCancel;
    CSkinButton m_btnClose;

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    void SelectTab(LocalMenu menu);
    void OnScanDownloads(DWORD t, DWORD t2);

    ILocalSearchHost* m_pHost;
    int m_nScreenIndex;
    int m_nInitialPage;
    BYTE m_alpha;
    bool m_bBookmarkMode = false;
    bool m_bRangeMode = false;
    ScreenEventIndex m_pendingEvents;
    std::array<CLocalMenuDlg*, static_cast<int>(LocalMenu::Count)> m_pMenu{};
    std::array<CWnd*, static_cast<int>(LocalPage::Count)> m_pPage{};
    std::vector<BYTE> m_programLog;
    std::shared_ptr<std::vector<LocalDayEntry>> m_dayEntries;
    int m_nDayYear = 0, m_nDayMonth = 0, m_nDay = 0;
    CBitmap m_bmpBack;
    CWnd* m_pPopup = nullptr;
};
