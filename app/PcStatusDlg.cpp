/*
 * Builds a modeless window that shows network and processor graphs above a pie and three labels
 * for one chosen drive. A static table places the controls; OnInitDialog creates and styles them,
 * starts both meters and fills the drive list. After that the graphs tick on their own timer,
 * while a new choice in the drive box goes through OnCommand to ShowDiskFigures, which updates
 * labels and pie together. Closing by OK or Escape destroys the window, and PostNcDestroy then
 * deletes the object, so it has to be allocated with new.
 */
#include "app/PcStatusDlg.h"

#include "platform/resources/ResourceStrings.h"
#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

// The rows stand in the same order as the control pointers listed in OnInitDialog, 14 of each, so
// a row added or moved here needs the same change there. Row 0 must stay the OK button, because
// its rectangle is read again by index.
constexpr DlgControl kPcStatusControls[] = {
    {IDOK, CtlClass::Button, {461, 373, 561, 397}, IDB_BUTTON, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_PCS_CPU_METER, CtlClass::Static, {300, 58, 540, 178}, 0, WS_VISIBLE},
    {IDC_PCS_NET_GRAPH, CtlClass::Static, {35, 58, 275, 178}, 0, WS_VISIBLE},
    {IDC_PCS_TOTAL, CtlClass::Static, {420, 318, 536, 340}, 0, WS_VISIBLE},
    {IDC_PCS_USED, CtlClass::Static, {420, 254, 536, 276}, 0, WS_VISIBLE},
    {IDC_PCS_FREE, CtlClass::Static, {420, 286, 536, 308}, 0, WS_VISIBLE},
    {IDC_PCS_DRIVE, CtlClass::ComboBox, {420, 221, 536, 243}, 0, WS_VISIBLE | CBS_DROPDOWNLIST},
    {IDC_PCS_CAPTION_FIRST + 0, CtlClass::Static, {10, 3, 210, 20}, IDB_TITLE_LABEL, WS_VISIBLE},
    {IDC_PCS_CAPTION_FIRST + 1, CtlClass::Static, {48, 40, 130, 57}, IDB_PCSTATUS_CAPTION, WS_VISIBLE},
    {IDC_PCS_CAPTION_FIRST + 2, CtlClass::Static, {314, 40, 370, 57}, IDB_PCSTATUS_CAPTION, WS_VISIBLE},
    {IDC_PCS_CAPTION_FIRST + 3, CtlClass::Static, {48, 205, 140, 222}, IDB_PCSTATUS_CAPTION, WS_VISIBLE},
    {IDC_PCS_CAPTION_FIRST + 4,
     CtlClass::Static,
     {295, 258, 417, 275},
     IDB_PCSTATUS_VALUE_CAPTION,
     WS_VISIBLE},
    {IDC_PCS_CAPTION_FIRST + 5,
     CtlClass::Static,
     {295, 290, 417, 307},
     IDB_PCSTATUS_VALUE_CAPTION,
     WS_VISIBLE},
    {IDC_PCS_CAPTION_FIRST + 6,
     CtlClass::Static,
     {295, 322, 417, 339},
     IDB_PCSTATUS_VALUE_CAPTION,
     WS_VISIBLE},
};

// Indexed like m_lblCaption: 0 is the title, 1-3 the headings, 4-6 the names beside the used, free
// and total figures.
constexpr UINT kCaptionText[7] = {IDS_STATUS_INFO, IDS_NETWORK,    IDS_CPU,         IDS_HDD,
                                  IDS_USED_SPACE,  IDS_FREE_SPACE, IDS_HDD_CAPACITY};

}  // namespace

// Divides by 1024 and pads the number to five characters, so 512 gives "  0.5 GB" and 102400 gives
// "100.0 GB".
CString FormatGigabytes(long long megabytes) {
    CString number, text;
    number.Format("%5.1f", static_cast<double>(megabytes) / 1024.0);
    text.Format("%s GB", number.c_str());
    return text;
}

// Members initialise in declaration order, with m_cpu and m_net ahead of m_sources, so the meters
// receive their paths before sources is moved from. Declaring m_sources first would hand them
// emptied strings.
CPcStatusDlg::CPcStatusDlg(CWnd* pMain, PcStatusSources sources, std::function<void()> onGone)
    : CDialog(IDD_PC_STATUS, pMain),
      m_cpu(sources.procStat),
      m_net(sources.procNetDev, sources.sysClassNet),
      m_pMain(pMain),
      m_sources(std::move(sources)),
      m_onGone(std::move(onGone)) {
    // ShowDiskFigures calls query without testing it, and calling an empty std::function throws.
    if (!m_sources.query) m_sources.query = QueryDiskFigures;
}

BOOL CPcStatusDlg::Create() {
    return CDialog::Create(IDD_PC_STATUS, m_pMain);
}

BOOL CPcStatusDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_PCSTATUS_BG);
    CreateDlgControls(this, kPcStatusControls,
                      {&m_btnOk, &m_cpu, &m_net, &m_lblTotal, &m_lblUsed, &m_lblFree, &m_cbDrive,
                       &m_lblCaption[0], &m_lblCaption[1], &m_lblCaption[2], &m_lblCaption[3],
                       &m_lblCaption[4], &m_lblCaption[5], &m_lblCaption[6]},
                      SkinDlgControl);
    m_btnOk.MoveWindow(&kPcStatusControls[0].rect);  // skinning sized it to its whole strip
    m_btnOk.SetCaptionFont(9, 0, 700, "Arial Bold");
    const COLORREF okColours[4] = {RGB(255, 255, 255), RGB(98, 235, 241), RGB(98, 235, 241),
                                   RGB(179, 185, 190)};
    for (int i = 0; i < 4; ++i) m_btnOk.m_crCaption[i] = okColours[i];
    m_btnOk.SetCaption(0, LoadResString(IDS_OK), TRUE);

    for (int i = 0; i < 7; ++i) {
        const COLORREF c = i < 4 ? RGB(60, 60, 120) : RGB(255, 255, 255);
        m_lblCaption[i].SetStyle(c, c, c, FALSE, TRUE, 9, "Arial Bold");
        m_lblCaption[i].SetText(LoadResString(kCaptionText[i]));
    }
    for (CBlinkStatic* l : {&m_lblUsed, &m_lblFree, &m_lblTotal})
        l->SetStyle("System", 10, FALSE, RGB(255, 255, 0), RGB(0, 0, 0));

    // The same 580 by 400 as m_rcBack, which OnEraseBkgnd paints; change both together.
    MoveWindow(0, 0, 580, 400);
    CenterWindow();
    m_net.Start();
    m_cpu.Start();
    // Create sets its own radius and depth (here 99 and 22), so the two setters must come after
    // it.
    m_gauge.Create(CRect(35, 225, 255, 345), this, IDC_PCS_GAUGE);
    m_gauge.SetRadius(80);
    m_gauge.SetDepth(15);

    // The box is filled in m_drives order and has no CBS_SORT style, so a selection index is also
    // an index into m_drives.
    m_drives = ListDrives(m_sources.mounts);
    for (const DriveEntry& d : m_drives) m_cbDrive.AddString(d.mountPoint.c_str());
    m_cbDrive.SetCurSel(0);
    // Setting the selection from code sends no CBN_SELCHANGE, so the first drive's figures are
    // asked for here.
    ShowDiskFigures();
    return TRUE;
}

void CPcStatusDlg::ShowDiskFigures() {
    const int sel = m_cbDrive.GetCurSel();
    DiskFigures f;
    if (sel >= 0 && static_cast<size_t>(sel) < m_drives.size())
        f = m_sources.query(m_drives[static_cast<size_t>(sel)]);
    // A drive without figures (optical, unreadable) shows empty labels and an empty pie.
    m_lblFree.SetWindowText(f.ok ? FormatGigabytes(f.freeMB).c_str() : "");
    m_lblTotal.SetWindowText(f.ok ? FormatGigabytes(f.totalMB).c_str() : "");
    m_lblUsed.SetWindowText(f.ok ? FormatGigabytes(f.usedMB).c_str() : "");
    // SetValue ignores values outside 0-100, so the explicit 0 is what clears the previous drive's
    // pie.
    m_gauge.SetValue(f.ok ? f.percentUsed : 0);
}

BOOL CPcStatusDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_PCS_DRIVE && HIWORD(wParam) == CBN_SELCHANGE) {
        ShowDiskFigures();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// The base handler ends a modal dialog; a modeless one has to be destroyed for PostNcDestroy to
// run.
void CPcStatusDlg::OnOK() {
    DestroyWindow();
}

// Escape and the close command end the window as OK does.
void CPcStatusDlg::OnCancel() {
    DestroyWindow();
}

BOOL CPcStatusDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, m_rcBack.right, m_rcBack.bottom, FALSE, 0);
    return TRUE;
}

LRESULT CPcStatusDlg::OnNcHitTest(CPoint point) {
    return SkinDragHitTest(this, point, m_rcDrag, CDialog::OnNcHitTest(point));
}

// The callback is a member of this object, so it runs before the delete, and nothing may touch a
// member afterwards. The owner should drop its pointer in onGone.
void CPcStatusDlg::PostNcDestroy() {
    if (m_onGone) m_onGone();
    delete this;
}
