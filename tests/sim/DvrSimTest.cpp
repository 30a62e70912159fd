/*
 * Drives the simulated recorder over real loopback sockets, from the bare message server up to the
 * separate dvrsim program, and checks its command-line parser without any socket. The socket tests
 * listen on port 0, connect to the port that comes back, send framed messages and then look at
 * both ends: what the client reads and what the simulator has recorded or logged. The simulator
 * works alongside the test, so most checks on its side first wait for a connection, a message or a
 * close. Connection numbers are taken from the list of connections only after such a wait.
 */
#include <filesystem>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/DvrsimProcess.h"
#include "support/TestSupport.h"
#include "platform/net/Socket.h"
#include "platform/sys/Clock.h"
#include "records/CommandCodes.h"
#include "protocol/Transport.h"
#include "sim/DvrSim.h"
#include "sim/SimOptions.h"
#include "sim/SimRecorder.h"

namespace {

// Gives a non-blocking socket that the caller must close, or INVALID_SOCKET with nothing left
// open. Non-blocking mode is set only after the connect, which has its own limit of 2000 ms.
SOCKET ConnectTo(int port) {
    std::uint32_t lo = 0;
    SockParseIPv4("127.0.0.1", &lo);
    SOCKET s = SockCreateTcp();
    if (SockConnect(s, lo, port, 2000) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    SockSetNonBlocking(s, true);
    return s;
}

TEST(DvrSim, RecordsFramedMessagesOfManyConnectionsAndAnswersThroughHandlers) {
    CDvrSim sim;
    const int port = sim.Listen(0);
    ASSERT_GT(port, 0);
    // The handler echoes the payload under another command, so an answer shows both that the
    // handler ran and whose request it had.
    sim.SetHandler(cmd::LIVE_REQ, [](CDvrSim& s, const SimMessage& m) {
        ProtocolHeader ack = ProtocolHeader::Make(cmd::LIVE_CHANNEL_INFO, 4);
        s.Send(m.conn, ack, m.payload.data(), m.payload.size());
    });
    std::vector<SOCKET> clients;
    for (int i = 0; i < 100; ++i) clients.push_back(ConnectTo(port));
    ASSERT_TRUE(sim.WaitForConnections(100));
    for (std::size_t i = 0; i < clients.size(); ++i) {
        // The last payload byte identifies the client; 100 clients fit in one byte without
        // repeats.
        const std::uint8_t mask[4] = {0, 0, 0, static_cast<std::uint8_t>(i)};
        ProtocolHeader h = ProtocolHeader::Make(cmd::LIVE_REQ, 4);
        ASSERT_TRUE(SendPacket(clients[i], h, mask, 4));
    }
    for (std::size_t i = 0; i < clients.size(); ++i) {
        // A 16-byte header and the 4 echoed bytes, which puts the client's own number in wire[19].
        std::uint8_t wire[20];
        ASSERT_TRUE(RecvExact(clients[i], wire, 20));
        const ProtocolHeader ans = ProtocolHeader::FromWire(wire);
        EXPECT_EQ(ans.Command(), cmd::LIVE_CHANNEL_INFO);
        EXPECT_EQ(wire[19], static_cast<std::uint8_t>(i));  // each answer went to the connection that asked
    }
    // No wait is needed here: all 100 answers have been read, and a message has to be recorded by
    // the time its answer is out.
    ASSERT_EQ(sim.MessageCount(), 100u);
    for (const SimMessage& m : sim.Messages()) {
        EXPECT_EQ(m.Command(), cmd::LIVE_REQ);
        EXPECT_EQ(m.port, port);
        ASSERT_EQ(m.payload.size(), 4u);
    }
    // A header-only message in two pieces is still one message.
    const std::uint8_t keepAlive[16] = {0, 0, 0xFF, 0x80};
    // The 16-byte header is cut after 7 bytes, and the pause makes it likely that the two pieces
    // arrive in separate reads.
    SockSend(clients[0], keepAlive, 7);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SockSend(clients[0], keepAlive + 7, 9);
    auto ka = sim.WaitForMessage(cmd::KEEP_ALIVE);
    ASSERT_TRUE(ka);
    EXPECT_EQ(ka->payload.size(), 0u);
    // No client has sent HELLO, so this wait has to run out its 50 ms and come back empty.
    EXPECT_FALSE(sim.WaitForMessage(cmd::HELLO, 50));
    // The largest payload the header can announce.
    std::vector<std::uint8_t> image(ProtocolHeader::kMaxPayload, 0x42);
    ProtocolHeader big = ProtocolHeader::Make(cmd::DB_UPDATE_REQ, ProtocolHeader::kMaxPayload);
    ASSERT_TRUE(SendPacket(clients[1], big, image.data(), static_cast<int>(image.size())));
    auto db = sim.WaitForMessage(cmd::DB_UPDATE_REQ);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->payload, image);
    for (SOCKET s : clients) closesocket(s);
}

TEST(DvrSim, OneRecorderOnSeveralPorts) {
    CDvrSim sim;
    const int a = sim.Listen(0), b = sim.Listen(0);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    SOCKET sa = ConnectTo(a), sb = ConnectTo(b);
    ProtocolHeader h1 = ProtocolHeader::Make(cmd::HELLO), h2 = ProtocolHeader::Make(cmd::HELLO);
    SendPacket(sa, h1, nullptr, 0);
    SendPacket(sb, h2, nullptr, 0);
    // The message sent second is awaited first. Both waits must succeed whichever arrives first,
    // so a message already recorded has to satisfy a later wait.
    ASSERT_TRUE(sim.WaitForMessage([b](const SimMessage& m) { return m.port == b; }));
    ASSERT_TRUE(sim.WaitForMessage([a](const SimMessage& m) { return m.port == a; }));
    closesocket(sa);
    closesocket(sb);
}

TEST(DvrSim, Faults) {
    CDvrSim sim;
    const int port = sim.Listen(0);
    SOCKET c = ConnectTo(port);
    ASSERT_TRUE(sim.WaitForConnections(1));
    // Index 0 is certain to be this client because it is the only one connected.
    const int conn = sim.Connections().at(0);

    // Raw bytes go out as given (a malformed header, for instance).
    const std::uint8_t raw[5] = {0xDE, 0xAD, 0xBE, 0xEF, 0x01};
    ASSERT_TRUE(sim.SendRaw(conn, raw, 5));
    std::uint8_t got[5];
    ASSERT_TRUE(RecvExact(c, got, 5));
    EXPECT_EQ(std::memcmp(got, raw, 5), 0);

    // A stalled connection neither reads nor writes until the stall is lifted.
    sim.Stall(conn, true);
    // One message is started in each direction during the stall, so that reading and writing are
    // both tested.
    ProtocolHeader h = ProtocolHeader::Make(cmd::STATUS_INFO_REQ);
    SendPacket(c, h, nullptr, 0);
    sim.Send(conn, ProtocolHeader::Make(cmd::STATUS_INFO_ACK));
    // These two checks expect nothing to happen, so they cost their full 100 and 50 ms on each
    // run.
    EXPECT_FALSE(sim.WaitForMessage(cmd::STATUS_INFO_REQ, 100));
    EXPECT_EQ(SockWaitEvents(c, FD_READ, 50), 0);
    sim.Stall(conn, false);
    // Lifting the stall must deliver what was held back in both directions; the messages are
    // delayed, not dropped.
    EXPECT_TRUE(sim.WaitForMessage(cmd::STATUS_INFO_REQ));
    std::uint8_t ack[16];
    EXPECT_TRUE(RecvExact(c, ack, 16));
    EXPECT_EQ(ProtocolHeader::FromWire(ack).Command(), cmd::STATUS_INFO_ACK);

    // Closing ends the client's read at once.
    sim.CloseConnection(conn);
    EXPECT_FALSE(sim.IsOpen(conn));
    // With the clock on Manual the read has to end because of the close and not because a time
    // limit ran out. The override lives until the end of the test, so the later connections run
    // under it too.
    CClockOverride manual(ClockMode::Manual);
    EXPECT_FALSE(RecvExact(c, ack, 16));
    closesocket(c);

    // The client's close is seen by the recorder; an abortive close resets the client.
    SOCKET c2 = ConnectTo(port);
    // The first connection is already closed, so waiting for one and taking index 0 gives the new
    // client. This relies on closed connections leaving the list.
    ASSERT_TRUE(sim.WaitForConnections(1));
    const int conn2 = sim.Connections().at(0);
    closesocket(c2);
    // This wait also protects the next step: if conn2 were still listed, the wait for c3 could be
    // met by it and index 0 would be the wrong connection.
    EXPECT_TRUE(sim.WaitForClose(conn2));
    SOCKET c3 = ConnectTo(port);
    ASSERT_TRUE(sim.WaitForConnections(1));
    sim.CloseConnection(sim.Connections().at(0), true);
    std::uint8_t b;
    // Only FD_READ is asked for, yet a close has to be reported as well.
    EXPECT_EQ(SockWaitEvents(c3, FD_READ, 1000) & FD_CLOSE, FD_CLOSE);
    // After an orderly close the read would return 0; a reset makes it fail. The error code is
    // read straight after, before another socket call can change it.
    EXPECT_EQ(SockRecv(c3, &b, 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    closesocket(c3);
}

TEST(DvrSim, CommandLine) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    // After the first, each case holds a single fault: a value out of range, a missing value, a
    // malformed one or an unknown option. Several sit just past a limit, such as a 17-character
    // password, 0x100 for a byte and 601 reboot seconds.
    const std::vector<Case> cases = {
        {{"--family", "P6000", "--generation", "1", "--port", "0", "--channels", "8", "--user", "admin"},
         true},
        {{"--family", "11"}, false},
        {{"--channels", "6"}, false},
        {{"--port", "70000"}, false},
        {{"--port"}, false},
        {{"--bogus", "1"}, false},
        {{"--password", "12345678901234567"}, false},
        {{"--product-version", "1"}, false},
        {{"--product-version", "1.300"}, false},
        {{"--func1", "0x100"}, false},
        {{"--now", "-4"}, false},
        {{"--rights", "0x200"}, false},
        {{"--reboot-seconds", "601"}, false},
        {{"--reboot-seconds", "x"}, false},
    };
    for (const Case& c : cases) {
        // Laid out as main receives it, with the program name first. The pointers borrow from the
        // case's strings, which outlive the call.
        std::vector<char*> argv{const_cast<char*>("dvrsim")};
        for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
        SimOptions o;
        std::string err;
        EXPECT_EQ(ParseSimOptions(static_cast<int>(argv.size()), argv.data(), &o, &err), c.ok) << c.args[0];
        if (c.ok) {
            // The name P6000 must come out as family number 3.
            EXPECT_EQ(o.config.family, 3);
            EXPECT_EQ(o.config.channels, 8);
        } else {
            EXPECT_FALSE(err.empty());
        }
    }
    // The clock and the login answer's version and function byte.
    const char* argv[] = {"dvrsim", "--now",    "1362441600", "--product-version", "1.4", "--func1",
                          "0x11",   "--rights", "0x1F3"};
    SimOptions o;
    std::string err;
    // The 9 is the program name plus four option and value pairs; change it along with the array.
    ASSERT_TRUE(ParseSimOptions(9, const_cast<char**>(argv), &o, &err)) << err;
    EXPECT_EQ(o.login.rightsMask, 0x1F3);
    EXPECT_EQ(o.now, 1362441600);
    EXPECT_EQ(o.login.productMajor, 1);
    EXPECT_EQ(o.login.productMinor, 4);
    EXPECT_EQ(o.login.func1, 0x11);
    // The setup record's and the login answer's options.
    {
        const char* argv[] = {"dvrsim", "--db-version", "4.11", "--product",    "30",   "--product-version",
                              "2.7",    "--hello-byte", "17=6", "--hello-byte", "14=5", "--old-subtype",
                              "3",      "--old-length", "1792", "--db-byte",    "2=1",  "--db-byte",
                              "40=200"};
        SimOptions o;
        std::string err;
        ASSERT_TRUE(ParseSimOptions(static_cast<int>(std::size(argv)), const_cast<char**>(argv), &o, &err))
            << err;
        // The parts of a version are separate whole numbers, so 4.11 is major 4 and minor 11, not
        // a decimal fraction.
        EXPECT_EQ(o.setup.dbMajor, 4);
        EXPECT_EQ(o.setup.dbMinor, 11);
        EXPECT_EQ(o.login.productNumber, 30);
        EXPECT_EQ(o.login.productMajor, 2);
        EXPECT_EQ(o.login.productMinor, 7);
        // The options written as offset=value land in named fields: byte 17 sets func2 and byte 14
        // sets subMajor.
        EXPECT_EQ(o.login.func2, 6);
        EXPECT_EQ(o.login.subMajor, 5);
        EXPECT_EQ(o.setup.oldSubType, 3);
        EXPECT_EQ(o.setup.oldImageLength, 1792u);
        using DbByte = std::pair<std::size_t, std::uint8_t>;
        // A repeated --db-byte adds to the list in the order given instead of replacing the
        // earlier one.
        EXPECT_EQ(o.setup.dbBytes, (std::vector<DbByte>{{2, 1}, {40, 200}}));
        // Each pair is refused for its value alone, since the same options were accepted above: an
        // offset that is not allowed, a number beyond a byte, a zero length or a missing part.
        for (const std::vector<std::string>& bad :
             std::vector<std::vector<std::string>>{{"--db-version", "4"},
                                                   {"--db-version", "4.x"},
                                                   {"--hello-byte", "13=1"},
                                                   {"--hello-byte", "14"},
                                                   {"--product", "256"},
                                                   {"--old-length", "0"},
                                                   {"--db-byte", "12256=1"},
                                                   {"--db-byte", "2=256"},
                                                   {"--db-byte", "2"}}) {
            std::vector<char*> a{const_cast<char*>("dvrsim")};
            for (const std::string& x : bad) a.push_back(const_cast<char*>(x.c_str()));
            EXPECT_FALSE(ParseSimOptions(static_cast<int>(a.size()), a.data(), &o, &err))
                << bad[0] << " " << bad[1];
            EXPECT_FALSE(err.empty());
        }
    }
    // A name in lower case is recognised, a number in digits stands for itself, and 0 means no
    // such family.
    EXPECT_EQ(ParseFamily("vx3020n"), 8);
    EXPECT_EQ(ParseFamily("10"), 10);
    EXPECT_EQ(ParseFamily("X"), 0);
}

// An accepted reboot: the recorder answers, closes every connection and, while it is down, closes each new
// one at once; with no down time left it takes them again. The log notes the restart.
TEST(DvrSim, AcceptedRebootClosesEveryConnectionAndRefusesNewOnesWhileDown) {
    ztest::TempDir tmp;
    // Ten minutes is far longer than the test runs, so the new connection surely falls within the
    // down time; 0 covers a recorder that is back at once.
    for (const int downMs : {600000, 0}) {
        SCOPED_TRACE(downMs);
        SimConfig cfg;
        // Each round has its own log, so the searches below cannot find lines from the round
        // before.
        cfg.logPath = (tmp.path() / ("sim" + std::to_string(downMs) + ".log")).string();
        CSimRecorder rec(cfg);
        SimDeviceConfig d;
        d.rebootDownMs = downMs;
        rec.SetDevice(d);
        const int port = rec.Listen(0);
        SOCKET a = ConnectTo(port), b = ConnectTo(port);
        ASSERT_TRUE(rec.Sim().WaitForConnections(2));
        ProtocolHeader h = ProtocolHeader::Make(cmd::REBOOT_REQ);
        ASSERT_TRUE(SendPacket(a, h, nullptr, 0));
        std::uint8_t ack[16];
        // The answer is read in full before the closes are checked, which demands that it leaves
        // ahead of them.
        ASSERT_TRUE(RecvExact(a, ack, 16));
        EXPECT_EQ(ProtocolHeader::FromWire(ack).Command(), cmd::REBOOT_ACK);
        EXPECT_TRUE(ztest::WaitUntil([&] { return rec.Sim().Connections().empty(); }));
        // Client b sent nothing, but it must lose its connection just as the one that asked does.
        for (SOCKET s : {a, b})
            EXPECT_EQ(SockWaitEvents(s, FD_READ, ztest::TimeLimit(5000)) & FD_CLOSE, FD_CLOSE);
        SOCKET c = ConnectTo(port);
        // The connect succeeds even during the down time, because the port goes on listening.
        // Being down shows only as the close that follows.
        ASSERT_NE(c, INVALID_SOCKET);
        if (downMs > 0) {
            EXPECT_EQ(SockWaitEvents(c, FD_READ, ztest::TimeLimit(5000)) & FD_CLOSE, FD_CLOSE);
            EXPECT_TRUE(rec.Sim().Connections().empty());
        } else {
            // With no down time the new client has to be counted as connected, which is the
            // opposite of the branch above.
            EXPECT_TRUE(rec.Sim().WaitForConnections(1, ztest::TimeLimit(5000)));
        }
        std::ifstream f(cfg.logPath);
        const std::string text((std::istreambuf_iterator<char>(f)), {});
        EXPECT_NE(text.find("REBOOT_REQ code 342"), std::string::npos) << text;
        // The restart line is expected in both rounds, with 0 ms in the second.
        EXPECT_NE(text.find("restart: connections refused for " + std::to_string(downMs) + " ms"),
                  std::string::npos)
            << text;
        for (SOCKET s : {a, b, c}) closesocket(s);
    }
    // Refused, the reboot changes nothing.
    CSimRecorder rec;
    SimDeviceConfig d;
    // A nonzero rebootNack makes the recorder refuse. The long down time is set all the same, to
    // show that it has no effect when the reboot is turned down.
    d.rebootNack = 2;
    d.rebootDownMs = 600000;
    rec.SetDevice(d);
    SOCKET a = ConnectTo(rec.Listen(0));
    ASSERT_TRUE(rec.Sim().WaitForConnections(1));
    ProtocolHeader h = ProtocolHeader::Make(cmd::REBOOT_REQ);
    ASSERT_TRUE(SendPacket(a, h, nullptr, 0));
    // The refusal is 4 bytes longer than the bare 16-byte acknowledgement, so all 20 are read.
    std::uint8_t nack[20];
    ASSERT_TRUE(RecvExact(a, nack, 20));
    EXPECT_EQ(ProtocolHeader::FromWire(nack).Command(), cmd::REBOOT_NACK);
    // The client that asked is still connected, unlike after an accepted reboot.
    EXPECT_EQ(rec.Sim().Connections().size(), 1u);
    closesocket(a);
}

// The program itself: --port 0 prints the port it took, accepts a connection and logs the message.
TEST(DvrSim, ProgramPrintsItsPortAndLogsWhatItReceives) {
    ztest::TempDir tmp;
    const std::string log = (tmp.path() / "sim.log").string();
    ztest::DvrsimProcess sim;
    ASSERT_TRUE(sim.Start({"--port", "0", "--channels", "16", "--log", log}))
        << "dvrsim is not built or printed no port";
    const int port = sim.Port();
    SOCKET c = ConnectTo(port);
    ASSERT_NE(c, INVALID_SOCKET);
    // Five letters followed by 27 zero bytes, making up the 32 that the header announces.
    const std::uint8_t hello[32] = {'a', 'd', 'm', 'i', 'n'};
    ProtocolHeader h = ProtocolHeader::Make(cmd::HELLO, 32);
    ASSERT_TRUE(SendPacket(c, h, hello, 32));
    std::string text;
    // Another process writes the log, so the whole file is read again every 10 ms until the
    // command's name appears, for about two seconds at most.
    for (int i = 0; i < 200 && text.find("HELLO") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream f(log);
        text.assign(std::istreambuf_iterator<char>(f), {});
    }
    // The line ends with the payload in hex.
    EXPECT_NE(text.find("HELLO code 1 word 0x0080 payload 32 61646d696e000000"), std::string::npos) << text;
    closesocket(c);
    // WIFEXITED is false for a process killed by a signal, so the program must catch SIGTERM and
    // finish by itself with code 0.
    const int status = sim.Stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
