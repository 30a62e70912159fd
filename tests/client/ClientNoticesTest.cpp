// The client's notice table: every listed pair's lines, buttons and follow-up, the pairs it leaves out,
// the states that change a box, the width factor, the BYE48 reasons and the reboot password check.
#include <gtest/gtest.h>

#include <vector>

#include "client/ClientNotices.h"
#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"

namespace {

// One row of the expected table: the event and sub code that go in, then the string ids in the
// order of the box's lines, the button mode and what OK sets off. The number of ids is also the
// expected number of lines.
struct ClientNoticeCase {
    int event, sub;
    std::vector<UINT> ids;
    int buttons;
    ClientNoticeAction onOk;
};

}  // namespace

TEST(ClientNotices, TheTableOfPlainStates) {
    using A = ClientNoticeAction;
    const ClientNoticeCase cases[] = {
        {0, 0, {IDS_SOCKET_CREATION_ERROR}, kClientBoxOkOnly, A::None},
        {1, 0, {IDS_TIME_OUT}, kClientBoxOkOnly, A::None},
        {1, 1, {IDS_CONNECT_REFUSED}, kClientBoxOkOnly, A::None},
        {2, 0, {IDS_SOCKET_CLOSE}, kClientBoxOkOnly, A::None},
        {3, 0, {IDS_SOCKET_CLOSE, IDS_SYSTEM_ERROR_DOTS}, kClientBoxOkOnly, A::None},
        {3, 3, {IDS_SOCKET_CLOSE, IDS_PASSWORD_MISMATCH}, kClientBoxOkOnly, A::None},
        {3, 4, {IDS_SOCKET_CLOSE, IDS_IN_USE_ID}, kClientBoxOkOnly, A::None},
        {3, 7, {IDS_SOCKET_CLOSE, IDS_OLD_VERSION_120}, kClientBoxOkOnly, A::None},
        {4, 0, {IDS_NO_DATA}, kClientBoxOkOnly, A::None},
        {5, 1, {IDS_NO_MEDIA}, kClientBoxOkOnly, A::None},
        {6, 4, {IDS_DOING_ARCHIVE}, kClientBoxOkOnly, A::None},
        {6, 7, {IDS_OPERATING_MENU}, kClientBoxOkOnly, A::None},
        {6, 5, {IDS_BIG_DATA}, kClientBoxOkOnly, A::None},
        {7,
         1,
         {IDS_REMOTE_SETUP_UPDATING_FAILURE, IDS_BAD_CRC_ERROR_DOTS, IDS_RETRY_AGAIN},
         kClientBoxOkCancel,
         A::ResendDbUpdate},
        {8, 5, {IDS_FIRMWARE_UPGRADE_SUCCESS, IDS_REBOOT_DVR}, kClientBoxOkCancel, A::RebootIfAllowed},
        {9, 0, {IDS_BAD_CRC_ERROR}, kClientBoxOkOnly, A::None},
        {10, 0, {IDS_REMOTE_SETUP_UPDATING_SUCCESS}, kClientBoxOkOnly, A::None},
        {11, 0, {IDS_NEW_PROGRAM_FOUND}, kClientBoxOkCancel, A::RunFirmware},
        {11, 1, {IDS_NEW_PROGRAM_NOT_FOUND}, kClientBoxCancelOnly, A::DeleteFirmware},
        {12, 1, {IDS_SYSTEM_PLAYBACK_START}, kClientBoxOkOnly, A::None},
        {13, 0, {IDS_EXCEED_CAPACITY_OF_HDD}, kClientBoxOkOnly, A::None},
        {15, 0, {IDS_NO_AUTHORITY_TO_ACCESS}, kClientBoxCancelOnly, A::None},
        {16,
         0,
         {IDS_RESTORING_FACTORY_DEFAULT, IDS_ALL_SETTINGS_WILL_BE_LOST, IDS_DO_YOU_WISH_TO_CONTINUE},
         kClientBoxOkCancel,
         A::DbInit},
        {17, 0, {IDS_NO_DATA}, kClientBoxOkOnly, A::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.event << "/" << c.sub);
        // A default state means no login, no pending transfer and no volumes, so these are the
        // boxes without any added lines.
        const ClientNoticeBox b = DescribeClientNotice(c.event, c.sub, ClientNoticeState{});
        ASSERT_TRUE(b.shown);
        // The count is asserted before the loop, because the loop runs to nLines and would read
        // past the expected ids if the box had more.
        ASSERT_EQ(b.nLines, static_cast<int>(c.ids.size()));
        for (int i = 0; i < b.nLines; ++i) {
            EXPECT_EQ(b.textId[i], c.ids[i]);
            EXPECT_EQ(b.line[i], LoadResString(c.ids[i]));
        }
        EXPECT_EQ(b.nButtonMode, c.buttons);
        EXPECT_EQ(b.onOk, c.onOk);
        // Of the listed events, only 2 asks for the connection to be dropped before the box is
        // shown.
        EXPECT_EQ(b.disconnectFirst, c.event == 2);
    }
    // Pairs the table does not list show nothing.
    for (auto [e, s] : {std::pair{3, 8}, {5, 3}, {6, 2}, {7, 4}, {8, 0}, {14, 0}, {18, 0}, {21, 0}, {1, 2}})
        EXPECT_FALSE(DescribeClientNotice(e, s, ClientNoticeState{}).shown) << e << "/" << s;
    // The loop above loads both sides from the same string table, so a wrong or empty table would
    // pass there. These literals tie two entries to their real text.
    EXPECT_EQ(LoadResString(IDS_SOCKET_CLOSE), "Socket close!");
    EXPECT_EQ(LoadResString(IDS_PROGRAM_VERSION), "Program Version");
}

TEST(ClientNotices, TheStateOfTheConnectionChangesTheBox) {
    ClientNoticeState s;
    // With a transfer pending, the plain "no data" box gains a retry line. OK then searches again
    // and Cancel drops the transfer, so both answers have a follow-up.
    s.transferPending = true;
    ClientNoticeBox b = DescribeClientNotice(4, 0, s);
    EXPECT_EQ(b.nLines, 2);
    EXPECT_EQ(b.textId[1], static_cast<UINT>(IDS_RETRY_AGAIN));
    EXPECT_EQ(b.onOk, ClientNoticeAction::RemoteSearchAgain);
    EXPECT_EQ(b.onCancel, ClientNoticeAction::DropTransfer);

    s = {};
    // 3 * 1024 + 500 is 3572 MB, about 3.49 GB. Notice 6/5 shows it as a whole 3, while 13/0 shows
    // one decimal, 3.5, padded to a fixed width. Both set resetVolumes, which tells the caller
    // that the volumes have been used.
    s.requiredMB = 3 * 1024 + 500;
    s.limitedMB = 2048;
    b = DescribeClientNotice(6, 5, s);
    EXPECT_EQ(b.nLines, 3);
    EXPECT_EQ(b.line[1], LoadResString(IDS_REQUIRED_VOLUME) + " : 3 GByte");
    EXPECT_EQ(b.line[2], LoadResString(IDS_LIMITED_VOLUME) + " : 2 GByte");
    EXPECT_TRUE(b.resetVolumes);
    b = DescribeClientNotice(13, 0, s);
    EXPECT_EQ(b.line[1], LoadResString(IDS_REQUIRED_VOLUME) + " :    3.5 GByte");
    EXPECT_TRUE(b.resetVolumes);

    // Without volumes, 13/0 falls back to its single line. Once logged in with a backup range, it
    // adds that range in megabytes instead.
    s = {};
    EXPECT_EQ(DescribeClientNotice(13, 0, s).nLines, 1);
    s.loggedIn = true;
    s.backupRangeMB = 734;
    b = DescribeClientNotice(13, 0, s);
    EXPECT_EQ(b.nLines, 2);
    EXPECT_EQ(b.line[1], "734 MByte");

    s.version[0] = 1;
    s.version[2] = 12;
    s.version[3] = 3;
    b = DescribeClientNotice(19, 0, s);
    EXPECT_EQ(b.line[1], " 1.0.12.3");

    // The reboot asks for the password first, only while logged in.
    EXPECT_EQ(DescribeClientNotice(20, 0, s).onOk, ClientNoticeAction::RebootPrompt);
    EXPECT_FALSE(DescribeClientNotice(20, 0, s).shown);
    EXPECT_EQ(DescribeClientNotice(20, 0, ClientNoticeState{}).onOk, ClientNoticeAction::None);
}

TEST(ClientNotices, WidthFactorByLanguageAndMessageWord) {
    // With message word 1 the factor depends on the language id: 0.9, 1.0 or 1.2. With 19 or 20 it
    // is 1.2 even for the two ids that otherwise get less.
    EXPECT_DOUBLE_EQ(ClientNoticeWidthFactor(1041, 1), 0.9);
    EXPECT_DOUBLE_EQ(ClientNoticeWidthFactor(1042, 1), 1.0);
    EXPECT_DOUBLE_EQ(ClientNoticeWidthFactor(1033, 1), 1.2);
    EXPECT_DOUBLE_EQ(ClientNoticeWidthFactor(1041, 19), 1.2);
    EXPECT_DOUBLE_EQ(ClientNoticeWidthFactor(1042, 20), 1.2);
    // The event goes into the high word and the sub code into the low word: 13 is 0x0D, so 13/2
    // packs to 0x000D0002. The static_asserts check this while compiling, so the three helpers
    // must stay constexpr.
    constexpr LPARAM l = ClientNoticeParam(13, 2);
    static_assert(l == 0x000D0002);
    static_assert(ClientNoticeEvent(l) == 13 && ClientNoticeSub(l) == 2);
}

TEST(ClientNotices, Bye48ReasonsGiveTheirNotices) {
    // A reason's position here is the sub code it must give under event 3. So 33 at index 3
    // becomes 3/3, the password mismatch box, and -2 at index 7 becomes 3/7, the old version box.
    const int reasons[] = {1, 2, 3, 33, 34, 35, 36, -2};
    for (int i = 0; i < 8; ++i) {
        int e = -1, s = -1;
        ASSERT_TRUE(ClientNoticeForBye48(reasons[i], &e, &s));
        EXPECT_EQ(e, 3);
        EXPECT_EQ(s, i);
    }
    int e = -1, s = -1;
    // Reason 37 leaves that sequence and goes to event 15, the box about missing authority.
    ASSERT_TRUE(ClientNoticeForBye48(37, &e, &s));
    EXPECT_EQ(e, 15);
    EXPECT_EQ(s, 0);
    // Values just outside the mapped ones must return false, so a caller has to test the result
    // before it uses e and s.
    for (int r : {0, 4, 32, 38, -1}) EXPECT_FALSE(ClientNoticeForBye48(r, &e, &s)) << r;
}

TEST(ClientNotices, ThePasswordCheckComparesExactlyAndWipesWhatWasTyped) {
    CString typed = "secret";
    // The typed text is passed as a variable because the call empties it, whether or not it
    // matches.
    EXPECT_TRUE(ClientPasswordMatches(typed, "secret"));
    EXPECT_TRUE(typed.IsEmpty());
    // A different case, one character too few, one too many and nothing at all. The variable is
    // filled again each time because the call before has emptied it.
    for (const char* wrong : {"Secret", "secre", "secrets", ""}) {
        typed = wrong;
        EXPECT_FALSE(ClientPasswordMatches(typed, "secret")) << wrong;
        EXPECT_TRUE(typed.IsEmpty());
    }
    typed = "";
    // An empty expected password is matched by empty input; the comparison has no special case
    // that refuses it.
    EXPECT_TRUE(ClientPasswordMatches(typed, ""));
}
