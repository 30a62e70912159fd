/*
 * Turns a caller's choice of channels, day, event or time range into a PanelRequest value, a
 * command code with its payload bytes, and sends nothing itself. The range requests all go through
 * Range, which fills one common payload; the day and event page requests have layouts of their
 * own. No state is kept between calls, so the builders can be used in any order.
 */
#include "playback/PanelRequests.h"

#include "records/CommandCodes.h"
#include "records/Search.h"

namespace {

// Only the event list's play passes w0 and w1; the other senders leave both event words 0.
PanelRequest Range(int code, DWORD mask, BYTE kind, DWORD start, DWORD end, DWORD w0 = 0, DWORD w1 = 0) {
    TimeRangePayload p;
    p.Set(TimeRangePayload::channel_mask, mask);
    p.Set(TimeRangePayload::kind, kind);
    p.Set(TimeRangePayload::event_word, 0, w0);
    p.Set(TimeRangePayload::event_word, 1, w1);
    p.Set(TimeRangePayload::start_time, start);
    p.Set(TimeRangePayload::end_time, end);
    return {code, p.ToVector()};
}

// Kind 3 gives 0x08; a kind outside 0-7 gives 0 instead of a shift out of range.
BYTE KindBit(int kind) {
    return kind >= 0 && kind < 8 ? static_cast<BYTE>(1u << kind) : 0;
}

bool EndlessEvents(int modelType) {
    return modelType == 5 || modelType == 7;
}

}  // namespace

PanelRequest HeaderOnlyRequest(int code) {
    return {code, {}};
}

PanelRequest SearchDayReq(bool transfer, int year, int month0, int day0) {
    // The request counts month and day from 1, so month0 11 and day0 30 go out as 12 and 31.
    SearchDayRequest d;
    d.Set(SearchDayRequest::year, static_cast<std::uint32_t>(year));
    d.Set(SearchDayRequest::month, static_cast<std::uint8_t>(month0 + 1));
    d.Set(SearchDayRequest::day, static_cast<std::uint8_t>(day0 + 1));
    return {transfer ? cmd::TRANS_INFO_DAY_REQ : cmd::PLAY_INFO_DAY_REQ, d.ToVector()};
}

PanelRequest EventPageReq(DWORD eventKind, DWORD page) {
    EventPageRequest r;
    r.Set(EventPageRequest::event_kind, eventKind);
    r.Set(EventPageRequest::page, page);
    return {cmd::EVENT_INFO_REQ_BYPG, r.ToVector()};
}

PanelRequest DayTimeLinePlayReq(DWORD mask, DWORD picked) {
    return Range(cmd::PLAY_ON_REQ, mask, 0, picked, 0);
}

PanelRequest TimeSearchPlayReq(DWORD mask, DWORD start, DWORD end) {
    return Range(cmd::PLAY_ON_REQ, mask, kAllKinds, start, end);
}

PanelRequest EventListPlayReq(int modelType, DWORD mask, int kind, const DWORD words[2], DWORD start,
                              DWORD end) {
    // Type 5 meets both rules, the extended code and the open end; type 7 takes the open end with
    // the plain code. Null words go out as two zeros.
    const bool ex = modelType == 4 || modelType == 5 || modelType == 8 || modelType == 10;
    return Range(ex ? cmd::PLAY_ON_REQ_EX : cmd::PLAY_ON_REQ, mask, KindBit(kind), start,
                 EndlessEvents(modelType) ? kEventOpenEnd : end, words ? words[0] : 0, words ? words[1] : 0);
}

PanelRequest IntervalSearchReq(DWORD mask, DWORD start, DWORD end) {
    return Range(cmd::INTERVAL_INFO_REQ, mask, kAllKinds, start, end);
}

PanelRequest EventTimeReq(DWORD mask, BYTE kinds, DWORD start, DWORD end) {
    return Range(cmd::EVENT_TIME_REQ, mask, kinds, start, end);
}

PanelRequest BackupRangeReq(bool data, DWORD mask, DWORD start, DWORD end) {
    return Range(data ? cmd::TRANS_DATA_REQ : cmd::TRANS_ON_REQ, mask, kAllKinds, start, end);
}

PanelRequest BackupEventSizeReq(int modelType, DWORD mask, int kind, DWORD start, DWORD end) {
    // The caller's end is ignored for types 5 and 7: start 1000 asks for 1000 to 1060.
    return Range(cmd::TRANS_ON_REQ, mask, KindBit(kind), start, EndlessEvents(modelType) ? start + 60 : end);
}

PanelRequest BackupEventDataReq(int modelType, DWORD mask, DWORD start, DWORD end) {
    // The 60 seconds must match BackupEventSizeReq, or the download would cover another range than
    // the size shown.
    return Range(cmd::TRANS_DATA_REQ, mask, 0, start, EndlessEvents(modelType) ? start + 60 : end);
}
