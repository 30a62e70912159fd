/*
 * Holds the protocol's command codes as one constant table and answers lookups on it. A row is
 * identified by code, direction and protocol generation together, since one number can mean
 * different things depending on who sends it and to which generation. FindCommand scans the table
 * and settles generation conflicts, and CommandName builds on it to give printable text.
 * FindReceived serves received codes from an array of pointers into the same table, filled on its
 * first call, and ignores generation. The rows are never changed after construction, so the
 * pointers handed out stay valid for the rest of the program.
 */
#include "records/CommandCodes.h"

#include <array>

namespace {

using Dir = CmdDir;
using Gen = CmdGen;

// Row order matters where a code repeats in one direction: with no generation given, the first row
// wins, so 23 from the PC gives LIVE_REQ and 64 gives PLAY_ON_REQ_EX. Codes 332 and 349 have two
// rows marked Both, so FindCommand returns the upper one whatever generation is asked for, and the
// lower one is reached only through CommandTable. The code word must be the code times 128: 353 x
// 128 = 45184 = 0xB080. As it is 16 bits wide, 511 (0xFF80) is the highest code it can hold. The
// codes need not ascend for the lookups to work.
const std::vector<CommandInfo> kTable = {
    {1, "HELLO", 0x0080, Dir::PcToRecorder, Gen::Both, nullptr},
    {1, "HELLO", 0x0080, Dir::RecorderToPc, Gen::Older, "Recv...HELLO...\n"},
    {2, "BYE", 0x0100, Dir::RecorderToPc, Gen::Both, "Recv...BYE...\n"},
    {3, "HELLO_ADMIN", 0x0180, Dir::RecorderToPc, Gen::Older, "Recv...HELLO_ADMIN...\n"},
    {4, "BYE48", 0x0200, Dir::PcToRecorder, Gen::Both, nullptr},
    {4, "BYE48", 0x0200, Dir::RecorderToPc, Gen::Both, "Recv...BYE48...\n"},
    {5, "HELLO48_ACK", 0x0280, Dir::RecorderToPc, Gen::Newer, "Recv...HELLO48_ACK...\n"},
    {16, "LIVE_REQ", 0x0800, Dir::PcToRecorder, Gen::Newer, nullptr},
    {17, "LIVE_CHANNEL_INFO", 0x0880, Dir::RecorderToPc, Gen::Both, "Recv...LIVE_CHANNEL_INFO...\n"},
    {18, "LIVE_DATA", 0x0900, Dir::RecorderToPc, Gen::Both, nullptr},
    {19, "LIVE_NACK", 0x0980, Dir::RecorderToPc, Gen::Both, "Recv...LIVE_NACK...\n"},
    {20, "LIVE_STOP", 0x0A00, Dir::PcToRecorder, Gen::Both, nullptr},
    {21, "LIVE_STOP_ACK", 0x0A80, Dir::RecorderToPc, Gen::Both, "Recv...LIVE_STOP_ACK...\n"},
    {22, "LIVE_STOP_NACK", 0x0B00, Dir::RecorderToPc, Gen::Both, "Recv...LIVE_STOP_NACK...\n"},
    {23, "LIVE_REQ", 0x0B80, Dir::PcToRecorder, Gen::Older, nullptr},
    {23, "AUDIO_ONOFF_REQ", 0x0B80, Dir::PcToRecorder, Gen::Newer, nullptr},
    {24, "SYS_ETC_INFO_EX", 0x0C00, Dir::RecorderToPc, Gen::Both, "Recv...SYS_ETC_INFO_EX...\n"},
    {32, "REC_ON_REQ", 0x1000, Dir::PcToRecorder, Gen::Both, nullptr},
    {33, "REC_ON_ACK", 0x1080, Dir::RecorderToPc, Gen::Both, "Recv...REC_ON_ACK...\n"},
    {34, "REC_ON_NACK", 0x1100, Dir::RecorderToPc, Gen::Both, "Recv...REC_ON_NACK...\n"},
    {35, "REC_OFF_REQ", 0x1180, Dir::PcToRecorder, Gen::Both, nullptr},
    {36, "REC_OFF_ACK", 0x1200, Dir::RecorderToPc, Gen::Both, "Recv...REC_OFF_ACK...\n"},
    {37, "REC_OFF_NACK", 0x1280, Dir::RecorderToPc, Gen::Both, "Recv...REC_OFF_NACK...\n"},
    {38, "REC_STATUS_ON", 0x1300, Dir::RecorderToPc, Gen::Both, "Recv...REC_STATUS_ON...\n"},
    {39, "REC_STATUS_OFF", 0x1380, Dir::RecorderToPc, Gen::Both, "Recv...REC_STATUS_OFF...\n"},
    {42, "PLAY_PREV_STEP", 0x1500, Dir::PcToRecorder, Gen::Both, nullptr},
    {43, "PLAY_BACKWARD", 0x1580, Dir::PcToRecorder, Gen::Both, nullptr},
    {44, "PLAY_FORWARD", 0x1600, Dir::PcToRecorder, Gen::Both, nullptr},
    {45, "PLAY_PAUSE", 0x1680, Dir::PcToRecorder, Gen::Both, nullptr},
    {46, "PLAY_NEXT_STEP", 0x1700, Dir::PcToRecorder, Gen::Both, nullptr},
    {48, "PLAY_INFO_REQ", 0x1800, Dir::PcToRecorder, Gen::Both, nullptr},
    {49, "PLAY_INFO_ACK", 0x1880, Dir::RecorderToPc, Gen::Both, "Recv...PLAY_INFO_ACK...\n"},
    {50, "PLAY_INFO_NACK", 0x1900, Dir::RecorderToPc, Gen::Both, "Recv...PLAY_INFO_NACK...\n"},
    {51, "PLAY_ON_REQ", 0x1980, Dir::PcToRecorder, Gen::Both, nullptr},
    {52, "PLAY_CHANNEL_INFO", 0x1A00, Dir::RecorderToPc, Gen::Both, "Recv...PLAY_CHANNEL_INFO...\n"},
    {53, "PLAY_ON_ACK", 0x1A80, Dir::RecorderToPc, Gen::Both, "Recv...PLAY_ON_ACK...\n"},
    {54, "PLAY_ON_NACK", 0x1B00, Dir::RecorderToPc, Gen::Both, "Recv...PLAY_ON_NACK...\n"},
    {55, "RPLAY_STOP", 0x1B80, Dir::PcToRecorder, Gen::Both, nullptr},
    {56, "PLAY_OFF_ACK", 0x1C00, Dir::RecorderToPc, Gen::Both, "Recv...PLAY_OFF_ACK...\n"},
    {57, "PLAY_OFF_NACK", 0x1C80, Dir::RecorderToPc, Gen::Both, "Recv...PLAY_OFF_NACK...\n"},
    {59, "PLAY_ON_REQ_OLD", 0x1D80, Dir::PcToRecorder, Gen::Older, nullptr},
    {61, "PLAY_SPEED", 0x1E80, Dir::PcToRecorder, Gen::Both, nullptr},
    {62, "PLAY_CHANNEL_MASK", 0x1F00, Dir::PcToRecorder, Gen::Both, nullptr},
    {63, "PLAY_DATA_FINISH", 0x1F80, Dir::RecorderToPc, Gen::Both, "Recv...PLAY_DATA_FINISH...\n"},
    {64, "PLAY_ON_REQ_EX", 0x2000, Dir::PcToRecorder, Gen::Newer, nullptr},
    {64, "PTZ_MOVE_OLD", 0x2000, Dir::PcToRecorder, Gen::Older, nullptr},
    {65, "PTZ_MOVE_OLD", 0x2080, Dir::PcToRecorder, Gen::Older, nullptr},
    {66, "PTZ_MOVE_OLD", 0x2100, Dir::PcToRecorder, Gen::Older, nullptr},
    {67, "PTZ_MOVE_OLD", 0x2180, Dir::PcToRecorder, Gen::Older, nullptr},
    {68, "PTZ_MOVE_OLD", 0x2200, Dir::PcToRecorder, Gen::Older, nullptr},
    {69, "PTZ_MOVE_OLD", 0x2280, Dir::PcToRecorder, Gen::Older, nullptr},
    {70, "PTZ_MOVE_OLD", 0x2300, Dir::PcToRecorder, Gen::Older, nullptr},
    {71, "PTZ_MOVE_OLD", 0x2380, Dir::PcToRecorder, Gen::Older, nullptr},
    {72, "PTZ_MOVE_OLD", 0x2400, Dir::PcToRecorder, Gen::Older, nullptr},
    {65, "PLAY_ABSTIME_CHANGE", 0x2080, Dir::RecorderToPc, Gen::Both, "Recv...PLAY_ABSTIME_CHANGE...\n"},
    {80, "PLAY_VIEW_CH", 0x2800, Dir::PcToRecorder, Gen::Both, nullptr},
    {96, "TRANS_INFO_REQ", 0x3000, Dir::PcToRecorder, Gen::Both, nullptr},
    {97, "TRANS_INFO_ACK", 0x3080, Dir::RecorderToPc, Gen::Both, "Recv...TRANS_INFO_ACK...\n"},
    {98, "TRANS_INFO_NACK", 0x3100, Dir::RecorderToPc, Gen::Both, "Recv...TRANS_INFO_NACK...\n"},
    {99, "TRANS_ON_REQ", 0x3180, Dir::PcToRecorder, Gen::Both, nullptr},
    {100, "TRANS_CHANNEL_INFO", 0x3200, Dir::RecorderToPc, Gen::Both, "Recv...TRANS_CHANNEL_INFO...\n"},
    {101, "TRANS_ON_ACK", 0x3280, Dir::RecorderToPc, Gen::Both, "Recv...TRANS_ON_ACK...\n"},
    {102, "TRANS_ON_NACK", 0x3300, Dir::RecorderToPc, Gen::Both, "Recv...TRANS_ON_NACK...\n"},
    {102, "TRANS_OFF_REQ", 0x3300, Dir::PcToRecorder, Gen::Both, nullptr},
    {104, "TRANS_OFF_ACK", 0x3400, Dir::RecorderToPc, Gen::Both, "Recv...TRANS_OFF_ACK...\n"},
    {105, "TRANS_OFF_NACK", 0x3480, Dir::RecorderToPc, Gen::Both, "Recv...TRANS_OFF_NACK...\n"},
    {106, "TRANS_ON_REQ_OLD", 0x3500, Dir::PcToRecorder, Gen::Older, nullptr},
    {106, "PLAY_DIRECTION", 0x3500, Dir::PcToRecorder, Gen::Both, nullptr},
    {107, "PLAY_DIRECTION", 0x3580, Dir::PcToRecorder, Gen::Both, nullptr},
    {112, "DB_INFO_REQ", 0x3800, Dir::PcToRecorder, Gen::Both, nullptr},
    {113, "DB_INFO_ACK", 0x3880, Dir::RecorderToPc, Gen::Both, "Recv...DB_INFO_ACK...\n"},
    {114, "DB_INFO_NACK", 0x3900, Dir::RecorderToPc, Gen::Both, "Recv...DB_INFO_NACK...\n"},
    {115, "DB_UPDATE_REQ", 0x3980, Dir::PcToRecorder, Gen::Both, nullptr},
    {116, "DB_UPDATE_ACK", 0x3A00, Dir::RecorderToPc, Gen::Both, "Recv...DB_UPDATE_ACK...\n"},
    {117, "DB_UPDATE_NACK", 0x3A80, Dir::RecorderToPc, Gen::Both, "Recv...DB_UPDATE_NACK...\n"},
    {118, "DB_UPDATE_INFO", 0x3B00, Dir::RecorderToPc, Gen::Both, "Recv...DB_UPDATE_INFO...\n"},
    {125, "DST_INFO", 0x3E80, Dir::RecorderToPc, Gen::Both, "Recv...DST_INFO...\n"},
    {126, "DVR_TIME_REQ", 0x3F00, Dir::PcToRecorder, Gen::Both, nullptr},
    {127, "DVR_TIME_ACK", 0x3F80, Dir::RecorderToPc, Gen::Both, "Recv...DVR_TIME_ACK...\n"},
    {128, "LOG_LIST_REQ", 0x4000, Dir::PcToRecorder, Gen::Both, nullptr},
    {129, "LOG_LIST_ACK", 0x4080, Dir::RecorderToPc, Gen::Both, "Recv...LOG_LIST_ACK...\n"},
    {130, "LOG_LIST_NACK", 0x4100, Dir::RecorderToPc, Gen::Both, "Recv...LOG_LIST_NACK...\n"},
    {144, "FW_UPDATE_REQ", 0x4800, Dir::PcToRecorder, Gen::Both, nullptr},
    {145, "FW_UPDATE_ACK", 0x4880, Dir::RecorderToPc, Gen::Both, "Recv...FW_UPDATE_ACK...\n"},
    {146, "FW_DATA", 0x4900, Dir::PcToRecorder, Gen::Both, nullptr},
    {147, "FW_DATARX_ACK", 0x4980, Dir::RecorderToPc, Gen::Both, "Recv...FW_DATARX_ACK...\n"},
    {148, "FW_DATARX_NACK", 0x4A00, Dir::RecorderToPc, Gen::Both, "Recv...FW_DATARX_NACK...\n"},
    {149, "FW_UPDATE_DONE_ACK", 0x4A80, Dir::RecorderToPc, Gen::Both, "Recv...FW_UPDATE_DONE_ACK...\n"},
    {150, "FW_UPDATE_DONE_NACK", 0x4B00, Dir::RecorderToPc, Gen::Both, "Recv...FW_UPDATE_DONE_NACK...\n"},
    {151, "FW_DATARX_FAIL", 0x4B80, Dir::RecorderToPc, Gen::Both, "Recv...FW_DATARX_FAIL...\n"},
    {153, "NETLIVE_CH_CHANGE", 0x4C80, Dir::RecorderToPc, Gen::Both, "Recv...NETLIVE_CH_CHANGE...\n"},
    {256, "REC_STATUS", 0x8000, Dir::RecorderToPc, Gen::Both, "Recv...REC_STATUS...\n"},
    {257, "EVENT_STATUS", 0x8080, Dir::RecorderToPc, Gen::Both, "Recv...EVENT_STATUS...\n"},
    {258, "DB_CHANGE", 0x8100, Dir::RecorderToPc, Gen::Both, "Recv...DB_CHANGE...\n"},
    {259, "SYS_ETC_INFO", 0x8180, Dir::RecorderToPc, Gen::Both, "Recv...SYS_ETC_INFO...\n"},
    {260, "PLAY_INFO_MONTH_REQ", 0x8200, Dir::PcToRecorder, Gen::Both, nullptr},
    {261, "PLAY_INFO_MONTH_ACK", 0x8280, Dir::RecorderToPc, Gen::Both, "Recv...PLAY_INFO_MONTH_ACK...\n"},
    {262, "PLAY_INFO_MONTH_NACK", 0x8300, Dir::RecorderToPc, Gen::Both, "Recv...PLAY_INFO_MONTH_NACK...\n"},
    {263, "PLAY_INFO_DAY_REQ", 0x8380, Dir::PcToRecorder, Gen::Both, nullptr},
    {264, "PLAY_INFO_DAY_ACK", 0x8400, Dir::RecorderToPc, Gen::Both, "Recv...PLAY_INFO_DAY_ACK...\n"},
    {265, "PLAY_INFO_DAY_NACK", 0x8480, Dir::RecorderToPc, Gen::Both, "Recv...PLAY_INFO_DAY_NACK...\n"},
    {266, "PLAY_DATA", 0x8500, Dir::RecorderToPc, Gen::Both, nullptr},
    {267, "PLAY_ON_FAIL", 0x8580, Dir::RecorderToPc, Gen::Both, "Recv...PLAY_ON_FAIL...\n"},
    {268, "PLAY_ON_DONE", 0x8600, Dir::RecorderToPc, Gen::Both, "Recv...PLAY_ON_DONE...\n"},
    {270, "RIGHT_CHANGE", 0x8700, Dir::RecorderToPc, Gen::Both, "Recv...RIGHT_CHANGE...\n"},
    {271, "RIGHT_CHANGE2", 0x8780, Dir::RecorderToPc, Gen::Both, "Recv...RIGHT_CHANGE2...\n"},
    {272, "A_LISTEN_REQ", 0x8800, Dir::PcToRecorder, Gen::Both, nullptr},
    {273, "A_LISTEN_ACK", 0x8880, Dir::RecorderToPc, Gen::Both, "Recv...A_LISTEN_ACK...\n"},
    {274, "A_LISTEN_NACK", 0x8900, Dir::RecorderToPc, Gen::Both, "Recv...A_LISTEN_NACK...\n"},
    {275, "TALK_AUDIO", 0x8980, Dir::PcToRecorder, Gen::Both, nullptr},
    {276, "A_LISTEN_STOP_REQ", 0x8A00, Dir::PcToRecorder, Gen::Both, nullptr},
    {277, "A_LISTEN_STOP_ACK", 0x8A80, Dir::RecorderToPc, Gen::Both, "Recv...A_LISTEN_STOP_ACK...\n"},
    {282, "PTZ_CHANNEL_REQ", 0x8D00, Dir::PcToRecorder, Gen::Both, nullptr},
    {283, "PTZ_CHANNEL_ACK", 0x8D80, Dir::RecorderToPc, Gen::Both, "Recv...PTZ_CHANNEL_ACK...\n"},
    {284, "PTZ_MOVE_REQ", 0x8E00, Dir::PcToRecorder, Gen::Both, nullptr},
    {285, "PTZ_MOVE_STOP", 0x8E80, Dir::PcToRecorder, Gen::Both, nullptr},
    {288, "TRANS_INFO_MONTH_REQ", 0x9000, Dir::PcToRecorder, Gen::Both, nullptr},
    {289, "TRANS_INFO_MONTH_ACK", 0x9080, Dir::RecorderToPc, Gen::Both, "Recv...TRANS_INFO_MONTH_ACK...\n"},
    {290, "TRANS_INFO_MONTH_NACK", 0x9100, Dir::RecorderToPc, Gen::Both, "Recv...TRANS_INFO_MONTH_NACK...\n"},
    {291, "TRANS_INFO_DAY_REQ", 0x9180, Dir::PcToRecorder, Gen::Both, nullptr},
    {292, "TRANS_INFO_DAY_ACK", 0x9200, Dir::RecorderToPc, Gen::Both, "Recv...TRANS_INFO_DAY_ACK...\n"},
    {293, "TRANS_INFO_DAY_NACK", 0x9280, Dir::RecorderToPc, Gen::Both, "Recv...TRANS_INFO_DAY_NACK...\n"},
    {294, "TRANS_DATA_REQ", 0x9300, Dir::PcToRecorder, Gen::Both, nullptr},
    {295, "TRANS_ON_DATA", 0x9380, Dir::RecorderToPc, Gen::Both, nullptr},
    {297, "TRANS_ON_DONE", 0x9480, Dir::RecorderToPc, Gen::Both, "Recv...TRANS_ON_DONE...\n"},
    {298, "TRANS_ON_FAIL", 0x9500, Dir::RecorderToPc, Gen::Both, "Recv...TRANS_ON_FAIL...\n"},
    {299, "CAPA_CAL_CANCEL", 0x9580, Dir::PcToRecorder, Gen::Both, nullptr},
    {300, "TRANS_ON_RESTART", 0x9600, Dir::RecorderToPc, Gen::Both, "Recv...TRANS_ON_RESTART...\n"},
    {304, "FW_UPDATE_NACK", 0x9800, Dir::RecorderToPc, Gen::Both, "Recv...FW_UPDATE_NACK...\n"},
    {305, "FW_DATA_RX_DONE", 0x9880, Dir::RecorderToPc, Gen::Both, "Recv...FW_DATA_RX_DONE...\n"},
    {306, "FW_DATA_RX_FAIL", 0x9900, Dir::RecorderToPc, Gen::Both, "Recv...FW_DATA_RX_FAIL...\n"},
    {307, "FW_UPDATE_DONE", 0x9980, Dir::RecorderToPc, Gen::Both, "Recv...FW_UPDATE_DONE...\n"},
    {308, "FW_UPDATE_FAIL", 0x9A00, Dir::RecorderToPc, Gen::Both, "Recv...FW_UPDATE_FAIL...\n"},
    {309, "LOG_DETAIL_INFO_REQ", 0x9A80, Dir::PcToRecorder, Gen::Both, nullptr},
    {310, "LOG_DETAIL_INFO_ACK", 0x9B00, Dir::RecorderToPc, Gen::Both, "Recv...LOG_DETAIL_INFO_ACK...\n"},
    {311, "LOG_DETAIL_INFO_NACK", 0x9B80, Dir::RecorderToPc, Gen::Both, "Recv...LOG_DETAIL_INFO_NACK...\n"},
    {320, "LOG_INFO_REQ", 0xA000, Dir::PcToRecorder, Gen::Both, nullptr},
    {321, "LOG_INFO_ACK", 0xA080, Dir::RecorderToPc, Gen::Both, "Recv...LOG_INFO_ACK...\n"},
    {322, "LOG_INFO_NACK", 0xA100, Dir::RecorderToPc, Gen::Both, "Recv...LOG_INFO_NACK...\n"},
    {324, "SYSTEM_INFO_ACK", 0xA200, Dir::RecorderToPc, Gen::Both, "Recv...SYSTEM_INFO_ACK...\n"},
    {325, "SYSTEM_INFO_NACK", 0xA280, Dir::RecorderToPc, Gen::Both, "Recv...SYSTEM_INFO_NACK...\n"},
    {326, "STATUS_INFO_REQ", 0xA300, Dir::PcToRecorder, Gen::Both, nullptr},
    {327, "STATUS_INFO_ACK", 0xA380, Dir::RecorderToPc, Gen::Both, "Recv...STATUS_INFO_ACK...\n"},
    {328, "STATUS_INFO_NACK", 0xA400, Dir::RecorderToPc, Gen::Both, "Recv...STATUS_INFO_NACK...\n"},
    {329, "EVENT_INFO_REQ", 0xA480, Dir::PcToRecorder, Gen::Both, nullptr},
    {330, "EVENT_INFO_ACK", 0xA500, Dir::RecorderToPc, Gen::Both, "Recv...EVENT_INFO_ACK...\n"},
    {331, "EVENT_INFO_NACK", 0xA580, Dir::RecorderToPc, Gen::Both, "Recv...EVENT_INFO_NACK...\n"},
    {332, "EVENT_INFO_REQ", 0xA600, Dir::PcToRecorder, Gen::Both, nullptr},
    {332, "INTERVAL_INFO_REQ", 0xA600, Dir::PcToRecorder, Gen::Both, nullptr},
    {333, "EVENT_INFO_ACK_BYPG", 0xA680, Dir::RecorderToPc, Gen::Both, "Recv...EVENT_INFO_ACK_BYPG...\n"},
    {334, "EVENT_INFO_NACK_BYPG", 0xA700, Dir::RecorderToPc, Gen::Both, "Recv...EVENT_INFO_NACK_BYPG...\n"},
    {335, "EVENT_TIME_REQ", 0xA780, Dir::PcToRecorder, Gen::Both, nullptr},
    {336, "DB_INIT_REQ", 0xA800, Dir::PcToRecorder, Gen::Both, nullptr},
    {337, "DB_INIT_ACK", 0xA880, Dir::RecorderToPc, Gen::Both, "Recv...DB_INIT_ACK...\n"},
    {338, "DB_INIT_NACK", 0xA900, Dir::RecorderToPc, Gen::Both, "Recv...DB_INIT_NACK...\n"},
    {339, "SEND_TEST_MAIL_REQ", 0xA980, Dir::PcToRecorder, Gen::Both, nullptr},
    {340, "SEND_TEST_MAIL_ACK", 0xAA00, Dir::RecorderToPc, Gen::Both, "Recv...SEND_TEST_MAIL_ACK...\n"},
    {341, "SEND_TEST_MAIL_NACK", 0xAA80, Dir::RecorderToPc, Gen::Both, "Recv...SEND_TEST_MAIL_NACK...\n"},
    {342, "REBOOT_REQ", 0xAB00, Dir::PcToRecorder, Gen::Both, nullptr},
    {343, "REBOOT_ACK", 0xAB80, Dir::RecorderToPc, Gen::Both, "Recv...REBOOT_ACK...\n"},
    {344, "REBOOT_NACK", 0xAC00, Dir::RecorderToPc, Gen::Both, "Recv...REBOOT_NACK...\n"},
    {346, "POWEROFF_ACK", 0xAD00, Dir::RecorderToPc, Gen::Both, "Recv...POWEROFF_ACK...\n"},
    {347, "POWEROFF_NACK", 0xAD80, Dir::RecorderToPc, Gen::Both, "Recv...POWEROFF_NACK...\n"},
    {348, "DB_UPDATABLE", 0xAE00, Dir::RecorderToPc, Gen::Both, "Recv...DB_UPDATABLE...\n"},
    {349, "SET_DB_UPDATABLE", 0xAE80, Dir::PcToRecorder, Gen::Both, nullptr},
    {349, "SET_DB_UPDATABLE_EX", 0xAE80, Dir::PcToRecorder, Gen::Both, nullptr},
    {350, "SET_DB_UPDATABLE_ACK", 0xAF00, Dir::RecorderToPc, Gen::Both, "Recv...SET_DB_UPDATABLE_ACK...\n"},
    {351, "SET_DB_UPDATABLE_NACK", 0xAF80, Dir::RecorderToPc, Gen::Both, "Recv...SET_DB_UPDATABLE_NACK...\n"},
    {352, "CAM_INFO_CHANGE", 0xB000, Dir::RecorderToPc, Gen::Both, "Recv...CAM_INFO_CHANGE...\n"},
    {353, "RIGHT_PRESET_CHANGE", 0xB080, Dir::RecorderToPc, Gen::Both, "Recv...RIGHT_PRESET_CHANGE...\n"},
    {511, "KEEP_ALIVE", 0xFF80, Dir::PcToRecorder, Gen::Newer, nullptr},
};

// Direct index of the received codes, built once.
struct ReceiveIndex {
    // Indexed by the code itself, so the size is kDispatchMax + 1 = 354 and slot 0 stays unused.
    // The braces set every slot to null, and the constructor relies on this to tell a free slot
    // from a taken one. A slot still null afterwards means the recorder has no row for that code,
    // as with 16, which only the PC sends. The pointers refer to elements of kTable, which is
    // const and therefore never reallocates under them.
    std::array<const CommandInfo*, cmd::kDispatchMax + 1> byCode{};
    // Reads kTable, so it must run after the table has been constructed; building the index on
    // first use in FindReceived, not as another global, leaves that to the first caller.
    ReceiveIndex() {
        // Requests are left out by direction, so 102 maps to TRANS_ON_NACK and not to
        // TRANS_OFF_REQ. The range test keeps the write inside the array: a recorder row above 353
        // would be skipped silently, so adding one means raising kDispatchMax as well. If a
        // received code ever had two rows, the upper one would keep the slot, which matches
        // FindCommand when no generation is given. Generation is not looked at, so HELLO (older)
        // and HELLO48_ACK (newer) are both indexed.
        for (const CommandInfo& c : kTable)
            if (c.dir == CmdDir::RecorderToPc && c.code >= 1 && c.code <= cmd::kDispatchMax &&
                !byCode[c.code])
                byCode[c.code] = &c;
    }
};

}  // namespace

// Gives access to all rows, including the second rows of 332 and 349 that the lookups by code do
// not return.
const std::vector<CommandInfo>& CommandTable() {
    // Returned by reference, so callers share the one table and row addresses taken from it equal
    // those the lookups return.
    return kTable;
}

// Prefers a row made for exactly the requested generation and falls back to one marked Both. For
// 106 from the PC, Older gives TRANS_ON_REQ_OLD, Newer gives PLAY_DIRECTION, and Both gives
// TRANS_ON_REQ_OLD because it stands first. A row limited to the other generation is never
// returned: HELLO from the recorder exists for Older only, so asking for Newer yields null.
// Callers must therefore be ready for null even with a code that is in the table.
const CommandInfo* FindCommand(int code, CmdDir dir, CmdGen gen) {
    // Remembers the fallback, the first row marked Both, while the scan goes on looking for an
    // exact generation match.
    const CommandInfo* first = nullptr;
    // A linear scan that does not stop at a fallback, because an exact row may stand below it. The
    // result for a specific generation thus does not depend on whether the exact row or the Both
    // row comes first.
    for (const CommandInfo& c : kTable) {
        // Direction has to match as well as code: 65 is PTZ_MOVE_OLD from the PC but
        // PLAY_ABSTIME_CHANGE from the recorder.
        if (c.code != code || c.dir != dir) continue;
        // Drops rows limited to the other generation. For 23 from the PC with Newer, the LIVE_REQ
        // row fails here and the scan moves on to AUDIO_ONOFF_REQ.
        if (gen == CmdGen::Both || c.gen == CmdGen::Both || c.gen == gen) {
            // With no generation requested, the first row that matches code and direction is
            // final; otherwise only an exact generation ends the scan.
            if (gen == CmdGen::Both || c.gen == gen) return &c;
            // Reached only by a row marked Both when a specific generation was requested. Keeping
            // the first makes 349 resolve to SET_DB_UPDATABLE and not SET_DB_UPDATABLE_EX.
            if (!first) first = &c;
        }
    }
    // Still null when no row fitted code, direction and generation.
    return first;
}

// Takes constant time per call once the index exists. The row found may have a null recvTrace, as
// LIVE_DATA, PLAY_DATA and TRANS_ON_DATA do, so test that text before printing it.
const CommandInfo* FindReceived(int code) {
    // Built during the first call, and the language makes that safe for several threads calling at
    // once. That call must not come from another source file's static initializer, since kTable
    // might not be constructed yet and the index is never rebuilt.
    static const ReceiveIndex index;
    // Must precede the array access: the code may be any int, and 0, negative values and anything
    // above 353 get the same null as an unlisted code.
    if (code < 1 || code > cmd::kDispatchMax) return nullptr;
    // The cast cannot wrap, as the code is known to be between 1 and 353 here.
    return index.byCode[static_cast<std::size_t>(code)];
}

// The result is never null, so it can go straight into a trace. Names are not unique: 65 to 72
// from the PC all give PTZ_MOVE_OLD, so a trace that must tell them apart needs the number too.
const char* CommandName(int code, CmdDir dir) {
    // No generation is passed, so a shared code takes its first row: 23 from the PC reads LIVE_REQ
    // even on a connection where it means AUDIO_ONOFF_REQ.
    const CommandInfo* c = FindCommand(code, dir);
    return c ? c->name : "?";
}
