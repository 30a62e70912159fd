/*
 * Holds the command table to its own rules, then checks the two ways of finding a row in it.
 * FindCommand needs code, direction and generation because sent codes are reused; FindReceived
 * takes a code alone, which works only while no two received rows share one. The first test proves
 * that uniqueness, so the dispatch checks in the last test rest on it. Both lookups answer a miss
 * with null.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "records/CommandCodes.h"

namespace {

TEST(CommandCodes, EveryRowIsConsistent) {
    std::set<int> received;
    for (const CommandInfo& c : CommandTable()) {
        // The code word is the code moved up seven bits: 5 gives 640 (0x0280), and the top code
        // 511 gives 65408 (0xFF80), which still fits 16 bits.
        EXPECT_EQ(c.codeWord, c.code * 128) << c.name;
        EXPECT_GE(c.code, 1);
        EXPECT_LE(c.code, 511);
        if (c.dir == CmdDir::RecorderToPc) {
            // insert() reports false in .second when the code is already in the set, so a second
            // received row for one code fails here.
            EXPECT_TRUE(received.insert(c.code).second) << "two handlers for code " << c.code;
            EXPECT_LE(c.code, cmd::kDispatchMax) << c.name;
            // These three data commands must have no trace text; every other received row derives
            // its text from its name.
            if (c.code == cmd::LIVE_DATA || c.code == cmd::PLAY_DATA || c.code == cmd::TRANS_ON_DATA)
                EXPECT_EQ(c.recvTrace, nullptr) << c.name;
            else
                EXPECT_EQ(std::string(c.recvTrace), std::string("Recv...") + c.name + "...\n");
        } else {
            EXPECT_EQ(c.recvTrace, nullptr) << c.name;
        }
    }
    // Counts distinct received codes, so adding or removing a received command means changing this
    // number too.
    EXPECT_EQ(received.size(), 104u);
}

TEST(CommandCodes, LookupByCodeDirectionAndGeneration) {
    struct Case {
        int code;
        CmdDir dir;
        CmdGen gen;
        const char* name;
    };
    // Code 102 changes meaning with the direction, 23 and 64 with the generation. Codes 64 and 72
    // share one name, so a name does not identify a row.
    const Case cases[] = {
        {102, CmdDir::RecorderToPc, CmdGen::Both, "TRANS_ON_NACK"},
        {102, CmdDir::PcToRecorder, CmdGen::Both, "TRANS_OFF_REQ"},
        {23, CmdDir::PcToRecorder, CmdGen::Older, "LIVE_REQ"},
        {23, CmdDir::PcToRecorder, CmdGen::Newer, "AUDIO_ONOFF_REQ"},
        {16, CmdDir::PcToRecorder, CmdGen::Newer, "LIVE_REQ"},
        {64, CmdDir::PcToRecorder, CmdGen::Newer, "PLAY_ON_REQ_EX"},
        {64, CmdDir::PcToRecorder, CmdGen::Older, "PTZ_MOVE_OLD"},
        {72, CmdDir::PcToRecorder, CmdGen::Older, "PTZ_MOVE_OLD"},
        {106, CmdDir::PcToRecorder, CmdGen::Older, "TRANS_ON_REQ_OLD"},
        {4, CmdDir::RecorderToPc, CmdGen::Both, "BYE48"},
        {4, CmdDir::PcToRecorder, CmdGen::Both, "BYE48"},
        {511, CmdDir::PcToRecorder, CmdGen::Newer, "KEEP_ALIVE"},
        {332, CmdDir::PcToRecorder, CmdGen::Both, "EVENT_INFO_REQ"},
    };
    for (const Case& c : cases) {
        const CommandInfo* info = FindCommand(c.code, c.dir, c.gen);
        ASSERT_NE(info, nullptr) << c.code;
        EXPECT_STREQ(info->name, c.name) << c.code;
    }
    EXPECT_EQ(FindCommand(511, CmdDir::RecorderToPc), nullptr);  // never received
    EXPECT_EQ(FindCommand(345, CmdDir::PcToRecorder), nullptr);  // POWEROFF_REQ is never sent
}

TEST(CommandCodes, ReceiveDispatchDrainsWhatHasNoRow) {
    EXPECT_STREQ(FindReceived(5)->recvTrace, "Recv...HELLO48_ACK...\n");
    EXPECT_STREQ(FindReceived(113)->recvTrace, "Recv...DB_INFO_ACK...\n");
    EXPECT_STREQ(FindReceived(102)->name, "TRANS_ON_NACK");
    EXPECT_STREQ(FindReceived(104)->name, "TRANS_OFF_ACK");
    for (int code : {0, 6, 7, 15, 25, 31, 345, 354, 511, -1, 1000})
        EXPECT_EQ(FindReceived(code), nullptr) << code;
    // Walks both gaps in full, where the list above only samples them.
    for (int code = 6; code <= 15; ++code) EXPECT_EQ(FindReceived(code), nullptr) << code;
    for (int code = 25; code <= 31; ++code) EXPECT_EQ(FindReceived(code), nullptr) << code;
}

}  // namespace
