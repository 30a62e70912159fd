/*
 * Turns a table of rows into a working settings page: it decides which rows apply to the recorder,
 * places them, builds their controls and moves values between those controls and the record. A
 * picker's result comes back as a call on the page, is checked against the row's kind and limits,
 * and goes through ApplyRowValue, which writes the record and refreshes the row. m_places and
 * m_controls run parallel to m_rows, so one index serves all three. Texts are written when their
 * edit loses focus or the page is left. Once m_bLeaving is set, commands and picker results are
 * ignored.
 */
#include "setup/SetupPage.h"

#include <algorithm>
#include <cstdio>

#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupHost.h"

namespace {

// The largest 32-bit value, 4294967295, takes ten digits and the terminator, so 16 bytes are
// enough.
CString Number(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u", v);
    return buf;
}

constexpr int kRowH = 19;

}  // namespace

// All three tests must pass: family group, version and flags. The row's flags are all required
// together: a row asking for 5 (kFlagCamEnable and kFlagProfiles) stays hidden when the window has
// only 4, since 4 & 5 is 4.
bool SetupRowShown(const SetupRow& row, const SetupPageContext& ctx) {
    if (!(row.cond.groups & SetupGroupOf(ctx.family))) return false;
    const DbVersion v{ctx.major, ctx.minor};
    if ((row.cond.major || row.cond.minor) && !v.AtLeast(row.cond.major, row.cond.minor)) return false;
    return (ctx.flags & row.cond.flags) == row.cond.flags;
}

// A hidden row still gets an entry, with shown false and empty rectangles, because callers look
// places up by table index.
std::vector<SetupRowPlace> ComputeSetupPageLayout(std::span<const SetupRow> rows, const SetupPageContext& ctx,
                                                  const SetupPageGeometry& g) {
    std::vector<SetupRowPlace> out;
    for (const SetupRow& r : rows) {
        SetupRowPlace p;
        p.shown = SetupRowShown(r, ctx);
        if (p.shown) {
            p.caption =
                CRect(g.captionX, r.y + g.captionDy, g.captionX + g.captionW, r.y + g.captionDy + g.captionH);
            // With the default valueX of 210 the widest value is 403 - 210 - 10 = 183, so a
            // pickerWidth of 200 becomes 183. std::clamp needs its lower bound not above the upper
            // one, so a geometry's valueX must not exceed 373.
            const int w =
                r.kind == SetupRowKind::Check ? 15 : std::clamp(r.pickerWidth, 20, 403 - g.valueX - 10);
            const int h = r.kind == SetupRowKind::Check ? 15 : r.kind == SetupRowKind::Buttons ? 17 : kRowH;
            // Centres the control in the row height: a check box of 15 in a row of 19 starts 2
            // below the row's y.
            p.value = CRect(g.valueX, r.y + (g.rowH - h) / 2, g.valueX + w, r.y + (g.rowH - h) / 2 + h);
        }
        out.push_back(p);
    }
    return out;
}

// With rows 1 and 2 ticked (mask 6), a change on row 1 gives {1, 2}, while a change on the
// unticked row 0 gives {0}. A row outside the channel count gives an empty list, so nothing is
// written.
std::vector<int> SetupTargetRows(int row, unsigned tickedMask, int channels) {
    const int n = SetupChannelCount(channels);
    std::vector<int> out;
    if (row < 0 || row >= n) return out;
    if (!(tickedMask & (1u << row))) return {row};
    for (int r = 0; r < n; ++r)
        if (tickedMask & (1u << r)) out.push_back(r);
    return out;
}

std::vector<int> SetupApplyRows(int row, unsigned tickedMask, int rowCount) {
    // The cap of 16 keeps every shift below within the mask; a count of zero or less leaves no
    // valid row and gives an empty list.
    const int n = std::clamp(rowCount, 0, 16);
    std::vector<int> out;
    if (row < 0 || row >= n) return out;
    if (!(tickedMask & (1u << row))) return {row};
    for (int r = 0; r < n; ++r)
        if (tickedMask & (1u << r)) out.push_back(r);
    return out;
}

int SetupRowCount(const SetupFacts& facts) {
    return facts.connected ? SetupChannelCount(facts.channelNum) : 16;
}

// The button number is not checked against choiceCount; callers must pass one that exists.
std::uint32_t SetupButtonValue(const SetupRow& row, int button) {
    return row.values ? row.values[button] : static_cast<std::uint32_t>(button);
}

// If two buttons store the same value, the first one is returned.
int SetupButtonOfValue(const SetupRow& row, std::uint32_t value) {
    for (int k = 0; k < row.choiceCount; ++k)
        if (SetupButtonValue(row, k) == value) return k;
    return -1;
}

// Kinds without a list, and a Choice row without choices, give an empty vector. OpenRowPicker then
// opens nothing, and OnListPopupResult uses the size as the limit for a picked index.
std::vector<CString> SetupChoiceTexts(const SetupRow& row) {
    std::vector<CString> out;
    if (row.kind == SetupRowKind::OnOff) {
        // Off comes first so that the list index equals the stored value, 0 or 1.
        out.push_back(LoadResString(IDS_OFF));
        out.push_back(LoadResString(IDS_ON));
    } else if (row.kind == SetupRowKind::Choice && row.choices) {
        for (int i = 0; i < row.choiceCount; ++i) out.push_back(LoadResString(row.choices[i]));
    }
    return out;
}

// The stored value is the list index itself, so reordering a row's choices changes the meaning of
// values already in the record. A negative index becomes 0.
std::uint32_t SetupChoiceValue(const SetupRow&, int index) {
    return static_cast<std::uint32_t>(std::max(index, 0));
}

CString SetupCellText(const SetupRow& row, std::uint32_t value) {
    switch (row.kind) {
        case SetupRowKind::Choice:
        case SetupRowKind::OnOff: {
            const std::vector<CString> texts = SetupChoiceTexts(row);
            return value < texts.size() ? texts[value] : CString();
        }
        case SetupRowKind::Slider:
        case SetupRowKind::Number:
            return Number(value);
        default:
            return CString();
    }
}

CSetupPage::CSetupPage(UINT nTemplate, std::span<const SetupRow> rows, UINT nBackBitmap)
    : CDialog(nTemplate, nullptr),
      m_rows(rows),
      m_nBackBitmap(nBackBitmap ? nBackBitmap : IDB_LOCALSETUP_GLOBAL_BG) {}

CSetupPage::~CSetupPage() = default;

// The window and slot are stored first because OnInitDialog runs inside CDialog::Create and
// already reads the context, the row count and the record through m_pSetup.
BOOL CSetupPage::Create(CRemoteSetupDlg* pSetup, int nSlot) {
    m_pSetup = pSetup;
    m_nSlot = nSlot;
    SetDialogStyle(WS_CHILD);
    return CDialog::Create(GetTemplateId(), pSetup);
}

// Dereferences m_pSetup unchecked, so it may be called only after Create has stored the window.
DbRecord& CSetupPage::Record() const {
    return *m_pSetup->m_pDB;
}

// Without a window the defaults of SetupPageContext are returned. The window's booleans are packed
// into one byte: camera enable and profiles both set give 1 | 4 = 5.
SetupPageContext CSetupPage::Context() const {
    SetupPageContext c;
    if (!m_pSetup) return c;
    c.family = m_pSetup->m_nFamily;
    c.major = m_pSetup->m_nMajor;
    c.minor = m_pSetup->m_nMinor;
    c.flags = static_cast<BYTE>(
        (m_pSetup->m_bCamEnable ? kFlagCamEnable : 0) | (m_pSetup->m_bNewOptions ? kFlagNewOptions : 0) |
        (m_pSetup->m_bProfiles ? kFlagProfiles : 0) | (m_pSetup->m_bExtFlag ? kFlagExt : 0));
    return c;
}

BOOL CSetupPage::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(m_nBackBitmap);
    MoveWindow(kSetupPageRect.left, kSetupPageRect.top, 403, 417);
    m_places = ComputeSetupPageLayout(m_rows, Context(), m_geometry);
    if (m_nRowCheckY >= 0) {
        // A row page shows no row at or past the row count; those rows are never read or written.
        const int n = RowCount();
        for (std::size_t i = 0; i < m_places.size(); ++i)
            if (m_rows[i].index >= n) m_places[i] = SetupRowPlace{};
    }
    m_controls.clear();
    // Hidden rows keep an empty RowControls. Later code recognises them by its null pointers, so
    // the indices never shift.
    m_controls.resize(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const SetupRow& r = m_rows[i];
        const SetupRowPlace& p = m_places[i];
        RowControls& c = m_controls[i];
        if (!p.shown) continue;  // a hidden row has no controls and is never written
        c.caption = std::make_unique<CSkinLabel>();
        c.caption->Create("", WS_CHILD | WS_VISIBLE, p.caption, this, r.captionId);
        c.caption->SetStyle(0x783C3C, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
        c.caption->SetText(RowCaption(static_cast<int>(i)).c_str());
        switch (r.kind) {
            case SetupRowKind::Text: {
                if (r.textFilter)
                    c.edit =
                        std::make_unique<CFilterEditBase>(static_cast<EditFilter>(r.textFilter - 1), true);
                else
                    c.edit = std::make_unique<CEdit>();
                c.edit->Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, p.value, this, r.valueId);
                // A positive max on the row wins over the field's own textMax; if neither gives a
                // limit, the edit keeps its default one.
                const int limit = r.max > 0 ? r.max : r.field.field ? r.field.field->textMax : 0;
                if (limit > 0) c.edit->SetLimitText(static_cast<UINT>(limit));
                break;
            }
            case SetupRowKind::Check:
                c.check = std::make_unique<CSkinCheckButton>();
                c.check->Create("", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, p.value, this, r.valueId);
                c.check->SetSkin(IDB_CHECK, IDB_CHECK_DOWN, IDB_CHECK, IDB_CHECK, IDB_CHECK, IDB_CHECK_MASK,
                                 0, 0, 0);
                break;
            case SetupRowKind::Buttons:
                for (int k = 0; k < r.choiceCount; ++k) {
                    auto b = std::make_unique<CSkinTextButton>();
                    CRect rc = p.value;
                    // Buttons stand one pixel apart: with a first button from 210 to 270, the
                    // second starts at 271. Their ids rise by 20, and OnCommand works the button
                    // number back out of that step, so the two must change together.
                    rc.OffsetRect(k * (p.value.Width() + 1), 0);
                    b->Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, this,
                              r.valueId + 20 * static_cast<UINT>(k));
                    b->SetBitmap(k == 0 ? IDB_LOCALSETUP_ON : IDB_LOCALSETUP_OFF);
                    b->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
                    b->SetCaptionFont(9, 0, 700, "Arial Bold");
                    b->SetCaption(38, LoadResString(r.choices[k]), FALSE);
                    c.buttons.push_back(std::move(b));
                }
                break;
            default:
                c.cell = std::make_unique<CSetupCell>();
                // SS_NOTIFY makes the static control report clicks. They arrive as STN_CLICKED,
                // which is 0, the code OnCommand tests before it opens the picker.
                c.cell->Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, p.value, this, r.valueId);
                c.cell->SetBitmap(0, IDB_VALUE_LABEL);
                c.cell->SetStyle(0xE6D200, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
                c.cell->MoveWindow(p.value.left, p.value.top, p.value.Width(), p.value.Height());
                break;
        }
    }
    if (m_nRowCheckY >= 0) {
        // Rows at or past the row count get no checkbox, so Select all never reaches them.
        const int n = RowCount();
        m_rowChecks.clear();
        for (int r = 0; r < n; ++r) {
            auto b = std::make_unique<CSkinCheckButton>();
            const CRect rc(6, m_nRowCheckY + 23 * r, 21, m_nRowCheckY + 23 * r + 15);
            b->Create("", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, rc, this,
                      IDC_SETUP_ROW_CHECK + static_cast<UINT>(r));
            b->SetSkin(IDB_CHECK, IDB_CHECK_DOWN, IDB_CHECK, IDB_CHECK, IDB_CHECK, IDB_CHECK_MASK, 0, 0, 0);
            m_rowChecks.push_back(std::move(b));
        }
        const UINT ids[2] = {IDC_SETUP_SELECT_ALL, IDC_SETUP_UNSELECT_ALL};
        const UINT texts[2] = {IDS_SELECT_ALL, IDS_UNSELECT_ALL};
        std::unique_ptr<CSkinTextButton>* buttons[2] = {&m_btnSelectAll, &m_btnUnselectAll};
        for (int k = 0; k < 2; ++k) {
            auto b = std::make_unique<CSkinTextButton>();
            // Select all spans x 2 to 99 and Unselect all 103 to 200, which leaves the place of
            // the Prev button, from 304, free.
            const CRect rc(2 + 101 * k, 396, 2 + 101 * k + 97, 418);
            b->Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, this, ids[k]);
            b->SetBitmap(IDB_SAVEDPOS_BUTTON);
            b->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
            b->m_crCaption[0] = 0xFFFFFF;
            // A COLORREF holds blue in its high byte, so 0xF1EB62 is red 98, green 235, blue 241,
            // the same colour CreateSetupPrevButton writes with RGB.
            b->m_crCaption[1] = 0xF1EB62;
            b->m_crCaption[2] = 0xF1EB62;
            b->m_crCaption[3] = 0xBEB9B3;
            b->SetCaptionFont(9, 0, 700, "Arial Bold");
            b->SetCaption(0, LoadResString(texts[k]), TRUE);
            *buttons[k] = std::move(b);
        }
    }
    // Values go in last, because ShowRow fills only controls that already exist.
    ShowValues();
    return TRUE;
}

// Copies the record into whichever controls the row has, so it is harmless on a hidden row or
// before the controls are built.
void CSetupPage::ShowRow(int nRow) {
    if (nRow < 0 || static_cast<std::size_t>(nRow) >= m_rows.size() ||
        static_cast<std::size_t>(nRow) >= m_controls.size())
        return;
    const SetupRow& r = m_rows[static_cast<std::size_t>(nRow)];
    RowControls& c = m_controls[static_cast<std::size_t>(nRow)];
    if (c.cell) c.cell->SetText(SetupCellText(r, StoredValue(r)).c_str());
    if (c.check) c.check->SetCheck(StoredValue(r) ? BST_CHECKED : BST_UNCHECKED);
    if (!c.buttons.empty()) {
        // The button of the stored value is latched; a value no button stores latches none.
        const int on = SetupButtonOfValue(r, StoredValue(r));
        for (std::size_t k = 0; k < c.buttons.size(); ++k) {
            c.buttons[k]->SetState(static_cast<int>(k) == on ? 1 : 0);
            c.buttons[k]->Invalidate();
        }
    }
    if (c.edit && r.field.width == SetupField::Text) {
        // The loaded text is kept beside the edit as the reference CommitText compares with.
        // Refreshing a row this way discards typing that has not been committed.
        c.shownText = Record().GetText(DbText{*r.field.field}, r.index);
        c.edit->SetWindowText(c.shownText.c_str());
    }
}

void CSetupPage::ShowValues() {
    for (std::size_t i = 0; i < m_rows.size() && i < m_controls.size(); ++i) ShowRow(static_cast<int>(i));
}

// The index is not checked, so nRow must be a valid table row.
CString CSetupPage::RowCaption(int nRow) const {
    return LoadResString(m_rows[static_cast<std::size_t>(nRow)].caption);
}

// The smaller of the recorder's rows and the page's limit, where a limit of 0 means none: 16
// channels with a limit of 8 give 8, and 4 channels with the same limit give 4. Without a selected
// recorder the base is 16.
int CSetupPage::RowCount() const {
    const int n = m_pSetup && m_pSetup->m_nDvrIndex >= 0 ? SetupRowCount(m_pSetup->m_facts) : 16;
    return m_nRowLimit > 0 && m_nRowLimit < n ? m_nRowLimit : n;
}

CSkinCheckButton* CSetupPage::RowCheck(int r) const {
    return r >= 0 && static_cast<std::size_t>(r) < m_rowChecks.size() ? m_rowChecks[r].get() : nullptr;
}

// Bit r stands for checkbox r, so ticks on rows 0 and 2 give 5. A page without row checkboxes
// gives 0.
unsigned CSetupPage::RowCheckMask() const {
    unsigned mask = 0;
    for (std::size_t r = 0; r < m_rowChecks.size(); ++r)
        if (m_rowChecks[r]->GetCheck() == BST_CHECKED) mask |= 1u << r;
    return mask;
}

void CSetupPage::SelectAllRows() {
    for (auto& b : m_rowChecks) b->SetCheck(BST_CHECKED);
}

void CSetupPage::UnselectAllRows() {
    for (auto& b : m_rowChecks) b->SetCheck(BST_UNCHECKED);
}

// The value is stored as given, so callers check its range first. With row checkboxes, a source
// row whose index is at or past the row count has no targets and nothing is written.
void CSetupPage::ApplyRowValue(int nRow, std::uint32_t value) {
    if (nRow < 0 || static_cast<std::size_t>(nRow) >= m_rows.size()) return;
    const SetupRow& src = m_rows[static_cast<std::size_t>(nRow)];
    // A page without row checkboxes has no spreading rule: only the row itself is written.
    if (m_rowChecks.empty()) {
        StoreValue(src, value);
        ShowRow(nRow);
        OnRowApplied(nRow);
        return;
    }
    for (int target : SetupApplyRows(src.index, RowCheckMask(), RowCount())) {
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            const SetupRow& r = m_rows[i];
            // A hidden row has no controls and is never written.
            if (r.field.field != src.field.field || r.index != target || i >= m_places.size() ||
                !m_places[i].shown)
                continue;
            StoreValue(r, value);
            ShowRow(static_cast<int>(i));
            OnRowApplied(static_cast<int>(i));
        }
    }
}

void CSetupPage::SwitchTo(SetupSwitch sw, int arg1, int arg2) {
    if (!m_pSetup || m_bLeaving) return;
    // Set before the request is posted, so a second call is dropped and the first target stands.
    m_bLeaving = true;
    m_pSetup->PostShowPage(sw, arg1, arg2);
}

void CreateSetupPrevButton(CSkinTextButton& button, CWnd* parent, UINT id) {
    const CRect rc(304, 396, 304 + 97, 396 + 22);
    button.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, parent, id);
    button.SetBitmap(IDB_SAVEDPOS_BUTTON);
    button.MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
    button.m_crCaption[0] = RGB(255, 255, 255);
    button.m_crCaption[1] = RGB(98, 235, 241);
    button.m_crCaption[2] = RGB(98, 235, 241);
    button.m_crCaption[3] = RGB(179, 185, 190);
    button.SetCaptionFont(9, 0, 700, "Arial Bold");
    button.SetCaption(0, LoadResString(IDS_PREV), TRUE);
}

std::uint32_t ReadSetupField(const DbRecord& db, const SetupField& f, int index) {
    if (!f.field) return 0;
    switch (f.width) {
        case SetupField::U8:
            return db.Get(DbU8{*f.field}, index);
        case SetupField::U16:
            return db.Get(DbU16{*f.field}, index);
        case SetupField::U32:
            return db.Get(DbU32{*f.field}, index);
        default:
            return 0;
    }
}

// Narrow fields keep only the low bits: 300 written to a U8 field is stored as 44. Callers must
// keep the value within the field's width.
void WriteSetupField(DbRecord& db, const SetupField& f, int index, std::uint32_t value) {
    if (!f.field) return;
    switch (f.width) {
        case SetupField::U8:
            db.Set(DbU8{*f.field}, index, static_cast<std::uint8_t>(value));
            break;
        case SetupField::U16:
            db.Set(DbU16{*f.field}, index, static_cast<std::uint16_t>(value));
            break;
        case SetupField::U32:
            db.Set(DbU32{*f.field}, index, value);
            break;
        default:
            break;
    }
}

// Reads 0 before Create has stored the window, which cannot be told apart from a stored 0.
std::uint32_t CSetupPage::StoredValue(const SetupRow& row) const {
    return m_pSetup ? ReadSetupField(Record(), row.field, row.index) : 0;
}

void CSetupPage::StoreValue(const SetupRow& row, std::uint32_t value) {
    if (m_pSetup) WriteSetupField(Record(), row.field, row.index, value);
}

// Null for an index out of range, for a hidden row and for kinds that have no cell. The picker
// result methods use this as their test that a row can take a result.
CSetupCell* CSetupPage::Cell(int nRow) const {
    return nRow >= 0 && static_cast<std::size_t>(nRow) < m_controls.size() ? m_controls[nRow].cell.get()
                                                                           : nullptr;
}
CEdit* CSetupPage::TextEdit(int nRow) const {
    return nRow >= 0 && static_cast<std::size_t>(nRow) < m_controls.size() ? m_controls[nRow].edit.get()
                                                                           : nullptr;
}
CSkinTextButton* CSetupPage::ChoiceButton(int nRow, int nButton) const {
    if (nRow < 0 || static_cast<std::size_t>(nRow) >= m_controls.size()) return nullptr;
    const auto& b = m_controls[static_cast<std::size_t>(nRow)].buttons;
    return nButton >= 0 && static_cast<std::size_t>(nButton) < b.size() ? b[nButton].get() : nullptr;
}
CSkinCheckButton* CSetupPage::CheckBox(int nRow) const {
    return nRow >= 0 && static_cast<std::size_t>(nRow) < m_controls.size() ? m_controls[nRow].check.get()
                                                                           : nullptr;
}

// The table index is passed as the item type and comes back with the result, where it selects the
// row again.
void CSetupPage::OpenRowPicker(int nRow) {
    CSetupCell* cell = Cell(nRow);
    if (!cell || !m_pSetup) return;
    const SetupRow& r = m_rows[static_cast<std::size_t>(nRow)];
    RECT rc;
    cell->GetWindowRect(&rc);
    const CPoint pt = cell->PressPoint();
    const std::uint32_t v = StoredValue(r);
    switch (r.kind) {
        case SetupRowKind::Choice:
        case SetupRowKind::OnOff: {
            ListPopupRequest req;
            req.texts = SetupChoiceTexts(r);
            if (req.texts.empty()) return;  // nothing to pick opens nothing
            req.rcAnchor = rc;
            req.nAnchorX = pt.x;
            req.nAnchorY = pt.y;
            req.nWidth = r.pickerWidth;
            m_pSetup->OpenListPopup(this, nRow, req, FALSE);
            break;
        }
        case SetupRowKind::Slider: {
            SliderPopupRequest req;
            req.nRows = 1;
            // A stored 150 in a range of 0 to 100 opens at 100. If 100 comes back,
            // OnSliderPopupResult treats it as no change and the record keeps 150.
            req.nVal1 = std::clamp(static_cast<int>(v), r.min, r.max);
            req.nVal2 = r.min;
            req.nVal3 = r.max;
            req.rcAnchor = rc;
            req.nAnchorX = pt.x;
            req.nAnchorY = pt.y;
            req.nWidth = 328;
            m_pSetup->OpenSliderPopup(this, nRow, req, FALSE);
            break;
        }
        case SetupRowKind::Number: {
            ListPopupRequest req;
            // Unlike the slider, the stored number is passed on without clamping.
            req.texts.push_back(Number(v));
            req.rcAnchor = rc;
            req.nAnchorX = pt.x;
            req.nAnchorY = pt.y;
            req.nWidth = 100;
            m_pSetup->OpenNumberPopup(this, nRow, req, r.min, r.max);
            break;
        }
        default:
            break;
    }
}

void CSetupPage::OnListPopupResult(int nItemType, int nIndex) {
    if (m_bLeaving) return;
    if (nItemType < 0 || static_cast<std::size_t>(nItemType) >= m_rows.size() || !Cell(nItemType)) return;
    const SetupRow& r = m_rows[static_cast<std::size_t>(nItemType)];
    if (r.kind != SetupRowKind::Choice && r.kind != SetupRowKind::OnOff) return;
    // A negative index, or one beyond the list, leaves the record as it is.
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= SetupChoiceTexts(r).size()) return;
    ApplyRowValue(nItemType, SetupChoiceValue(r, nIndex));
}

void CSetupPage::OnSliderPopupResult(int nItemType, int a, int, int) {
    if (m_bLeaving) return;
    if (nItemType < 0 || static_cast<std::size_t>(nItemType) >= m_rows.size() || !Cell(nItemType)) return;
    const SetupRow& r = m_rows[static_cast<std::size_t>(nItemType)];
    if (r.kind != SetupRowKind::Slider) return;
    const int before = static_cast<int>(StoredValue(r));
    // A stored value outside the range, and a picker closed on the value it opened with, keep it.
    const bool untouchedOutside = (before < r.min || before > r.max) && a == std::clamp(before, r.min, r.max);
    const int v = std::clamp(a, r.min, r.max);
    // An unchanged value is not applied, so it does not spread to other ticked rows either; the
    // cell is only redrawn from the record. With 150 stored in a range of 0 to 100, a result of 60
    // is a real change and is written.
    if (!untouchedOutside && v != before)
        ApplyRowValue(nItemType, static_cast<std::uint32_t>(v));
    else
        Cell(nItemType)->SetText(SetupCellText(r, StoredValue(r)).c_str());
}

void CSetupPage::OnNumberPopupResult(int nItemType, int nValue) {
    if (m_bLeaving) return;
    if (nItemType < 0 || static_cast<std::size_t>(nItemType) >= m_rows.size() || !Cell(nItemType)) return;
    const SetupRow& r = m_rows[static_cast<std::size_t>(nItemType)];
    // A number outside the range is dropped, not clamped, so a stored value that was already
    // outside survives a picker closed without an edit.
    if (r.kind != SetupRowKind::Number || nValue < r.min || nValue > r.max) return;
    if (StoredValue(r) != static_cast<std::uint32_t>(nValue))
        ApplyRowValue(nItemType, static_cast<std::uint32_t>(nValue));
    else
        Cell(nItemType)->SetText(SetupCellText(r, StoredValue(r)).c_str());
}

// Does nothing for rows without an edit, so BeforeLeave can call it for every row.
void CSetupPage::CommitText(int nRow) {
    CEdit* e = TextEdit(nRow);
    if (!e) return;
    RowControls& c = m_controls[static_cast<std::size_t>(nRow)];
    const SetupRow& r = m_rows[static_cast<std::size_t>(nRow)];
    CString text;
    e->GetWindowText(text);
    // An untouched text goes back byte for byte: only a changed one is written.
    if (text == c.shownText || r.field.width != SetupField::Text) return;
    Record().SetText(DbText{*r.field.field}, r.index, text.c_str());
    // Read back so that the next comparison is with what the record holds, not with what was
    // typed.
    c.shownText = Record().GetText(DbText{*r.field.field}, r.index);
}

// Catches the edit that still has the focus. CommitText does not test m_bLeaving, so texts are
// still saved after SwitchTo has closed OnCommand to further input.
void CSetupPage::BeforeLeave() {
    for (std::size_t i = 0; i < m_controls.size(); ++i) CommitText(static_cast<int>(i));
}

BOOL CSetupPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (m_bLeaving) return TRUE;  // a switch is on its way: this page takes no more input
    if (!m_rowChecks.empty() && code == BN_CLICKED) {
        if (id == IDC_SETUP_SELECT_ALL) {
            SelectAllRows();
            return TRUE;
        }
        if (id == IDC_SETUP_UNSELECT_ALL) {
            UnselectAllRows();
            return TRUE;
        }
        // A tick by itself stores nothing; RowCheckMask reads the boxes when a value is applied.
        if (id >= IDC_SETUP_ROW_CHECK && id < IDC_SETUP_ROW_CHECK + m_rowChecks.size()) return TRUE;
    }
    for (std::size_t i = 0; i < m_rows.size() && i < m_controls.size(); ++i) {
        RowControls& c = m_controls[i];
        // The lower bound is tested first because the ids are unsigned and the subtraction would
        // wrap. With a valueId of 600 and three buttons, 640 is button 2, 650 fails the remainder
        // test and 660 is past the last button.
        if (!c.buttons.empty() && code == BN_CLICKED && id >= m_rows[i].valueId &&
            (id - m_rows[i].valueId) % 20 == 0 && (id - m_rows[i].valueId) / 20 < c.buttons.size()) {
            if (m_pSetup) m_pSetup->ClosePopups();
            ApplyRowValue(static_cast<int>(i),
                          SetupButtonValue(m_rows[i], static_cast<int>((id - m_rows[i].valueId) / 20)));
            return TRUE;
        }
        if (m_rows[i].valueId != id) continue;
        if (c.cell && code == 0) {
            OpenRowPicker(static_cast<int>(i));
            return TRUE;
        }
        if (c.check && code == BN_CLICKED) {
            // An auto check box has already toggled when BN_CLICKED arrives, so its state is the
            // new value. It is stored for this row only, without the ticked-rows rule or
            // OnRowApplied.
            StoreValue(m_rows[i], c.check->GetCheck() == BST_CHECKED ? 1 : 0);
            return TRUE;
        }
        if (c.edit && code == EN_KILLFOCUS) {
            CommitText(static_cast<int>(i));
            return TRUE;
        }
        // The id was this row's but the notification is not one handled here, for example
        // EN_CHANGE from an edit, so the search ends and the base class gets it.
        break;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CSetupPage::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 403, 417, TRUE, 0);
    // TRUE tells Windows that the background is already drawn, so it does not erase it again.
    return TRUE;
}

BOOL CSetupPage::PreTranslateMessage(MSG* pMsg) {
    return DialogPreTranslateMessage(this, pMsg);
}

void CSetupPage::OnLButtonDown(UINT nFlags, CPoint point) {
    if (m_pSetup) m_pSetup->ClosePopups();
    CDialog::OnLButtonDown(nFlags, point);
}

// The page deletes itself with its window, so it must be created with new and no owner may delete
// it again. The setup window is told first, while the pointer is still valid, and nothing may
// touch a member after the delete.
void CSetupPage::PostNcDestroy() {
    if (m_pSetup) m_pSetup->ForgetPage(this);
    delete this;
}
