// The client's notice table.
#include "client/ClientNotices.h"

#include <cstring>

#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"

namespace {

// Turns an event and sub-code into the description of a message box: its lines, its buttons and
// what OK or Cancel leads to. The plain one-line pairs are looked up in a table first, and the
// pairs left over go through a switch that may read the program's state. Nothing is shown or sent
// here; the caller acts on the returned fields. Beside this, a recorder's closing reason is mapped
// to such a pair, and a typed password is compared with the login's.
struct ClientNoticeRow {
    int event, sub;
    UINT text;
};

// The one-line boxes with OK only.
constexpr ClientNoticeRow kClientNoticeOneLine[] = {
    {kNoticeSocketCreate, 0, IDS_SOCKET_CREATION_ERROR},
    {kNoticeConnectFailed, 0, IDS_TIME_OUT},
    {kNoticeConnectFailed, 1, IDS_CONNECT_REFUSED},
    {kNoticeSocketClosed, 0, IDS_SOCKET_CLOSE},
    {kNoticeLiveRefused, 0, IDS_SYSTEM_ERROR},
    {kNoticeLiveRefused, 1, IDS_NO_MEDIA},
    {kNoticeLiveRefused, 2, IDS_MEDIA_ERROR},
    {kNoticeRequestRefused, 0, IDS_SYSTEM_ERROR},
    {kNoticeRequestRefused, 1, IDS_SYSTEM_BUSY},
    {kNoticeRequestRefused, 3, IDS_DATA_ERROR},
    {kNoticeRequestRefused, 4, IDS_DOING_ARCHIVE},
    {kNoticeRequestRefused, 6, IDS_HDD_FORMATTING},
    {kNoticeRequestRefused, 7, IDS_OPERATING_MENU},
    {kNoticeBadCrc, 0, IDS_BAD_CRC_ERROR},
    {kNoticeDbUpdated, 0, IDS_REMOTE_SETUP_UPDATING_SUCCESS},
    {kNoticeListenRefused, 0, IDS_SYSTEM_PLAYBACK_DOING},
    {kNoticeListenRefused, 1, IDS_SYSTEM_PLAYBACK_START},
    {kNoticeLocalNoData, 0, IDS_NO_DATA},
};

// The second line of a login the recorder ended, by sub-code.
constexpr UINT kClientNoticeByeReason[8] = {
    IDS_SYSTEM_ERROR_DOTS, IDS_SYSTEM_BUSY_DOTS, IDS_NETWORK_ERROR, IDS_PASSWORD_MISMATCH,
    IDS_IN_USE_ID,         IDS_INVALID_ID,       IDS_EXCEED_ID,     IDS_OLD_VERSION_120,
};
// The middle line of a refused configuration update, by sub-code.
constexpr UINT kClientNoticeDbReason[4] = {IDS_SYSTEM_ERROR_DOTS, IDS_BAD_CRC_ERROR_DOTS, IDS_DOING_RECORD,
                                           IDS_OPERATING_MENU};

// Fills one line and marks the box as shown, so a pair that never gets here stays without a box.
// The index must be 0 to 2, the size of the box's arrays. The line count only grows, to index + 1.
// Id 0 loads no string and leaves the suffix alone as the line.
void ClientNoticeSet(ClientNoticeBox& b, int index, UINT id, const CString& suffix = CString()) {
    b.textId[index] = id;
    b.line[index] = (id ? LoadResString(id) : CString()) + suffix;
    if (b.nLines < index + 1) b.nLines = index + 1;
    b.shown = true;
}

}  // namespace

// The table wins over the switch, so a pair listed there never reaches its case below. A pair
// found in neither comes back with shown false and no actions.
ClientNoticeBox DescribeClientNotice(int event, int sub, const ClientNoticeState& s) {
    ClientNoticeBox b;
    // Set before the lookup, so it holds for a closed socket with any sub-code: sub 5 gives no
    // box, yet still asks for the disconnect.
    b.disconnectFirst = event == kNoticeSocketClosed;
    for (const ClientNoticeRow& r : kClientNoticeOneLine)
        if (r.event == event && r.sub == sub) {
            ClientNoticeSet(b, 0, r.text);
            b.nButtonMode = kClientBoxOkOnly;
            return b;
        }
    CString t;
    switch (event) {
        case kNoticeLoginEnded:
            // The sub-code indexes an array of eight, so anything outside 0 to 7 leaves without a
            // box.
            if (sub < 0 || sub > 7) break;
            ClientNoticeSet(b, 0, IDS_SOCKET_CLOSE);
            ClientNoticeSet(b, 1, kClientNoticeByeReason[sub]);
            break;
        case kNoticeNoData:
            if (sub != 0) break;
            ClientNoticeSet(b, 0, IDS_NO_DATA);
            // Only a pending transfer gives the user a choice; otherwise the box keeps its default
            // OK button and has one line.
            if (s.transferPending) {
                ClientNoticeSet(b, 1, IDS_RETRY_AGAIN);
                b.nButtonMode = kClientBoxOkCancel;
                b.onOk = ClientNoticeAction::RemoteSearchAgain;
                b.onCancel = ClientNoticeAction::DropTransfer;
            }
            break;
        case kNoticeRequestRefused:
            // Subs 0, 1, 3, 4, 6 and 7 were answered by the table; what is left besides 5 gets no
            // box.
            if (sub != 5) break;
            ClientNoticeSet(b, 0, IDS_BIG_DATA);
            if (s.requiredMB > 0 && s.limitedMB > 0) {
                // Whole gigabytes, rounded down: 2560 MB shows as 2, and anything under 1024 MB as
                // 0.
                t.Format(" : %d GByte", s.requiredMB / 1024);
                ClientNoticeSet(b, 1, IDS_REQUIRED_VOLUME, t);
                t.Format(" : %d GByte", s.limitedMB / 1024);
                ClientNoticeSet(b, 2, IDS_LIMITED_VOLUME, t);
            }
            // Asked for even when the volume lines were left out; the disk capacity notice below
            // asks only after showing them.
            b.resetVolumes = true;
            break;
        case kNoticeDbUpdateRefused:
            if (sub < 0 || sub > 3) break;
            ClientNoticeSet(b, 0, IDS_REMOTE_SETUP_UPDATING_FAILURE);
            ClientNoticeSet(b, 1, kClientNoticeDbReason[sub]);
            ClientNoticeSet(b, 2, IDS_RETRY_AGAIN);
            b.nButtonMode = kClientBoxOkCancel;
            b.onOk = ClientNoticeAction::ResendDbUpdate;
            break;
        case kNoticeFirmwareWritten:
            if (sub != 5) break;
            ClientNoticeSet(b, 0, IDS_FIRMWARE_UPGRADE_SUCCESS);
            ClientNoticeSet(b, 1, IDS_REBOOT_DVR);
            b.nButtonMode = kClientBoxOkCancel;
            b.onOk = ClientNoticeAction::RebootIfAllowed;
            break;
        case kNoticeFirmwareScan:
            if (sub == 0) {
                ClientNoticeSet(b, 0, IDS_NEW_PROGRAM_FOUND);
                b.nButtonMode = kClientBoxOkCancel;
                b.onOk = ClientNoticeAction::RunFirmware;
                b.onCancel = ClientNoticeAction::DeleteFirmware;
            } else if (sub == 1) {
                ClientNoticeSet(b, 0, IDS_NEW_PROGRAM_NOT_FOUND);
                b.nButtonMode = kClientBoxCancelOnly;
                // Both results carry the same action, so the firmware window is deleted whichever
                // one the box reports.
                b.onOk = b.onCancel = ClientNoticeAction::DeleteFirmware;
            }
            break;
        case kNoticeHddCapacity:
            if (sub != 0) break;
            ClientNoticeSet(b, 0, IDS_EXCEED_CAPACITY_OF_HDD);
            if (s.requiredMB > 0 && s.limitedMB > 0) {
                // Divides by 1024.0 to keep one decimal: 2560 MB shows as 2.5, where the notice
                // above would show 2.
                t.Format(" : %6.1f GByte", s.requiredMB / 1024.0);
                ClientNoticeSet(b, 1, IDS_REQUIRED_VOLUME, t);
                t.Format(" : %6.1f GByte", s.limitedMB / 1024.0);
                ClientNoticeSet(b, 2, IDS_LIMITED_VOLUME, t);
                b.resetVolumes = true;
            } else if (s.loggedIn) {
                t.Format("%d MByte", s.backupRangeMB);
                // Id 0: the line is the number alone.
                ClientNoticeSet(b, 1, 0, t);
            }
            break;
        case kNoticeNoAuthority:
            if (sub != 0) break;
            ClientNoticeSet(b, 0, IDS_NO_AUTHORITY_TO_ACCESS);
            b.nButtonMode = kClientBoxCancelOnly;
            break;
        case kNoticeFactoryDefault:
            if (sub != 0) break;
            ClientNoticeSet(b, 0, IDS_RESTORING_FACTORY_DEFAULT);
            ClientNoticeSet(b, 1, IDS_ALL_SETTINGS_WILL_BE_LOST);
            ClientNoticeSet(b, 2, IDS_DO_YOU_WISH_TO_CONTINUE);
            b.nButtonMode = kClientBoxOkCancel;
            b.onOk = ClientNoticeAction::DbInit;
            break;
        case kNoticeVersion:
            if (sub != 0) break;
            ClientNoticeSet(b, 0, IDS_PROGRAM_VERSION);
            t.Format(" %d.%d.%d.%d", s.version[0], s.version[1], s.version[2], s.version[3]);
            ClientNoticeSet(b, 1, 0, t);
            break;
        // The one case that can set an action while shown stays false, so the caller must look at
        // onOk even without a box.
        case kNoticeReboot:
            // The password box comes first; no notice box of its own.
            if (sub == 0 && s.loggedIn) b.onOk = ClientNoticeAction::RebootPrompt;
            break;
        default:
            break;
    }
    return b;
}

double ClientNoticeWidthFactor(WORD langId, int event) {
    // Tested before the language, so these two events keep their width in Japanese and Korean too.
    if (event == kNoticeVersion || event == kNoticeReboot) return 1.2;
    if (langId == 1041) return 0.9;
    if (langId == 1042) return 1.0;
    return 1.2;
}

// A reason's position in the list is its sub-code: 33 stands at index 3 and gives sub 3, whose
// second line is the password mismatch. When the result is false, both outputs are left untouched.
bool ClientNoticeForBye48(int reason, int* event, int* sub) {
    constexpr int kReasons[8] = {1, 2, 3, 33, 34, 35, 36, -2};
    for (int i = 0; i < 8; ++i)
        if (kReasons[i] == reason) {
            *event = kNoticeLoginEnded;
            *sub = i;
            return true;
        }
    if (reason == 37) {
        *event = kNoticeNoAuthority;
        *sub = 0;
        return true;
    }
    return false;
}

bool ClientPasswordMatches(CString& typed, const char* loginPassword) {
    const std::string& a = typed.str();
    const std::size_t nb = loginPassword ? std::strlen(loginPassword) : 0;
    const std::size_t n = a.size() > nb ? a.size() : nb;
    // Starting from the lengths keeps the zero padding below from hiding a difference: 2 against 3
    // characters gives 1, which no later step can clear. A null login password counts as empty.
    unsigned diff = static_cast<unsigned>(a.size() ^ nb);
    // Runs over the longer text and never leaves early; differences are only gathered in diff.
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < nb ? static_cast<unsigned char>(loginPassword[i]) : 0;
        diff |= static_cast<unsigned>(x ^ y);
    }
    // The wipe must follow the comparison, since a refers to this same string. Writing through
    // volatile keeps the compiler from dropping stores to memory about to be released.
    volatile char* p = typed.str().data();
    for (std::size_t i = 0; i < typed.str().size(); ++i) p[i] = 0;
    typed.Empty();
    return diff == 0;
}
