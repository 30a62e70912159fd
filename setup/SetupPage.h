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
#include "setup/SetupPopup.h"
#include "ui/FilterEdit.h"
#include "ui/SkinCheckButton.h"

class CRemoteSetupDlg;

inline constexpr RECT kSetupPageRect = {197, 83, 197 + 403, 83 + 417};

enum class SetupRowKind : BYTE {
    Choice,  // stores the index of the list's entry, shows its text
    OnOff,   // 1 = On
    Slider,  // a value between min and max through the slider picker
    Number,  // a value between min and max through the number picker
    Text,    // an edit of the field's characters
    Check,   // a check box, 1 = ticked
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
    CRect caption, value;
};
std::vector<SetupRowPlace> ComputeSetupPageLayout(std::span<const SetupRow> rows,
                                                  const SetupPageContext& ctx);

// Per-camera pages: the rows a change on camera row `row` applies to. A ticked row carries the change
// to every ticked row, an unticked row to itself; rows at or past the channel count (4, 8 or 16) are
// never among them.
std::vector<int> SetupTargetRows(int row, unsigned tickedMask, int channels);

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

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void PostNcDestroy() override;
    // Refreshes every cell from the record.
    void ShowValues();
    SetupPageContext Context() const;

    CRemoteSetupDlg* m_pSetup = nullptr;
    int m_nSlot = -1;
    std::span<const SetupRow> m_rows;
    std::vector<SetupRowPlace> m_places;
    UINT m_nBackBitmap;
    CBitmap m_bmpBack;

private:
    void CommitText(int nRow);
    struct RowControls {
        std::unique_ptr<CSkinLabel> caption;
        std::unique_ptr<CSetupCell> cell;
        std::unique_ptr<CEdit> edit;
        std::unique_ptr<CSkinCheckButton> check;
        CString shownText;  // the edit's text as it was loaded, so an untouched text is not rewritten
    };
    std::vector<RowControls> m_controls;
};
