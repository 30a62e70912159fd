/*
 * Shows three lists for single bytes of the record and writes them back in OnOK, which PREV
 * triggers through IDOK. OldOsdFields gives the field for a list number, so loading and saving are
 * the same loop for both record forms.
 */
#include "setup/old/RemoteSetupOsd.h"

#include "platform/resources/ResourceStrings.h"
#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr DWORD kOldOsdCombo = WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST;

constexpr DlgControl kOldOsdControls[] = {
    {IDOK, CtlClass::Button, {250, 172, 366, 196}, IDB_OLD_PREV, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_OLD_OSD_ONOFF, CtlClass::ComboBox, {220, 60, 340, 200}, 0, kOldOsdCombo},
    {IDC_OLD_OSD_STATUS_BAR, CtlClass::ComboBox, {220, 92, 340, 232}, 0, kOldOsdCombo},
    {IDC_OLD_OSD_BLENDING, CtlClass::ComboBox, {220, 124, 340, 264}, 0, kOldOsdCombo},
};

// The three bytes in list order, in the record of the model kind.
const DbU8* OldOsdFields(bool longForm, int i) {
    // The position in both arrays is the index in m_cb, so a new field needs the same place in
    // each of the three.
    static constexpr const DbU8* kLong[3] = {&db2200::osd, &db2200::status_bar, &db2200::status_blending};
    static constexpr const DbU8* kShort[3] = {&db1280::osd, &db1280::status_bar, &db1280::status_blending};
    return longForm ? kLong[i] : kShort[i];
}

}  // namespace

CRemoteSetupOsd::CRemoteSetupOsd(CWnd* pParent, int nModelKind, const DbRecord& r2200, const DbRecord& r1280)
    : COldSetupDialog(IDD_OLD_OSD, pParent, nModelKind, r2200, r1280) {}

BOOL CRemoteSetupOsd::OnInitDialog() {
    CDialog::OnInitDialog();
    PlaceWindow(384, 199);
    SetBackground(IDB_OLD_OSD_BG);
    CreateDlgControls(this, kOldOsdControls, {&m_btnPrev, &m_cb[0], &m_cb[1], &m_cb[2]}, OldSkinControl);
    const CString off = LoadResString(IDS_OFF);
    // The entries stand in the order of the stored codes, 0 for off and 1 for on. The temporary
    // string lives until the call returns, so its pointer stays valid while the list is filled.
    OldFillCombo(m_cb[0], {off.c_str(), LoadResString(IDS_ON).c_str()});
    CString five, ten;
    five.Format("5 %s", "sec");
    ten.Format("10 %s", "sec");
    // Stored codes 0-3: off, 5 seconds, 10 seconds, "Always".
    OldFillCombo(m_cb[1], {off.c_str(), five.c_str(), ten.c_str(), "Always"});
    OldFillNumbers(m_cb[2], 0, 3, "%d");
    for (int i = 0; i < 3; ++i) OldSelect(m_cb[i], Rec().Get(*OldOsdFields(LongForm(), i)));
    return TRUE;
}

// Lists without a selection are skipped, so their bytes keep the stored value.
void CRemoteSetupOsd::OnOK() {
    for (int i = 0; i < 3; ++i)
        if (const int v = OldSelection(m_cb[i]); v >= 0)
            Rec().Set(*OldOsdFields(LongForm(), i), static_cast<std::uint8_t>(v));
    EndDialog(IDOK);
}
