// The login: the older and the newer hello answers, the model and its feature flags, the camera names
// and channel states they bring, and the recorder's refusals.
#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "platform/resources/ResourceStrings.h"
#include "protocol/ConnMessages.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"
#include "resources/ResourceIds.h"

// Turns a hello answer into the connection's login state. The older answer sets m_nGeneration to 0
// and is finished in one pass. The newer one sets it to 1 and goes through product lookup,
// component slots, acceptance, camera names, channel count and flags in that order, because the
// later steps read m_nModelFamily and m_hello_480 as the earlier ones left them. Both end by
// setting m_nLoginState to 2, filling the site tree and the slot record and posting to the health
// check. The Bye handlers clear m_bLoggedIn instead.
void CDvrConnection::LoadCameraNames() {
    char titles[kSiteCameraNames][kSiteCameraNameSize];
    std::memset(titles, 0, sizeof titles);
    m_host.FindSiteCameraNames(m_site.host, m_site.name, titles);
    CCsGuard g(m_csState);
    for (int i = 0; i < kMaxChannels; ++i) {
        // Forces an end on a name that fills its whole field, since CopyText is given no source
        // length.
        titles[i][kSiteCameraNameSize - 1] = 0;
        CopyText(m_szCameraName[i], sizeof m_szCameraName[i], titles[i]);
        m_strCameraName[i] = m_szCameraName[i];
    }
}

bool CDvrConnection::RecvFn_OldHello(ProtocolHeader& h, PayloadSource& in, int bAdmin) {
    m_bLoggedIn = 1;
    m_nGeneration = 0;
    m_nUserLevel = bAdmin ? 1 : 2;
    DebugTrace(bAdmin ? "CONNECT_ADMIN...%d\n" : "CONNECT_USER...%d\n", m_nSlot);
    m_bStopHelloWatch = 1;

    const int n = h.PayloadSize();
    int channels = 0;
    bool recording = false;
    {
        CCsGuard g(m_csState);
        std::memset(m_OldHello, 0, sizeof m_OldHello);
        // The payload size alone picks the layout. The short form brings just the channel count
        // and the recording flag, so m_OldHello stays zeroed after it; any other size is read as
        // the long form.
        if (n == static_cast<int>(OldHelloShortRecord::kSize)) {
            using S = OldHelloShortRecord;
            S r;
            if (!in.Read(r.Data(), static_cast<int>(r.Size()))) return false;
            channels = static_cast<int>(r.Get(S::channel_count));
            recording = r.Get(S::recording) == 1;
        } else {
            using L = OldHelloRecord;
            L r;
            // At most the record; anything longer is read past so the stream stays in step.
            if (!ReadPayloadInto(in, h, r.Data(), static_cast<int>(r.Size()))) return false;
            std::memcpy(m_OldHello, r.Data(), r.Size());
            // The words arrive big-endian and are kept little-endian: 00 00 00 04 is stored as 04
            // 00 00 00, so later readers use ReadLE32 on m_OldHello. Bytes outside kWordOffsets
            // stay as received.
            for (int off : L::kWordOffsets) bo::WriteLE32(m_OldHello + off, bo::ReadBE32(r.Data() + off));
            for (int i = 0; i < L::kNames; ++i) std::ranges::copy(r.Span(L::name, i), m_szOldNames[i]);
            channels = static_cast<int>(r.Get(L::channel_count));
            recording = r.Get(L::recording) == 1;
        }
    }
    // The count bounds per-channel work, so 0 becomes 1 and anything above kMaxChannels becomes
    // kMaxChannels.
    m_nChannelNum = std::clamp(channels, 1, kMaxChannels);
    m_bRecording = recording ? 1 : 0;
    m_nLoginState = 2;
    m_host.FillSiteChannels(m_nSlot, m_nChannelNum, m_hSiteItem);
    ProgramLog(kLogLogin);
    ConnectionEvent(LoadResString(IDS_CONNECTED), "", m_site.user, 0);
    FillSlotRecord();
    Post(PostTarget::HealthCheck, WM_CONN_STATE_CHANGED, static_cast<WPARAM>(m_nSlot), 0);
    return true;
}

// Builds a new record from the stored bytes at each call. Changing the result does not change
// m_hello_480; RecvFn_Hello48Ack copies its corrected record back for that reason.
Hello48AckRecord CDvrConnection::LoginAnswer() const {
    Hello48AckRecord r;
    r.Load(m_hello_480, sizeof m_hello_480);
    return r;
}

// Derives the flags from the model family and the stored hello, so both must be final before the
// call.
void CDvrConnection::SetLoginFlags() {
    const LoginFlags f = LoginFlagsFor(TraitsOf(m_nModelFamily), LoginAnswer());
    m_bProductV11 = f.productV11;
    m_bProductV12 = f.productV12;
    m_bPanelEx = f.panelEx;
    m_bFuncB1 = f.funcB1;
    m_bFuncB3 = f.funcB3;
    m_bSubVariant = f.subVariant;
    m_bFuncB2 = f.funcB2;
    m_bFuncB3Setup = f.funcB3Setup;
    m_bNotVariant5 = f.notVariant5;
    m_bSerialPort = f.variant5r2;  // hello bytes 14 and 15 are 5 and 2
    m_bFunc2B0 = f.func2B0;
    m_bFunc2B1 = f.func2B1;
    m_bFunc2B2 = f.func2B2;
    m_bFuncB4 = f.funcB4;
}

void CDvrConnection::BuildChannelStates() {
    const CString ch = LoadResString(IDS_CH);
    const CString on = LoadResString(IDS_CONNECTED), off = LoadResString(IDS_DISCONNECTED);
    // Taken from the stored hello, not from m_nChannelNum. Channels at or past this count get an
    // empty text.
    const int n = LoginAnswer().Get(Hello48AckRecord::channel_num);
    CCsGuard g(m_csState);
    for (int i = 0; i < kMaxChannels; ++i) {
        if (i >= n) {
            m_strChannelState[i].Empty();
            continue;
        }
        CString head;
        head.Format("%s%02d:", static_cast<const char*>(ch), i + 1);
        // Index 2 of a connected camera gives a space, the IDS_CH text, "03:" and the
        // IDS_CONNECTED text.
        m_strChannelState[i].Format(" %s%s", static_cast<const char*>(head),
                                    static_cast<const char*>(m_bCamConnected[i] ? on : off));
    }
}

bool CDvrConnection::RecvFn_Hello48Ack(ProtocolHeader& h, PayloadSource& in) {
    using H = Hello48AckRecord;
    m_bLoggedIn = 1;
    m_nGeneration = 1;
    m_bStopHelloWatch = 1;
    const int n = h.PayloadSize();
    if (n > 0) {
        std::vector<BYTE> buf(static_cast<std::size_t>(n));
        if (!in.Read(buf.data(), n)) return false;
        // A payload of another size is consumed and traced, but leaves the family and the stored
        // hello as they were; the steps below then work on those.
        if (n == static_cast<int>(H::kSize)) {
            H hello;
            hello.Load(buf.data(), buf.size());
            DWORD vers[H::kFirmCount];
            for (int i = 0; i < H::kFirmCount; ++i) vers[i] = hello.Get(H::FirmVer, i);
            // An unknown product number leaves m_nModelFamily unchanged, and the acceptance check
            // below then judges that earlier family.
            if (const FamilyTraits* f = FamilyByProduct(hello.Get(H::product_number))) {
                m_nModelFamily = f->id;
                if (f->loginTrace) DebugTrace("%s", f->loginTrace);
            } else {
                DebugTrace("Unknown product...\n");
            }
            const std::span<const ComponentSlot> order = TraitsOf(m_nModelFamily).componentSlots;
            if (!order.empty()) {
                // The program's component slots; the others stay empty.
                const H answer = hello;
                DWORD from[H::kFirmCount];
                std::memcpy(from, vers, sizeof from);
                std::memset(vers, 0, sizeof vers);
                for (int i = 0; i < H::kFirmCount; ++i)
                    std::ranges::fill(hello.Span(H::FirmName, i), BYTE(0));
                // Name and version move together: an entry with from 3 and slot 1 puts what the
                // recorder sent at 3 into 1. The sources are the copies in answer and from,
                // because hello and vers have just been cleared.
                for (const ComponentSlot& c : order) {
                    std::ranges::copy(answer.Span(H::FirmName, c.from),
                                      hello.Span(H::FirmName, c.slot).begin());
                    vers[c.slot] = from[c.from];
                }
            }
            // The version words are kept in host order.
            for (int i = 0; i < H::kFirmCount; ++i) bo::WriteLE32(hello.Span(H::FirmVer, i).data(), vers[i]);
            CCsGuard g(m_csState);
            std::memcpy(m_hello_480, hello.Data(), H::kSize);
            std::memcpy(m_FirmVer, vers, sizeof m_FirmVer);
        } else {
            DebugTrace("hello_480 size : %d, Payload size : %d\n", static_cast<int>(H::kSize), n);
        }
    }
    m_bQuietClose = 0;
    const int fam = m_nModelFamily;
    // Tested before names, flags and m_nLoginState are touched, so a refused family never gets the
    // logged-in mark from this answer.
    if (!TraitsOf(fam).acceptedAtLogin) {
        // The receive loop's end posts the one WM_CONN_CLOSED; the slot is not marked lost.
        m_bLoggedIn = 0;
        ConnectionEvent(LoadResString(IDS_DISCONNECTED), LoadResString(IDS_VERSION_MISMATCH), "", 1);
        m_bQuietClose = 1;
        return false;
    }
    LoadCameraNames();
    H hello = LoginAnswer();
    int ch = hello.Get(H::channel_num);
    // Counts other than 4, 8 and 16 become 16, so 0 or 6 gives 16. The result is written back to
    // m_hello_480 because SetLoginFlags and BuildChannelStates read the hello from there and must
    // agree with m_nChannelNum.
    if (ch != 4 && ch != 8 && ch != 16) ch = 16;
    hello.Set(H::channel_num, static_cast<BYTE>(ch));
    {
        CCsGuard g(m_csState);
        std::memcpy(m_hello_480, hello.Data(), H::kSize);
    }
    m_nChannelNum = ch;
    // The flags before the logged-in mark: a window that sees the mark reads them at once.
    SetLoginFlags();
    m_nLoginState = 2;
    // The channel count is known: the site tree shows the channels (their titles come with DB_CHANGE).
    m_host.FillSiteChannels(m_nSlot, m_nChannelNum, m_hSiteItem);
    ProgramLog(kLogLogin);
    ConnectionEvent(LoadResString(IDS_CONNECTED), "", m_site.user, 0);
    // A nonzero id means the thread already exists, so a repeated hello starts no second one. The
    // event and the flag are reset before the start; otherwise the new thread could meet a stop
    // left over from an earlier one. If the start fails, the flag goes back to 1.
    if (m_nKeepAliveThreadID == 0) {
        m_evKeepAliveStop.ResetEvent();
        m_bStopKeepAlive = 0;
        if (!StartThread([this] { Thread_KeepAlive(); }, &m_nKeepAliveThreadID)) m_bStopKeepAlive = 1;
    }
    FillSlotRecord();
    BuildChannelStates();
    Post(PostTarget::HealthCheck, WM_CONN_STATE_CHANGED, static_cast<WPARAM>(m_nSlot), 0);
    return true;
}

bool CDvrConnection::RecvFn_Bye(ProtocolHeader& h, PayloadSource& in) {
    // Cleared before the payload is read, so the connection counts as logged out even when the
    // result code is unreadable.
    m_bLoggedIn = 0;
    const int r = ReadResultCode(in, h, "RecvFn_Bye");
    if (r == kResultUnreadable) return false;
    ProgramLog(kLogLoginFailed);
    return true;
}

bool CDvrConnection::RecvFn_Bye48(ProtocolHeader& h, PayloadSource& in) {
    m_bStopHelloWatch = 1;
    m_bLoggedIn = 0;
    const int reason = ReadResultCode(in, h, "RecvFn_Bye48");
    if (reason == kResultUnreadable) return false;
    static const struct {
        int reason;
        UINT id;
    } kReasons[] = {{1, IDS_SYSTEM_ERROR_DOTS},  {2, IDS_SYSTEM_BUSY_DOTS},       {3, IDS_NETWORK_ERROR},
                    {33, IDS_PASSWORD_MISMATCH}, {34, IDS_LOGGED_USER},           {35, IDS_INVALID_ID},
                    {36, IDS_EXCEED_ID},         {37, IDS_NO_AUTHORITY_TO_ACCESS}};
    bool known = false;
    // A listed reason is reported with its text: 33 gives IDS_PASSWORD_MISMATCH. An unlisted one,
    // such as 4, is just traced. The failed login goes to the program log in both cases.
    for (const auto& r : kReasons)
        if (r.reason == reason) {
            ConnectionEvent(LoadResString(IDS_DISCONNECTED), LoadResString(r.id), LoadResString(IDS_SYSTEM),
                            1);
            known = true;
        }
    if (!known) DebugTrace("RecvFn_Bye48... %d\n", reason);
    ProgramLog(kLogLoginFailed);
    return true;
}
