/*
 * Shows and edits the recorder's on-screen display settings, whose set, order and position depend
 * on the recorder's family and record version. A table is filtered into an OsdPageLayout once, at
 * OnInitDialog, and creation, painting, clicks and pick results all read that layout afterwards.
 * Settings are either On/Off rows, changed through SetRow, or value cells, which open a picker
 * list and are changed in OnListPopupResult. Both paths write the record first and then call
 * ShowItem, which reads the value back from it. For a value cell the stored byte is the index into
 * its list of texts.
 */
#include "setup/display_system/SetupOsdSettingPage.h"

#include <algorithm>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/display_system/SetupChannelRows.h"

namespace {

// Longest choice text in characters; captions are not cut.
constexpr int kOsdTextMax = 29;
// As belowMajor this means no upper version limit; belowMinor is then not looked at.
constexpr BYTE kOsdNoEnd = 0xFF;

// One placed item: the family groups and record versions it stands in (from: at least; below: under),
// a family of its own where two of a group differ, its ids, on/off row, caption y, picker item, width.
struct OsdRow {
    // A bit mask, so one table row can serve several groups, as those marked kOsdP do.
    BYTE groups;
    // The range includes its start and excludes its end: 3.1 and 3.21 cover 3.1 to 3.20. A start
    // of 0.0 means no lower limit.
    BYTE fromMajor, fromMinor, belowMajor, belowMinor;
    int item;
    // valueId is 0 for On/Off items, which have buttons instead of a value cell.
    UINT captionId, valueId;
    // The index into the button and check box arrays, or -1 for an item with a value cell.
    int row;
    // Top of the caption; ComputeOsdPageLayout derives the other rectangles from it. Neighbouring
    // rows are 23 pixels apart.
    int y;
    // pickerItem ties a pick back to its item, so the value cells of one layout need different
    // numbers.
    int pickerItem, width;
};

constexpr BYTE kOsdK = kGroupK7000, kOsdP7 = kGroupP7000, kOsdP6 = kGroupP6000, kOsdV = kGroupVX3020N;
constexpr BYTE kOsdP = kOsdP7 | kOsdP6;

// For a given family and version at most one row may match an item, because a later match would
// overwrite the earlier one. When a version limit moves, the block ending there and the block
// starting there must move together.
constexpr OsdRow kOsdRows[] = {
    // K7000, above 3.20: every item.
    {kOsdK, 3, 21, kOsdNoEnd, 0, kOsdStatusBar, 790, 791, -1, 9, 0, 160},
    {kOsdK, 3, 21, kOsdNoEnd, 0, kOsdPlaybackBar, 806, 807, -1, 32, 7, 160},
    {kOsdK, 3, 21, kOsdNoEnd, 0, kOsdPtzChannel, 808, 0, 2, 55, 0, 0},
    {kOsdK, 3, 21, kOsdNoEnd, 0, kOsdAudioChannel, 809, 0, 3, 78, 0, 0},
    {kOsdK, 3, 21, kOsdNoEnd, 0, kOsdEventDisplay, 792, 0, 0, 101, 0, 0},
    {kOsdK, 3, 21, kOsdNoEnd, 0, kOsdCameraName, 793, 0, 1, 124, 0, 0},
    {kOsdK, 3, 21, kOsdNoEnd, 0, kOsdPtzDisplay, 796, 797, -1, 147, 2, 160},
    {kOsdK, 3, 21, kOsdNoEnd, 0, kOsdPtzTimeout, 802, 803, -1, 170, 5, 100},
    {kOsdK, 3, 21, kOsdNoEnd, 0, kOsdPtzMode, 804, 805, -1, 193, 6, 150},
    {kOsdK, 3, 21, kOsdNoEnd, 0, kOsdMenu, 798, 799, -1, 216, 3, 100},
    {kOsdK, 3, 21, kOsdNoEnd, 0, kOsdPasswordEntry, 800, 801, -1, 239, 4, 100},
    {kOsdK, 3, 21, kOsdNoEnd, 0, kOsdBlending, 794, 795, -1, 262, 1, 60},
    {kOsdK, 3, 21, kOsdNoEnd, 0, kOsdHdd, 810, 811, -1, 285, 8, 220},
    // K7000 3.1 to 3.20.
    {kOsdK, 3, 1, 3, 21, kOsdStatusBar, 790, 791, -1, 9, 0, 160},
    {kOsdK, 3, 1, 3, 21, kOsdEventDisplay, 792, 0, 0, 32, 0, 0},
    {kOsdK, 3, 1, 3, 21, kOsdCameraName, 793, 0, 1, 55, 0, 0},
    {kOsdK, 3, 1, 3, 21, kOsdPtzDisplay, 796, 797, -1, 78, 2, 160},
    {kOsdK, 3, 1, 3, 21, kOsdMenu, 798, 799, -1, 101, 3, 100},
    {kOsdK, 3, 1, 3, 21, kOsdPasswordEntry, 800, 801, -1, 124, 4, 100},
    {kOsdK, 3, 1, 3, 21, kOsdBlending, 794, 795, -1, 147, 1, 60},
    // K7000 below 3.1.
    {kOsdK, 0, 0, 3, 1, kOsdStatusBar, 790, 791, -1, 9, 0, 160},
    {kOsdK, 0, 0, 3, 1, kOsdEventDisplay, 792, 0, 0, 32, 0, 0},
    {kOsdK, 0, 0, 3, 1, kOsdCameraName, 793, 0, 1, 55, 0, 0},
    {kOsdK, 0, 0, 3, 1, kOsdBlending, 794, 795, -1, 78, 1, 60},
    // P7000 and P6000: four rows, and three more above 4.4 (P7000) or 4.3 (P6000).
    {kOsdP, 0, 0, kOsdNoEnd, 0, kOsdStatusBar, 790, 793, -1, 9, 0, 160},
    {kOsdP, 0, 0, kOsdNoEnd, 0, kOsdEventDisplay, 791, 0, 0, 32, 0, 0},
    {kOsdP, 0, 0, kOsdNoEnd, 0, kOsdCameraName, 792, 0, 1, 55, 0, 0},
    {kOsdP7, 0, 0, 4, 5, kOsdBlending, 794, 795, -1, 78, 1, 100},
    {kOsdP7, 4, 5, kOsdNoEnd, 0, kOsdPtzDisplay, 796, 799, -1, 78, 2, 160},
    {kOsdP7, 4, 5, kOsdNoEnd, 0, kOsdMenu, 797, 800, -1, 101, 3, 100},
    {kOsdP7, 4, 5, kOsdNoEnd, 0, kOsdPasswordEntry, 798, 801, -1, 124, 4, 100},
    {kOsdP7, 4, 5, kOsdNoEnd, 0, kOsdBlending, 794, 795, -1, 147, 1, 100},
    {kOsdP6, 0, 0, 4, 4, kOsdBlending, 794, 795, -1, 78, 1, 60},
    {kOsdP6, 4, 4, kOsdNoEnd, 0, kOsdPtzDisplay, 796, 799, -1, 78, 2, 160},
    {kOsdP6, 4, 4, kOsdNoEnd, 0, kOsdMenu, 797, 800, -1, 101, 3, 100},
    {kOsdP6, 4, 4, kOsdNoEnd, 0, kOsdPasswordEntry, 798, 801, -1, 124, 4, 100},
    {kOsdP6, 4, 4, kOsdNoEnd, 0, kOsdBlending, 794, 795, -1, 147, 1, 60},
    // VX3020N (family 10 leaves out Camera Info and moves the rows under it up a row).
    {kOsdV, 0, 0, kOsdNoEnd, 0, kOsdStatusBar, 790, 791, -1, 9, 2, 160},
    {kOsdV, 0, 0, kOsdNoEnd, 0, kOsdPlaybackBar, 792, 793, -1, 32, 4, 160},
    {kOsdV, 0, 0, kOsdNoEnd, 0, kOsdPtzChannel, 794, 0, 0, 55, 0, 0},
    {kOsdV, 0, 0, kOsdNoEnd, 0, kOsdAudioChannel, 795, 0, 1, 78, 0, 0},
    {kOsdV, 0, 0, kOsdNoEnd, 0, kOsdEventDisplay, 796, 0, 2, 101, 0, 0},
    {kOsdV, 0, 0, kOsdNoEnd, 0, kOsdCameraName, 797, 0, 3, 124, 0, 0},
    {kOsdV, 0, 0, kOsdNoEnd, 0, kOsdCameraInfo, 798, 799, -1, 147, 10, 160},
    {kOsdV, 0, 0, kOsdNoEnd, 0, kOsdPtzDisplay, 800, 801, -1, 170, 12, 160},
    {kOsdV, 0, 0, kOsdNoEnd, 0, kOsdPtzTimeout, 802, 803, -1, 193, 14, 100},
    {kOsdV, 0, 0, kOsdNoEnd, 0, kOsdPtzMode, 804, 805, -1, 216, 16, 150},
    {kOsdV, 0, 0, kOsdNoEnd, 0, kOsdMenu, 806, 807, -1, 239, 18, 100},
    {kOsdV, 0, 0, kOsdNoEnd, 0, kOsdPasswordEntry, 808, 809, -1, 262, 20, 100},
    {kOsdV, 0, 0, kOsdNoEnd, 0, kOsdBlending, 810, 811, -1, 285, 22, 60},
    {kOsdV, 0, 0, kOsdNoEnd, 0, kOsdHdd, 812, 813, -1, 308, 24, 220},
};

// `fmt` must hold exactly one %s and no other conversion, since a single string is passed.
CString OsdFormat(const char* fmt, const CString& a) {
    CString s;
    s.Format(fmt, a.c_str());
    return s;
}

CString OsdCut(const CString& s) {
    return s.GetLength() > kOsdTextMax ? s.Left(kOsdTextMax) : s;
}

}  // namespace

// Status Bar shares the default, so the returned reference is valid for any number; an unknown
// item would read and write the Status Bar field.
const DbU8& OsdField(int item) {
    switch (item) {
        case kOsdEventDisplay:
            return db::osd_event_display;
        case kOsdCameraName:
            return db::osd_camera_name;
        case kOsdBlending:
            return db::osd_blending;
        case kOsdPtzDisplay:
            return db::osd_ptz_display;
        case kOsdMenu:
            return db::osd_menu;
        case kOsdPasswordEntry:
            return db::osd_password_entry;
        case kOsdPtzTimeout:
            return db::osd_ptz_timeout;
        case kOsdPtzMode:
            return db::osd_ptz_mode;
        case kOsdHdd:
            return db::osd_hdd;
        case kOsdPlaybackBar:
            return db::osd_playback_bar;
        case kOsdPtzChannel:
            return db::osd_ptz_channel;
        case kOsdAudioChannel:
            return db::osd_audio_channel;
        case kOsdCameraInfo:
            return db::osd_camera_info;
        default:
            return db::osd_status_bar;
    }
}

// Depends on its arguments alone. Items with no matching table row keep the defaults of
// OsdPageLayout.
OsdPageLayout ComputeOsdPageLayout(int family, DbVersion v) {
    OsdPageLayout l;
    const BYTE group = SetupGroupOf(family);
    for (const OsdRow& r : kOsdRows) {
        if (!(r.groups & group)) continue;
        if ((r.fromMajor || r.fromMinor) && !v.AtLeast(r.fromMajor, r.fromMinor)) continue;
        // A K7000 at 3.5 fails the 3.21 start of the first block, passes the second block, and is
        // dropped from the third because it is at least 3.1.
        if (r.belowMajor != kOsdNoEnd && v.AtLeast(r.belowMajor, r.belowMinor)) continue;
        int y = r.y;
        if (group == kGroupVX3020N && family != MF_VX3020N) {
            if (r.item == kOsdCameraInfo) continue;
            // 147 is the y of the omitted Camera Info row, so only the rows below it close the
            // gap: PTZ Display goes from 170 to 147 and HDD from 308 to 285.
            if (y > 147) y -= 23;
        }
        OsdPageLayout::Item& it = l.items[static_cast<std::size_t>(r.item)];
        it.shown = true;
        it.onOff = r.row >= 0;
        it.captionId = r.captionId;
        it.valueId = r.valueId;
        it.row = r.row;
        it.pickerItem = r.pickerItem;
        it.width = r.width;
        // The K7000 Status Bar caption is 10 pixels wider than the others.
        const int capW = (group == kGroupK7000 && r.item == kOsdStatusBar) ? 134 : 124;
        it.caption = CRect(26, y, 26 + capW, y + 14);
        if (it.onOff) {
            // The buttons are 17 pixels high around the 14 pixel caption: a caption at 101 gives
            // 98 to 115. Off starts one pixel after On ends.
            it.on = CRect(175, y - 3, 275, y + 14);
            it.off = CRect(276, y - 3, 376, y + 14);
            it.check = CRect(6, y - 2, 21, y + 13);
        } else {
            it.value = CRect(185, y - 1, 340, y + 13);
        }
    }
    switch (group) {
        case kGroupK7000:
            l.onOffRows = 4;
            l.rowChecks = true;
            // These limits repeat those of the K7000 table blocks, so the picture has to change
            // with them for its rows to fit the controls.
            l.background = v.AtLeast(3, 21)  ? IDB_SETUP_OSD_FULL_BG
                           : v.AtLeast(3, 1) ? IDB_SETUP_OSD_MID_BG
                                             : IDB_SETUP_OSD_SHORT_BG;
            break;
        case kGroupP7000:
        case kGroupP6000:
            l.onOffRows = 2;
            l.rowChecks = true;
            // Reads the result of the loop above instead of repeating the limits, which differ
            // between P7000 (4.5) and P6000 (4.4).
            l.background = l.items[kOsdPtzDisplay].shown ? IDB_SETUP_OSD_MID_BG : IDB_SETUP_OSD_SHORT_BG;
            break;
        default:
            // Also takes any group not named above. The strip count equals the number of rows
            // placed: 14 with Camera Info, 13 without.
            l.onOffRows = 4;
            l.background = IDB_LOCALSETUP_GLOBAL_BG;
            l.strips = family == MF_VX3020N ? 14 : 13;
            break;
    }
    // A K7000 row hidden by an older layout keeps its check box, so Select all reaches it.
    if (group == kGroupK7000) {
        // These are the rows the two items have in the full 3.21 layout. Only `row` is set, not
        // `shown`, which is how ItemOfRow can still find them; a press on a ticked row then writes
        // these items too when their hidden boxes are ticked.
        const int hiddenRow[2][2] = {{kOsdPtzChannel, 2}, {kOsdAudioChannel, 3}};
        for (const auto& [item, row] : hiddenRow)
            if (!l.items[static_cast<std::size_t>(item)].shown)
                l.items[static_cast<std::size_t>(item)].row = row;
    }
    return l;
}

// The position of a text is the byte stored in the record, so entries must not be reordered or
// removed. On/Off items get an empty list.
std::vector<CString> OsdChoiceTexts(int item, int family) {
    const BYTE group = SetupGroupOf(family);
    const bool p = group == kGroupP7000 || group == kGroupP6000;
    const CString s = LoadResString(IDS_SECOND_MARK), m = LoadResString(IDS_MINUTE_MARK);
    std::vector<CString> t;
    switch (item) {
        case kOsdStatusBar:
        case kOsdPlaybackBar:
        case kOsdPtzDisplay: {
            // Only the Status Bar of the P families puts a space between number and unit.
            const bool spaced = p && item == kOsdStatusBar;
            t = {LoadResString(IDS_OFF), OsdFormat(spaced ? "5 %s" : "5%s", s),
                 OsdFormat(spaced ? "10 %s" : "10%s", s), LoadResString(IDS_ALWAYS)};
            break;
        }
        case kOsdBlending:
            // The same byte reads differently by group: 2 is "50 %" on P7000 and "2" elsewhere.
            if (group == kGroupP7000) {
                t = {"100 %", "75 %", "50 %"};
            } else {
                for (int d = 0; d <= 6; ++d) {
                    CString x;
                    x.Format("%d", d);
                    t.push_back(x);
                }
            }
            break;
        case kOsdMenu:
        case kOsdPasswordEntry:
            t = {OsdFormat("1%s", m), OsdFormat("5%s", m)};
            break;
        case kOsdPtzTimeout:
            t = {LoadResString(IDS_OFF), OsdFormat("30%s", s), OsdFormat("1%s", m), OsdFormat("5%s", m),
                 OsdFormat("10%s", m)};
            break;
        case kOsdPtzMode:
            t = {LoadResString(IDS_OFF), LoadResString(IDS_LOCAL), LoadResString(IDS_CLIENT),
                 LoadResString(IDS_ALL)};
            break;
        case kOsdHdd: {
            CString both;
            both.Format("%s/%s", LoadResString(IDS_HDD).c_str(), LoadResString(IDS_DURATION_SHOWN).c_str());
            t = {both, LoadResString(IDS_HDD), LoadResString(IDS_DURATION_SHOWN)};
            break;
        }
        case kOsdCameraInfo:
            t = {LoadResString(IDS_OFF), LoadResString(IDS_ON)};
            break;
        default:
            break;
    }
    // Done last, so joined and formatted texts are cut at their final length.
    for (CString& x : t) x = OsdCut(x);
    return t;
}

// An item number outside the list gives an empty caption.
CString OsdCaption(int item, int family) {
    const BYTE group = SetupGroupOf(family);
    switch (item) {
        case kOsdStatusBar:
            return LoadResString(IDS_STATUS_BAR);
        case kOsdEventDisplay:
            return LoadResString(group == kGroupP7000 || group == kGroupP6000 ? IDS_EVENT
                                                                              : IDS_EVENT_DISPLAY);
        case kOsdCameraName:
            return LoadResString(IDS_CAMERA_NAME);
        case kOsdBlending:
            return LoadResString(IDS_BLENDING);
        case kOsdPtzDisplay:
            return LoadResString(IDS_PTZ_DISPLAY);
        case kOsdMenu:
            return LoadResString(IDS_MENU_TIME);
        case kOsdPasswordEntry:
            return LoadResString(IDS_PASSWORD_ENTRY);
        case kOsdPtzTimeout:
            return OsdFormat("PTZ %s", LoadResString(IDS_TIME_OUT_WORD));
        case kOsdPtzMode:
            return OsdFormat("PTZ %s", LoadResString(IDS_MODE));
        case kOsdHdd:
            return LoadResString(IDS_HDD);
        case kOsdPlaybackBar:
            return LoadResString(IDS_PLAYBACK_BAR);
        case kOsdPtzChannel:
            return OsdFormat("PTZ %s", LoadResString(IDS_CHANNEL));
        case kOsdAudioChannel: {
            CString c;
            c.Format("%s %s", LoadResString(IDS_AUDIO).c_str(), LoadResString(IDS_CHANNEL).c_str());
            return c;
        }
        case kOsdCameraInfo:
            return LoadResString(IDS_CAMERA_INFO);
        default:
            return CString();
    }
}

CSetupOsdSettingPage::CSetupOsdSettingPage(UINT nTemplate) : CSetupPage(nTemplate) {}

// Null for an On/Off item, a hidden one or a number out of range. The tests come before the
// subtraction because only a shown value item has a valueId that yields a valid index.
CSetupCell* CSetupOsdSettingPage::ValueCell(int item) {
    if (item < 0 || item >= kOsdItemCount) return nullptr;
    const OsdPageLayout::Item& it = m_layout.items[static_cast<std::size_t>(item)];
    if (!it.shown || it.onOff) return nullptr;
    return &m_value[it.valueId - IDC_OSD_LABEL];
}

// Accepts an On/Off item, or a hidden one that was given a row, as on older K7000 layouts. Returns
// -1 when the row has no item, and callers skip it.
int CSetupOsdSettingPage::ItemOfRow(int row) const {
    for (int i = 0; i < kOsdItemCount; ++i)
        if (m_layout.items[static_cast<std::size_t>(i)].row == row &&
            (m_layout.items[static_cast<std::size_t>(i)].onOff ||
             !m_layout.items[static_cast<std::size_t>(i)].shown))
            return i;
    return -1;
}

BOOL CSetupOsdSettingPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    m_nFamily = Setup()->m_nFamily;
    // Everything below reads the layout, so it has to be computed before any control is created.
    m_layout = ComputeOsdPageLayout(m_nFamily, {Setup()->m_nMajor, Setup()->m_nMinor});
    m_bmpBack.DeleteObject();
    m_bmpBack.LoadBitmap(m_layout.background);
    if (m_layout.strips) m_bmpStrip.LoadBitmap(IDB_LOCALSETUP_ROW);
    for (int i = 0; i < kOsdItemCount; ++i) {
        // Filled for every item, shown or not, so that the item number indexes m_texts directly.
        // ShowItem further down needs the list already in place.
        m_texts[static_cast<std::size_t>(i)] = OsdChoiceTexts(i, m_nFamily);
        const OsdPageLayout::Item& it = m_layout.items[static_cast<std::size_t>(i)];
        if (!it.shown) continue;
        CSkinLabel& c = m_caption[it.captionId - IDC_OSD_LABEL];
        c.Create("", WS_CHILD | WS_VISIBLE, it.caption, this, it.captionId);
        c.SetStyle(0x785A5A, 0x785A5A, 0x785A5A, FALSE, TRUE, 9, "Arial Bold");
        c.SetText(OsdCaption(i, m_nFamily).c_str());
        if (it.onOff) continue;
        CSetupCell& v = m_value[it.valueId - IDC_OSD_LABEL];
        // SS_NOTIFY makes a static control report clicks. Its click code has the same value as
        // BN_CLICKED, so OnCommand handles cells and buttons in one branch.
        v.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, it.value, this, it.valueId);
        v.SetBitmap(0, IDB_VALUE_LABEL);
        v.SetStyle(0xE6D200, 0x783C3C, 0x783C3C, TRUE, TRUE, 9, "Arial Bold");
        v.MoveWindow(it.value.left, it.value.top, it.value.Width(), it.value.Height());
        ShowItem(i);
    }
    // The on/off rows: buttons, and check boxes where the family has them (a hidden K7000 row keeps
    // a hidden one).
    for (int row = 0; row < m_layout.onOffRows; ++row) {
        const int item = ItemOfRow(row);
        if (item < 0) continue;
        const OsdPageLayout::Item& it = m_layout.items[static_cast<std::size_t>(item)];
        // A hidden row still gets a real check box window, which Select all can tick and SetRow
        // can query.
        const DWORD vis = it.shown ? WS_VISIBLE : 0;
        if (m_layout.rowChecks) {
            CSkinCheckButton& b = m_check[static_cast<std::size_t>(row)];
            b.Create("", WS_CHILD | vis | BS_AUTOCHECKBOX, it.check, this,
                     IDC_OSD_CHECK + static_cast<UINT>(row));
            b.SetSkin(IDB_CHECK, IDB_CHECK_DOWN, IDB_CHECK, IDB_CHECK, IDB_CHECK, IDB_CHECK_MASK, 0, 0, 0);
            if (!it.shown) b.ShowWindow(SW_HIDE);
        }
        // A hidden row stops here, without buttons; ShowItem likewise returns early for hidden
        // On/Off items.
        if (!it.shown) continue;
        auto button = [&](CSkinTextButton& b, UINT id, const CRect& rc, UINT strip, UINT caption) {
            b.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, this, id);
            b.SetBitmap(strip);
            b.SetCaptionFont(9, 0, 700, "Arial Bold");
            b.SetCaption(38, LoadResString(caption), FALSE);
            b.MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
        };
        button(m_btnOn[static_cast<std::size_t>(row)], IDC_OSD_ON + static_cast<UINT>(row), it.on,
               IDB_LOCALSETUP_ON, IDS_ON);
        button(m_btnOff[static_cast<std::size_t>(row)], IDC_OSD_OFF + static_cast<UINT>(row), it.off,
               IDB_LOCALSETUP_OFF, IDS_OFF);
        ShowItem(item);
    }
    if (m_layout.rowChecks) {
        SetupStyleCommandButton(m_btnSelectAll, this, IDC_SETUP_SELECT_ALL, IDS_SELECT_ALL, 2, 396);
        SetupStyleCommandButton(m_btnUnselectAll, this, IDC_SETUP_UNSELECT_ALL, IDS_UNSELECT_ALL, 103, 396);
    }
    return TRUE;
}

// Paints from the record and not from an argument, so a caller that changes a value must write it
// first.
void CSetupOsdSettingPage::ShowItem(int item) {
    const OsdPageLayout::Item& it = m_layout.items[static_cast<std::size_t>(item)];
    const BYTE v = Record().Get(OsdField(item));
    if (it.onOff) {
        if (!it.shown) return;
        // Any byte other than 1 shows Off and is not corrected in the record.
        m_btnOn[static_cast<std::size_t>(it.row)].SetState(v == 1 ? 1 : 0);
        m_btnOff[static_cast<std::size_t>(it.row)].SetState(v == 1 ? 0 : 1);
        return;
    }
    // A stored value outside the list shows nothing; the cell still opens, so a valid one can be picked.
    const std::vector<CString>& t = m_texts[static_cast<std::size_t>(item)];
    if (CSetupCell* c = ValueCell(item)) c->SetText(v < t.size() ? t[v].c_str() : "");
}

// Does nothing for an item without a value cell. The list is anchored by the cell's rectangle in
// screen coordinates and the point where it was pressed.
void CSetupOsdSettingPage::OpenItem(int item) {
    CSetupCell* cell = ValueCell(item);
    if (!cell) return;
    const OsdPageLayout::Item& it = m_layout.items[static_cast<std::size_t>(item)];
    ListPopupRequest req;
    req.texts = m_texts[static_cast<std::size_t>(item)];
    RECT rc;
    cell->GetWindowRect(&rc);
    req.rcAnchor = rc;
    req.nAnchorX = cell->PressPoint().x;
    req.nAnchorY = cell->PressPoint().y;
    req.nWidth = it.width;
    // The pick comes back in OnListPopupResult under this same pickerItem.
    Setup()->OpenListPopup(this, it.pickerItem, req, FALSE);
}

void CSetupOsdSettingPage::OnListPopupResult(int nItem, int nIndex) {
    if (Leaving()) return;
    for (int i = 0; i < kOsdItemCount; ++i) {
        const OsdPageLayout::Item& it = m_layout.items[static_cast<std::size_t>(i)];
        // The On/Off test is needed because those rows also carry picker numbers: on a full K7000,
        // PTZ Channel has 0 just like Status Bar.
        if (!it.shown || it.onOff || it.pickerItem != nItem) continue;
        // An index outside the list leaves both the record and the cell as they were.
        if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_texts[static_cast<std::size_t>(i)].size())
            return;
        Record().Set(OsdField(i), static_cast<std::uint8_t>(nIndex));
        ShowItem(i);
        return;
    }
}

// With rows 0 and 2 ticked, pressing On in row 0 sets both. Pressing it in the unticked row 1 sets
// row 1 alone, whatever else is ticked.
void CSetupOsdSettingPage::SetRow(int row, bool on) {
    if (row < 0 || row >= m_layout.onOffRows) return;
    // Without check boxes this is false, so only the pressed row changes. The handle test keeps
    // GetCheck away from a box that was never created.
    const bool ticked = m_layout.rowChecks && m_check[static_cast<std::size_t>(row)].GetSafeHwnd() &&
                        m_check[static_cast<std::size_t>(row)].GetCheck() == BST_CHECKED;
    for (int i = 0; i < m_layout.onOffRows; ++i) {
        const int item = ItemOfRow(i);
        if (item < 0) continue;
        const bool alsoTicked = ticked && m_check[static_cast<std::size_t>(i)].GetSafeHwnd() &&
                                m_check[static_cast<std::size_t>(i)].GetCheck() == BST_CHECKED;
        if (i != row && !alsoTicked) continue;
        Record().Set(OsdField(item), static_cast<std::uint8_t>(on ? 1 : 0));
        ShowItem(item);
    }
}

BOOL CSetupOsdSettingPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Once the page is leaving, commands are consumed before they can open a list or touch the
    // record.
    if (Leaving()) return TRUE;
    if (code == BN_CLICKED) {
        // Cells are found through the layout because their ids vary by family: the Status Bar
        // value is 791 on K7000 and 793 on P7000.
        for (int i = 0; i < kOsdItemCount; ++i) {
            const OsdPageLayout::Item& it = m_layout.items[static_cast<std::size_t>(i)];
            if (it.shown && !it.onOff && it.valueId == id) {
                OpenItem(i);
                return TRUE;
            }
        }
        // Covers four rows for every family; SetRow rejects rows 2 and 3 where the layout has only
        // two.
        if (id >= IDC_OSD_ON && id < IDC_OSD_ON + 4) {
            Setup()->ClosePopups();
            OnItemOn(static_cast<int>(id - IDC_OSD_ON));
            return TRUE;
        }
        if (id >= IDC_OSD_OFF && id < IDC_OSD_OFF + 4) {
            Setup()->ClosePopups();
            OnItemOff(static_cast<int>(id - IDC_OSD_OFF));
            return TRUE;
        }
        // Changes ticks only, including those of hidden K7000 boxes; the record changes when On or
        // Off is pressed in a ticked row.
        if (m_layout.rowChecks && (id == IDC_SETUP_SELECT_ALL || id == IDC_SETUP_UNSELECT_ALL)) {
            for (int r = 0; r < m_layout.onOffRows; ++r)
                if (m_check[static_cast<std::size_t>(r)].GetSafeHwnd())
                    m_check[static_cast<std::size_t>(r)].SetCheck(id == IDC_SETUP_SELECT_ALL ? BST_CHECKED
                                                                                             : BST_UNCHECKED);
            return TRUE;
        }
        // BS_AUTOCHECKBOX has already toggled the box, so the click only needs consuming.
        if (id >= IDC_OSD_CHECK && id < IDC_OSD_CHECK + 4) return TRUE;
    }
    return CSetupPage::OnCommand(wParam, lParam);
}

BOOL CSetupOsdSettingPage::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 403, 417, TRUE, 0);
    // Strips follow the 23 pixel row spacing: the first spans 5 to 24 around the caption at 9, the
    // fourteenth 304 to 323 around the one at 308.
    for (int k = 0; k < m_layout.strips; ++k)
        DrawSkinBitmap(pDC, m_bmpStrip, 2, 5 + 23 * k, 402, 24 + 23 * k, TRUE, 0);
    return TRUE;
}
