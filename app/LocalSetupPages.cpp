// The three pages of the local setup window.
#include <cstdio>
#include <cstring>

#include "app/LocalSetupDlg.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/ui/CommonDialogs.h"
#include "resources/ResourceIds.h"

// The position in this table is the row number used by RowByte, the picker and the page, and the
// index of a text is the value stored for it: a date format of 1 shows IDS_MM_DD_YYYY. The label
// ids must stay within 790 to 803, because they index the 14 entries of m_lbl. The last row has
// count 0 since its value is a folder, not a choice from a list.
const GlobalRow kGlobalRows[7] = {
    {790, 794, IDS_DRAW_MODE, 2, {"YUV", "RGB", nullptr}, {0, 0, 0}, 100},
    {791,
     795,
     IDS_DATE_FORMAT,
     3,
     {nullptr, nullptr, nullptr},
     {IDS_YYYY_MM_DD, IDS_MM_DD_YYYY, IDS_DD_MM_YYYY},
     180},
    {792, 796, IDS_SAVE_FORMAT, 3, {"JPEG", "BMP", "TIF"}, {0, 0, 0}, 100},
    {798, 799, IDS_HOURS, 2, {nullptr, nullptr, nullptr}, {IDS_12_HOURS, IDS_24_HOURS, 0}, 150},
    {800, 801, IDS_WATERMARK, 2, {nullptr, nullptr, nullptr}, {IDS_OFF, IDS_ON, 0}, 150},
    {802, 803, IDS_MAXIMIZE_ON_ALARM, 2, {nullptr, nullptr, nullptr}, {IDS_OFF, IDS_ON, 0}, 100},
    {793, 797, IDS_LOCATION, 0, {nullptr, nullptr, nullptr}, {0, 0, 0}, 0},
};

namespace {

// Location has to remain the last row: tests of the form nRow >= kLocationRow rule out both it and
// numbers past the table.
constexpr int kLocationRow = 6;

// The cases must follow the order of kGlobalRows. Location has no byte and yields null, so callers
// exclude that row before they dereference the result.
BYTE* RowByte(LocalSetupRecord& r, int nRow) {
    switch (nRow) {
        case 0:
            return &r.drawMode;
        case 1:
            return &r.dateFormat;
        case 2:
            return &r.saveFormat;
        case 3:
            return &r.hourSystem;
        case 4:
            return &r.watermark;
        case 5:
            return &r.maxAlarm;
        default:
            return nullptr;
    }
}

// Where the pages lie in the window.
const CRect kPagePlace(197, 83, 600, 500);

}  // namespace

// ---------------------------------------------------------------- Global

CLocalGlobalPage::CLocalGlobalPage(CLocalSetupDlg* pOwner)
    : CLocalSetupPart(pOwner, 202, IDB_LOCALSETUP_GLOBAL_BG, kPagePlace) {}

// A value outside the row's list gives an empty string, so a stored byte of 7 for the draw mode
// shows as blank, and OnValueClicked then opens no picker for it.
CString CLocalGlobalPage::ValueText(int nRow, int nValue) {
    if (nRow < 0 || nRow >= kLocationRow) return CString();
    const GlobalRow& r = kGlobalRows[nRow];
    if (nValue < 0 || nValue >= r.count) return CString();
    // A fixed text wins; the string id is used only where there is none.
    return r.fixed[nValue] ? CString(r.fixed[nValue]) : LoadResString(r.texts[nValue]);
}

CClickLabel& CLocalGlobalPage::Value(int nRow) {
    // Ids are turned into array positions: row 3 has value id 799, so its label is m_lbl[9]. The
    // row is not checked and must be 0 to 6.
    return m_lbl[kGlobalRows[nRow].value - IDC_LABEL_FIRST];
}

BOOL CLocalGlobalPage::OnInitDialog() {
    CLocalSetupPart::OnInitDialog();
    m_bmpRow.LoadBitmap(IDB_LOCALSETUP_ROW);
    LocalSetupRecord& rec = *m_pOwner->m_pRecord;
    for (int row = 0; row < 7; ++row) {
        const GlobalRow& r = kGlobalRows[row];
        const int y = 9 + 23 * row;
        CClickLabel& cap = m_lbl[r.caption - IDC_LABEL_FIRST];
        cap.Create("", WS_CHILD | WS_VISIBLE, CRect(10, y, 145, y + 14), this, r.caption);
        cap.SetStyle(RGB(90, 90, 120), RGB(90, 90, 120), 0, FALSE, TRUE, 9, "Arial Bold");
        cap.SetText(LoadResString(r.captionText));
        CClickLabel& val = Value(row);
        // The location value gets a wider label than the others, 230 pixels instead of 150, as it
        // holds a path.
        const CRect rc = row == kLocationRow ? CRect(160, y, 390, y + 14) : CRect(198, y, 348, y + 14);
        // Only the value labels are created with SS_NOTIFY, because the captions are not meant to
        // be clicked.
        val.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, rc, this, r.value);
        val.SetBitmap(0, IDB_VALUE_LABEL);
        val.SetStyle(RGB(0, 210, 230), RGB(60, 60, 120), 0, TRUE, TRUE, 9, "Arial Bold");
        val.MoveWindow(&rc);
        if (row == kLocationRow) {
            // Ends the text within the array before it is read as a string.
            rec.location[259] = 0;
            val.SetText(rec.location);
        } else {
            int v = *RowByte(rec, row);
            // Only the local copy changes: the row shows RGB while the draw mode stored in the
            // record stays as it was.
            if (row == 0 && m_pOwner->m_drawRule.forceRgb) v = 1;
            val.SetText(ValueText(row, v));
        }
    }
    Value(0).EnableWindow(m_pOwner->m_drawRule.enabled ? TRUE : FALSE);
    return TRUE;
}

BOOL CLocalGlobalPage::OnEraseBkgnd(CDC* pDC) {
    CLocalSetupPart::OnEraseBkgnd(pDC);
    // Here y is the bottom edge of a strip. It takes the values 24, 47 and so on to 162, seven in
    // all, one for each row; the first strip spans 5 to 24 around the label at 9 to 23.
    for (int y = 24; y <= 162; y += 23) DrawSkinBitmap(pDC, m_bmpRow, 2, y - 19, 402, y, TRUE, 0);
    return TRUE;
}

void CLocalGlobalPage::OnLButtonDown(UINT nFlags, CPoint point) {
    // A press on the page beside the values dismisses an open list.
    m_pOwner->ClosePicker();
    CDialog::OnLButtonDown(nFlags, point);
}

BOOL CLocalGlobalPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Code 0 alone does not identify a value label, so the id must match as well.
    if (HIWORD(wParam) == kStnClicked)
        for (int row = 0; row < 7; ++row)
            if (LOWORD(wParam) == kGlobalRows[row].value) {
                OnValueClicked(row);
                return TRUE;
            }
    return CDialog::OnCommand(wParam, lParam);
}

void CLocalGlobalPage::OnValueClicked(int nRow) {
    CClickLabel& val = Value(nRow);
    CString text;
    val.GetWindowText(text);
    // A blank value means the stored byte is out of range, and the click is ignored. Location is
    // exempt because an unset folder must still be choosable.
    if (text.IsEmpty() && nRow != kLocationRow) return;
    if (nRow == 0 && (m_pOwner->m_drawRule.forceRgb || !m_pOwner->m_drawRule.enabled)) {
        val.EnableWindow(FALSE);
        return;
    }
    if (nRow == kLocationRow) {
        ChooseLocation();
        return;
    }
    const GlobalRow& r = kGlobalRows[nRow];
    // On the heap because the texts alone take 100 * 260 = 26000 bytes. The picker keeps its own
    // copy, so this one can go at return.
    auto req = std::make_unique<PickerRequest>();
    req->count = r.count;
    req->width = r.width;
    // The screen rectangle and the press point in client coordinates belong together:
    // ComputePickerLayout adds them to place the list at the mouse.
    val.GetWindowRect(&req->rcLabel);
    req->ptClick = val.GetPressPoint();
    for (int i = 0; i < r.count; ++i)
        std::snprintf(req->items[i], sizeof req->items[i], "%s", ValueText(nRow, i).c_str());
    m_pOwner->OpenPicker(this, nRow, *req);
}

void CLocalGlobalPage::ChooseLocation() {
    m_pOwner->ClosePicker();
    BROWSEINFO bi;
    bi.hwndOwner = m_hWnd;
    // Starts as null so that, if the lookup fails, the folder dialog gets no root and begins at
    // the desktop, and the free below is skipped.
    LPITEMIDLIST root = nullptr;
    SHGetSpecialFolderLocation(m_hWnd, CSIDL_DRIVES, &root);
    bi.pidlRoot = root;
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN;
    bi.lpszTitle = "";
    // The title can be set only once the dialog's window exists, which BFFM_INITIALIZED announces.
    bi.lpfn = [](HWND hwnd, UINT uMsg, LPARAM, LPARAM) {
        if (uMsg == BFFM_INITIALIZED)
            if (CWnd* w = CWnd::FromHandle(hwnd)) w->SetWindowText(LoadResString(IDS_SELECT_LOCATION));
        return 0;
    };
    LPITEMIDLIST chosen = SHBrowseForFolder(&bi);
    // Both item lists belong to the caller. The root is freed before the cancel test, so it is
    // released on that path too.
    if (root) CoTaskMemFree(root);
    // Null means the dialog was cancelled; the stored folder stays unchanged.
    if (!chosen) return;
    LocalSetupRecord& rec = *m_pOwner->m_pRecord;
    char path[sizeof rec.location] = {};
    // A path that does not fit is refused: cut, it would name another folder.
    const BOOL fits = SHGetPathFromIDListEx(chosen, path, static_cast<int>(sizeof path));
    CoTaskMemFree(chosen);
    if (!fits) {
        MessageBox(m_hWnd, LoadResString(IDS_LOCATION_TOO_LONG), LoadResString(IDS_LOCATION),
                   MB_OK | MB_ICONWARNING);
        return;
    }
    // Clearing the whole field removes the tail of a longer earlier path and supplies the
    // terminator, as memcpy copies the characters alone.
    std::memset(rec.location, 0, sizeof rec.location);
    std::memcpy(rec.location, path, std::strlen(path));
    Value(kLocationRow).SetText(rec.location);
}

void CLocalGlobalPage::OnPickerResult(int nRow, int nItem) {
    // Keeps out the location row, for which RowByte gives null, and items beyond the row's list.
    // The item number itself becomes the stored byte: item 1 of row 5 sets maxAlarm to 1 and shows
    // IDS_ON.
    if (nRow < 0 || nRow >= kLocationRow || nItem < 0 || nItem >= kGlobalRows[nRow].count) return;
    CClickLabel& val = Value(nRow);
    val.ShowWindow(SW_HIDE);
    val.SetText(ValueText(nRow, nItem));
    val.ShowWindow(SW_SHOW);
    *RowByte(*m_pOwner->m_pRecord, nRow) = static_cast<BYTE>(nItem);
}

// ---------------------------------------------------------------- Deinterlace

CLocalDeinterlacePage::CLocalDeinterlacePage(CLocalSetupDlg* pOwner)
    : CLocalSetupPart(pOwner, 21725, IDB_LOCALSETUP_DEINTERLACE_BG, kPagePlace) {}

BOOL CLocalDeinterlacePage::OnInitDialog() {
    CLocalSetupPart::OnInitDialog();
    const struct {
        CSkinTextButton* b;
        UINT id, strip, text;
        int x;
    } rows[2] = {{&m_btnOn, IDC_LOCAL_ON, IDB_LOCALSETUP_ON, IDS_ON, 135},
                 {&m_btnOff, IDC_LOCAL_OFF, IDB_LOCALSETUP_OFF, IDS_OFF, 236}};
    for (const auto& r : rows) {
        r.b->Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(r.x, 6, r.x + 100, 23), this, r.id);
        r.b->SetBitmap(r.strip);
        r.b->SetCaptionFont(9, 0, 700, "Arial Bold");
        r.b->SetCaption(38, LoadResString(r.text), FALSE);
        r.b->MoveWindow(r.x, 6, 100, 17);
    }
    // The stored flag is inverted: 0 means On, and any other value lights the Off button.
    const bool on = m_pOwner->m_pRecord->deinterlace == 0;
    m_btnOn.SetState(on ? 1 : 0);
    m_btnOff.SetState(on ? 0 : 1);
    return TRUE;
}

BOOL CLocalDeinterlacePage::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The two buttons act as a pair: a click sets both states and writes the record at once, 0 for
    // On and 1 for Off.
    if (HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == IDC_LOCAL_ON || LOWORD(wParam) == IDC_LOCAL_OFF)) {
        const bool on = LOWORD(wParam) == IDC_LOCAL_ON;
        m_btnOn.SetState(on ? 1 : 0);
        m_btnOff.SetState(on ? 0 : 1);
        m_pOwner->m_pRecord->deinterlace = on ? 0 : 1;
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------- Camera Name

CLocalCameraNamePage::CLocalCameraNamePage(CLocalSetupDlg* pOwner)
    : CLocalSetupPart(pOwner, 10090, IDB_LOCALSETUP_CAMNAME_BG, kPagePlace) {}

BOOL CLocalCameraNamePage::OnInitDialog() {
    CLocalSetupPart::OnInitDialog();
    const CString ch = LoadResString(IDS_CH);
    for (int i = 0; i < 16; ++i) {
        m_edName[i].Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(87, 6 + 23 * i, 365, 23 + 23 * i),
                           this, IDC_LOCAL_CAMNAME_FIRST + static_cast<UINT>(i));
        m_edName[i].SetTextColor(RGB(60, 60, 120));
        // The limit applies to what the user types; Windows does not apply it to text set by
        // LoadNames.
        m_edName[i].SetLimitText(30);
        m_lbl[i].Create("", WS_CHILD | WS_VISIBLE, CRect(9, 9 + 23 * i, 59, 23 + 23 * i), this,
                        IDC_LABEL_FIRST + static_cast<UINT>(i));
        m_lbl[i].SetStyle(RGB(90, 90, 120), RGB(90, 90, 120), 0, FALSE, TRUE, 9, "Arial Bold");
        CString caption;
        // Numbers count from 1 with two digits, so index 8 is labelled 09 after the IDS_CH text.
        caption.Format("%s%02d", ch.c_str(), i + 1);
        m_lbl[i].SetText(caption);
    }
    m_cbSite.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(20, 380, 380, 400), this, IDC_LOCAL_SITE);
    m_nSites = 0;
    if (m_pOwner->m_pSiteNames)
        for (const auto& e : *m_pOwner->m_pSiteNames) {
            // Stops at the first missing or unnamed entry instead of skipping it. That keeps each
            // list position equal to the index in the vector, on which SelectedNames relies; a
            // sorted list would break this as well.
            if (!e || !e->displayName[0]) break;
            e->displayName[259] = 0;
            m_cbSite.AddString(e->displayName);
            ++m_nSites;
        }
    // Without sites there is nothing to edit: the fields are disabled and SelectedNames returns
    // null.
    if (m_nSites == 0)
        for (CColorEdit& e : m_edName) {
            e.SetWindowText("");
            e.EnableWindow(FALSE);
        }
    m_cbSite.SetCurSel(0);
    // Selecting an entry from code sends no CBN_SELCHANGE, so the first names must be loaded
    // explicitly.
    LoadNames();
    return TRUE;
}

// The result points into the live data, not to a copy, so writing through it edits the record or
// site entry directly. An entry shown as "Local" maps to the record's own camera names; others map
// to the site entry at the same index.
char (*CLocalCameraNamePage::SelectedNames())[kTitleSize] {
    const int sel = m_cbSite.GetCurSel();
    if (m_nSites == 0 || sel < 0 || sel >= m_nSites) return nullptr;
    CString text;
    m_cbSite.GetLBText(sel, text);
    if (text == "Local") return m_pOwner->m_pRecord->cameraName;
    return (*m_pOwner->m_pSiteNames)[static_cast<size_t>(sel)]->cameraName;
}

void CLocalCameraNamePage::LoadNames() {
    char(*names)[kTitleSize] = SelectedNames();
    if (!names) return;
    // SetWindowText makes an edit control send EN_CHANGE before it returns. The flag has OnCommand
    // ignore these, so that loading does not write the names back.
    m_bLoading = true;
    for (int i = 0; i < 16; ++i) {
        names[i][kTitleSize - 1] = 0;
        m_edName[i].SetWindowText(names[i]);
    }
    m_bLoading = false;
}

BOOL CLocalCameraNamePage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_LOCAL_SITE && code == CBN_SELCHANGE) {
        // Nothing needs saving before the switch, because each change of a field has already been
        // stored.
        LoadNames();
        return TRUE;
    }
    if (code == EN_CHANGE && id >= IDC_LOCAL_CAMNAME_FIRST && id < IDC_LOCAL_CAMNAME_FIRST + 16) {
        if (m_bLoading) return TRUE;
        char(*names)[kTitleSize] = SelectedNames();
        if (!names) return TRUE;
        CString text;
        m_edName[id - IDC_LOCAL_CAMNAME_FIRST].GetWindowText(text);
        // Cuts the text to kTitleSize - 1 characters and always terminates it. Control id 533, for
        // example, writes names[3].
        std::snprintf(names[id - IDC_LOCAL_CAMNAME_FIRST], kTitleSize, "%s", text.c_str());
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
