/*
 * Shows sixteen On/Off rows, one per channel, each bound to one element of the attach-image field.
 * The rows are a table built at compile time and handed to the base page, which is given the
 * captions by RowCaption. The page itself adds only the button that leads back to the e-mail page.
 */
#include "setup/events/SetupEmailChannelPage.h"

#include <array>
#include <cstdio>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

namespace {

// Runs parallel to kEmailChannelValues: On stands for 1 and Off for 0, so both arrays must keep
// the same order.
constexpr UINT kEmailChannelOnOff[] = {IDS_ON, IDS_OFF};
constexpr BYTE kEmailChannelValues[] = {1, 0};

constexpr std::array<SetupRow, 16> kEmailChannelRows = [] {
    std::array<SetupRow, 16> rows{};
    for (int i = 0; i < 16; ++i) {
        SetupRow& r = rows[static_cast<std::size_t>(i)];
        r.captionId = IDC_EMAILCHANNEL_LABEL + static_cast<UINT>(i);
        r.valueId = IDC_EMAILCHANNEL_ON + static_cast<UINT>(i);
        r.caption = IDS_CH;
        r.kind = SetupRowKind::Buttons;
        r.field = FieldOf(db::email_attach_image);
        // Picks the channel's element in the field; caption and value ids are offset by the same
        // i.
        r.index = i;
        r.choices = kEmailChannelOnOff;
        r.choiceCount = 2;
        r.pickerWidth = 100;
        r.y = 6 + 23 * i;
        r.values = kEmailChannelValues;
    }
    return rows;
}();

constexpr SetupPageGeometry kEmailChannelGeometry = {28, 60, 3, 14, 135, 17};

}  // namespace

CSetupEmailChannelPage::CSetupEmailChannelPage()
    : CSetupPage(IDD_SETUP_EMAIL_CHANNEL, kEmailChannelRows, IDB_LOCALSETUP_DEINTERLACE_BG) {
    EnableRowChecks(7);
    SetGeometry(kEmailChannelGeometry);
}

// The table gives each row the same caption text, so the number is added here: row 0 ends in "01"
// and row 15 in "16".
CString CSetupEmailChannelPage::RowCaption(int nRow) const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", nRow + 1);
    return LoadResString(IDS_CH) + buf;
}

BOOL CSetupEmailChannelPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    m_btnPrev = std::make_unique<CSkinTextButton>();
    CreateSetupPrevButton(*m_btnPrev, this, IDC_SETUP_PAGE_BUTTON);
    return TRUE;
}

BOOL CSetupEmailChannelPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Once the page is leaving, the click is not acted on here and goes to the base class, so a
    // second switch is not started.
    if (!Leaving() && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_SETUP_PAGE_BUTTON) {
        SwitchTo(SetupSwitch::EmailOut);
        return TRUE;
    }
    return CSetupPage::OnCommand(wParam, lParam);
}
