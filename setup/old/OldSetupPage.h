// The frame the older generation's four full setup pages share: copies of both older records, the model
// kind that picks one of them and the camera count, a background drawn unscaled with a top strip that
// drags the window, the four page buttons, and the code a leaving button hands back to the runner.
#pragma once

#include <functional>
#include <initializer_list>

#include "platform/ui/Wnd.h"
#include "records/OldDvrDB.h"
#include "setup/SetupHost.h"
#include "ui/SkinButton.h"
#include "ui/SkinPainter.h"

// The runner's answer when a page was closed without a page button or SAVE & EXIT.
inline constexpr int kOldSetupClosed = -1;
// Page codes: 0 save and send, 1 Display, 2 Record, 3 System, 4 Event.
enum OldSetupPageCode {
    kOldPageSave = 0,
    kOldPageDisplay = 1,
    kOldPageRecord = 2,
    kOldPageSystem = 3,
    kOldPageEvent = 4
};

// What every older page is built with.
struct OldPageArgs {
    int modelKind = 0;  // the connection's sub-type: 1 long record, 16 cameras; 3 long, 8; other short, 4
    int dbVersion = 0;  // 1..9
    int slot = -1;
    DWORD extFlag = 0;  // the older login answer's extension flag (the System page's PTZ groups)
    ISetupHost* host = nullptr;
};

// Model kinds 1 and 3 edit the long record.
constexpr bool OldLongForm(int modelKind) {
    return modelKind == 1 || modelKind == 3;
}
constexpr int OldCameraCount(int modelKind) {
    return modelKind == 1 ? 16 : modelKind == 3 ? 8 : 4;
}

// Shared by the pages and their sub-dialogs: the records, the form, the unscaled background and the drag
// strip. Escape ends the dialog with IDCANCEL; Enter closes nothing.
class COldSetupDialog : public CDialog, public CSkinPainter {
public:
    COldSetupDialog(UINT idd, CWnd* parent, int modelKind, const DbRecord& r2200, const DbRecord& r1280);

    DvrDB2200 m_db2200;
    DvrDB1280 m_db1280;
    int m_nModelKind;

    bool LongForm() const { return OldLongForm(m_nModelKind); }
    int Cameras() const { return OldCameraCount(m_nModelKind); }
    // The record of the model kind.
    DbRecord& Rec() { return LongForm() ? static_cast<DbRecord&>(m_db2200) : m_db1280; }
    const DbRecord& Rec() const { return LongForm() ? static_cast<const DbRecord&>(m_db2200) : m_db1280; }
    // Takes a sub-dialog's records back whole.
    void TakeRecords(const COldSetupDialog& from);

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    // Sizes the window to w x h, centres it and sets the drag strip to its top 20 pixels.
    void PlaceWindow(int w, int h);
    void SetBackground(UINT nBitmapId);
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;
    // Whether the whole body drags the window (the System page and the DST dialog), not only the strip.
    bool m_bDragBody = false;

private:
    CBitmap m_bmpBack;
    CRect m_rcBack, m_rcDrag;
};

// A full page: leaves by a page button or SAVE & EXIT with its code, which the runner reads.
class COldSetupPage : public COldSetupDialog {
public:
    COldSetupPage(UINT idd, CWnd* parent, const OldPageArgs& a, const DbRecord& r2200, const DbRecord& r1280);

    // The code the page left with, kOldSetupClosed for CLOSE, Escape and a closed connection.
    int NextPage() const { return m_nNext; }

    int m_nDBVersion;
    int m_nDvrIndex;
    DWORD m_nExtFlag;
    // Tests drive the sub-dialogs from here: called once one is built, before it runs.
    std::function<void(COldSetupDialog&)> m_onSubDialog;

    CStripButton m_btnPage[4];  // DISPLAY, RECORDING, SYSTEM and EVENT SET
    CStripButton m_btnSave, m_btnClose;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Page buttons: the ids of DISPLAY, RECORDING, SYSTEM and EVENT SET on this page, the own one drawn
    // selected and disabled.
    void SetPageButtons(const UINT (&ids)[4], int own);
    // Reads what the controls hold into the copies before a leaving button hands them on.
    virtual void SaveEdits() {}
    void Leave(int code);
    // Runs a sub-dialog on copies of the records; on IDOK (PREV) the page takes them back whole.
    INT_PTR RunSubDialog(COldSetupDialog& dlg);
    // A message the connection's receive thread posts (WM_DVR_TIME) reaches the page through the host.
    ISetupHost* m_pHost;
    bool SubDialogOpen() const { return m_pSubDialog != nullptr; }

private:
    UINT m_pageIds[4] = {};
    int m_nNext = kOldSetupClosed;
    COldSetupDialog* m_pSubDialog = nullptr;
    bool m_bClosed = false;
};

// The skin step of the older pages' control tables: a strip button keeps its row's place and size (one
// frame), not the whole strip's width that loading the bitmap gives it.
struct DlgControl;
void OldSkinControl(CWnd& control, const DlgControl& row);

// Lists of the older pages: filled from texts or a run of numbers, a stored value selected only when it is
// in the list (else no selection), and a selection read back as -1 when there is none, so the caller keeps
// the stored value.
class CComboBox;
void OldFillCombo(CComboBox& cb, std::initializer_list<const char*> texts);
void OldFillNumbers(CComboBox& cb, int first, int last, const char* format);
void OldSelect(CComboBox& cb, unsigned value);
int OldSelection(const CComboBox& cb);
// Stores a text and its terminator at the front of a text field's slot, cut to fit with the terminator;
// the bytes after it stay. Nothing is written when the slot is not carried.
void OldStoreText(DbRecord& rec, const DbText& field, int i, const CString& text);
