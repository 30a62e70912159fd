// The protocol's command codes: every request, answer and notification with its code word, direction
// and (for what the recorder sends) the trace text the receive loop prints before the handler.
#pragma once

#include <cstdint>
#include <vector>

namespace cmd {
constexpr int HELLO = 1;
constexpr int BYE = 2;
constexpr int HELLO_ADMIN = 3;
constexpr int BYE48 = 4;
constexpr int HELLO48_ACK = 5;
constexpr int LIVE_REQ = 16;
constexpr int LIVE_CHANNEL_INFO = 17;
constexpr int LIVE_DATA = 18;
constexpr int LIVE_NACK = 19;
constexpr int LIVE_STOP = 20;
constexpr int LIVE_STOP_ACK = 21;
constexpr int LIVE_STOP_NACK = 22;
constexpr int AUDIO_ONOFF_REQ = 23;
constexpr int LIVE_REQ_OLD = 23;
constexpr int SYS_ETC_INFO_EX = 24;
constexpr int REC_ON_REQ = 32;
constexpr int REC_ON_ACK = 33;
constexpr int REC_ON_NACK = 34;
constexpr int REC_OFF_REQ = 35;
constexpr int REC_OFF_ACK = 36;
constexpr int REC_OFF_NACK = 37;
constexpr int REC_STATUS_ON = 38;
constexpr int REC_STATUS_OFF = 39;
constexpr int PLAY_PREV_STEP = 42;
constexpr int PLAY_BACKWARD = 43;
constexpr int PLAY_FORWARD = 44;
constexpr int PLAY_PAUSE = 45;
constexpr int PLAY_NEXT_STEP = 46;
constexpr int PLAY_INFO_REQ = 48;
constexpr int PLAY_INFO_ACK = 49;
constexpr int PLAY_INFO_NACK = 50;
constexpr int PLAY_ON_REQ = 51;
constexpr int PLAY_CHANNEL_INFO = 52;
constexpr int PLAY_ON_ACK = 53;
constexpr int PLAY_ON_NACK = 54;
constexpr int RPLAY_STOP = 55;
constexpr int PLAY_OFF_ACK = 56;
constexpr int PLAY_OFF_NACK = 57;
constexpr int PLAY_ON_REQ_OLD = 59;
constexpr int PLAY_SPEED = 61;
constexpr int PLAY_CHANNEL_MASK = 62;
constexpr int PLAY_DATA_FINISH = 63;
constexpr int PLAY_ON_REQ_EX = 64;
constexpr int PTZ_MOVE_OLD_FIRST = 64;
constexpr int PLAY_ABSTIME_CHANGE = 65;
constexpr int PTZ_MOVE_OLD_LAST = 72;
constexpr int PLAY_VIEW_CH = 80;
constexpr int TRANS_INFO_REQ = 96;
constexpr int TRANS_INFO_ACK = 97;
constexpr int TRANS_INFO_NACK = 98;
constexpr int TRANS_ON_REQ = 99;
constexpr int TRANS_CHANNEL_INFO = 100;
constexpr int TRANS_ON_ACK = 101;
constexpr int TRANS_OFF_REQ = 102;
constexpr int TRANS_ON_NACK = 102;
constexpr int TRANS_OFF_ACK = 104;
constexpr int TRANS_OFF_NACK = 105;
constexpr int PLAY_DIRECTION_FORWARD = 106;
constexpr int TRANS_ON_REQ_OLD = 106;
constexpr int PLAY_DIRECTION_BACKWARD = 107;
constexpr int DB_INFO_REQ = 112;
constexpr int DB_INFO_ACK = 113;
constexpr int DB_INFO_NACK = 114;
constexpr int DB_UPDATE_REQ = 115;
constexpr int DB_UPDATE_ACK = 116;
constexpr int DB_UPDATE_NACK = 117;
constexpr int DB_UPDATE_INFO = 118;
constexpr int DST_INFO = 125;
constexpr int DVR_TIME_REQ = 126;
constexpr int DVR_TIME_ACK = 127;
constexpr int LOG_LIST_REQ = 128;
constexpr int LOG_LIST_ACK = 129;
constexpr int LOG_LIST_NACK = 130;
constexpr int FW_UPDATE_REQ = 144;
constexpr int FW_UPDATE_ACK = 145;
constexpr int FW_DATA = 146;
constexpr int FW_DATARX_ACK = 147;
constexpr int FW_DATARX_NACK = 148;
constexpr int FW_UPDATE_DONE_ACK = 149;
constexpr int FW_UPDATE_DONE_NACK = 150;
constexpr int FW_DATARX_FAIL = 151;
constexpr int NETLIVE_CH_CHANGE = 153;
constexpr int REC_STATUS = 256;
constexpr int EVENT_STATUS = 257;
constexpr int DB_CHANGE = 258;
constexpr int SYS_ETC_INFO = 259;
constexpr int PLAY_INFO_MONTH_REQ = 260;
constexpr int PLAY_INFO_MONTH_ACK = 261;
constexpr int PLAY_INFO_MONTH_NACK = 262;
constexpr int PLAY_INFO_DAY_REQ = 263;
constexpr int PLAY_INFO_DAY_ACK = 264;
constexpr int PLAY_INFO_DAY_NACK = 265;
constexpr int PLAY_DATA = 266;
constexpr int PLAY_ON_FAIL = 267;
constexpr int PLAY_ON_DONE = 268;
constexpr int RIGHT_CHANGE = 270;
constexpr int RIGHT_CHANGE2 = 271;
constexpr int A_LISTEN_REQ = 272;
constexpr int A_LISTEN_ACK = 273;
constexpr int A_LISTEN_NACK = 274;
constexpr int TALK_AUDIO = 275;
constexpr int A_LISTEN_STOP_REQ = 276;
constexpr int A_LISTEN_STOP_ACK = 277;
constexpr int PTZ_CHANNEL_REQ = 282;
constexpr int PTZ_CHANNEL_ACK = 283;
constexpr int PTZ_MOVE_REQ = 284;
constexpr int PTZ_MOVE_STOP = 285;
constexpr int TRANS_INFO_MONTH_REQ = 288;
constexpr int TRANS_INFO_MONTH_ACK = 289;
constexpr int TRANS_INFO_MONTH_NACK = 290;
constexpr int TRANS_INFO_DAY_REQ = 291;
constexpr int TRANS_INFO_DAY_ACK = 292;
constexpr int TRANS_INFO_DAY_NACK = 293;
constexpr int TRANS_DATA_REQ = 294;
constexpr int TRANS_ON_DATA = 295;
constexpr int TRANS_ON_DONE = 297;
constexpr int TRANS_ON_FAIL = 298;
constexpr int CAPA_CAL_CANCEL = 299;
constexpr int TRANS_ON_RESTART = 300;
constexpr int FW_UPDATE_NACK = 304;
constexpr int FW_DATA_RX_DONE = 305;
constexpr int FW_DATA_RX_FAIL = 306;
constexpr int FW_UPDATE_DONE = 307;
constexpr int FW_UPDATE_FAIL = 308;
constexpr int LOG_DETAIL_INFO_REQ = 309;
constexpr int LOG_DETAIL_INFO_ACK = 310;
constexpr int LOG_DETAIL_INFO_NACK = 311;
constexpr int LOG_INFO_REQ = 320;
constexpr int LOG_INFO_ACK = 321;
constexpr int LOG_INFO_NACK = 322;
constexpr int SYSTEM_INFO_ACK = 324;
constexpr int SYSTEM_INFO_NACK = 325;
constexpr int STATUS_INFO_REQ = 326;
constexpr int STATUS_INFO_ACK = 327;
constexpr int STATUS_INFO_NACK = 328;
constexpr int EVENT_INFO_REQ = 329;
constexpr int EVENT_INFO_ACK = 330;
constexpr int EVENT_INFO_NACK = 331;
constexpr int EVENT_INFO_REQ_BYPG = 332;
constexpr int INTERVAL_INFO_REQ = 332;
constexpr int EVENT_INFO_ACK_BYPG = 333;
constexpr int EVENT_INFO_NACK_BYPG = 334;
constexpr int EVENT_TIME_REQ = 335;
constexpr int DB_INIT_REQ = 336;
constexpr int DB_INIT_ACK = 337;
constexpr int DB_INIT_NACK = 338;
constexpr int SEND_TEST_MAIL_REQ = 339;
constexpr int SEND_TEST_MAIL_ACK = 340;
constexpr int SEND_TEST_MAIL_NACK = 341;
constexpr int REBOOT_REQ = 342;
constexpr int REBOOT_ACK = 343;
constexpr int REBOOT_NACK = 344;
constexpr int POWEROFF_ACK = 346;
constexpr int POWEROFF_NACK = 347;
constexpr int DB_UPDATABLE = 348;
constexpr int SET_DB_UPDATABLE = 349;
constexpr int SET_DB_UPDATABLE_EX = 349;
constexpr int SET_DB_UPDATABLE_ACK = 350;
constexpr int SET_DB_UPDATABLE_NACK = 351;
constexpr int CAM_INFO_CHANGE = 352;
constexpr int RIGHT_PRESET_CHANGE = 353;
constexpr int KEEP_ALIVE = 511;

// The receive loop's dispatch table covers codes 1 to this one; other codes are drained.
constexpr int kDispatchMax = 353;
}  // namespace cmd

enum class CmdDir { PcToRecorder, RecorderToPc };
// Which protocol generation a row belongs to, where the row is limited to one.
enum class CmdGen { Both, Older, Newer };

struct CommandInfo {
    int code;
    const char* name;
    std::uint16_t codeWord;  // code x 128 as it stands in header bytes 2-3
    CmdDir dir;
    CmdGen gen;
    const char* recvTrace;  // "Recv...NAME...\n" for recorder messages; null for the data codes and requests
};

// Every row of the table, in code order.
const std::vector<CommandInfo>& CommandTable();

// The row of `code` in direction `dir`. Where a code has two rows in one direction (23, 64, 106 from
// the PC), `gen` picks the generation's row; Both takes the first. Null when there is none.
const CommandInfo* FindCommand(int code, CmdDir dir, CmdGen gen = CmdGen::Both);

// The row the receive loop dispatches for a received code (1 to 353, direction recorder to PC), or
// null when the code has no handler and its payload is drained.
const CommandInfo* FindReceived(int code);

// The command name for traces ("?" when the code has no row in that direction).
const char* CommandName(int code, CmdDir dir);
