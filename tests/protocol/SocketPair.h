// A connected pair of TCP sockets on loopback for the transport tests; the client end is non-blocking
// as the receive loop's socket is.
#pragma once

#include "platform/net/Socket.h"

struct SocketPair {
    SOCKET client = INVALID_SOCKET;
    SOCKET peer = INVALID_SOCKET;
    SocketPair() {
        int port = 0;
        const SOCKET l = SockListen(0, 4, &port);
        std::uint32_t lo = 0;
        SockParseIPv4("127.0.0.1", &lo);
        client = SockCreateTcp();
        SockConnect(client, lo, port, 2000);
        peer = SockAccept(l);
        closesocket(l);
        SockSetNonBlocking(client, true);
    }
    ~SocketPair() {
        if (client != INVALID_SOCKET) closesocket(client);
        if (peer != INVALID_SOCKET) closesocket(peer);
    }
    void ClosePeer() {
        closesocket(peer);
        peer = INVALID_SOCKET;
    }
};
