// What the remote setup reads of the recorder: the configuration summary (camera titles, covert
// channels, passwords, audio channel), the choice lists, the daylight-saving data and the clock.
#include <algorithm>
#include <cstring>

#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "protocol/ConnMessages.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"
#include "protocol/conn/Fields.h"

using conn::Field;
using conn::Wipe;

// The title is copied out under m_csState because RecvFn_DbChange rewrites the array under the
// same lock. A channel outside 0 to kMaxChannels - 1 gives an empty string.
CString CDvrConnection::CamTitle(int channel) const {
    if (channel < 0 || channel >= kMaxChannels) return CString();
    CCsGuard g(m_csState);
    return CString(Field(m_szCamTitle[channel], sizeof m_szCamTitle[channel]).c_str());
}

// Stores the recorder's configuration summary, then derives the hidden channels, passwords and
// audio channel from it. False comes back only when the payload could not be read; one of the
// wrong size is logged, changes none of these and still returns true.
bool CDvrConnection::RecvFn_DbChange(ProtocolHeader& h, PayloadSource& in) {
    using D = DbChangeRecord;
    D b;  // wipes itself
    const int n = h.PayloadSize();
    const bool read = ReadPayloadInto(in, h, b.Data(), static_cast<int>(b.Size()));
    if (read && n == static_cast<int>(D::kSize)) {
        const FamilyTraits& traits = TraitsOf(m_nModelFamily);
        // The clamp keeps the channel loops below inside arrays of kMaxChannels entries, whatever
        // count the connection holds.
        const int channels = std::clamp(m_nChannelNum.load(), 0, kMaxChannels);
        BYTE major, account;
        {
            CCsGuard g(m_csState);
            const Hello48AckRecord hello = LoginAnswer();
            major = hello.Get(Hello48AckRecord::product_major_ver);
            account = hello.Get(Hello48AckRecord::account);
            std::memcpy(m_DbChange, b.Data(), sizeof m_DbChange);
            // Must follow the memcpy, which would otherwise put the received word back over the
            // converted one.
            bo::WriteLE32(m_DbChange, b.Get(D::word0));
            for (int c = 0; c < channels; ++c) std::ranges::copy(b.Span(D::cam_title, c), m_szCamTitle[c]);
        }

        // The hidden flags stay as they are only when both values are 0; either one being non-zero
        // is enough to recompute them.
        if (!(major == 0 && account == 0)) {
            const int u = m_nAccountIndex;
            const bool covertView = GetRight(5, u) != 0;
            DWORD hidden[kMaxChannels] = {};
            bool changed = false;
            {
                CCsGuard g(m_csState);
                for (int c = 0; c < channels; ++c) {
                    const bool netLive = u >= 0 && u < 58 && m_NetLive[u][c] != 0;
                    // A channel is hidden when the account has no live right to it, or when it is
                    // covert and the account may not view covert channels. With the live right but
                    // no covert right, covert 1 gives 1 and covert 0 gives 0. An account index
                    // outside 0 to 57 hides every channel in the count.
                    hidden[c] = (!netLive || (!covertView && b.Get(D::covert, c) == 1)) ? 1 : 0;
                    changed |= hidden[c] != m_bHiddenPrev[c];
                }
            }
            for (int c = 0; c < channels; ++c) SetChannelHidden(c, static_cast<BYTE>(hidden[c]));
            // Runs after the new flags are set, and only if at least one differs from the previous
            // summary.
            if (changed) DropFramesOfOldHiddenFlags();
            CCsGuard g(m_csState);
            // Entries past the channel count are saved as 0, so a channel that appears later is
            // compared with "not hidden".
            std::memcpy(m_bHiddenPrev, hidden, sizeof hidden);
        }

        bool passwordChanged = false;
        {
            CCsGuard g(m_csState);
            if (traits.dbChangeLoginPassword && major == 0) {
                // The whole password follows the recorder's 8-byte field; no tail of the old one stays.
                Wipe(m_site.password.data(), m_site.password.size());
                std::ranges::copy(b.Span(D::login_password), m_site.password.data());
                passwordChanged = true;
            }
            // Wiped before the switch, so a family without an archive password ends with an empty
            // one and a shorter password keeps no tail of the old.
            Wipe(m_szArchivePass, sizeof m_szArchivePass);
            switch (traits.archivePassword) {
                case ArchivePassword::At540:
                    std::ranges::copy(b.Span(D::archive_password), m_szArchivePass);
                    break;
                case ArchivePassword::At541:
                    std::ranges::copy(b.Span(D::archive_password_541), m_szArchivePass);
                    break;
                case ArchivePassword::None:
                    break;
            }
        }
        if (traits.dbChangeAudioChannel) {
            const BYTE a = b.Get(D::audio_channel);
            // A byte of kMaxChannels or more becomes -1, so it can't be taken for a channel index.
            m_nDbAudioChannel = a < kMaxChannels ? a : -1;
        }
        // Called once m_csState is released; the flag carries the result out of the locked block.
        if (passwordChanged) RememberRecorderPassword();
    } else if (read) {
        DebugTrace("db change size : %d, Payload size : %d\n", static_cast<int>(D::kSize), n);
    }
    if (!read) return false;
    m_host.FillSiteChannels(m_nSlot, m_nChannelNum, m_hSiteItem);
    return true;
}

bool CDvrConnection::RecvFn_SysEtcInfo(ProtocolHeader& h, PayloadSource& in) {
    SysEtcInfoRecord r;
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(in, h, r.Data(), static_cast<int>(r.Size()))) return false;
    CCsGuard g(m_csState);
    // Cleared before the size check: a payload of the wrong size leaves zeros here, not the
    // previous lists.
    std::memset(m_SysEtcInfo, 0, sizeof m_SysEtcInfo);
    if (n == static_cast<int>(r.Size())) std::memcpy(m_SysEtcInfo, r.Data(), r.Size());
    return true;
}

bool CDvrConnection::RecvFn_SysEtcInfoEx(ProtocolHeader& h, PayloadSource& in) {
    using E = SysEtcInfoExRecord;
    E r;
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(in, h, r.Data(), static_cast<int>(E::kSize))) return false;
    const bool whole = n == static_cast<int>(E::kSize);
    if (!whole) {
        DebugTrace("SYS_ETC_INFO_EX size : %d\n", n);
        // A wrong-sized answer is stored as an empty record, which also sets both index tables to
        // 0.
        r.Clear();
    }
    CCsGuard g(m_csState);
    std::memcpy(m_SysEtcInfoEx, r.Data(), sizeof m_SysEtcInfoEx);
    // Each non-empty name gets its 1-based place among the non-empty names; an empty one 0.
    auto number = [&](const E::TextField& list, BYTE* index) {
        int count = 0;
        // Only the first byte decides whether a name is empty. Names "A", "", "B" get 1, 0, 2.
        for (int i = 0; i < E::kNames; ++i) index[i] = r.Span(list, i)[0] ? ++count : 0;
    };
    number(E::list_a, m_nEtcIndexA);
    number(E::list_b, m_nEtcIndexB);
    // A wrong-sized answer leaves this flag as it was.
    if (whole) m_bSysEtcInfoEx = 1;
    return true;
}

bool CDvrConnection::RecvFn_DstInfo(ProtocolHeader& h, PayloadSource& in) {
    DstInfoRecord r;
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(in, h, r.Data(), static_cast<int>(r.Size()))) return false;
    // Unlike the choice lists, the daylight-saving data keeps its previous content when the size
    // is wrong.
    if (n == static_cast<int>(DstInfoRecord::kSize)) {
        CCsGuard g(m_csState);
        std::memcpy(m_DstInfo, r.Data(), r.Size());
        bo::WriteLE32(m_DstInfo, r.Get(DstInfoRecord::word0));  // word 0 in host order
    }
    return true;
}

bool CDvrConnection::RecvFn_DvrTimeAck(ProtocolHeader& h, PayloadSource& in) {
    if (m_nGeneration == 0) {
        // The older answer carries the time in the header; a payload all the same is read past.
        if (h.PayloadSize() > 0 && !in.Drain(h.PayloadSize())) return false;
        Post(PostTarget::OldSetupPage, WM_DVR_TIME, static_cast<WPARAM>(h.Word3()), 0);
        return true;
    }
    DvrTimeAckRecord r;
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(in, h, r.Data(), static_cast<int>(r.Size()))) return false;
    // Only a payload shorter than the record is turned away: nothing is posted, yet the message
    // counts as handled.
    if (n < static_cast<int>(r.Size())) {
        DebugTrace("DVR_TIME_ACK size : %d\n", n);
        return true;
    }
    Post(PostTarget::RemoteSetup, WM_DVR_TIME, static_cast<WPARAM>(r.Get(DvrTimeAckRecord::time)), 0);
    return true;
}
