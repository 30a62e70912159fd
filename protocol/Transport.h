// The transport routines every connection shares: one message out under the process-wide send lock,
// exact reads with a time limit on the drivable clock, result codes of refusals.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/Types.h"
#include "platform/net/Socket.h"
#include "platform/sys/CriticalSection.h"
#include "records/ProtocolHeader.h"

// A read that has not completed this long after it first had to wait fails (the whole call, not each
// recv()).
constexpr double kRecvExactLimitSeconds = 180.0;
// A send that the peer has not accepted a single byte of for this long is given up.
constexpr DWORD kSendStallLimitMs = 30000;
// SendCommand's pause after each message.
constexpr DWORD kSendCommandPauseMs = 50;

// Results of RecvResultCode beside the recorder's own codes.
constexpr int kResultNoPayload = -100;
constexpr int kResultUnreadable = -99;

// The global send lock: serialises every write of every connection. It lives as long as the
// process, so no sender can ever use it after it is gone; the main window holds a CGlobalSendLock to
// mark its part in it.
CCriticalSection& GlobalSendLock();

class CGlobalSendLock {
public:
    CCriticalSection& Lock() { return GlobalSendLock(); }
};

// Sends one message: `header` (host order) and `length` payload bytes as one buffer. Each write is made
// under the global send lock and the wait for room outside it: a stalled peer holds up only its own
// connection's messages, and no other message of that socket lands inside this one. Afterwards the caller's
// header holds its words in network order, so every message needs a freshly built header. `payload` may be
// null only when `length` is 0. True when the socket took the whole message; failures are otherwise only
// noticed by the receive loop.
bool SendPacket(SOCKET s, ProtocolHeader& header, const void* payload, int length);

// Whether a message sent now would wait: another message of the socket is going out, or the socket
// has no room (its peer is not reading). Whoever holds a lock that other threads need asks first, and
// sends later rather than holding them all up for as long as the peer stalls. A closed or broken
// socket does not wait: its send fails at once.
bool SendWouldWait(SOCKET s);

// Hands `length` bytes to the socket until all are accepted; would-block is waited out in steps of at
// most 1 ms. Gives up on any other error, and when the peer takes nothing for kSendStallLimitMs.
bool SendAll(SOCKET s, const void* data, int length);

// Receives exactly `n` bytes into `buffer`, waiting on the socket's readiness when they are not there yet.
// False on a socket error other than would-block, when the peer has closed its end (recv() gives 0) and
// when kRecvExactLimitSeconds have passed on the clock.
bool RecvExact(SOCKET s, void* buffer, int n);

// Reads and drops `n` payload bytes (a message the caller does not handle).
bool DrainPayload(SOCKET s, int n);

// Reads the payload that `header` announces and returns its first 32-bit word from network order.
// kResultNoPayload when PayloadSize is 0 (nothing is read), kResultUnreadable when the payload cannot
// be read. With `destination` (8 bytes) and a 12-byte payload, bytes 4-11 are copied to it. A payload
// shorter than 4 bytes gives the word its bytes make with zeros behind them.
int RecvResultCode(SOCKET s, const ProtocolHeader& header, BYTE* destination);
// The same for handlers that only name themselves in the trace; nothing is copied.
int RecvResultCode(SOCKET s, const ProtocolHeader& header, const char* traceLabel);

// The program's plain memory copy: whole 32-bit words first, then the 0-3 remaining bytes.
void CopyBytes(void* dst, const void* src, std::size_t n);

// The connection's generic sender: a header with code word code x 128 and PayloadSize = length, the
// payload behind it, then a pause of kSendCommandPauseMs on the drivable clock.
bool SendCommand(SOCKET s, int code, const void* payload, int length);
