/*
 * Turns a recorder's system log records and status block into text lines and shows them in a
 * skinned dialog with four tabs. SetList stores a copy of the data, and ShowTab refills the list
 * box from it through SystemMessageLines, which builds log and event lines with SystemLogLine.
 * Data may arrive before the window exists: it is then only stored, and OnInitDialog shows it by
 * opening the Log tab. The dialog's own kind decides the record size and the channel count,
 * whatever the incoming list says.
 */
#include "app/SystemMessageDlg.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/base/ByteOrder.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr COLORREF kCaptionColors[4] = {0xFFFFFF, 0xF1EB62, 0xF1EB62, 0xBEBAB3};
constexpr DWORD kShown = WS_VISIBLE | BS_PUSHBUTTON;

// The tab buttons in member order (Status, Info, Event, Log), each with its tab.
constexpr UINT kTabIds[4] = {IDC_SYSMSG_STATUS, IDC_SYSMSG_INFO, IDC_SYSMSG_EVENT, IDC_SYSMSG_LOG};
constexpr int kTabOf[4] = {kSysTabStatus, kSysTabInfo, kSysTabEvent, kSysTabLog};

constexpr DlgControl kSysMsgControls[] = {
    {IDC_SYSMSG_LIST, CtlClass::ListBox, {30, 80, 582, 560}, 0, WS_VISIBLE | WS_VSCROLL | WS_HSCROLL},
    {IDOK, CtlClass::Button, {497, 583, 597, 607}, IDB_BUTTON, kShown},
    {IDC_SYSMSG_STATUS, CtlClass::Button, {448, 35, 588, 65}, IDB_SYSMSG_TAB_STATUS, kShown},
    {IDC_SYSMSG_INFO, CtlClass::Button, {306, 35, 446, 65}, IDB_SYSMSG_TAB_INFO, kShown},
    {IDC_SYSMSG_EVENT, CtlClass::Button, {164, 35, 304, 65}, IDB_SYSMSG_TAB_EVENT, kShown},
    {IDC_SYSMSG_LOG, CtlClass::Button, {22, 35, 162, 65}, IDB_SYSMSG_TAB_LOG, kShown},
    {IDC_SYSMSG_TITLE, CtlClass::Static, {10, 3, 210, 20}, IDB_TITLE_LABEL, WS_VISIBLE},
};

// Indexed by the high byte of the event code less 1, then the low byte less 1: 0x0203 is row 1,
// column 2, "Record stop". Null entries are codes without a text.
const char* const kEventTexts[6][7] = {
    {"Power on", "Power off", "Power fail", nullptr, nullptr, nullptr, nullptr},
    {"Record fail", "Record start", "Record stop", "Record error", "Record full", "Penta Reset",
     "Penta fail"},
    {"Play start", "Play stop", "Menu set", "Time change", "E-mail send fail", nullptr, nullptr},
    {"Menu set", nullptr, "E-mail send fail", nullptr, nullptr, nullptr, nullptr},
    {"Remote login", "Remote logout", "Remote log fail", "Remote playback", " Remote transfer",
     "Remote record on", "Remote record off"},
    {"Alarm", "Motion", "Video loss", nullptr, nullptr, nullptr, nullptr},
};

// Pads `line` with spaces to `at`, then adds `text` cut to `width` characters.
void Column(CString& line, int at, const CString& text, int width) {
    while (line.GetLength() < at) line += ' ';
    // A line already longer than `at` is not cut back; the text then follows directly.
    line += text.GetLength() > width ? text.Left(width) : text;
}

void PadTo(CString& line, int at) {
    while (line.GetLength() < at) line += ' ';
}

// Breaks the time down without a time zone shift; negative values count as 0, the start of 1970.
std::tm Utc(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t < 0 ? 0 : t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    return tm;
}

// The readers below copy the bytes, as a field in a record need not be aligned for its type. The
// value is taken in the machine's byte order.
std::int32_t I32(const BYTE* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::uint32_t U32(const BYTE* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::uint16_t U16(const BYTE* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// The record size that belongs to the sub-type selects the array, so subType must be set before a
// slot is read. The index is not checked here; SystemMessageLines clamps the count first.
const BYTE* Slot(const SystemMessageList& l, int i) {
    return LogSlotSize(l.subType) == 36 ? l.slots36[i] : l.slots32[i];
}

}  // namespace

CString SystemEventText(WORD code) {
    // This code yields an empty text, which makes SystemLogLine return an empty line and
    // SystemMessageLines leave the record out. Other codes outside the table are shown as unknown.
    if (code == 0x0402) return "";
    const int group = code >> 8, item = code & 0xFF;
    if (group < 1 || group > 6 || item < 1 || item > 7) return "Unknown message";
    const char* t = kEventTexts[group - 1][item - 1];
    return t ? t : "Unknown message";
}

// Reads the user at offset 0, the time at 8, the address at 12, the event code at 24 and the
// channel mask at 30. The columns start at 0, 21, 52 and 61; a time of 0 or less leaves the first
// one blank.
CString SystemLogLine(const BYTE* rec, int kind, int dateFormat) {
    const WORD code = U16(rec + 24);
    const CString event = SystemEventText(code);
    if (event.IsEmpty()) return "";
    CString line;
    const std::int32_t time = I32(rec + 8);
    if (time > 0) {
        const std::tm tm = Utc(time);
        const int y = tm.tm_year + 1900, mo = tm.tm_mon + 1, d = tm.tm_mday;
        CString date;
        if (dateFormat == 1)
            date.Format("%02d:%02d:%04d %02d:%02d:%02d", mo, d, y, tm.tm_hour, tm.tm_min, tm.tm_sec);
        else if (dateFormat == 2)
            date.Format("%02d:%02d:%04d %02d:%02d:%02d", d, mo, y, tm.tm_hour, tm.tm_min, tm.tm_sec);
        else
            date.Format("%04d:%02d:%02d %02d:%02d:%02d", y, mo, d, tm.tm_hour, tm.tm_min, tm.tm_sec);
        Column(line, 0, date, 20);
    }
    Column(line, 21, event, 30);
    const int group = code >> 8, item = code & 0xFF;
    CString user;
    if (group >= 1 && group <= 6 && item != 0) {
        // The user field is 8 bytes and may fill them without a terminator, hence the bounded
        // length.
        user = CString(reinterpret_cast<const char*>(rec),
                       static_cast<int>(strnlen(reinterpret_cast<const char*>(rec), 8)));
        if (user == "system") user = "System";
    }
    Column(line, 52, user, 8);
    // Entries of the system itself carry a channel list in the last column, those of a user the
    // remote address.
    if (user != "System") {
        const std::uint32_t ip = U32(rec + 12);
        CString addr;
        if (ip) addr.Format("%u.%u.%u.%u", ip >> 24, ip >> 16 & 0xFF, ip >> 8 & 0xFF, ip & 0xFF);
        Column(line, 61, addr, 16);
        PadTo(line, 78);
    } else {
        const bool wide = kind == 1 || kind == 3;
        // Kinds 1 and 3 read two mask bytes, the others one. Bit 0 is channel 1, so a mask of 5
        // gives "01 03 ". Sixteen channels take 48 characters and fit the column's 50.
        const unsigned mask = wide ? U16(rec + 30) : rec[30];
        const int channels = kind == 1 ? 16 : kind == 3 ? 8 : 4;
        CString list;
        for (int c = 0; c < channels; ++c)
            if (mask >> c & 1) list.AppendFormat("%02d ", c + 1);
        Column(line, 61, list, 50);
        PadTo(line, 112);
    }
    line.MakeLower();
    return line;
}

std::vector<CString> SystemMessageLines(const SystemMessageList& l, int tab, int dateFormat) {
    std::vector<CString> out;
    const int count = std::clamp(l.count, 0, kLogSlots);
    if (tab == kSysTabLog || tab == kSysTabEvent) {
        for (int i = 0; i < count; ++i) {
            const BYTE* rec = Slot(l, i);
            const WORD code = U16(rec + 24);
            const bool eventGroup = code >> 8 == 6;
            // Group 6 belongs to the Event tab and the other groups to the Log tab: 0x0602 goes to
            // Event, 0x0203 to Log. Codes below 0x100 have no group and appear on neither.
            if (tab == kSysTabLog ? (code < 0x100 || eventGroup) : !eventGroup) continue;
            CString line = SystemLogLine(rec, l.subType, dateFormat);
            if (!line.IsEmpty()) out.push_back(line);
        }
    } else if (tab == kSysTabInfo) {
        // Held in 64 bits so that the multiplication by 100 below cannot overflow. With 512000
        // free of 1024000 the line reads 500 Gbytes (50%); a capacity of 0 gives 0% instead of a
        // division by zero.
        const std::int64_t capacity = I32(l.status), freeMb = I32(l.status + 4);
        CString s;
        s.Format("%s : %d Gbytes (%d%%)", "Free Disk space", static_cast<int>(freeMb / 1024),
                 capacity > 0 ? static_cast<int>(freeMb * 100 / capacity) : 0);
        out.push_back(s);
        const char* const names[4] = {"Version FPGA", "Application version", "RAMDISK version",
                                      "KERNEL version"};
        for (int k = 0; k < 4; ++k) {
            // The versions are times, four values from offset 8 on, printed as year, month, day,
            // hour and minute; a value of 0 shows as 197001010000.
            const std::tm tm = Utc(I32(l.status + 8 + 4 * k));
            s.Format("%s : %04d%02d%02d%02d%02d", names[k], tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour, tm.tm_min);
            out.push_back(s);
        }
    } else if (tab == kSysTabStatus) {
        const unsigned mode = bo::ReadBE16(l.status + 24), mask = bo::ReadBE16(l.status + 26);
        // Only these single values have a text; with another mode the channel lines still appear,
        // with nothing after the colon.
        const char* text = mode == 1   ? "Normal Recording"
                           : mode == 2 ? "Motion Recording"
                           : mode == 4 ? "Schedule Recording"
                           : mode == 8 ? "Alarm Recording"
                                       : "";
        for (int c = 1; c <= 16; ++c) {
            // Bit 0 stands for channel 1: mask 3 with mode 1 gives "1CH : Normal Recording" and
            // "2CH : Normal Recording".
            if (!(mask >> (c - 1) & 1)) continue;
            CString s;
            s.Format("%d%s : %s", c, "CH", text);
            out.push_back(s);
        }
    }
    return out;
}

CSystemMessageDlg::CSystemMessageDlg(CWnd* pParent, int nKind, int nDateFormat)
    : CDialog(21480, pParent),
      m_nKind(nKind),
      m_nDateFormat(nDateFormat),
      m_pData(std::make_unique<SystemMessageList>()) {
    m_pData->subType = nKind;
}

void CSystemMessageDlg::SetList(const SystemMessageList& list) {
    *m_pData = list;
    // The copy above brought the sender's sub-type along; the dialog's kind is put back because it
    // selects the slot array and the channel layout.
    m_pData->subType = m_nKind;
    m_pData->count = std::clamp(list.count, 0, kLogSlots);
    // Without filled records no log or event lines are built, while the status block stays
    // available to the Info and Status tabs.
    if (!list.recordsFilled) m_pData->count = 0;
    if (m_list.IsWindow()) ShowTab(m_nTab);
}

BOOL CSystemMessageDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_SYSMSG_BG);
    // The control pointers stand in the same order as the rows of kSysMsgControls; keep both in
    // step when adding a control.
    CreateDlgControls(
        this, kSysMsgControls,
        {&m_list, &m_btnOk, &m_btnTab[0], &m_btnTab[1], &m_btnTab[2], &m_btnTab[3], &m_lblTitle},
        SkinDlgControl);
    m_lblTitle.SetStyle(0x783C3C, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
    m_lblTitle.SetText(LoadResString(IDS_SYSTEM_MESSAGE));
    m_lblTitle.MoveWindow(10, 3, 200, 17);
    m_btnOk.SetCaptionFont(9, 0, 700, "Arial Bold");
    std::memcpy(m_btnOk.m_crCaption, kCaptionColors, sizeof kCaptionColors);
    m_btnOk.SetCaption(0, LoadResString(IDS_OK), TRUE);
    m_btnOk.MoveWindow(497, 583, 100, 24);
    for (int i = 0; i < 4; ++i) {
        const DlgControl* row = FindDlgControl(kSysMsgControls, kTabIds[i]);
        m_btnTab[i].MoveWindow(row->rect.left, row->rect.top, 140, 30);
    }
    m_list.MoveWindow(30, 80, 552, 480);
    // The lines are laid out in fixed columns.
    m_fontList.CreatePointFont(80, "Monospace");
    // The font is a member because the list box goes on using it after this method returns.
    m_list.SetFont(&m_fontList);
    MoveWindow(0, 0, 616, 610);
    CenterWindow();
    // Comes last, since it needs the tab buttons and the list box to exist.
    ShowTab(kSysTabLog);
    return TRUE;
}

// The tab is remembered even when there is no list window yet. The old lines are cleared before
// the new ones go in, so a repeated call does not double them.
void CSystemMessageDlg::ShowTab(int nTab) {
    m_nTab = nTab;
    for (int i = 0; i < 4; ++i) m_btnTab[i].SetState(kTabOf[i] == nTab ? 1 : 0);
    if (!m_list.IsWindow()) return;
    m_list.ResetContent();
    for (const CString& line : SystemMessageLines(*m_pData, nTab, m_nDateFormat)) m_list.AddString(line);
}

BOOL CSystemMessageDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, m_rcBack.left, m_rcBack.top, m_rcBack.right, m_rcBack.bottom, FALSE, 0);
    // TRUE reports the background as erased, so it is not filled again over the bitmap.
    return TRUE;
}

LRESULT CSystemMessageDlg::OnNcHitTest(CPoint point) {
    return SkinDragHitTest(this, point, m_rcDrag, CDialog::OnNcHitTest(point));
}

// Clicks on the four tab buttons end here; everything else, the OK button included, goes on to
// CDialog.
BOOL CSystemMessageDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED)
        for (int i = 0; i < 4; ++i)
            if (LOWORD(wParam) == kTabIds[i]) {
                ShowTab(kTabOf[i]);
                return TRUE;
            }
    return CDialog::OnCommand(wParam, lParam);
}
