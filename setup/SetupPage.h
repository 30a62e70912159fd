// The pattern of every page of the setup window. A page is a child of the setup window at 197, 83,
// 403 x 417; it clears its slot when it goes, closes the pickers on a click into its background and
// shares the window's key filter. Its cells come from one constexpr row table: what each row shows,
// which record field it edits, how it is picked and when it is shown. Pages edit the record through
// DbRecord (the working record or the client's family-3 image), never at raw offsets.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "records/DbRecord.h"
#include "setup/SetupHost.h"
#include "setup/SetupPopup.h"
#include "ui/FilterEdit.h"
#include "ui/SkinButton.h"
#include "ui/SkinCheckButton.h"

class CRemoteSetupDlg;
enum class SetupSwitch : BYTE;

inline constexpr RECT kSetupPageRect = {197, 83, 197 + 403, 83 + 417};

enum class SetupRowKind : BYTE {
    Choice,   // stores the index of the list's entry, shows its text
    OnOff,    // 1 = On
    Slider,   // a value between min and max through the slider picker
    Number,   // a value between min and max through the number picker
    Text,     // an edit of the field's characters
    Check,    // a check box, 1 = ticked
    Buttons,  // choice buttons side by side: button k (id valueId + 20k) stores values[k] (null: k)
};

// A record field of any width, by reference to its declaration.
struct SetupField {
    enum Width : BYTE { None, U8, U16, U32, Text } width = None;
    const DbField* field = nullptr;
};
constexpr SetupField FieldOf(const DbU8& f) {
    return {SetupField::U8, &f.f};
}
constexpr SetupField FieldOf(const DbU16& f) {
    return {SetupField::U16, &f.f};
}
constexpr SetupField FieldOf(const DbU32& f) {
    return {SetupField::U32, &f.f};
}
constexpr SetupField FieldOf(const DbText& f) {
    return {SetupField::Text, &f.f};
}
// The Prev button at the foot of a sub-page, leading back to the page that opened it.
void CreateSetupPrevButton(CSkinTextButton& button, CWnd* parent, UINT id);

// A number field's element read and written whatever its width; other fields read 0 and take nothing.
std::uint32_t ReadSetupField(const DbRecord& db, const SetupField& f, int index);
void WriteSetupField(DbRecord& db, const SetupField& f, int index, std::uint32_t value);

// When a row is shown: family groups (SetupGroup bits), a version from which on (0.0: any) and a flag
// of the window that must be set.
enum SetupFlag : BYTE {
    kFlagNone = 0,
    kFlagCamEnable = 1,
    kFlagNewOptions = 2,
    kFlagProfiles = 4,
    kFlagExt = 8
};
struct SetupCondition {
    BYTE groups = 15;
    BYTE major = 0, minor = 0;
    BYTE flags = kFlagNone;
};

struct SetupRow {
    UINT captionId;  // the caption label's control
    UINT valueId;    // the value cell's control
    UINT caption;    // IDS_ of the caption
    SetupRowKind kind;
    SetupField field;
    int index = 0;                  // the field's element (camera, user ...)
    const UINT* choices = nullptr;  // Choice: IDS_ of the entries in stored order
    BYTE choiceCount = 0;
    int min = 0, max = 0;  // Slider and Number: the range; Text: characters (0: the field's limit)
    int pickerItem = 0;    // the item type the picker hands back
    int pickerWidth = 140;
    BYTE textFilter = 0;  // Text: 0 any character, else EditFilter + 1
    SetupCondition cond = {};
    int y = 0;
    const BYTE* values = nullptr;  // Buttons: the value each button stores, in button order
};

// What decides a row's visibility.
struct SetupPageContext {
    int family = 1;
    BYTE major = 0, minor = 0;
    BYTE flags = kFlagNone;
};
bool SetupRowShown(const SetupRow& row, const SetupPageContext& ctx);

// Where each row's caption and cell stand on the page (empty rectangles for a hidden row).
struct SetupRowPlace {
    bool shown = false;
    CRect caption, value;  // Buttons: value is the first button; the next ones follow at its width + 1
};
// Where a row's caption and value stand relative to its y: the common form, or a page's own.
struct SetupPageGeometry {
    int captionX = 20, captionW = 180, captionDy = 0, captionH = 19;
    int valueX = 210;
    int rowH = 19;  // cells shorter than this are centred in it
};
std::vector<SetupRowPlace> ComputeSetupPageLayout(std::span<const SetupRow> rows, const SetupPageContext& ctx,
                                                  const SetupPageGeometry& geometry = {});

// Per-camera pages: the rows a change on camera row `row` applies to. A ticked row carries the change
// to every ticked row, an unticked row to itself; rows at or past the channel count (4, 8 or 16) are
// never among them.
std::vector<int> SetupTargetRows(int row, unsigned tickedMask, int channels);
// The same rule for a page's own row count taken as it stands (1 to 16): rows at or past `rowCount` are
// never among the targets; ascending.
std::vector<int> SetupApplyRows(int row, unsigned tickedMask, int rowCount);
// The rows a row page shows: a logged-in recorder's channel count (4, 8 or 16), else 16.
int SetupRowCount(const SetupFacts& facts);
// The button of a Buttons row that shows a stored value as selected; -1 when none stores it.
int SetupButtonOfValue(const SetupRow& row, std::uint32_t value);
std::uint32_t SetupButtonValue(const SetupRow& row, int button);

// Ids of the row checkboxes (490 + row) and of the bottom buttons of the pages that have them.
inline constexpr UINT IDC_SETUP_ROW_CHECK = 490;
inline constexpr UINT IDC_SETUP_SELECT_ALL = 480;
inline constexpr UINT IDC_SETUP_UNSELECT_ALL = 481;
inline constexpr UINT IDC_SETUP_PAGE_BUTTON = 482;

// The text a cell shows for a stored value; a value outside its list shows nothing.
CString SetupCellText(const SetupRow& row, std::uint32_t value);
// The list an OnOff or Choice cell offers, and the value an index picked from it stores.
std::vector<CString> SetupChoiceTexts(const SetupRow& row);
std::uint32_t SetupChoiceValue(const SetupRow& row, int index);

class CSetupPage : public CDialog, public CSkinPainter {
public:
    // `rows` outlives the page (a constexpr table).
    CSetupPage(UINT nTemplate, std::span<const SetupRow> rows = {}, UINT nBackBitmap = 0);
    ~CSetupPage() override;

    // Stores the window and creates the page as its child; the slot is the page table's.
    virtual BOOL Create(CRemoteSetupDlg* pSetup, int nSlot);
    int Slot() const { return m_nSlot; }
    CRemoteSetupDlg* Setup() const { return m_pSetup; }
    DbRecord& Record() const;

    // Runs on a switch to another page and on OK, never on Cancel or a close: edits still held by
    // controls go into the record.
    virtual void BeforeLeave();

    // Picker results the window routes here.
    virtual void OnListPopupResult(int nItemType, int nIndex);
    virtual void OnSliderPopupResult(int nItemType, int a, int b, int c);
    virtual void OnNumberPopupResult(int nItemType, int nValue);
    // The recorder's time for the pages that asked for it (seconds of its wall clock as if UTC).
    virtual void OnDvrTime(DWORD) {}

    // The stored value of a row's field, and a write of it (numeric fields).
    std::uint32_t StoredValue(const SetupRow& row) const;
    void StoreValue(const SetupRow& row, std::uint32_t value);
    // Opens the picker of a row as a click on its cell would.
    void OpenRowPicker(int nRow);
    const std::vector<SetupRowPlace>& Places() const { return m_places; }
    CSetupCell* Cell(int nRow) const;
    CEdit* TextEdit(int nRow) const;
    CSkinCheckButton* CheckBox(int nRow) const;
    CSkinTextButton* ChoiceButton(int nRow, int nButton) const;

    // Rows of a per-camera (or per-input) page: the row count, the row checkboxes and the rule that a
    // value set on a ticked row goes to every ticked row.
    int RowCount() const;
    CSkinCheckButton* RowCheck(int r) const;
    unsigned RowCheckMask() const;
    void SelectAllRows();
    void UnselectAllRows();
    // Sets the value of table row nRow and, by the ticked-rows rule, of the rows of the same field at
    // the other ticked indices; each row that gets it is shown again and passed to OnRowApplied.
    void ApplyRowValue(int nRow, std::uint32_t value);

    // Opens another page once the current handler has returned: a switch destroys this page, so it
    // never runs inside one of the page's own handlers. After the call the page's handlers do nothing.
    void SwitchTo(SetupSwitch sw, int arg1 = 0, int arg2 = 0);
    bool Leaving() const { return m_bLeaving; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void PostNcDestroy() override;
    // Refreshes every cell from the record.
    void ShowValues();
    void ShowRow(int nRow);
    SetupPageContext Context() const;
    // Pages with a row per camera call it in their constructor: checkboxes at (6, firstY + 23 r) for the
    // rows below the row count, "Select all" and "Unselect all" at the bottom.
    void EnableRowChecks(int firstY) { m_nRowCheckY = firstY; }
    // A page that shows fewer rows than the recorder has inputs: its row operations stop there too.
    void LimitRowCount(int n) { m_nRowLimit = n; }
    void SetGeometry(const SetupPageGeometry& g) { m_geometry = g; }
    // A row's caption: its text id's text, or what a page formats (channel numbers ...).
    virtual CString RowCaption(int nRow) const;
    // A row that took a value (by a pick or the ticked-rows rule).
    virtual void OnRowApplied(int /*nRow*/) {}

    CRemoteSetupDlg* m_pSetup = nullptr;
    int m_nSlot = -1;
    std::span<const SetupRow> m_rows;
    std::vector<SetupRowPlace> m_places;
    UINT m_nBackBitmap;
    CBitmap m_bmpBack;

private:
    void CommitText(int nRow);
    bool m_bLeaving = false;
    SetupPageGeometry m_geometry;
    int m_nRowCheckY = -1;
    int m_nRowLimit = 0;
    std::vector<std::unique_ptr<CSkinCheckButton>> m_rowChecks;
    std::unique_ptr<CSkinTextButton> m_btnSelectAll, m_btnUnselectAll;
    struct RowControls {
        std::unique_ptr<CSkinLabel> caption;
        std::unique_ptr<CSetupCell> cell;
        std::unique_ptr<CEdit> edit;
        std::unique_ptr<CSkinCheckButton> check;
        std::vector<std::unique_ptr<CSkinTextButton>> buttons;
        CString shownText;  // the edit's text as it was loaded, so an untouched text is not rewritten
    };
    std::vector<RowControls> m_controls;
};
