/*
 * Edits four mail addresses and a report period directly in the setup record. OnInitDialog fills
 * the controls from the record; after that each edit change goes through OnAddressChange and each
 * period pick through OnListPopupResult. There is no separate commit step, so Send Test Mail can
 * hand over the record's mail block as it stands. While the edits are being filled, m_bLoading
 * keeps their change messages from being written back.
 */
#include "setup/events/SetupEmailRegistrationPage.h"

#include <cstdio>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

namespace {

// The position is the stored period value, both for naming it and for the popup list, so the order
// is part of the data.
constexpr UINT kEmailPeriodNames[3] = {IDS_IMMEDIATELY, IDS_DAILY, IDS_WEEKLY};
// The index is shared with m_edAddress and with the edits' command ids: 0-2 are the recipients and
// 3 is the sender.
const DbText* const kEmailAddressFields[4] = {&db::mail_recipient_1, &db::mail_recipient_2,
                                              &db::mail_recipient_3, &db::mail_sender};

std::unique_ptr<CSkinTextButton> EmailRegBottomButton(CWnd* parent, const CRect& rc, UINT id, UINT strip,
                                                      UINT caption) {
    auto b = std::make_unique<CSkinTextButton>();
    b->Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, parent, id);
    b->SetBitmap(strip);
    b->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
    b->m_crCaption[0] = 0xFFFFFF;
    b->m_crCaption[1] = 0xF1EB62;
    b->m_crCaption[2] = 0xF1EB62;
    b->m_crCaption[3] = 0xBEB9B3;
    b->SetCaptionFont(9, 0, 700, "Arial Bold");
    b->SetCaption(0, LoadResString(caption), TRUE);
    return b;
}

}  // namespace

// For MF_P6000 the major version alone decides. A family not listed gets no Set button, and
// OnInitDialog then leaves m_btnSet null.
bool EmailRegistrationHasSet(int family, DbVersion v) {
    switch (family) {
        case MF_P6000:
            return v.major >= 5;
        case MF_M7000:
            return v.AtLeast(3, 19);
        case MF_VX3020N:
        case MF_TW7000:
            return true;
        default:
            return false;
    }
}

CString EmailPeriodText(std::uint32_t period) {
    return period < 3 ? LoadResString(kEmailPeriodNames[period]) : CString();
}

// Control characters such as backspace, and code 127, pass without the length check, so a full or
// overlong address can still be shortened.
void CEmailAddressEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (nChar >= 0x20 && nChar != 127) {
        int start = 0, end = 0;
        GetSel(start, end);
        // Selected text is about to be replaced and does not count. With 120 characters of which
        // 10 are selected, 110 remain and the key is accepted; with no selection it is dropped.
        if (GetWindowTextLength() - (end - start) >= kEmailAddressTypedChars) return;
    }
    CHostNameEdit::OnChar(nChar, nRepCnt, nFlags);
}

CSetupEmailRegistrationPage::CSetupEmailRegistrationPage()
    : CSetupPage(IDD_SETUP_EMAIL_REGISTRATION, {}, IDB_LOCALSETUP_GLOBAL_BG) {}

CSetupEmailRegistrationPage::~CSetupEmailRegistrationPage() = default;

BOOL CSetupEmailRegistrationPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    for (int k = 0; k < 5; ++k) {
        CSkinLabel& l = m_label[static_cast<std::size_t>(k)];
        // Labels stand 23 pixels apart at y 9, 32, 55, 78 and 101. The first four go with the
        // address edits, the last with the period cell at y 100.
        const CRect rc(12, 9 + 23 * k, 12 + 130, 9 + 23 * k + 14);
        l.Create("", WS_CHILD | WS_VISIBLE, rc, this, IDC_EMAILREG_LABEL + static_cast<UINT>(k));
        l.SetStyle(0x785A5A, 0x785A5A, 0x785A5A, FALSE, TRUE, 9, "Arial Bold");
        CString text;
        if (k < 3) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%s %d", LoadResString(IDS_USER).c_str(), k + 1);
            text = buf;
        } else {
            text = LoadResString(k == 3 ? IDS_SENDER_ADDRESS : IDS_REPORT_PERIOD);
        }
        l.SetText(text.c_str());
    }
    const CRect rcCell(167, 100, 167 + 225, 100 + 14);
    m_cellPeriod = std::make_unique<CSetupCell>();
    m_cellPeriod->Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, rcCell, this, IDC_EMAILREG_PERIOD);
    m_cellPeriod->SetBitmap(0, IDB_VALUE_LABEL);
    m_cellPeriod->SetStyle(0xE6D200, 0x783C3C, 0x783C3C, TRUE, TRUE, 9, "Arial Bold");
    m_cellPeriod->MoveWindow(rcCell.left, rcCell.top, rcCell.Width(), rcCell.Height());
    m_cellPeriod->SetText(EmailPeriodText(Record().Get(db::mail_report_period)).c_str());
    // Setting an edit's text raises EN_CHANGE, which would send each address back into the record
    // through OnAddressChange.
    m_bLoading = true;
    for (int k = 0; k < 4; ++k) {
        CEmailAddressEdit& e = m_edAddress[static_cast<std::size_t>(k)];
        const CRect rc(167, 6 + 23 * k, 167 + 225, 6 + 23 * k + 17);
        e.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_UPPERCASE, rc, this,
                 IDC_EMAILREG_ADDRESS + static_cast<UINT>(k));
        e.SetTextColor(0x783C3C);
        // The record's slot holds 127 characters: an address the recorder sent is shown whole.
        e.SetLimitText(static_cast<UINT>(kEmailAddressFields[k]->f.textMax));
        e.SetWindowText(Record().GetText(*kEmailAddressFields[k]).c_str());
    }
    m_bLoading = false;
    if (m_pSetup && EmailRegistrationHasSet(m_pSetup->m_nFamily, {m_pSetup->m_nMajor, m_pSetup->m_nMinor}))
        m_btnSet = EmailRegBottomButton(this, CRect(2, 396, 2 + 97, 396 + 22), IDC_EMAILREG_SET,
                                        IDB_SAVEDPOS_BUTTON, IDS_SET);
    m_btnTestMail = EmailRegBottomButton(this, CRect(241, 396, 241 + 160, 396 + 22), IDC_EMAILREG_TEST_MAIL,
                                         IDB_SETUP_WIDE_BUTTON, IDS_SEND_TEST_MAIL);
    return TRUE;
}

// Runs on each change of text, so the record follows the edit key by key and nothing is left to
// store when the page closes.
void CSetupEmailRegistrationPage::OnAddressChange(int k) {
    if (m_bLoading || k < 0 || k >= 4) return;
    CString text;
    m_edAddress[static_cast<std::size_t>(k)].GetWindowText(text);
    Record().SetText(*kEmailAddressFields[k], text.c_str());
}

// Does nothing without a selected recorder, a host, or the mail block in the record. The block
// comes from the record being edited, so it includes changes made on this page.
void CSetupEmailRegistrationPage::OnSendTestMail() {
    if (!m_pSetup || m_pSetup->m_nDvrIndex < 0 || !m_pSetup->m_pHost) return;
    const BYTE* block = Record().Span(db::mail_block.f);
    if (!block) return;
    m_pSetup->m_pHost->SendTestMail(block, static_cast<int>(db::mail_block.f.width));
}

BOOL CSetupEmailRegistrationPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (Leaving()) return TRUE;
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id >= IDC_EMAILREG_ADDRESS && id < IDC_EMAILREG_ADDRESS + 4) {
        if (code == EN_CHANGE) OnAddressChange(static_cast<int>(id - IDC_EMAILREG_ADDRESS));
        // Entering an address edit closes a popup that is still open, such as the period list.
        if (code == EN_SETFOCUS && m_pSetup) m_pSetup->ClosePopups();
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_EMAILREG_SET && m_btnSet) {
        // The stored period goes along with the switch, read at the time of the click so that a
        // pick just made counts.
        SwitchTo(SetupSwitch::EmailReportTime, Record().Get(db::mail_report_period));
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_EMAILREG_TEST_MAIL) {
        OnSendTestMail();
        return TRUE;
    }
    if (code == 0 && id == IDC_EMAILREG_PERIOD && m_pSetup) {
        ListPopupRequest req;
        // Filled in stored-value order, so the index that comes back can be written without
        // translation.
        for (UINT s : kEmailPeriodNames) req.texts.push_back(LoadResString(s));
        RECT rc;
        m_cellPeriod->GetWindowRect(&rc);
        req.rcAnchor = rc;
        req.nAnchorX = m_cellPeriod->PressPoint().x;
        req.nAnchorY = m_cellPeriod->PressPoint().y;
        req.nWidth = 180;
        m_pSetup->OpenListPopup(this, kEmailPeriodItem, req, FALSE);
        return TRUE;
    }
    return CSetupPage::OnCommand(wParam, lParam);
}

// The item type is ignored because this page opens just one list. An index outside 0-2 changes
// neither the record nor the cell.
void CSetupEmailRegistrationPage::OnListPopupResult(int, int nIndex) {
    if (Leaving() || nIndex < 0 || nIndex >= 3) return;
    Record().Set(db::mail_report_period, static_cast<BYTE>(nIndex));
    m_cellPeriod->SetText(EmailPeriodText(static_cast<std::uint32_t>(nIndex)).c_str());
}
