// The requests the remote panel and its pages send: one builder per sender, each filling the fields
// its row of the request table names (the others stay 0). The connection sends them (SendPanelRequest).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/Types.h"

struct PanelRequest {
    int code = 0;
    std::vector<BYTE> payload;  // network order; empty for the header-only requests
};

// The recorder's end of time for the event records of model types 5 and 7 (2037-12-31 23:59:59).
inline constexpr DWORD kEventOpenEnd = 0x7FE8177F;
inline constexpr BYTE kAllKinds = 0x3F;

// Header only: PLAY_INFO_MONTH_REQ, TRANS_INFO_MONTH_REQ, LOG_INFO_REQ, LOG_DETAIL_INFO_REQ,
// STATUS_INFO_REQ, EVENT_INFO_REQ, CAPA_CAL_CANCEL.
PanelRequest HeaderOnlyRequest(int code);
// PLAY_INFO_DAY_REQ / TRANS_INFO_DAY_REQ of a day given as in memory (month 0-11, day 0-30).
PanelRequest SearchDayReq(bool transfer, int year, int month0, int day0);
// The paged EVENT_INFO_REQ.
PanelRequest EventPageReq(DWORD eventKind, DWORD page);
// PLAY_ON_REQ of the day time line at the picked time.
PanelRequest DayTimeLinePlayReq(DWORD mask, DWORD picked);
// PLAY_ON_REQ of the time search page; end 0 when no end is set.
PanelRequest TimeSearchPlayReq(DWORD mask, DWORD start, DWORD end);
// The event list's play of one event record (kind 0-7, its two words as received): PLAY_ON_REQ_EX for
// model types 4, 5, 8 and 10, else PLAY_ON_REQ; model types 5 and 7 play to the recorder's end of time.
PanelRequest EventListPlayReq(int modelType, DWORD mask, int kind, const DWORD words[2], DWORD start,
                              DWORD end);
PanelRequest IntervalSearchReq(DWORD mask, DWORD start, DWORD end);
PanelRequest EventTimeReq(DWORD mask, BYTE kinds, DWORD start, DWORD end);
// The backup pages' size query (TRANS_ON_REQ) or download (TRANS_DATA_REQ) of a range.
PanelRequest BackupRangeReq(bool data, DWORD mask, DWORD start, DWORD end);
// The backup event list's size query of one event: model types 5 and 7 ask one minute from its start.
PanelRequest BackupEventSizeReq(int modelType, DWORD mask, int kind, DWORD start, DWORD end);
// ... and its download, with the end its size query had.
PanelRequest BackupEventDataReq(int modelType, DWORD mask, DWORD start, DWORD end);
