/*
 * Edits the groups and sites stored in the registry under HKEY_CURRENT_USER: a group is a key
 * below kGroupIpKey, and a site is a key below its group, named host:port. One window holds two
 * views, switched by ShowView, and the lists are read back from the registry after each change,
 * which is stored at once and does not wait for OK. Before a site is written or deleted, CheckSite
 * tells whether it is connected, which forbids the change, or registered, which calls for a reload
 * of the site table afterwards. Editing locks the key fields, the group and the list until the
 * site is saved or the fields are cleared. Export and import, like the other calls that leave the
 * dialog, go through function members which the constructor fills in.
 */
#include "app/GroupIPDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "platform/base/DebugTrace.h"
#include "platform/registry/RegistryStore.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DlgControls.h"
#include "protocol/ConnMessages.h"
#include "protocol/DvrConnection.h"
#include "resources/ResourceIds.h"
#include "ui/CommonDlgs.h"
#include "ui/SkinDlgControl.h"

namespace {

// A COLORREF holds its bytes as 0xBBGGRR, so 0xF1EB62 is red 0x62, green 0xEB and blue 0xF1.
// SkinButton copies all four into the button's own table, which must have at least as much room.
constexpr COLORREF kCaptionColors[4] = {0xFFFFFF, 0xF1EB62, 0xF1EB62, 0xBEBAB3};
constexpr DWORD kBtn = WS_VISIBLE | BS_PUSHBUTTON;
constexpr DWORD kEdit = WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
constexpr const char* kFilter = "(*.log)|*.log|";
// In the order of m_edField and SiteFields: address, port, id, password, description. The badField
// number of CheckSiteFields counts the same way, so a new field has to be fitted into all of them.
constexpr UINT kCaptionIds[5] = {IDS_IP, IDS_PORT, IDS_ID, IDS_PASSWORD, IDS_DESCRIPTION};

// The order of the rows must match the pointer list in OnInitDialog, and the first ten must stay
// the buttons, since their sizes are taken from here by index. Rectangles are left, top, right,
// bottom. Some controls of the two views share a place, such as the group Add and site Edit
// buttons, and ShowView shows just one of them.
constexpr DlgControl kGroupIpControls[] = {
    {IDC_GIP_SITE_EDIT, CtlClass::Button, {237, 86, 337, 110}, IDB_BUTTON_GROUPIP, kBtn},
    {IDC_GIP_SITE_DEL, CtlClass::Button, {237, 114, 337, 138}, IDB_BUTTON_GROUPIP, kBtn},
    {IDC_GIP_CLEAR, CtlClass::Button, {233, 434, 333, 458}, IDB_BUTTON_GROUPIP, kBtn},
    {IDC_GIP_SITE_ADD, CtlClass::Button, {128, 434, 228, 458}, IDB_BUTTON_GROUPIP, kBtn},
    {IDC_GIP_GROUP_DEL, CtlClass::Button, {237, 114, 337, 138}, IDB_BUTTON_GROUPIP, kBtn},
    {IDC_GIP_GROUP_ADD, CtlClass::Button, {237, 86, 337, 110}, IDB_BUTTON_GROUPIP, kBtn},
    {IDC_GIP_VIEW_GROUP, CtlClass::Button, {34, 40, 184, 70}, IDB_BUTTON_GROUPIP_VIEW, kBtn},
    {IDC_GIP_VIEW_SITE, CtlClass::Button, {194, 40, 344, 70}, IDB_BUTTON_GROUPIP_VIEW, kBtn},
    {IDC_GIP_EXPORT, CtlClass::Button, {114, 488, 214, 512}, IDB_BUTTON, kBtn},
    {IDC_GIP_IMPORT, CtlClass::Button, {10, 488, 110, 512}, IDB_BUTTON, kBtn},
    {790, CtlClass::Static, {10, 3, 210, 20}, IDB_TITLE_LABEL, WS_VISIBLE},
    {791, CtlClass::Static, {52, 298, 152, 315}, IDB_GROUPIP_CAPTION, 0},
    {792, CtlClass::Static, {52, 326, 152, 343}, IDB_GROUPIP_CAPTION, 0},
    {793, CtlClass::Static, {52, 354, 152, 371}, IDB_GROUPIP_CAPTION, 0},
    {794, CtlClass::Static, {52, 382, 152, 399}, IDB_GROUPIP_CAPTION, 0},
    {795, CtlClass::Static, {52, 410, 152, 427}, IDB_GROUPIP_CAPTION, 0},
    {IDC_GIP_GROUP_NAME, CtlClass::Edit, {52, 89, 226, 109}, 0, kEdit},
    {IDC_GIP_GROUP_LIST, CtlClass::ListBox, {52, 120, 226, 448}, 0, WS_VISIBLE | WS_BORDER | WS_VSCROLL},
    {IDC_GIP_GROUP_COMBO, CtlClass::ComboBox, {46, 85, 233, 265}, 0, CBS_DROPDOWNLIST | WS_VSCROLL},
    {IDC_GIP_SITE_LIST, CtlClass::ListBox, {48, 116, 231, 272}, 0, WS_BORDER | WS_VSCROLL},
    {IDC_GIP_IP, CtlClass::Edit, {165, 295, 327, 315}, 0, WS_BORDER | ES_AUTOHSCROLL},
    {IDC_GIP_PORT, CtlClass::Edit, {165, 323, 327, 343}, 0, WS_BORDER | ES_AUTOHSCROLL},
    {IDC_GIP_ID, CtlClass::Edit, {165, 351, 327, 371}, 0, WS_BORDER | ES_AUTOHSCROLL},
    {IDC_GIP_PASSWORD, CtlClass::Edit, {165, 379, 327, 399}, 0, WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD},
    {IDC_GIP_DESCRIPTION, CtlClass::Edit, {165, 407, 327, 427}, 0, WS_BORDER | ES_AUTOHSCROLL},
};

// Tells whether a text can be the name of a single registry key here. The backslash is refused
// because it separates keys in a path; empty texts and control characters are refused too.
bool IsKeyText(const CString& s) {
    if (s.IsEmpty()) return false;
    // Read as unsigned, because a byte such as 0xC4 is -60 where char is signed and would wrongly
    // fail the test for control characters.
    for (const unsigned char c : s.str())
        if (c < 0x20 || c == 0x7F || c == '\\') return false;
    return true;
}

void SkinButton(CSkinTextButton& b, UINT caption) {
    b.SetCaptionFont(9, 0, 700, "Arial Bold");
    std::memcpy(b.m_crCaption, kCaptionColors, sizeof kCaptionColors);
    b.SetCaption(0, LoadResString(caption), TRUE);
}

// GroupIP\<group>. Appended into one reserved string: GCC 12 warns wrongly (-Warray-bounds) about the
// temporaries of operator+ here.
CString GroupPath(const CString& group) {
    // An empty group would leave a path that ends in the separator and names no group, so the
    // callers test the name with IsKeyText before they use the path.
    std::string path;
    path.reserve(64 + group.str().size());
    path.append(kGroupIpKey).append("\\").append(group.str());
    return CString(std::move(path));
}

// A key that cannot be opened gives an empty list, so a registry without any groups yet simply
// shows none.
std::vector<CString> SubKeys(const CString& path) {
    CRegKey k;
    if (k.Open(HKEY_CURRENT_USER, path) != ERROR_SUCCESS) return {};
    return k.SubKeyNames();
}

}  // namespace

// Checks the typed fields and builds the site key and the values to store. A badField from 0 to 3
// names the first field refused, and a negative one means that all is well. The description is
// never refused, just shortened.
SiteFieldCheck CheckSiteFields(const SiteFields& f) {
    SiteFieldCheck c;
    CString host = f.ip;
    const int colon = host.Find(':');
    // A port typed after the host is dropped in favour of the port field: "dvr1:80" with port 9000
    // gives the key "dvr1:9000".
    if (colon >= 0) host = host.Left(colon);
    const CString* required[4] = {&host, &f.port, &f.id, &f.password};
    // Empty fields are reported before any wrong ones, in the order of the window, so the user is
    // led to the first gap.
    for (int i = 0; i < 4; ++i)
        if (required[i]->IsEmpty()) {
            c.badField = i;
            return c;
        }
    // Already set when one of the tests below refuses a field, so callers must look at badField
    // before they use the key.
    c.siteKey = host + ":" + f.port;
    char* end = nullptr;
    // strtol leaves end at the first character that is not part of the number, so "80x" is refused
    // by *end. A number too big for long comes back as the largest or smallest long, which the
    // range test refuses.
    const long port = std::strtol(f.port.c_str(), &end, 10);
    // The whole key may have at most 259 characters, and a longer one is blamed on the address. A
    // host of 254 characters with port 8000 makes 254 + 1 + 4 = 259 and passes; one of 255 does
    // not.
    if (!IsKeyText(host) || host.GetLength() + 1 + f.port.GetLength() >= 260)
        c.badField = 0;
    else if (!end || *end || port < 1 || port > 65535)
        c.badField = 1;
    else if (f.id.GetLength() > 15)
        c.badField = 2;
    else if (f.password.GetLength() > 16)
        c.badField = 3;
    if (c.badField >= 0) return c;
    c.values.port = f.port;
    c.values.id = f.id;
    // The id is stored in lower case, while the password keeps the case it was typed in.
    c.values.id.MakeLower();
    c.values.password = f.password;
    // The same 127 characters that OnInitDialog allows in the edit field. The cut here also holds
    // for callers that fill SiteFields without that field.
    c.values.name = f.description.GetLength() > 127 ? f.description.Left(127) : f.description;
    return c;
}

// Fills the function members with their ordinary versions, which a caller can replace afterwards.
// They allow for a null main window: no hosts, no reload, and a box that answers IDCANCEL.
CGroupIPDlg::CGroupIPDlg(CCmsDlg* pMain) : CDialog(19991, pMain), m_pMain(pMain) {
    m_connectedHosts = [this] {
        std::vector<CString> hosts;
        if (!m_pMain) return hosts;
        // Host names are copied out under the slot lock, so the caller can compare them after it
        // is released. Any connection in a slot counts, whether it has logged in or not.
        CCsGuard g(m_pMain->App().Connections().m_csSlots);
        for (const CDvrConnection* c : m_pMain->App().Connections().m_pConn)
            if (c) hosts.emplace_back(c->m_site.host);
        return hosts;
    };
    m_reloadSiteTable = [this] {
        if (m_pMain) m_pMain->App().Sites().LoadSiteTree();
    };
    m_chooseFile = [this](bool bOpen, const CString& folder) {
        CFileDialog dlg(bOpen, nullptr, nullptr,
                        OFN_EXPLORER | (bOpen ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT), kFilter, this);
        // The structure keeps just a pointer into folder, which the caller's string keeps valid
        // until DoModal returns. An empty path as the result means that the user cancelled.
        dlg.m_ofn.lpstrInitialDir = folder.c_str();
        return dlg.DoModal() == IDOK ? dlg.GetPathName() : CString();
    };
    m_runBox = [this](BYTE alpha, int n, const CString* lines, int mode) {
        if (!m_pMain) return IDCANCEL;
        // The overwrite questions (alpha below 255): a little see-through, their lines measured here.
        return m_pMain->RunMainBox(n, lines, mode, alpha, alpha == 255 ? nullptr : this);
    };
    // Posted to the main window, so OnExport returns without waiting for the notice. The 22 sits
    // in the high word of lParam and the low word is 0.
    m_onLogNameRefused = [this] {
        if (m_pMain && m_pMain->IsWindow())
            m_pMain->PostMessage(WM_ERROR_NOTICE, reinterpret_cast<WPARAM>(m_pMain->m_hWnd), 22 << 16);
    };
}

BOOL CGroupIPDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    MoveWindow(0, 0, 382, 516);
    m_frame.Layout(this);
    m_bmpBack[0].LoadBitmap(IDB_GROUPIP_GROUP_BG);
    m_bmpBack[1].LoadBitmap(IDB_GROUPIP_SITE_BG);
    // The pointers are paired with the rows of kGroupIpControls by position. Two swapped entries
    // of the same class would still compile, but put a control in the other's place with the
    // other's id.
    CreateDlgControls(this, kGroupIpControls,
                      {&m_btnEdit,     &m_btnDelSite,   &m_btnClear,    &m_btnAddSite, &m_btnDelGroup,
                       &m_btnAddGroup, &m_btnViewGroup, &m_btnViewSite, &m_btnExport,  &m_btnImport,
                       &m_lbl[0],      &m_lbl[1],       &m_lbl[2],      &m_lbl[3],     &m_lbl[4],
                       &m_lbl[5],      &m_edGroup,      &m_lstGroups,   &m_cmbGroup,   &m_lstSites,
                       &m_edField[0],  &m_edField[1],   &m_edField[2],  &m_edField[3], &m_edField[4]},
                      SkinDlgControl);
    // A strip sizes its button to the whole strip: back to the row's size.
    CSkinTextButton* buttons[] = {&m_btnEdit,     &m_btnDelSite,  &m_btnClear,     &m_btnAddSite,
                                  &m_btnDelGroup, &m_btnAddGroup, &m_btnViewGroup, &m_btnViewSite,
                                  &m_btnExport,   &m_btnImport};
    for (int i = 0; i < 10; ++i) buttons[i]->MoveWindow(&kGroupIpControls[i].rect);
    m_btnOk.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 100, 24), this, IDOK);
    m_btnCancel.Create("", WS_CHILD | BS_PUSHBUTTON, CRect(0, 0, 100, 24), this, IDCANCEL);
    m_frame.SetupOk(&m_btnOk);
    m_btnCancel.ShowWindow(SW_HIDE);

    m_lbl[0].SetStyle(0x783C3C, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
    m_lbl[0].SetText(LoadResString(IDS_CONTROL_OF_GROUP_IP));
    // Label 0 is the title, so the caption of field i is label i + 1; ShowView counts in the same
    // way.
    for (int i = 0; i < 5; ++i) {
        m_lbl[i + 1].SetStyle(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, FALSE, TRUE, 9, "Arial Bold");
        m_lbl[i + 1].SetText(LoadResString(kCaptionIds[i]));
    }
    m_edField[4].SetLimitText(127);
    SkinButton(m_btnViewGroup, IDS_GROUP_CONTROL);
    SkinButton(m_btnViewSite, IDS_IP_CONTROL);
    SkinButton(m_btnAddGroup, IDS_ADD);
    SkinButton(m_btnEdit, IDS_EDIT);
    SkinButton(m_btnDelGroup, IDS_DEL);
    SkinButton(m_btnDelSite, IDS_DEL);
    SkinButton(m_btnAddSite, IDS_ADD);
    SkinButton(m_btnClear, IDS_CLEAR);
    SkinButton(m_btnImport, IDS_IMPORT);
    SkinButton(m_btnExport, IDS_EXPORT);
    // The lists and buttons must have been created by now, as both calls use them. The window
    // opens in the group view.
    RefillGroupLists();
    ShowView(FALSE);
    return TRUE;
}

// Shows one view and hides the other, then reads the groups again. OnImport also calls it with the
// present view, to refresh what is on the screen.
void CGroupIPDlg::ShowView(BOOL bSiteView) {
    // Also chooses the background in OnEraseBkgnd, which is why the whole window is invalidated at
    // the end.
    m_bView = bSiteView;
    const int g = bSiteView ? SW_HIDE : SW_SHOW, s = bSiteView ? SW_SHOW : SW_HIDE;
    for (CWnd* w : std::initializer_list<CWnd*>{&m_edGroup, &m_lstGroups, &m_btnAddGroup, &m_btnDelGroup})
        w->ShowWindow(g);
    for (CWnd* w : std::initializer_list<CWnd*>{&m_cmbGroup, &m_lstSites, &m_btnEdit, &m_btnDelSite,
                                                &m_btnAddSite, &m_btnClear})
        w->ShowWindow(s);
    for (int i = 0; i < 5; ++i) {
        m_lbl[i + 1].ShowWindow(s);
        m_edField[i].ShowWindow(s);
    }
    m_btnViewGroup.SetState(bSiteView ? 0 : 1);
    m_btnViewSite.SetState(bSiteView ? 1 : 0);
    RefillGroupLists();
    // Nothing is selected when the group view opens, so Del starts disabled. An edit begun in the
    // site view is not ended here but on the way back, through OnClear.
    if (!bSiteView) {
        m_lstGroups.SetCurSel(-1);
        m_btnDelGroup.EnableButton(FALSE);
    } else {
        // The group has to be chosen before RefillSiteList, which reads it from the combo box.
        // With no groups the selection is -1 and the site list stays empty.
        m_cmbGroup.SetCurSel(m_cmbGroup.GetCount() > 0 ? 0 : -1);
        RefillSiteList();
        OnClear();
    }
    Invalidate(TRUE);
}

// The chosen group is remembered by its name, since its index can shift when groups are added or
// deleted.
void CGroupIPDlg::RefillGroupLists() {
    const CString keep = CurrentGroup();
    m_lstGroups.ResetContent();
    m_cmbGroup.ResetContent();
    for (const CString& g : SubKeys(kGroupIpKey)) {
        m_lstGroups.AddString(g);
        m_cmbGroup.AddString(g);
    }
    // If the group has been deleted, the search gives -1, and SetCurSel(-1) leaves the combo box
    // without a selection.
    if (!keep.IsEmpty()) m_cmbGroup.SetCurSel(m_cmbGroup.FindStringExact(-1, keep));
}

// Takes the group from the combo box, not from the group list of the other view. Without a
// selected group the test below ends it with the list emptied.
void CGroupIPDlg::RefillSiteList() {
    m_lstSites.ResetContent();
    const CString group = CurrentGroup();
    if (!IsKeyText(group)) return;
    for (const CString& k : SubKeys(GroupPath(group))) m_lstSites.AddString(k);
}

// An empty text stands for no selection; callers catch it with IsKeyText, which refuses empty
// names.
CString CGroupIPDlg::CurrentGroup() const {
    const int sel = m_cmbGroup.GetCurSel();
    CString text;
    if (sel >= 0) m_cmbGroup.GetLBText(sel, text);
    return text;
}

SiteFields CGroupIPDlg::ReadFields() const {
    SiteFields f;
    // Pointers in the order of m_edField. SetFields lists them in the same order, and the two must
    // stay alike, or values would move to another field on the way through the window.
    CString* out[5] = {&f.ip, &f.port, &f.id, &f.password, &f.description};
    for (int i = 0; i < 5; ++i) m_edField[i].GetWindowText(*out[i]);
    return f;
}

void CGroupIPDlg::SetFields(const SiteFields& f) {
    const CString* in[5] = {&f.ip, &f.port, &f.id, &f.password, &f.description};
    for (int i = 0; i < 5; ++i) m_edField[i].SetWindowText(*in[i]);
}

void CGroupIPDlg::FocusField(int i, bool selectAll) {
    m_edField[i].SetFocus();
    if (selectAll) m_edField[i].SetSel(0, -1);
}

void CGroupIPDlg::EnableSiteButtons(bool bSelected) {
    m_btnEdit.EnableButton(bSelected);
    m_btnDelSite.EnableButton(bSelected);
}

// The handlers act on two results: 2 is a connected site, which must not be changed, and 1 a
// registered one, after whose change the site table is loaded again. If no source of connected
// hosts is set, an empty list is used.
int CGroupIPDlg::CheckSite(const CString& group, const CString& siteKey) const {
    return SiteRegisteredState(group, siteKey,
                               m_connectedHosts ? m_connectedHosts() : std::vector<CString>{});
}

void CGroupIPDlg::OnAddGroup() {
    CString name;
    m_edGroup.GetWindowText(name);
    if (name.IsEmpty()) return;
    // A '\\' would make a key inside another; a group is one key.
    if (!IsKeyText(name) || name.GetLength() > 259) {
        m_edGroup.SetFocus();
        m_edGroup.SetSel(0, -1);
        return;
    }
    CRegKey k;
    k.Create(HKEY_CURRENT_USER, GroupPath(name));
    // Closed before the lists are filled, which open the group keys again themselves. The new
    // entry therefore comes from the registry, not from the typed text.
    k.Close();
    RefillGroupLists();
    m_edGroup.SetWindowText("");
    m_edGroup.SetFocus();
}

void CGroupIPDlg::OnDelGroup() {
    const int sel = m_lstGroups.GetCurSel();
    if (sel < 0) return;
    CString group;
    m_lstGroups.GetText(sel, group);
    // SHDeleteKey below removes a key with everything under it, so an empty name or one that holds
    // a path must not get that far.
    if (!IsKeyText(group)) return;
    const CString path = GroupPath(group);
    bool registered = false;
    // Looks at all sites before anything is deleted. States 1, 0, 2 end with the group untouched;
    // states 1, 0, 0 delete it and reload the site table, because one site was registered.
    for (const CString& key : SubKeys(path)) {
        const int r = CheckSite(group, key);
        if (r == 2) return;  // a connected site: nothing is deleted
        registered = registered || r == 1;
    }
    {
        // SHDeleteKey wants the open parent and the name of the key below it. The block closes the
        // parent before the lists are read again.
        CRegKey root;
        if (root.Open(HKEY_CURRENT_USER, kGroupIpKey) == ERROR_SUCCESS) SHDeleteKey(root, group);
    }
    RefillGroupLists();
    if (registered && m_reloadSiteTable) m_reloadSiteTable();
    // Refilling emptied the list and its selection with it, so Del goes off until another group is
    // picked.
    m_btnDelGroup.EnableButton(m_lstGroups.GetCurSel() >= 0);
}

void CGroupIPDlg::OnGroupSelChange() {
    m_btnDelGroup.EnableButton(m_lstGroups.GetCurSel() >= 0);
}

// The fields may hold a site of the group chosen before, so they are cleared along with the
// selection.
void CGroupIPDlg::OnGroupComboChange() {
    RefillSiteList();
    m_lstSites.SetCurSel(-1);
    EnableSiteButtons(false);
    OnClear();
}

void CGroupIPDlg::OnSiteSelChange() {
    EnableSiteButtons(m_lstSites.GetCurSel() >= 0);
}

// Copies the selected site into the fields and starts edit mode; nothing is stored until
// OnAddSite. The address field receives the whole key, host and port together.
void CGroupIPDlg::OnEditSite() {
    const int sel = m_lstSites.GetCurSel();
    if (sel < 0) return;
    CString key;
    m_lstSites.GetText(sel, key);
    SiteValues v;
    ReadSiteValues(CurrentGroup(), key, v, false);  // unreadable values read as empty
    SetFields({key, v.port, v.id, CString(v.password.c_str()), v.name});
    // Address and port form the registry key, and the group is its parent. With these and the list
    // locked, saving writes back to the same site instead of making a second one.
    m_edField[0].EnableWindow(FALSE);
    m_edField[1].EnableWindow(FALSE);
    m_cmbGroup.EnableWindow(FALSE);
    m_lstSites.EnableWindow(FALSE);
    EnableSiteButtons(false);
    m_bEditMode = 1;
    // Kept so that OnAddSite can accept an unchanged name, which SiteNameUsed would otherwise
    // report as taken by this very site.
    m_strEditStartName = v.name;
}

// Serves both for adding a new site and for saving the one being edited; m_bEditMode tells which.
// Each refusal returns before the write and leaves the typed text and the mode as they are.
void CGroupIPDlg::OnAddSite() {
    const CString group = CurrentGroup();
    if (!IsKeyText(group)) return;
    SiteFields f = ReadFields();
    if (m_bEditMode) {
        // The key cannot change: the site being changed is the one listed.
        const int colon = f.ip.Find(':');
        // In edit mode the address field shows the key, say "dvr1:9000". The port is taken from
        // there even if the stored port value differs, so CheckSiteFields builds "dvr1:9000"
        // again.
        if (colon >= 0) f.port = f.ip.Mid(colon + 1);
    }
    SiteFieldCheck c = CheckSiteFields(f);
    if (c.badField >= 0) {
        FocusField(c.badField, true);
        return;
    }
    const bool keyUsed = SiteKeyUsed(c.siteKey);
    // An empty description is not looked up, so several sites may go without a name.
    const bool nameUsed = !c.values.name.IsEmpty() && SiteNameUsed(c.values.name);
    // A new site needs an unused key and an unused name. An edited site finds its own key in use,
    // so that is ignored, and its name matters only when it was changed to one already taken.
    if (!m_bEditMode) {
        if (keyUsed) return FocusField(0, true);
        if (nameUsed) return FocusField(4, true);
    } else if (!c.values.name.IsEmpty() && c.values.name != m_strEditStartName && nameUsed) {
        return FocusField(4, true);
    }
    // Asked before the write: a connected site keeps its stored values, and the answer for a
    // registered one is needed again at the end.
    const int state = CheckSite(group, c.siteKey);
    if (state == 2) return;
    WriteSiteValues(group, c.siteKey, c.values);
    RefillSiteList();
    // From here on the form is made ready for the next site: fields emptied, locks lifted, edit
    // mode over, and the cursor in the address field.
    SetFields({});
    m_edField[0].EnableWindow(TRUE);
    m_edField[1].EnableWindow(TRUE);
    m_edField[0].SetFocus();
    m_cmbGroup.EnableWindow(TRUE);
    m_lstSites.EnableWindow(TRUE);
    m_bEditMode = 0;
    // Comes after the write, so that the reload reads the new values.
    if (state == 1 && m_reloadSiteTable) m_reloadSiteTable();
}

void CGroupIPDlg::OnDelSite() {
    const int sel = m_lstSites.GetCurSel();
    if (sel < 0) return;
    CString key;
    m_lstSites.GetText(sel, key);
    const CString group = CurrentGroup();
    // Read before the deletion, while the site's key still exists. The same value decides
    // afterwards whether the site table is reloaded.
    const int state = CheckSite(group, key);
    if (state == 2 || !IsKeyText(group) || !IsKeyText(key)) return;
    {
        // The block closes the group key before RefillSiteList opens it again.
        CRegKey g;
        if (g.Open(HKEY_CURRENT_USER, GroupPath(group)) == ERROR_SUCCESS) SHDeleteKey(g, key);
    }
    RefillSiteList();
    if (state == 1 && m_reloadSiteTable) m_reloadSiteTable();
    EnableSiteButtons(m_lstSites.GetCurSel() >= 0);
}

// Also the way out of an edit without saving: it lifts the locks that OnEditSite set and leaves
// edit mode. The stored site is not touched.
void CGroupIPDlg::OnClear() {
    SetFields({});
    m_edField[0].EnableWindow(TRUE);
    m_edField[1].EnableWindow(TRUE);
    m_lstSites.SetCurSel(-1);
    m_cmbGroup.EnableWindow(TRUE);
    m_lstSites.EnableWindow(TRUE);
    EnableSiteButtons(false);
    m_bEditMode = 0;
}

std::filesystem::path CGroupIPDlg::LogFolder() const {
    return m_pMain ? m_pMain->App().Logs().LogFolder() : std::filesystem::path();
}

// Shows at most three lines and drops the rest. Questions pass button mode 0 and notices 1.
// Without a box function the answer is IDCANCEL, which the overwrite questions take as no. The
// lines are a copy, so the caller's list keeps its length.
int CGroupIPDlg::Box(std::vector<CString> lines, int nButtonMode, BYTE nAlpha) {
    if (lines.size() > 3) lines.resize(3);
    return m_runBox ? m_runBox(nAlpha, static_cast<int>(lines.size()), lines.data(), nButtonMode) : IDCANCEL;
}

void CGroupIPDlg::OnExport() {
    const CString path = m_chooseFile ? m_chooseFile(false, CString(LogFolder().string() + "/")) : CString();
    if (path.IsEmpty()) return;
    const std::filesystem::path p(path.str());
    // A program log's name is refused before anything is written, so an export cannot replace a
    // log in the folder where the file dialog opens.
    if (IsProgramLogFileName(p.filename().string())) {
        if (m_onLogNameRefused) m_onLogNameRefused();
        return;
    }
    int count = 0;
    const std::vector<BYTE> bytes = BuildSiteListFile(&count);
    if (!WriteSiteListFile(p, bytes)) {
        Box({LoadResString(IDS_SITE_LIST_NOT_WRITTEN)}, 1);
        return;
    }
    CString n;
    // The space after the number parts it from the text that follows, so 12 sites give "12 " and
    // then the message.
    n.Format("%d ", count);
    Box({n + LoadResString(IDS_SITES_EXPORTED), LoadResString(IDS_PASSWORDS_NOT_EXPORTED)}, 1);
}

void CGroupIPDlg::OnImport() {
    // Forgets the answer of an earlier import. The value becomes 1 when the user agrees to
    // overwrite all and 2 when not.
    m_nOverwriteAll = 0;
    const CString path = m_chooseFile ? m_chooseFile(true, CString(LogFolder().string() + "/")) : CString();
    if (path.IsEmpty()) return;
    SiteListContents file;
    // The file is read and judged before the registry is touched, so each of the three errors can
    // truthfully say that nothing was imported.
    const SiteListError e = ReadSiteListFile(std::filesystem::path(path.str()), file);
    if (e != SiteListError::None) {
        const UINT id = e == SiteListError::Unreadable ? IDS_SITE_LIST_UNREADABLE
                        : e == SiteListError::TooLarge ? IDS_SITE_LIST_TOO_LARGE
                                                       : IDS_SITE_LIST_NOT_A_LIST;
        Box({LoadResString(id), LoadResString(IDS_NOTHING_IMPORTED)}, 1);
        return;
    }
    SiteImportPrompts prompts;
    prompts.overwriteAll = [this] {
        // Anything but IDOK counts as no. The alpha of 250 is below 255, so m_runBox passes this
        // dialog along to the box.
        const bool all = Box({LoadResString(IDS_OVERWRITE_ALL)}, 0, 250) == IDOK;
        m_nOverwriteAll = all ? 1 : 2;
        return all;
    };
    prompts.overwriteOne = [this](const SiteListRecord& r) {
        return Box({CString(r.siteKey), CString(r.name), LoadResString(IDS_OVERWRITE)}, 0, 250) == IDOK;
    };
    SiteImportReport rep;
    {
        // The inner block ends the batch before ShowView and the site table read the registry
        // again.
        CRegBatch batch;  // one save of the store for the whole file
        rep = ImportSiteList(file, m_connectedHosts, prompts);
    }
    // Fills the lists again for the view already shown. In the site view this also clears the
    // fields and ends an edit, as the sites may have changed underneath.
    ShowView(m_bView);
    if (m_reloadSiteTable) m_reloadSiteTable();
    CString imported, skipped;
    imported.Format("%d ", rep.imported);
    // Three reasons make one number: 2 refused, 1 in use and 3 declined are shown as 6 skipped.
    skipped.Format("%d ", rep.refused + rep.inUse + rep.declined);
    std::vector<CString> lines = {imported + LoadResString(IDS_SITES_IMPORTED),
                                  skipped + LoadResString(IDS_SITES_SKIPPED)};
    // The third line is the last that Box shows, so a further one would be dropped.
    if (rep.partialTail) lines.push_back(LoadResString(IDS_SITE_LIST_CUT));
    Box(lines, 1);
}

// Paints the frame first and the view's background over it. Returning TRUE tells Windows that the
// background is done.
BOOL CGroupIPDlg::OnEraseBkgnd(CDC* pDC) {
    m_frame.Paint(pDC);
    DrawSkinBitmap(pDC, m_bmpBack[m_bView ? 1 : 0], m_rcBack.left, m_rcBack.top, m_rcBack.right,
                   m_rcBack.bottom, FALSE, 0);
    return TRUE;
}

LRESULT CGroupIPDlg::OnNcHitTest(CPoint point) {
    return SkinDragHitTest(this, point, m_frame.m_rcDrag, CDialog::OnNcHitTest(point));
}

// The low word of wParam is the control and the high word its notification. LBN_SELCHANGE and
// CBN_SELCHANGE are the same number, so the control's id has to be tested too. Commands not
// handled here, such as those of the OK button, go to the base class.
BOOL CGroupIPDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (code == LBN_SELCHANGE && id == IDC_GIP_GROUP_LIST) return OnGroupSelChange(), TRUE;
    if (code == LBN_SELCHANGE && id == IDC_GIP_SITE_LIST) return OnSiteSelChange(), TRUE;
    if (code == CBN_SELCHANGE && id == IDC_GIP_GROUP_COMBO) return OnGroupComboChange(), TRUE;
    if (code == BN_CLICKED) {
        switch (id) {
            case IDC_GIP_VIEW_GROUP:
                ShowView(FALSE);
                return TRUE;
            case IDC_GIP_VIEW_SITE:
                ShowView(TRUE);
                return TRUE;
            case IDC_GIP_GROUP_ADD:
                OnAddGroup();
                return TRUE;
            case IDC_GIP_GROUP_DEL:
                OnDelGroup();
                return TRUE;
            case IDC_GIP_SITE_ADD:
                OnAddSite();
                return TRUE;
            case IDC_GIP_SITE_EDIT:
                OnEditSite();
                return TRUE;
            case IDC_GIP_SITE_DEL:
                OnDelSite();
                return TRUE;
            case IDC_GIP_CLEAR:
                OnClear();
                return TRUE;
            case IDC_GIP_EXPORT:
                OnExport();
                return TRUE;
            case IDC_GIP_IMPORT:
                OnImport();
                return TRUE;
            default:
                break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}
