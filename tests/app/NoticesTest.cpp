/*
 * Checks what text, buttons and follow-up each recorder notice produces, with connection state
 * held in plain structs. The table tests call DescribeNotice directly and compare its lines and
 * button mode. The popup tests pack a notice with NoticeParam, hand it to CNoticePopups and then
 * read what reached FakeNoticeHost: the boxes shown and, in order, the calls made. The fake's
 * callbacks run while a box is up, which lets a test change a connection or raise a second notice
 * at that moment. The last test opens the real skinned box and answers it by key.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "app/Notices.h"
#include "platform/ui/Wnd.h"
#include "protocol/ConnMessages.h"
#include "support/UiTestSupport.h"

namespace {

// Copies only the first nLines entries, so a wrong count fails a comparison just as wrong text
// does.
std::vector<std::string> Lines(const NoticeContent& c) {
    std::vector<std::string> v;
    for (int i = 0; i < c.nLines; ++i) v.emplace_back(c.line[i].c_str());
    return v;
}

// Records what the popups ask of the window and its connections; boxes answer from a script.
class FakeNoticeHost : public INoticeHost {
public:
    bool remoteSetup = false;
    // Indexed by slot. Tests overwrite an entry to stand for a login, a logout or a new connection
    // in the same slot.
    NoticeConn conn[100];
    std::vector<NoticeContent> boxes;
    std::vector<int> answers;  // per box; IDCANCEL once they run out
    // Runs after the box is recorded and before its answer is returned, so changes made here are
    // in place when the popups act on the answer.
    std::function<void()> duringBox;
    // One ordered log for posts, connection calls and password boxes. Notice boxes are kept apart
    // in boxes, so an empty log can go with a box that was shown.
    std::vector<std::string> calls;
    bool passwordOk = true;
    std::string typed;
    std::string loginPassword = "1234567890abcdef";
    std::function<void()> duringPassword;

    bool IsRemoteSetupActive() const override { return remoteSetup; }
    // An out-of-range slot gives a default NoticeConn, the same as an empty slot.
    NoticeConn GetNoticeConn(int slot) const override {
        return slot >= 0 && slot < 100 ? conn[slot] : NoticeConn{};
    }
    void PostNotice(bool bError, int slot, int kind, int detail) override {
        calls.push_back(std::string(bError ? "post error " : "post status ") + std::to_string(slot) + "/" +
                        std::to_string(kind) + "/" + std::to_string(detail));
    }
    void OnImagesSaved() override { calls.push_back("images saved"); }
    int RunNoticeBox(WPARAM, const NoticeContent& box) override {
        boxes.push_back(box);
        if (duringBox) {
            // The callback is taken out before it runs, so it serves one box and has to be set
            // again for another.
            auto f = std::move(duringBox);
            f();
        }
        const size_t i = boxes.size() - 1;
        return i < answers.size() ? answers[i] : IDCANCEL;
    }
    // The typed text is handed over even when passwordOk is false. A cancelled box can thus carry
    // the right password, and only the return value tells the popups to stop.
    bool RunPasswordBox(Secret<kRebootPasswordChars + 1>& out) override {
        calls.push_back("password box");
        if (duringPassword) duringPassword();
        out.Assign(typed.c_str());
        return passwordOk;
    }
    bool ConnDbInit(int slot, DWORD gen) override { return Call("DbInit", slot, gen); }
    bool ConnReboot(int slot, DWORD gen) override { return Call("Reboot", slot, gen); }
    // The generation is ignored here, so a reconnected slot still matches the password. A test
    // that expects no reboot after a reconnect therefore depends on the popups comparing
    // generations themselves. The slot is used unchecked and must be 0 to 99.
    bool ConnPasswordMatches(int slot, DWORD, const char* password) override {
        return conn[slot].connected && loginPassword == password;
    }
    void ConnResetBackupSizes(int slot, DWORD gen) override { Call("reset sizes", slot, gen); }
    // The action is logged as its enum number, so expectations build the same number from
    // NoticeAction instead of spelling it out.
    void ConnPendingAction(NoticeAction a, int slot, DWORD gen) override {
        Call("pending " + std::to_string(static_cast<int>(a)), slot, gen);
    }

private:
    // Builds entries such as "DbInit 7 gen 41". Having the generation in the text lets a test
    // prove which connection was addressed, not just which slot.
    bool Call(const std::string& what, int slot, DWORD gen) {
        calls.push_back(what + " " + std::to_string(slot) + " gen " + std::to_string(gen));
        return true;
    }
};

// A logged-in connection with both rights. Tests switch off the single fact they are about, and
// recording stays at its default unless a test sets it.
NoticeConn Connected(DWORD gen, int family = 4) {
    NoticeConn c;
    c.gen = gen;
    c.connected = true;
    c.family = family;
    c.rightInit = c.rightReboot = true;
    return c;
}

}  // namespace

TEST(NoticeTables, EveryListedPairAndSomeThatAreNot) {
    // The mode is compared only for pairs that show a box. In rows without lines it is just a
    // filler.
    struct Case {
        bool err;
        int kind, detail;
        std::vector<std::string> lines;  // empty: no box
        int mode;
    };
    const int OC = kNoticeOkCancel, OK = kNoticeOkOnly, C = kNoticeCancelOnly;
    // Where a kind's text depends on the detail, a row outside the listed details expects no box:
    // error 5 has texts for 0 to 2, and 3 gives nothing. Status and error kinds are separate
    // number spaces, so 6 is "Image saved!" as a status and "System error!" as an error with
    // detail 0.
    const Case cases[] = {
        {false, 2, 9, {"OSD updating success."}, OK},
        {false, 3, 0, {"Bad CRC Error...", "Retry again?"}, OC},
        {false, 4, 0, {"OSD updating failure.", "Recording mode.", "Retry again?"}, OC},
        {false, 5, 0, {"OSD updating failure.", "OSD operating", "Retry again?"}, OC},
        {false, 6, 0, {"Image saved!"}, OK},
        {false, 17, 0, {"Bad CRC Error...", "Retry again?"}, OC},
        {false, 19, 0, {"Download data not found!"}, OK},
        {false, 1, 0, {}, OK},
        {false, 7, 0, {}, OK},
        {false, 20, 0, {}, OK},
        {true, 4, 0, {"No data!"}, OK},
        {true, 4, 1, {}, OK},
        {true, 5, 0, {"System error!"}, OK},
        {true, 5, 1, {"No media!"}, OK},
        {true, 5, 2, {"Media error!"}, OK},
        {true, 5, 3, {}, OK},
        {true, 6, 0, {"System error!"}, OK},
        {true, 6, 1, {"System busy!"}, OK},
        {true, 6, 2, {"No media!"}, OK},
        {true, 6, 3, {"Data error!"}, OK},
        {true, 6, 4, {"Doing archive!"}, OK},
        {true, 6, 5, {"Big data!"}, OK},
        {true, 6, 6, {"HDD Formatting..."}, OK},
        {true, 6, 7, {"Operating menu..."}, OK},
        {true, 6, 8, {}, OK},
        {true, 7, 0, {"Remote setup updating failure!", "System error...", "Retry again?"}, OC},
        {true, 7, 1, {"Remote setup updating failure!", "Bad CRC Error...", "Retry again?"}, OC},
        {true, 7, 2, {"Remote setup updating failure!", "Doing record...", "Retry again?"}, OC},
        {true, 7, 3, {"Remote setup updating failure!", "Operating menu...", "Retry again?"}, OC},
        {true, 7, 4, {}, OK},
        {true, 8, 5, {"Firmware upgrade success!", "Reboot DVR?"}, OC},
        {true, 8, 0, {}, OK},
        {true, 9, 0, {"Bad CRC Error!"}, OK},
        {true, 10, 0, {"Remote setup updating success!"}, OK},
        {true, 11, 0, {"New program found!"}, OC},
        {true, 11, 1, {"New program not found!"}, C},
        {true, 12, 0, {"System playback doing!"}, OK},
        {true, 12, 1, {"System playback start!"}, OK},
        {true, 13, 0, {"Exceed capacity of HDD!"}, OK},
        {true, 14, 0, {"Initialize", "Recording would be stopped..."}, OC},
        {true, 15, 0, {"No authority to access!"}, C},
        {true, 15, 1, {}, OK},
        {true,
         16,
         0,
         {"Restoring Factory Default.", "All Settings will be lost.", "Do you wish to continue?"},
         OC},
        {true, 17, 0, {}, OK},
        {true, 18, 0, {"Bookmark is full"}, OK},
        {true, 21, 0, {"System error...", "Retry again?"}, OC},
        {true, 21, 1, {"Bad CRC Error...", "Retry again?"}, OC},
        {true, 21, 2, {"Doing record...", "Retry again?"}, OC},
        {true, 21, 3, {"Operating menu...", "Retry again?"}, OC},
        {true, 21, 4, {}, OK},
        {true, 22, 0, {"Do not use the same name as", "<cms.log> or <event log>."}, OK},
        {true, 0, 0, {}, OK},
        {true, 255, 255, {}, OK},
    };
    ProgramVersion v;
    for (const Case& c : cases) {
        // An empty connection keeps out the lines and buttons that depend on connection facts.
        // Those are covered by the next test.
        const NoticeContent n = DescribeNotice(c.err, c.kind, c.detail, NoticeConn{}, v);
        SCOPED_TRACE(std::string(c.err ? "error " : "status ") + std::to_string(c.kind) + "/" +
                     std::to_string(c.detail));
        EXPECT_EQ(n.shown, !c.lines.empty());
        EXPECT_EQ(Lines(n), c.lines);
        if (n.shown) {
            EXPECT_EQ(n.nButtonMode, c.mode);
        }
    }
}

TEST(NoticeTables, ConnectionFactsAddLines) {
    ProgramVersion v{1, 2, 30, 4};
    EXPECT_EQ(Lines(DescribeNotice(true, 19, 0, {}, v)),
              (std::vector<std::string>{"Program Version", " 1.2.30.4"}));

    NoticeConn search;
    // This flag alone turns "No data!" from an OK-only box into a question, and gives Cancel an
    // action of its own as well as OK.
    search.remoteSearchRetry = true;
    const NoticeContent retry = DescribeNotice(true, 4, 0, search, v);
    EXPECT_EQ(Lines(retry), (std::vector<std::string>{"No data!", "Retry again?"}));
    EXPECT_EQ(retry.nButtonMode, kNoticeOkCancel);
    EXPECT_EQ(retry.onOk, NoticeAction::ReopenRemotePanel);
    EXPECT_EQ(retry.onCancel, NoticeAction::DiscardRemoteSearch);

    // The recorder keeps the sizes in KB: 2.5 GByte required of a 2 GByte limit.
    NoticeConn sizes;
    // One GByte is 1048576 KB, so 2621440 KB is 2.5 GByte and 2097152 KB is 2 GByte.
    sizes.backupRequiredKB = 2621440;
    sizes.backupLimitKB = 2097152;
    const NoticeContent big = DescribeNotice(true, 6, 5, sizes, v);
    // This kind prints whole GBytes, so the required 2.5 appears as 2 and looks equal to the
    // limit.
    EXPECT_EQ(Lines(big), (std::vector<std::string>{"Big data!", "Required Volume : 2 GByte",
                                                    "Limited Volume : 2 GByte"}));
    EXPECT_TRUE(big.resetBackupSizes);
    const NoticeContent hdd = DescribeNotice(true, 13, 0, sizes, v);
    // The same sizes under kind 13 are padded and keep one decimal, so the two formats can't be
    // merged without changing the text.
    EXPECT_EQ(Lines(hdd),
              (std::vector<std::string>{"Exceed capacity of HDD!", "Required Volume :    2.5 GByte",
                                        "Limited Volume :    2.0 GByte"}));
    // One size missing: the one line only, nothing reset.
    sizes.backupLimitKB = 0;
    EXPECT_EQ(DescribeNotice(true, 6, 5, sizes, v).nLines, 1);
    EXPECT_FALSE(DescribeNotice(true, 13, 0, sizes, v).resetBackupSizes);
}

TEST(NoticeParam, SplitsWhatNoticeParamPacks) {
    // Slot 255 fills the top byte of the 32-bit value, including its sign bit, and must come back
    // as 255 and not as a negative number.
    for (int slot : {0, 1, 99, 255})
        for (int kind : {0, 15, 255}) {
            const NoticeParts p = SplitNoticeParam(NoticeParam(slot, kind, 7));
            EXPECT_EQ(p.slot, slot);
            EXPECT_EQ(p.kind, kind);
            EXPECT_EQ(p.detail, 7);
        }
    // The low byte and bits above 32 are not read.
    const NoticeParts p = SplitNoticeParam(static_cast<LPARAM>(0x1234567F0E0500FFull));
    // The low 32 bits are 0x0E0500FF: slot in bits 24 to 31 (0x0E), kind in 16 to 23 (0x05),
    // detail in 8 to 15 (0x00). The trailing 0xFF and the upper half must leave no trace.
    EXPECT_EQ(p.slot, 0x0E);
    EXPECT_EQ(p.kind, 0x05);
    EXPECT_EQ(p.detail, 0x00);
}

TEST(NoticePopups, OneBoxAtATimeAndUnlistedLeavesNoBox) {
    FakeNoticeHost host;
    CNoticePopups popups(host);
    host.duringBox = [&] {
        EXPECT_TRUE(popups.IsBoxOpen());
        popups.OnErrorNotice(0, NoticeParam(0, 15, 0));  // dropped, not queued
        popups.OnStatusNotice(0, NoticeParam(0, 2, 0));  // dropped too
    };
    popups.OnErrorNotice(0, NoticeParam(0, 9, 0));
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_FALSE(popups.IsBoxOpen());

    // Kind 9 has a text for detail 0 but none for 7. The open state must be clear after such a
    // notice too, or the valid one that follows would be dropped.
    popups.OnErrorNotice(0, NoticeParam(0, 9, 7));  // unlisted
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_FALSE(popups.IsBoxOpen());
    popups.OnErrorNotice(0, NoticeParam(0, 10, 0));
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(Lines(host.boxes[1]), (std::vector<std::string>{"Remote setup updating success!"}));
}

TEST(NoticePopups, RemoteSetupDropsErrorsButTheRightsAndInitialiseBoxes) {
    FakeNoticeHost host;
    host.remoteSetup = true;
    CNoticePopups popups(host);
    // Kinds 6 and 9 have texts and would show otherwise, so the empty list comes from the remote
    // setup state alone.
    popups.OnErrorNotice(0, NoticeParam(0, 6, 0));
    popups.OnErrorNotice(0, NoticeParam(0, 9, 0));
    EXPECT_TRUE(host.boxes.empty());
    // The answer script is empty, so these boxes are cancelled and no follow-up mixes into the
    // counts.
    popups.OnErrorNotice(0, NoticeParam(0, 15, 0));
    popups.OnErrorNotice(0, NoticeParam(0, 14, 0));
    popups.OnErrorNotice(0, NoticeParam(0, 16, 0));
    EXPECT_EQ(host.boxes.size(), 3u);
    popups.OnStatusNotice(0, NoticeParam(0, 2, 0));  // status notices are not held back
    EXPECT_EQ(host.boxes.size(), 4u);
}

TEST(NoticePopups, ImagesSavedGivesTheButtonBackEvenWhenTheBoxIsDropped) {
    FakeNoticeHost host;
    CNoticePopups popups(host);
    // The status notice arrives while the error box is open. Its own box is lost, yet
    // OnImagesSaved must still be called, so that call can't depend on a box being shown.
    host.duringBox = [&] { popups.OnStatusNotice(0, NoticeParam(0, 6, 0)); };
    popups.OnErrorNotice(0, NoticeParam(0, 9, 0));
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"images saved"}));
}

TEST(NoticePopups, OkActsOnlyOnTheConnectionTheBoxWasAbout) {
    struct Case {
        const char* what;
        std::function<void(FakeNoticeHost&)> meanwhile;
        int answer;
        std::vector<std::string> calls;
    };
    // A generation check alone isn't enough: in the logged-out case slot 7 still has generation 41
    // but is no longer connected. In the newer-connection case it is connected, but 42 is not the
    // 41 the box was about.
    const Case cases[] = {
        {"same connection", nullptr, IDOK, {"DbInit 7 gen 41"}},
        {"cancel", nullptr, IDCANCEL, {}},
        {"a newer connection in the slot", [](FakeNoticeHost& h) { h.conn[7] = Connected(42); }, IDOK, {}},
        {"slot emptied", [](FakeNoticeHost& h) { h.conn[7] = NoticeConn{}; }, IDOK, {}},
        {"logged out", [](FakeNoticeHost& h) { h.conn[7].connected = false; }, IDOK, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeNoticeHost host;
        host.conn[7] = Connected(41);
        host.answers = {c.answer};
        // Changes the slot while the box is up, between the popups' first look at the connection
        // and the OK.
        if (c.meanwhile) host.duringBox = [&] { c.meanwhile(host); };
        CNoticePopups popups(host);
        popups.OnErrorNotice(0, NoticeParam(7, 14, 0));
        EXPECT_EQ(host.boxes.size(), 1u);  // the text shows in every case
        EXPECT_EQ(host.calls, c.calls);
    }
}

TEST(NoticePopups, FactoryDefaultAndFirmwareRebootDecisions) {
    struct Case {
        int kind, detail, family;
        bool recording, rightInit, rightReboot;
        std::vector<std::string> calls;
    };
    // For kind 16 only family 4 while recording takes a detour: it posts notice 14 to ask again,
    // or 15 when the init right is missing. The other kind 16 rows call DbInit at once, even
    // without that right. A firmware reboot without the right posts its refusal to slot 0, not to
    // slot 3.
    const Case cases[] = {
        {16, 0, 2, true, false, true, {"DbInit 3 gen 5"}},
        {16, 0, 3, true, false, true, {"DbInit 3 gen 5"}},
        {16, 0, 4, false, false, true, {"DbInit 3 gen 5"}},
        {16, 0, 4, true, true, true, {"post error 3/14/0"}},
        {16, 0, 4, true, false, true, {"post error 3/15/0"}},
        {8, 5, 4, false, true, true, {"Reboot 3 gen 5"}},
        {8, 5, 4, false, true, false, {"post error 0/15/0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " family " + std::to_string(c.family));
        FakeNoticeHost host;
        host.conn[3] = Connected(5, c.family);
        host.conn[3].recording = c.recording;
        host.conn[3].rightInit = c.rightInit;
        host.conn[3].rightReboot = c.rightReboot;
        host.answers = {IDOK};
        CNoticePopups popups(host);
        popups.OnErrorNotice(0, NoticeParam(3, c.kind, c.detail));
        EXPECT_EQ(host.calls, c.calls);
    }
}

TEST(NoticePopups, LaterFeaturesAnswerThroughTheirPendingCall) {
    FakeNoticeHost host;
    host.conn[2] = Connected(9);
    host.answers = {IDOK};
    CNoticePopups popups(host);
    // Kind 7 is one of the errors held back while remote setup is active, so this relies on the
    // fake's default of remoteSetup being false.
    popups.OnErrorNotice(0, NoticeParam(2, 7, 1));
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{
                  "pending " + std::to_string(static_cast<int>(NoticeAction::SendDbUpdate)) + " 2 gen 9"}));
}

TEST(NoticePopups, BackupSizesAreClearedOnceShown) {
    FakeNoticeHost host;
    host.conn[4] = Connected(3);
    // 3 << 20 KB is 3 GByte and 1 << 20 KB is 1 GByte. Both must be non-zero, or the box has one
    // line and nothing is reset.
    host.conn[4].backupRequiredKB = 3 << 20;
    host.conn[4].backupLimitKB = 1 << 20;
    host.answers = {IDOK};
    CNoticePopups popups(host);
    popups.OnErrorNotice(0, NoticeParam(4, 6, 5));
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].nLines, 3);
    // The reset is the only call, and it carries the generation, so it names the connection whose
    // sizes were shown.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"reset sizes 4 gen 3"}));
}

TEST(NoticePopups, RebootRequestAsksThePasswordThenConfirms) {
    struct Case {
        const char* what;
        bool connected, right, passwordOk;
        std::string typed;
        std::function<void(FakeNoticeHost&)> duringPassword;
        std::vector<int> answers;
        std::vector<std::string> calls;
        size_t boxes;
    };
    const std::string pw = "1234567890abcdef";  // all 16 characters a login takes
    // The rows follow the order of the checks: connection and right come before the password box,
    // and both are looked at again after it. With generation 9 in place of 8 the password still
    // matches in the fake, yet no confirm box may open.
    const Case cases[] = {
        {"not connected", false, true, true, pw, nullptr, {IDOK}, {}, 0},
        {"no reboot right", true, false, true, pw, nullptr, {IDOK}, {"post error 6/15/0"}, 0},
        {"right password, OK", true, true, true, pw, nullptr, {IDOK}, {"password box", "Reboot 6 gen 8"}, 1},
        {"right password, Cancel", true, true, true, pw, nullptr, {IDCANCEL}, {"password box"}, 1},
        {"wrong password", true, true, true, pw.substr(0, 15), nullptr, {IDOK}, {"password box"}, 0},
        {"password box cancelled", true, true, false, pw, nullptr, {IDOK}, {"password box"}, 0},
        {"right lost meanwhile",
         true,
         true,
         true,
         pw,
         [](FakeNoticeHost& h) { h.conn[6].rightReboot = false; },
         {IDOK},
         {"password box", "post error 6/15/0"},
         0},
        {"reconnected meanwhile",
         true,
         true,
         true,
         pw,
         [](FakeNoticeHost& h) { h.conn[6] = Connected(9); },
         {IDOK},
         {"password box"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeNoticeHost host;
        host.conn[6] = Connected(8);
        host.conn[6].connected = c.connected;
        host.conn[6].rightReboot = c.right;
        host.passwordOk = c.passwordOk;
        host.typed = c.typed;
        host.answers = c.answers;
        if (c.duringPassword) host.duringPassword = [&] { c.duringPassword(host); };
        CNoticePopups popups(host);
        popups.OnErrorNotice(0, NoticeParam(6, 20, 0));
        EXPECT_EQ(host.calls, c.calls);
        // Stops the test on a wrong count, because boxes[0] is read next.
        ASSERT_EQ(host.boxes.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(Lines(host.boxes[0]), (std::vector<std::string>{"Reboot DVR?"}));
        }
        // Holds for each way out, including the early ones. A state left open would block later
        // notices.
        EXPECT_FALSE(popups.IsBoxOpen());
    }
}

TEST(NoticePopups, NothingStacksOnThePasswordBox) {
    FakeNoticeHost host;
    host.conn[1] = Connected(2);
    // A wrong password keeps the "Reboot DVR?" box away, so any recorded box could only be the
    // notice raised during the password box.
    host.typed = "wrong";
    CNoticePopups popups(host);
    host.duringPassword = [&] { popups.OnErrorNotice(0, NoticeParam(0, 9, 0)); };
    popups.OnErrorNotice(0, NoticeParam(1, 20, 0));
    EXPECT_TRUE(host.boxes.empty());
}

TEST(NoticeBoxes, TheSkinnedBoxRunsOverAStaleParentAndAnswers) {
    CDialog main(0, nullptr);
    ASSERT_TRUE(main.Create(0));
    CDialog gone(0, nullptr);
    ASSERT_TRUE(gone.Create(0));
    // The handle is read before the window is destroyed, which gives a parent value that no longer
    // names a live window.
    const WPARAM stale = reinterpret_cast<WPARAM>(gone.GetSafeHwnd());
    gone.DestroyWindow();

    // Kind 14 has both OK and Cancel, so Return and Escape must give different answers.
    NoticeContent box = DescribeNotice(true, 14, 0, NoticeConn{}, ProgramVersion{});
    struct Case {
        Qt::Key key;
        int answer;
    };
    for (const Case& c : {Case{Qt::Key_Return, IDOK}, Case{Qt::Key_Escape, IDCANCEL}}) {
        CWnd* parent = nullptr;
        // Set up before the box is run, because RunSkinNoticeBox returns only once the box is
        // answered. The timer then fires while the box is waiting.
        QTimer::singleShot(100, [&] {
            ztest::PumpUntil([] { return CWnd::GetFocus() != nullptr && CWnd::GetFocus() != nullptr; });
            CWnd* focus = CWnd::GetFocus();
            ASSERT_NE(focus, nullptr);
            // Focus may sit on a control inside the box, so the loop climbs to the popup window
            // itself, whose parent is the one to check.
            CWnd* top = focus;
            while (top->GetParent() && !(top->GetStyle() & WS_POPUP)) top = top->GetParent();
            parent = top->GetParent();
            ztest::KeyClick(focus, c.key);
        });
        EXPECT_EQ(RunSkinNoticeBox(&main, stale, box), c.answer);
        // The box must have fallen back to the main window in place of the destroyed parent.
        EXPECT_EQ(parent, &main);
    }
    main.DestroyWindow();
}
