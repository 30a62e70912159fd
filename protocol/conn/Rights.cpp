// The recorder's user rights: the rights records, the logged-in user's place in them and what a
// change of rights closes, per-user live and preset rights.
#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

#include "platform/base/DebugTrace.h"
#include "protocol/ConnMessages.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"
#include "protocol/conn/Fields.h"

using conn::Field;
using conn::Wipe;

namespace {

// Keeps the recorder's rights tables current and acts on what they mean for the logged-in user.
// Two handlers decode the rights records into m_Rights, look the user up by name without regard to
// case (an empty login name matches nobody) and adopt the column and password they find. A user
// named without rights 6 and 8 is stopped through EndWithoutAuthority; for an accepted user
// ApplyAccountRights closes or updates the windows that depend on the rights. The handlers fill
// the tables under m_csState and post window messages after releasing it, so table and index must
// be in place before ApplyAccountRights reads them back.
bool SameUser(const char* user, const void* id, std::size_t idSize) {
    if (!user[0]) return false;
    const std::string other = Field(id, idSize);
    return strcasecmp(user, other.c_str()) == 0;
}

// The recorder names the user without the right to log in.
void EndWithoutAuthority(CDvrConnection& c, const char* what) {
    DebugTrace("%s... CurID:%d, no authority\n", what, c.m_nSlot);
    c.m_bStopRecv = 1;  // a requested stop: the slot is not marked lost, no reconnect follows
    c.Post(PostTarget::Main, WM_ERROR_NOTICE, 0, NoticeParam(c.m_nSlot, 15, 0));
}

}  // namespace

// The raw records are wiped along with the password table because they carry the same passwords.
// Each length comes from sizeof on the member, so a member turned into a pointer would have just
// its first few bytes cleared.
CDvrConnection::SecretWiper::~SecretWiper() {
    Wipe(owner->m_szArchivePass, sizeof owner->m_szArchivePass);
    Wipe(owner->m_DbChange, sizeof owner->m_DbChange);
    Wipe(owner->m_RightsPassword, sizeof owner->m_RightsPassword);
    Wipe(owner->m_RightsRecord, sizeof owner->m_RightsRecord);
    Wipe(owner->m_RightsRecordEx, sizeof owner->m_RightsRecordEx);
}

// A row or user outside the table reads as "not granted", so callers may pass an index that has
// not been settled yet without checking it first.
BYTE CDvrConnection::GetRight(int row, int user) const {
    if (row < 0 || row >= kRightRows || user < 0 || user >= kRightUsers) return 0;
    CCsGuard g(m_csState);
    return m_Rights[row][user];
}

// The column is m_nAccountIndex, which the two rights handlers set once they have accepted the
// user.
BYTE CDvrConnection::AccountRight(int row) const {
    return GetRight(row, m_nAccountIndex);
}

void CDvrConnection::RememberRecorderPassword() {
    // A reconnect logs in with the slot record's password, so it follows the recorder's.
    ConnSlotRecord r = m_host.GetSlotRecord(m_nSlot);
    // r is a local copy, so the new password takes effect through SetSlotRecord alone. The state
    // and slot tests keep it from being written into a record that does not belong to this
    // connection.
    if (r.state == 1 && r.slot == m_nSlot) {
        CCsGuard g(m_csState);
        r.login.password = m_site.password;
        m_host.SetSlotRecord(m_nSlot, r);
    }
}

void CDvrConnection::ApplyAccountRights() {
    const bool setup = AccountRight(1), play = AccountRight(2), backup = AccountRight(3),
               ptz = AccountRight(4), covertView = AccountRight(5);
    const WPARAM slot = static_cast<WPARAM>(m_nSlot);
    if (!setup) Post(PostTarget::RemoteSetup, WM_CLOSE_WINDOW, slot, 0);

    // Under the older rules the play right alone decides about the panel. OlderBelowV11 takes that
    // path for a login answer of version 1.0 and leaves it from 1.1 on.
    const RightsRules rules = TraitsOf(m_nModelFamily).rightsRules;
    bool olderRules;
    {
        CCsGuard g(m_csState);
        olderRules = rules == RightsRules::Older ||
                     (rules == RightsRules::OlderBelowV11 && !LoginAnswer().VersionAtLeast(1, 1));
    }
    // The remote panel serves one recorder at a time; lParam names the slot whose rights changed.
    const LPARAM who = static_cast<LPARAM>(m_nSlot);
    if (olderRules) {
        if (!play) Post(PostTarget::RemotePanel, WM_CLOSE_WINDOW, slot, 0);
    } else if (!play && !backup) {
        // With neither play nor backup the panel has no use left, so it is closed together with
        // the window that goes with it: the sub panel if m_bPanelEx is set, else the search
        // window.
        if (m_bPanelEx)
            Post(PostTarget::RemotePanelSub, WM_CLOSE_WINDOW, slot, 0);
        else
            Post(PostTarget::SearchWindow, WM_CLOSE_WINDOW, slot, 0);
        Post(PostTarget::RemotePanel, WM_CLOSE_WINDOW, slot, 0);
    } else if (!play) {
        if (m_bPanelEx) Post(PostTarget::RemotePanelSub, WM_CLOSE_WINDOW, slot, 0);
        // WPARAM tells the panel what is missing: 1 for play, 2 for backup, 0 for neither. A user
        // with play = 0 and backup = 1 therefore keeps the panel and gets 1.
        Post(PostTarget::RemotePanel, WM_RIGHT_CHANGED, 1, who);
    } else if (!backup) {
        Post(PostTarget::RemotePanel, WM_RIGHT_CHANGED, 2, who);
    } else {
        Post(PostTarget::RemotePanel, WM_RIGHT_CHANGED, 0, who);
    }
    if (!play && m_bRemotePlayOn) RemotePlayStop();
    // Without the search right no page may be reopened from where a play began.
    if (!play) ClearPlayOrigin();
    if (!ptz) Post(PostTarget::PtzWindow, WM_CLOSE_WINDOW, slot, 0);

    // With the covert right present this block is skipped and the channels' hidden flags stay as
    // they are.
    if (!covertView) {
        const int channels = std::clamp(m_nChannelNum.load(), 0, kMaxChannels);
        bool any = false;
        for (int c = 0; c < channels; ++c) {
            BYTE covert;
            {
                CCsGuard g(m_csState);
                // Only the value 1 marks a covert channel; other values count as visible. The lock
                // covers just this read and is released before SetChannelHidden is called.
                covert = m_DbChange[DbChangeRecord::covert.f.Offset(c, 0)] == 1 ? 1 : 0;
            }
            SetChannelHidden(c, covert);
            any |= covert != 0;
        }
        // Done once, after the last flag is set, so that frames queued under the old flags go in
        // one sweep.
        if (any) DropFramesOfOldHiddenFlags();
    }
}

// Reads one of two record layouts, chosen by the model family. The result is false only when the
// payload could not be read; a payload of the wrong size is logged, ignored and still answered
// with true.
bool CDvrConnection::RecvFn_RightChange(ProtocolHeader& h, PayloadSource& in) {
    using W = RightsRecordN2150;
    using O = RightsRecord;
    const bool n2150 = TraitsOf(m_nModelFamily).rightsN2150Form;
    W w;  // both wipe themselves
    O o;
    const int want = static_cast<int>(n2150 ? W::kSize : O::kSize);
    const int n = h.PayloadSize();
    const bool read = ReadPayloadInto(in, h, n2150 ? w.Data() : o.Data(), want);
    {
        CCsGuard g(m_csState);
        // Cleared before the size check, so after a failed read or a wrong size the stored record
        // is all zero. It also stays zero for the N2150 form, which does not fill it.
        std::memset(m_RightsRecord, 0, sizeof m_RightsRecord);
    }
    if (!read || n != want) {
        if (read) DebugTrace("right change size : %d, Payload size : %d\n", want, n);
        return read;
    }

    int found = -1;
    // A copy of the user's rights, so that the decision after the lock is released does not depend
    // on the shared table.
    BYTE own[kRightRows] = {};
    {
        CCsGuard g(m_csState);
        if (n2150) {
            // This form describes the table completely, so old entries are removed first; columns
            // from W::kUsers on end up without rights or names.
            for (auto& row : m_Rights) row.fill(0);
            std::memset(m_RightsUserID, 0, sizeof m_RightsUserID);
            Wipe(m_RightsPassword, sizeof m_RightsPassword);
            for (int u = 0; u < W::kUsers; ++u) {
                for (int r = 0; r < kRightRows; ++r) m_Rights[r][u] = w.Right(r, u) ? 1 : 0;
                std::ranges::copy(w.Span(W::user_id, u), m_RightsUserID[u]);
                std::ranges::copy(w.Span(W::password, u), m_RightsPassword[u]);
                // If a name occurs twice, the first column wins.
                if (found < 0 && SameUser(m_site.user, w.Span(W::user_id, u).data(), kRightsIdSize))
                    found = u;
            }
            if (found >= 0)
                for (int r = 0; r < kRightRows; ++r) own[r] = m_Rights[r][found];
        } else {
            std::memcpy(m_RightsRecord, o.Data(), sizeof m_RightsRecord);
            // Only columns 0 to 5 are filled from this record; from 6 on they belong to the
            // extended record, which RecvFn_RightChange2 stores starting there.
            for (int r = 0; r < kRightRows; ++r)
                for (int u = 0; u < 6; ++u) m_Rights[r][u] = o.Get(O::right, r, u) ? 1 : 0;
            for (int u = 0; u < 6; ++u) {
                std::ranges::copy(o.Span(O::user_id, u), m_RightsUserID[u]);
                std::ranges::copy(o.Span(O::password, u), m_RightsPassword[u]);
            }
            for (int i = 0; i < O::kUsers && found < 0; ++i)
                if (SameUser(m_site.user, o.Span(O::user_id, i).data(), kRightsIdSize)) found = i;
            if (found >= 0) {
                // The user's rights come from the user's own column, also for users 6 and 7, whose
                // entries in the program's table are otherwise the extended record's.
                for (int r = 0; r < kRightRows; ++r) own[r] = o.Get(O::right, r, found) ? 1 : 0;
                // An accepted user at 6 or 7 borrows that column. For found = 7, column 7 takes
                // this record's rights, name and password, and RecvFn_RightChange2 spares it as
                // long as its own record does not name the user.
                if (found >= 6 && own[6] && own[8]) {
                    for (int r = 0; r < kRightRows; ++r) m_Rights[r][found] = own[r];
                    std::ranges::copy(o.Span(O::user_id, found), m_RightsUserID[found]);
                    std::ranges::copy(o.Span(O::password, found), m_RightsPassword[found]);
                }
            }
        }
        // Rights 6 and 8 are both required before index, source and password change; a refused
        // user leaves the three as they were.
        if (found >= 0 && own[6] && own[8]) {
            m_nAccountIndex = found;
            m_nAccountSource = 1;
            const BYTE* pw = n2150 ? w.Span(W::password, found).data() : o.Span(O::password, found).data();
            // The whole field is wiped before 8 bytes are copied, so a longer old password leaves
            // no tail behind.
            Wipe(m_site.password.data(), m_site.password.size());
            std::memcpy(m_site.password.data(), pw, 8);
        }
    }
    if (found >= 0 && !(own[6] && own[8])) {
        EndWithoutAuthority(*this, "RIGHT_CHANGE");
        return true;
    }
    // Also reached when the record does not name the user: the earlier index is kept, but the
    // rights in its column may just have changed.
    ApplyAccountRights();
    return true;
}

// Unlike RecvFn_RightChange, a failed read or a wrong size leaves the stored extended record and
// the table untouched.
bool CDvrConnection::RecvFn_RightChange2(ProtocolHeader& h, PayloadSource& in) {
    using X = RightsRecordEx;
    X b;  // wipes itself
    const int n = h.PayloadSize();
    const bool read = ReadPayloadInto(in, h, b.Data(), static_cast<int>(X::kSize));
    if (!read || n != static_cast<int>(X::kSize)) {
        if (read) DebugTrace("right change2 size : %d, Payload size : %d\n", static_cast<int>(X::kSize), n);
        return read;
    }
    // The program keeps 21 of the record's users, from its own user 6.
    constexpr int kUsers = 21, kFirst = 6;
    int found = -1;
    for (int i = 0; i < kUsers && found < 0; ++i)
        if (SameUser(m_site.user, b.Span(X::user_id, i).data(), kRightsIdSize)) found = i;
    bool granted = false;
    {
        CCsGuard g(m_csState);
        std::memcpy(m_RightsRecordEx, b.Data(), sizeof m_RightsRecordEx);
        // A user the older record placed at 6 or 7 keeps that column unless this record names the user.
        const int keep = (found < 0 && m_nAccountSource == 1) ? m_nAccountIndex.load() : -1;
        for (int i = 0; i < kUsers; ++i) {
            // Record user i goes to column 6 + i, so i = 0 lands in 6 and i = 20 in 26.
            const int u = kFirst + i;
            if (u == keep) continue;
            for (int r = 0; r < kRightRows; ++r) m_Rights[r][u] = b.Get(X::right, r, i) ? 1 : 0;
            std::ranges::copy(b.Span(X::user_id, i), m_RightsUserID[u]);
            std::ranges::copy(b.Span(X::password, i), m_RightsPassword[u]);
        }
        if (found >= 0) {
            // Reading the table back is sound here: when the user was found, keep is -1 and the
            // user's column has just been written.
            granted = m_Rights[6][kFirst + found] && m_Rights[8][kFirst + found];
            if (granted) {
                m_nAccountIndex = kFirst + found;
                m_nAccountSource = 2;
                Wipe(m_site.password.data(), m_site.password.size());
                std::memcpy(m_site.password.data(), b.Span(X::password, found).data(), 8);
            }
        }
    }
    // The table is updated, but a record that does not name the user changes neither the account
    // nor the windows.
    if (found < 0) return true;
    if (!granted) {
        EndWithoutAuthority(*this, "RIGHT_CHANGE2");
        return true;
    }
    ApplyAccountRights();
    return true;
}

bool CDvrConnection::RecvFn_NetLiveChange(ProtocolHeader& h, PayloadSource& in) {
    using L = NetLiveRecord;
    // Decoded into a local record before the lock is taken, so a slow payload does not hold up
    // m_csState, and a failed read keeps the old table.
    L r;
    if (!ReadPayloadInto(in, h, r.Data(), static_cast<int>(r.Size()))) return false;
    // A shorter payload leaves the rest of the table at 0.
    CCsGuard g(m_csState);
    for (int u = 0; u < L::kUsers; ++u)
        for (int c = 0; c < L::kChannels; ++c) m_NetLive[u][c] = r.Get(L::live, u, c);
    return true;
}

bool CDvrConnection::RecvFn_RightPresetChange(ProtocolHeader& h, PayloadSource& in) {
    RightPresetRecord r;
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(in, h, r.Data(), static_cast<int>(r.Size()))) return false;
    CCsGuard g(m_csState);
    // Cleared first because only a payload of the exact size is accepted; with another size the
    // entries stay 0.
    std::memset(m_PresetRights, 0, sizeof m_PresetRights);
    if (n == static_cast<int>(r.Size()))
        for (int u = 0; u < static_cast<int>(r.Size()); ++u)
            m_PresetRights[u] = r.Get(RightPresetRecord::preset, u);
    return true;
}
