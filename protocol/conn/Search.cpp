// The remote panel's answers: months and days with recordings, events (whole and by page), logs,
// system and status information, and the older generation's interval lists; and the opening of the
// panel itself. Answers come in fragments and are handed over whole, at the last one.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "records/CommandCodes.h"
#include "protocol/ConnMessages.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"
#include "records/Search.h"

namespace {

// Feeds the open remote panel with the recorder's answers and sends its requests. SendPanelRequest
// prepares the panel and sends; the answer handlers append fragments to the panel's buffer through
// GatherPanelFragment and, at the last one, hand records over or post a result message, while
// refusals are turned into notices by table. m_csPanel guards the panel pointer, and where
// m_csState is needed as well it is taken inside m_csPanel, an order new code has to keep. Status
// answers are shared with the health check and sorted by the queue of askers. The older interval
// lists bypass the panel and go to the main window as an array.
constexpr int kMonthSize = static_cast<int>(SearchMonthRecord::kSize);
constexpr int kDay24 = static_cast<int>(TimeRangePayload::kSize);
constexpr int kDay12 = static_cast<int>(DayRangeRecord6::kSize);
constexpr int kPagePrefix = static_cast<int>(EventPagePrefix::kSize);

// The rights rows the panel needs.
constexpr int kSearchRight = 2, kBackupRight = 3;

// A refusal's code and the notice it raises; detail -1 ends a table.
struct NoticeRow {
    int code, kind, detail;
};
// Code 83 has no row here because the month refusals treat it as an empty month; the day tables
// below do raise a notice for it.
constexpr NoticeRow kMonthNotices[] = {{1, 6, 0}, {53, 6, 4}, {86, 6, 3}, {98, 6, 6}, {0, 0, -1}};
constexpr NoticeRow kDayNotices[] = {{1, 6, 0}, {53, 6, 4}, {83, 4, 0}, {98, 6, 6}, {0, 0, -1}};
constexpr NoticeRow kTransDayNotices[] = {{1, 6, 0},  {53, 6, 4}, {83, 4, 0},
                                          {86, 6, 3}, {98, 6, 6}, {0, 0, -1}};
constexpr NoticeRow kInfoNotices[] = {{1, 6, 0}, {83, 4, 0}, {86, 6, 3}, {0, 0, -1}};

// The search stops at the row with detail -1, so a table without that last row would be read past
// its end. A code that is not listed gives nullptr, and NoticeFrom then posts nothing.
const NoticeRow* FindNotice(const NoticeRow* table, int code) {
    for (const NoticeRow* r = table; r->detail >= 0; ++r)
        if (r->code == code) return r;
    return nullptr;
}

bool DayRecords12(int family) {
    return family == MF_N2150;
}

// Capacities: MB below 1025, then whole GB below 1025, then TB with two decimals.
CString CapacityText(DWORD mb) {
    // Worked values: 1024 stays "1024 MByte", 1025 becomes "1 GByte" because the division drops
    // the rest, and 2000000 gives g = 1953, shown as "1.91 TByte".
    char buf[32];
    if (mb < 1025) {
        std::snprintf(buf, sizeof buf, "%5d MByte", static_cast<int>(mb));
    } else {
        const DWORD g = mb / 1024;
        if (g < 1025)
            std::snprintf(buf, sizeof buf, "%5d GByte", static_cast<int>(g));
        else
            std::snprintf(buf, sizeof buf, "%6.2f TByte", static_cast<double>(g) / 1024.0);
    }
    return CString(buf);
}

// The position is the number the recorder sends, 0 to 5, so the order must not change.
const char* const kRecordKindText[6] = {"Normal (TL) Recording", "Alarm Recording",
                                        "Motion Recording",      "Schedule Recording",
                                        "Audio Event Recording", "Duration Recording"};

// Some families report a state for each channel; the others send one record kind for the whole
// recorder plus a mask of the channels that are recording.
const char* ChannelRecordText(int family, const StatusInfoRecord& s, int channel) {
    const int state = s.Get(StatusInfoRecord::channel_state, channel);
    switch (family) {
        case MF_S7000:
        case MF_VX3020:
            return state == 0 ? "No Recording" : state == 1 ? "Continuous Recording" : "Event Recording";
        case MF_N2150:
            return state <= 5 ? kRecordKindText[state] : "No Recording";
        default: {
            const DWORD kind = s.Get(StatusInfoRecord::record_kind);
            // Channel 3 is tested with 1 << 3 = 8. The kind is checked as well, because a value
            // above 5 would index past the text table.
            if (!(s.Get(StatusInfoRecord::record_mask) & (1u << channel)) || kind > 5) return "No Recording";
            return kRecordKindText[kind];
        }
    }
}

}  // namespace

void CDvrConnection::PostNotice(int kind, int detail) {
    Post(PostTarget::Main, WM_ERROR_NOTICE, 0, NoticeParam(m_nSlot, kind, detail));
}

// ---- the panel ---------------------------------------------------------------------------------------

bool CDvrConnection::OpenRemotePanel(int slot, BOOL bWithTime, DWORD start, DWORD end) {
    // The result does not say whether the panel opened. True means that the connection was closed
    // during the run and is left to the caller; refusals and ordinary endings return false.
    if (m_host.IsRemoteSetupActive()) return false;
    const int family = m_nModelFamily;
    BYTE major, minor, account;
    {
        CCsGuard g(m_csState);
        const Hello48AckRecord hello = LoginAnswer();
        major = hello.Get(Hello48AckRecord::product_major_ver);
        minor = hello.Get(Hello48AckRecord::product_minor_ver);
        account = hello.Get(Hello48AckRecord::account);
    }
    const bool k7000Like = family == MF_K7000 || family == MF_M7000;
    const bool search = AccountRight(kSearchRight) != 0, backup = AccountRight(kBackupRight) != 0;
    auto refuse = [&] { Post(PostTarget::Main, WM_ERROR_NOTICE, 0, NoticeParam(slot, 15, 0)); };
    bool rightsCase = false;
    // With major version 0 these two families are judged by the account value of the login answer,
    // not by the rights table: 0 and 2 may open the panel.
    if (k7000Like && major == 0) {
        // A refusal ends here: the panel does not open behind the notice.
        if (account != 0 && account != 2) return refuse(), false;
    } else if ((k7000Like && (major > 1 || (major == 1 && minor > 0))) ||
               (!k7000Like && family != MF_S5030)) {
        // Here either right opens the panel. The case covers K7000 and M7000 from version 1.1 on,
        // and the other families except S5030.
        rightsCase = true;
        if (!search && !backup) return refuse(), false;
        // A user with the backup right alone gets no second way in while a transfer is running;
        // this ends without a notice.
        if (!search && m_bTransferOn) return false;
    } else if (!search) {
        // What remains is S5030 and the 7000 families at version 1.0, where the search right is
        // required and backup does not replace it.
        return refuse(), false;
    }

    {
        CCsGuard g(m_csPanel);
        if (m_pRemotePanel) {
            // A box that ran inside the ending panel's loop (the "No data!" retry after a play) asks
            // while that run is still further down this thread's stack: the run opens the panel again
            // once it has returned.
            if (m_pRemotePanel->Ending()) m_PanelReopen = {true, bWithTime, start, end};
            return false;
        }
    }
    IRemotePanel* panel = m_host.CreateRemotePanel(m_nSlot);
    if (!panel) return false;
    // Set before the panel is published and run, so it starts with the requested range.
    if (rightsCase && bWithTime && family != MF_P7000 && family != MF_P6000) panel->SetPresetTime(start, end);
    {
        CCsGuard g(m_csPanel);
        // Published before RunModal, because the answer handlers and SendPanelRequest reach the
        // panel through this pointer alone.
        m_pRemotePanel = panel;
    }
    // 1 means a run is in progress; KeepForPanelRun raises it to 2 when a close arrives meanwhile.
    m_nPanelRun = 1;
    m_PanelReopen = {};
    // Blocks until the panel ends. m_csPanel must not be held here, or the receive thread could
    // not deliver an answer.
    panel->RunModal();
    {
        // The receive thread hands answers over under this lock: once it is cleared here, nothing
        // touches the panel any more.
        CCsGuard g(m_csPanel);
        m_pRemotePanel = nullptr;
    }
    delete panel;
    // A close during the run left the object to this call's caller.
    if (m_nPanelRun.exchange(0) == 2) return true;
    // Read only after the test for 2 has failed, while the connection is still this function's to
    // use. The exchange empties the request so that it is served once.
    const PanelReopen reopen = std::exchange(m_PanelReopen, {});
    if (!reopen.asked || m_bCloseClaimed || !m_bLoggedIn) return false;
    // The new call repeats the rights checks, since rights may have changed during the last run.
    return OpenRemotePanel(slot, reopen.withTime, reopen.start, reopen.end);
}

// Moves 1 to 2 in one atomic step and returns true if a run was in progress. With no run (0), or
// when an earlier call has already claimed it (2), the result is false.
bool CDvrConnection::KeepForPanelRun() {
    int running = 1;
    return m_nPanelRun.compare_exchange_strong(running, 2);
}

// The windows are asked by message instead of being destroyed here, because the panel object
// belongs to OpenRemotePanel, which deletes it after its modal loop has ended.
void CDvrConnection::ClosePanelOnClose() {
    CCsGuard g(m_csPanel);
    if (!m_pRemotePanel) return;
    Post(PostTarget::RemotePanelSub, WM_CLOSE_WINDOW, static_cast<WPARAM>(m_nSlot), 0);
    Post(PostTarget::RemotePanel, WM_CLOSE_WINDOW, static_cast<WPARAM>(m_nSlot), 0);
}

// ---- the play origin ---------------------------------------------------------------------------------

PlayOrigin CDvrConnection::GetPlayOrigin() const {
    CCsGuard g(m_csState);
    return m_PlayOrigin;
}

// Copies the latest month and day answers together with the origin under one lock, so a later
// search cannot change the lists that belong to this play.
void CDvrConnection::SetPlayOrigin(const PlayOrigin& origin, int eventPage, int eventLastPage) {
    CCsGuard g(m_csState);
    m_PlayOrigin = origin;
    m_OriginAnswers.month = m_LastMonthAnswer.records;
    m_OriginAnswers.monthCount = m_LastMonthAnswer.count;
    m_OriginAnswers.day24 = m_LastDayAnswer.records24;
    m_OriginAnswers.day12 = m_LastDayAnswer.records12;
    m_OriginAnswers.dayCount = m_LastDayAnswer.count;
    m_OriginAnswers.eventPage = eventPage;
    m_OriginAnswers.eventLastPage = eventLastPage;
}

// Origin and answers are reset together, so the lists of an old play cannot be paired with a new
// origin.
void CDvrConnection::ClearPlayOrigin() {
    CCsGuard g(m_csState);
    m_PlayOrigin = PlayOrigin{};
    m_OriginAnswers = OriginAnswers{};
}

ConnSearchState::OriginAnswers CDvrConnection::GetOriginAnswers() const {
    CCsGuard g(m_csState);
    return m_OriginAnswers;
}

bool CDvrConnection::SearchRetryOrigin() const {
    CCsGuard g(m_csState);
    return m_PlayOrigin.active != 0;
}

bool CDvrConnection::EventSearchOrigin() const {
    CCsGuard g(m_csState);
    return m_PlayOrigin.active != 0 && m_PlayOrigin.originPage == PlayOrigin::kEventList;
}

void CDvrConnection::SaveExtendedLogRecords(const std::vector<std::vector<BYTE>>& records) {
    CCsGuard g(m_csState);
    // At most the first kSavedLogRecords records are kept. The count is shared with SaveLogRecords
    // and describes the list saved last.
    m_SavedLogRecords.rec608.assign(
        records.begin(), records.begin() + std::min<std::size_t>(records.size(), kSavedLogRecords));
    m_SavedLogRecords.count = static_cast<int>(m_SavedLogRecords.rec608.size());
}

void CDvrConnection::SaveLogRecords(int recordSize, const std::vector<std::vector<BYTE>>& records) {
    CCsGuard g(m_csState);
    // 96 selects its own list and every other size goes to rec256; SavedLogRecords chooses in the
    // same way.
    std::vector<std::vector<BYTE>>& to =
        recordSize == 96 ? m_SavedLogRecords.rec96 : m_SavedLogRecords.rec256;
    to.assign(records.begin(), records.begin() + std::min<std::size_t>(records.size(), kSavedLogRecords));
    m_SavedLogRecords.count = static_cast<int>(to.size());
}

std::vector<std::vector<BYTE>> CDvrConnection::SavedLogRecords(int recordSize) const {
    CCsGuard g(m_csState);
    return recordSize == 96 ? m_SavedLogRecords.rec96 : m_SavedLogRecords.rec256;
}

// ---- the panel's request step ------------------------------------------------------------------------

bool CDvrConnection::SendPanelRequest(const IRemotePanel* panel, int code, const void* payload, int length,
                                      unsigned flags) {
    // Held from the check of the panel to the end of the send, so the panel cannot be replaced in
    // between and no fragment is stored before the preparation is finished.
    CCsGuard g(m_csPanel);
    IRemotePanel* p = m_pRemotePanel;
    // Only for the panel that is open now.
    if (!p || p != panel) return false;
    // If two of three fragments have arrived when a new request goes out, the third is thrown away
    // and ends the draining; the fragment after it starts the new answer.
    if (m_bPanelAnswerOpen) {
        // The rest of the answer being assembled belongs to the earlier request.
        m_bDrainPanelAnswer = true;
        m_bPanelAnswerOpen = false;
    }
    // Both record forms and the count go together, so the days of the last search cannot show up
    // under the new one.
    if (flags & kPanelDropDays) {
        p->SetDayRecords24(nullptr, 0);
        p->SetDayRecords12(nullptr, 0);
        p->SetDayCount(0);
    }
    if (flags & kPanelClearAnswer) {
        std::memset(p->AnswerBuffer(), 0, static_cast<std::size_t>(IRemotePanel::kAnswerSize));
        // The fill is where the next fragment is written; left as it was, the new answer would be
        // appended to the old one.
        p->SetAnswerFill(0);
    }
    // Only while the recorder is there to ask; a panel that asked nothing does not wait.
    if (!m_bLoggedIn || Sock() == INVALID_SOCKET) return false;
    if (flags & kPanelWait) p->SetWaiting(true);
    ProtocolHeader h = ProtocolHeader::Make(code, length);
    DebugTrace("Send... panel request %d (%d bytes)\n", code, length);
    if (code == cmd::STATUS_INFO_REQ) {
        CCsGuard s(m_csState);
        // Queued before the send, so that even an immediate answer finds its asker in the queue.
        m_StatusAskers.push_back(kStatusForPanel);
    }
    const bool sent = SendPacket(Sock(), h, length ? payload : nullptr, length) != FALSE;
    if (!sent && code == cmd::STATUS_INFO_REQ) {
        CCsGuard s(m_csState);
        // Takes back the entry pushed above. No answer will come for it, and if it stayed, later
        // status answers would go to the wrong asker.
        if (!m_StatusAskers.empty()) m_StatusAskers.pop_back();
    }
    return sent;
}

// Returns true only when the last fragment has been stored and the answer can be used. On false,
// *readOk tells the handler whether the payload was at least read, and the handlers return that
// value as their own result.
bool CDvrConnection::GatherPanelFragment(ProtocolHeader& h, PayloadSource& in, bool* readOk) {
    const int n = h.PayloadSize();
    std::vector<BYTE> frag;
    {
        // Mostly the whole fragment is already here: it goes straight into the panel's buffer, the
        // one copy it needs. The panel lock is held only for reads that do not wait.
        CCsGuard g(m_csPanel);
        IRemotePanel* p = m_pRemotePanel;
        const int fill = p ? std::clamp(p->AnswerFill(), 0, IRemotePanel::kAnswerSize) : 0;
        // The direct way needs an open panel, no draining and room for the whole fragment;
        // otherwise the payload takes the detour through frag.
        if (p && !m_bDrainPanelAnswer && n <= IRemotePanel::kAnswerSize - fill) {
            BYTE* at = p->AnswerBuffer() + fill;
            int got = 0;
            while (got < n) {
                const int r = in.ReadNow(at + got, n - got);
                if (r <= 0) break;
                got += r;
            }
            // An empty fragment passes here too, with got and n both 0, so it can still close an
            // answer.
            if (got == n) {
                *readOk = true;
                m_bPanelAnswerOpen = !h.LastFragment();
                p->SetAnswerFill(fill + n);
                return h.LastFragment();
            }
            // The rest is still on its way: it is waited for outside the lock, and the part read is
            // kept apart, as the panel and its buffer may change meanwhile.
            frag.assign(at, at + got);
        }
    }
    // With n = 1000 and 600 bytes already read, the remaining 400 are read in behind them. If the
    // direct way was not taken, have is 0 and the payload is read in full, even with no panel
    // open, so that the next header is found where it should be.
    const int have = static_cast<int>(frag.size());
    frag.resize(static_cast<std::size_t>(n));
    *readOk = n == have || in.Read(frag.data() + have, n - have);
    if (!*readOk) return false;
    CCsGuard g(m_csPanel);
    // Looked up again, because the panel may have closed or another may have opened while the lock
    // was released.
    IRemotePanel* p = m_pRemotePanel;
    if (!p) return false;
    // The last fragment of the abandoned answer switches draining off; until then fragments are
    // read and discarded.
    if (m_bDrainPanelAnswer) {
        if (h.LastFragment()) m_bDrainPanelAnswer = false;
        return false;
    }
    m_bPanelAnswerOpen = !h.LastFragment();
    // Fetched anew, since a request may have reset the fill during the wait.
    const int fill = std::clamp(p->AnswerFill(), 0, IRemotePanel::kAnswerSize);
    // What does not fit is dropped; the records that fit are still handed over.
    const int take = std::min(n, IRemotePanel::kAnswerSize - fill);
    if (take < n)
        DebugTrace("CurID:%d, answer over the panel's buffer, %d bytes dropped\n", m_nSlot, n - take);
    if (take > 0) std::memcpy(p->AnswerBuffer() + fill, frag.data(), static_cast<std::size_t>(take));
    p->SetAnswerFill(fill + take);
    return h.LastFragment();
}

bool CDvrConnection::HandMonthAnswer(ProtocolHeader& h, PayloadSource& in, UINT msg, bool keepCopy) {
    bool ok;
    if (!GatherPanelFragment(h, in, &ok)) return ok;
    CCsGuard g(m_csPanel);
    IRemotePanel* p = m_pRemotePanel;
    // GatherPanelFragment has released the lock by now, so the panel may be gone even though the
    // answer is complete.
    if (!p) return true;
    // Whole-number division: an incomplete record at the end is not counted.
    const int count = p->AnswerFill() / kMonthSize;
    if (count < 1) {
        // The next answer starts at the buffer's head, not behind these bytes.
        p->SetAnswerFill(0);
        return true;
    }
    p->SetMonthRecords(p->AnswerBuffer(), count);
    // Asked for by the play search alone. The copy is what SetPlayOrigin takes over, so a transfer
    // search must not overwrite it.
    if (keepCopy) {
        CCsGuard s(m_csState);
        m_LastMonthAnswer.records.assign(p->AnswerBuffer(), p->AnswerBuffer() + count * kMonthSize);
        m_LastMonthAnswer.count = count;
    }
    p->SetAnswerFill(0);
    // A handed-over answer is what the panel waited for.
    p->SetWaiting(false);
    Post(PostTarget::RemotePanel, msg, 0, 0);
    return true;
}

bool CDvrConnection::HandDayAnswer(ProtocolHeader& h, PayloadSource& in, DayKind kind) {
    bool ok;
    if (!GatherPanelFragment(h, in, &ok)) return ok;
    CCsGuard g(m_csPanel);
    IRemotePanel* p = m_pRemotePanel;
    if (!p) return true;
    const bool small = DayRecords12(m_nModelFamily);
    // The model family fixes the record size; dividing by the wrong one would give a false count
    // and shifted records.
    const int size = small ? kDay12 : kDay24;
    const int count = p->AnswerFill() / size;
    if (count < 1) {
        p->SetAnswerFill(0);
        return true;
    }
    const BYTE* rec = p->AnswerBuffer();
    if (small)
        p->SetDayRecords12(rec, count);
    else
        p->SetDayRecords24(rec, count);
    p->SetDayCount(count);
    // Play and event days are kept for SetPlayOrigin; transfer days are not, so they leave the
    // play lists alone.
    if (kind != DayKind::TransDay) {
        CCsGuard s(m_csState);
        auto& keep = small ? m_LastDayAnswer.records12 : m_LastDayAnswer.records24;
        keep.assign(rec, rec + count * size);
        m_LastDayAnswer.count = count;
    }
    p->SetAnswerFill(0);
    p->SetWaiting(false);
    // The three searches share the record handling and differ in the message by which the panel
    // recognises its answer.
    const UINT msg = kind == DayKind::PlayDay    ? WM_PLAY_DAY_RESULT
                     : kind == DayKind::TransDay ? WM_TRANS_DAY_RESULT
                                                 : WM_EVENT_INFO_RESULT;
    Post(PostTarget::RemotePanel, msg, 0, 0);
    return true;
}

bool CDvrConnection::RecvFn_PlayInfoMonthAck(ProtocolHeader& h, PayloadSource& in) {
    return HandMonthAnswer(h, in, WM_PLAY_MONTH_RESULT, true);
}

bool CDvrConnection::RecvFn_TransInfoMonthAck(ProtocolHeader& h, PayloadSource& in) {
    return HandMonthAnswer(h, in, WM_TRANS_MONTH_RESULT, false);
}

bool CDvrConnection::RecvFn_PlayInfoDayAck(ProtocolHeader& h, PayloadSource& in) {
    return HandDayAnswer(h, in, DayKind::PlayDay);
}

bool CDvrConnection::RecvFn_TransInfoDayAck(ProtocolHeader& h, PayloadSource& in) {
    return HandDayAnswer(h, in, DayKind::TransDay);
}

bool CDvrConnection::RecvFn_EventInfoAck(ProtocolHeader& h, PayloadSource& in) {
    return HandDayAnswer(h, in, DayKind::Event);
}

bool CDvrConnection::RecvFn_EventInfoAckByPage(ProtocolHeader& h, PayloadSource& in) {
    bool ok;
    if (!GatherPanelFragment(h, in, &ok)) return ok;
    CCsGuard g(m_csPanel);
    IRemotePanel* p = m_pRemotePanel;
    if (!p) return true;
    const int fill = p->AnswerFill();
    // The answer starts with a page prefix and the records follow it. A fill shorter than the
    // prefix counts as 0 instead of going negative, and a prefix with two and a half records
    // behind it gives 2.
    const int count = fill < kPagePrefix ? 0 : (fill - kPagePrefix) / kDay24;
    if (count < 1) {
        p->SetAnswerFill(0);
        p->SetDayCount(0);
        return true;
    }
    EventPagePrefix prefix;
    prefix.Load(p->AnswerBuffer(), EventPagePrefix::kSize);
    const BYTE* rec = p->AnswerBuffer() + kPagePrefix;
    // Paged answers use the 24 form whatever the model family is, unlike HandDayAnswer.
    p->SetDayRecords24(rec, count);
    p->SetDayCount(count);
    {
        CCsGuard s(m_csState);
        m_LastDayAnswer.records24.assign(rec, rec + count * kDay24);
        m_LastDayAnswer.count = count;
    }
    p->SetAnswerFill(0);
    p->SetWaiting(false);
    // The event list page comes before the backup page if both exist. RemotePanel merely stands
    // for "neither page is there", in which case no message is posted.
    const PostTarget page = p->HasEventListPage()     ? PostTarget::EventListPage
                            : p->HasBackupEventPage() ? PostTarget::BackupEventPage
                                                      : PostTarget::RemotePanel;
    if (page != PostTarget::RemotePanel)
        Post(page, WM_EVENT_PAGE_RESULT, prefix.Get(EventPagePrefix::page),
             prefix.Get(EventPagePrefix::last_page));
    return true;
}

// Log, log detail and system answers are decoded by the panel's page from the buffer.
bool CDvrConnection::RecvFn_LogInfoAck(ProtocolHeader& h, PayloadSource& in) {
    bool ok;
    if (!GatherPanelFragment(h, in, &ok)) return ok;
    CCsGuard g(m_csPanel);
    // The fill is not reset here, because the page reads the buffer after the message has arrived;
    // a later request with kPanelClearAnswer starts it again at 0.
    if (m_pRemotePanel) Post(PostTarget::RemotePanel, WM_LOG_INFO_RESULT, 0, 0);
    return true;
}

bool CDvrConnection::RecvFn_SystemInfoAck(ProtocolHeader& h, PayloadSource& in) {
    bool ok;
    if (!GatherPanelFragment(h, in, &ok)) return ok;
    CCsGuard g(m_csPanel);
    if (m_pRemotePanel) Post(PostTarget::RemotePanel, WM_SYSTEM_INFO_RESULT, 0, 0);
    return true;
}

// Answers are matched to requests in the order sent. With the panel and then the health check
// queued, all fragments of the first answer go to the panel, since its entry is removed at the
// last one, and the next answer belongs to the health check. With an empty queue m_nStatusRequest
// decides.
bool CDvrConnection::StatusAnswerForHealth(bool done) {
    CCsGuard g(m_csState);
    const bool health =
        m_StatusAskers.empty() ? m_nStatusRequest == 1 : m_StatusAskers.front() == kStatusForHealth;
    if (done && !m_StatusAskers.empty()) m_StatusAskers.pop_front();
    return health;
}

bool CDvrConnection::RecvFn_StatusInfoAck(ProtocolHeader& h, PayloadSource& in) {
    if (!StatusAnswerForHealth(h.LastFragment())) {
        bool ok;
        if (!GatherPanelFragment(h, in, &ok)) return ok;
        CCsGuard g(m_csPanel);
        if (m_pRemotePanel) Post(PostTarget::RemotePanel, WM_STATUS_INFO_RESULT, 0, 0);
        return true;
    }
    const int n = h.PayloadSize();
    std::vector<BYTE> frag(static_cast<std::size_t>(n));
    // Read into a local buffer before m_csState is taken, so waiting for the network does not
    // block the users of that lock.
    if (n && !in.Read(frag.data(), n)) return false;
    {
        CCsGuard g(m_csState);
        // A new answer starts the area afresh; a request sent while one is gathered does not.
        if (!m_bStatusGathering) {
            std::memset(m_StatusArea, 0, sizeof m_StatusArea);
            m_nStatusFill = 0;
            m_bStatusGathering = true;
        }
        // Once the last fragment is in, the next answer may clear the area again.
        if (h.LastFragment()) m_bStatusGathering = false;
        const int fill = std::clamp(m_nStatusFill, 0, kStatusAreaSize);
        // Bytes beyond the status area are cut off, and the fill stays at its size at most.
        const int take = std::min(n, kStatusAreaSize - fill);
        if (take > 0) std::memcpy(m_StatusArea + fill, frag.data(), static_cast<std::size_t>(take));
        m_nStatusFill = fill + take;
    }
    if (!h.LastFragment()) return true;
    // The texts are made and the request is marked 2 before the message goes out, so the health
    // check finds both ready. LPARAM 0 stands for an answer, 1 for a refusal.
    MakeHealthTexts();
    m_nStatusRequest = 2;
    Post(PostTarget::HealthCheck, WM_STATUS_INFO_UPDATED, static_cast<WPARAM>(m_nSlot), 0);
    return true;
}

void CDvrConnection::SendStatusRequest() {
    {
        CCsGuard g(m_csState);
        // Pushed before the packet is sent, as SendPanelRequest does, and removed again if the
        // send fails; otherwise the order of askers and answers would no longer agree.
        m_StatusAskers.push_back(kStatusForHealth);
    }
    m_nStatusRequest = 1;
    ProtocolHeader h = ProtocolHeader::Make(cmd::STATUS_INFO_REQ);
    if (!SendPacket(Sock(), h, nullptr, 0)) {
        CCsGuard g(m_csState);
        if (!m_StatusAskers.empty()) m_StatusAskers.pop_back();
    }
}

void CDvrConnection::MakeHealthTexts() {
    const int family = m_nModelFamily;
    int channels;
    {
        CCsGuard g(m_csState);
        // Limited to 16 so that a larger number in the login answer cannot lead past the channels
        // handled below.
        channels = std::clamp(static_cast<int>(LoginAnswer().Get(Hello48AckRecord::channel_num)), 0, 16);
    }
    CCsGuard g(m_csState);
    StatusInfoRecord s;
    s.Load(m_StatusArea, static_cast<std::size_t>(std::min(m_nStatusFill, static_cast<int>(s.Size()))));
    // The first three texts are the total, the total less the second value, and the second value.
    // 4096 and 1024 give "4 GByte", "3 GByte" and "1024 MByte".
    const DWORD cap = s.Get(StatusInfoRecord::capacity_mb), second = s.Get(StatusInfoRecord::second_mb);
    m_strDiskText[0] = CapacityText(cap);
    // A second capacity above the first would read as a huge unsigned used space.
    m_strDiskText[1] = CapacityText(cap > second ? cap - second : 0);
    m_strDiskText[2] = CapacityText(second);
    // Entries 3 to 6 hold temperatures and 7 to 10 disk states. That layout has room for four
    // disks; a fifth would write its temperature over the first state.
    for (int i = 3; i < 11; ++i) m_strDiskText[i] = CString();
    // A short answer ends here, after the capacities, with the disk texts left empty.
    if (m_nStatusFill <= StatusInfoRecord::kShortSize) return;
    for (int d = 0; d < StatusInfoRecord::kDisks; ++d) {
        if (!s.Get(StatusInfoRecord::disk_present, d)) continue;
        const int t = s.Get(StatusInfoRecord::disk_temperature, d);
        char buf[24];
        std::snprintf(buf, sizeof buf, "%d (C)", t);
        // A temperature of 0 is shown as "Not Checked", not as zero degrees.
        m_strDiskText[3 + d] = t ? CString(buf) : CString("Not Checked");
        const int st = s.Get(StatusInfoRecord::disk_state, d);
        m_strDiskText[7 + d] = st == 0   ? CString("Not Checked")
                               : st == 1 ? CString("Bad")
                               : st == 2 ? CString("Good")
                                         : CString();
    }
    // Cleared first, so that channels beyond the recorder's count show no text of an earlier
    // answer.
    for (auto& t : m_strChannelRecord) t = CString();
    for (int c = 0; c < channels; ++c) {
        char head[16];
        std::snprintf(head, sizeof head, "%s%02d:", "CH", c + 1);
        char line[64];
        std::snprintf(line, sizeof line, "%s%s", head, ChannelRecordText(family, s, c));
        m_strChannelRecord[c] = CString(line);
    }
}

// ---- refusals ----------------------------------------------------------------------------------------

namespace {
void NoticeFrom(CDvrConnection& c, const NoticeRow* table, int code) {
    if (const NoticeRow* r = FindNotice(table, code))
        c.Post(PostTarget::Main, WM_ERROR_NOTICE, 0, NoticeParam(c.m_nSlot, r->kind, r->detail));
}
}  // namespace

bool CDvrConnection::RecvFn_PlayInfoMonthNack(ProtocolHeader& h, PayloadSource& in) {
    // The code is read before the panel lock is taken and even when no panel is open, so the
    // payload is consumed in each case.
    const int code = ReadResultCode(in, h, "PLAY_INFO_MONTH_NACK");
    NoticeFrom(*this, kMonthNotices, code);
    CCsGuard g(m_csPanel);
    if (!m_pRemotePanel) return true;
    // No data is an empty month: the calendar opens without a notice.
    if (code == 83) Post(PostTarget::RemotePanel, WM_PLAY_MONTH_RESULT, 0, 0);
    // Cleared for every code: after a refusal no answer follows that would end the waiting.
    m_pRemotePanel->SetWaiting(false);
    return true;
}

bool CDvrConnection::RecvFn_TransInfoMonthNack(ProtocolHeader& h, PayloadSource& in) {
    const int code = ReadResultCode(in, h, "TRANS_INFO_MONTH_NACK");
    NoticeFrom(*this, kMonthNotices, code);
    CCsGuard g(m_csPanel);
    if (!m_pRemotePanel) return true;
    // As with the play month, 83 leads to an empty calendar, while listed codes raise a notice.
    if (code == 83) Post(PostTarget::RemotePanel, WM_TRANS_MONTH_RESULT, 0, 0);
    m_pRemotePanel->SetWaiting(false);
    return true;
}

bool CDvrConnection::RecvFn_PlayInfoDayNack(ProtocolHeader& h, PayloadSource& in) {
    // 83 is in this table, so a day without data raises a notice, and the panel gets no result
    // message.
    NoticeFrom(*this, kDayNotices, ReadResultCode(in, h, "PLAY_INFO_DAY_NACK"));
    CCsGuard g(m_csPanel);
    if (m_pRemotePanel) m_pRemotePanel->SetWaiting(false);
    return true;
}

bool CDvrConnection::RecvFn_TransInfoDayNack(ProtocolHeader& h, PayloadSource& in) {
    NoticeFrom(*this, kTransDayNotices, ReadResultCode(in, h, "TRANS_INFO_DAY_NACK"));
    CCsGuard g(m_csPanel);
    if (m_pRemotePanel) m_pRemotePanel->SetWaiting(false);
    return true;
}

bool CDvrConnection::RecvFn_EventInfoNack(ProtocolHeader& h, PayloadSource& in) {
    NoticeFrom(*this, kDayNotices, ReadResultCode(in, h, "EVENT_INFO_NACK"));
    CCsGuard g(m_csPanel);
    if (!m_pRemotePanel) return true;
    m_pRemotePanel->SetWaiting(false);
    // The count is set to 0 before the message, so the panel shows an empty list and not the
    // events of the last search.
    m_pRemotePanel->SetDayCount(0);
    Post(PostTarget::RemotePanel, WM_EVENT_INFO_RESULT, 0, 0);
    return true;
}

bool CDvrConnection::RecvFn_EventInfoNackByPage(ProtocolHeader& h, PayloadSource& in) {
    NoticeFrom(*this, kDayNotices, ReadResultCode(in, h, "EVENT_INFO_NACK_BYPG"));
    CCsGuard g(m_csPanel);
    IRemotePanel* p = m_pRemotePanel;
    if (!p) return true;
    p->SetWaiting(false);
    p->SetDayCount(0);
    // The page that asked is told page 0 of 0. The order of the tests matches the one used for a
    // successful answer.
    if (p->HasEventListPage())
        Post(PostTarget::EventListPage, WM_EVENT_PAGE_RESULT, 0, 0);
    else if (p->HasBackupEventPage())
        Post(PostTarget::BackupEventPage, WM_EVENT_PAGE_RESULT, 0, 0);
    return true;
}

// Log, system and status refusals close the panel; it ends its own modal loop on the message.
bool CDvrConnection::RecvFn_LogInfoNack(ProtocolHeader& h, PayloadSource& in) {
    // System refusals, and status refusals meant for the panel, come through here too, so their
    // codes are also traced under this name.
    NoticeFrom(*this, kInfoNotices, ReadResultCode(in, h, "LOG_INFO_NACK"));
    CCsGuard g(m_csPanel);
    if (m_pRemotePanel) Post(PostTarget::RemotePanel, WM_CLOSE_WINDOW, static_cast<WPARAM>(m_nSlot), 0);
    return true;
}

bool CDvrConnection::RecvFn_SystemInfoNack(ProtocolHeader& h, PayloadSource& in) {
    return RecvFn_LogInfoNack(h, in);
}

bool CDvrConnection::RecvFn_StatusInfoNack(ProtocolHeader& h, PayloadSource& in) {
    // A refusal is a complete answer, so the asker is removed from the queue at once.
    if (!StatusAnswerForHealth(true)) return RecvFn_LogInfoNack(h, in);
    // The health check's own request: its row says N/A; no notice, and the panel stays.
    ReadResultCode(in, h, "STATUS_INFO_NACK");
    m_nStatusRequest = 2;
    Post(PostTarget::HealthCheck, WM_STATUS_INFO_UPDATED, static_cast<WPARAM>(m_nSlot), 1);
    return true;
}

// ---- older interval lists ----------------------------------------------------------------------------

void CDvrConnection::StartRemoteInfoPlay() {
    // Emptied first: an answer that comes back at once must not be wiped by the request's own sender.
    m_Fragments.Clear();
    // Asks from 0 to the open end for the channels in m_wChannelMask, whereas TransInfoRequest
    // below passes 0 for the channels.
    const IntervalRequestRecord r =
        IntervalRequestRecord::Make(m_wChannelMask, 0, IntervalRequestRecord::kOpenEnd);
    ProtocolHeader h = ProtocolHeader::Make(cmd::PLAY_INFO_REQ, static_cast<int>(r.Size()));
    DebugTrace("Send... PLAY_INFO_REQ...\n");
    SendPacket(Sock(), h, r.Data(), static_cast<int>(r.Size()));
}

void CDvrConnection::TransInfoRequest() {
    // Both interval requests gather in the same table, so starting one discards what has arrived
    // for the other.
    m_Fragments.Clear();
    const IntervalRequestRecord r = IntervalRequestRecord::Make(0, 0, IntervalRequestRecord::kOpenEnd);
    ProtocolHeader h = ProtocolHeader::Make(cmd::TRANS_INFO_REQ, static_cast<int>(r.Size()));
    DebugTrace("Send... TRANS_INFO_REQ...\n");
    SendPacket(Sock(), h, r.Data(), static_cast<int>(r.Size()));
}

// Collects fragments until the last and then posts one list. False is returned only for a failed
// read; a list with too many fragments is dropped without a message, and the connection goes on.
bool CDvrConnection::GatherIntervalList(ProtocolHeader& h, PayloadSource& in, UINT msg) {
    const int n = h.PayloadSize();
    std::vector<BYTE> frag(static_cast<std::size_t>(n));
    if (n && !in.Read(frag.data(), n)) return false;
    m_Fragments.Add(frag.data(), n);
    if (!h.LastFragment()) return true;
    std::vector<BYTE> all;
    if (!m_Fragments.Take(&all)) {
        DebugTrace("CurID:%d, interval list over %d fragments dropped\n", m_nSlot,
                   CFragmentTable::kMaxFragments);
        return true;
    }
    // Whole records only, and no more than an answer buffer holds.
    const int count = static_cast<int>(
        std::min<std::size_t>(all.size() / PlayIntervalWire::kSize, kIntervalListMaxRecords));
    // The array is not freed here: its address travels in WPARAM, and whoever takes the message
    // has to release it with delete[]. An empty list is posted too, with a null pointer and count
    // 0.
    auto* list = count ? new PlayIntervalRecord[static_cast<std::size_t>(count)] : nullptr;
    for (int i = 0; i < count; ++i) {
        PlayIntervalWire w;
        w.Load(all.data() + static_cast<std::size_t>(i) * PlayIntervalWire::kSize, PlayIntervalWire::kSize);
        list[i] = {w.Get(PlayIntervalWire::channel_bits), w.Get(PlayIntervalWire::start_time),
                   w.Get(PlayIntervalWire::end_time)};
    }
    // Taken from the last fragment's header and stored before the post, so it is in place when the
    // message is handled.
    m_nListSubType = h.SubType();
    Post(PostTarget::Main, msg, reinterpret_cast<WPARAM>(list),
         IntervalListParam(m_nSlot, m_nConnGen, count));
    return true;
}

bool CDvrConnection::RecvFn_PlayInfoAck(ProtocolHeader& h, PayloadSource& in) {
    // Reset by the first fragment already, not only when the list is complete.
    m_bPlayRequestPending = 0;
    return GatherIntervalList(h, in, WM_PLAY_INFO_RESULT);
}

bool CDvrConnection::RecvFn_TransInfoAck(ProtocolHeader& h, PayloadSource& in) {
    return GatherIntervalList(h, in, WM_TRANS_INFO_RESULT);
}

bool CDvrConnection::RecvFn_PlayInfoNack(ProtocolHeader& h, PayloadSource& in) {
    // Called to consume the payload; the code itself is not used, and the refusal raises no
    // notice.
    ReadResultCode(in, h, "PLAY_INFO_NACK");
    return true;
}

bool CDvrConnection::RecvFn_TransInfoNack(ProtocolHeader& h, PayloadSource& in) {
    ReadResultCode(in, h, "TRANS_INFO_NACK");
    // Unlike a refused play list, a refused transfer list is reported to the main window, with the
    // same notice whatever the code was.
    Post(PostTarget::Main, WM_STATUS_NOTICE, 0, NoticeParam(m_nSlot, 19, 0));
    return true;
}
