// The health check's status request to one connection: taken by slot and generation under the slot
// lock, sent after it is released, and dropped when the socket cannot take it at once, so the window
// never waits on a recorder and no other thread waits on the slot lock meanwhile.
#pragma once

#include "platform/base/Types.h"
#include "platform/ui/WinDefs.h"

class CConnectionTable;

// WM_STATUS_INFO_UPDATED's lParam when the request was dropped unsent (1 is a refusal).
inline constexpr LPARAM kHealthRequestDropped = 2;

enum class HealthRequestResult { Sent, Gone, WouldWait };

// User-interface thread only (logged-in connections are deleted there). gen 0 takes whatever
// connection the slot holds.
HealthRequestResult SendHealthStatusRequest(CConnectionTable& table, int slot, DWORD gen);
