// The log list pages' rules on records laid out by hand (kind word at 8, item word at 12, big-endian as
// received): the rights rules A, B and C, the Record and Archive rules, which rows each page lists and
// in what order, the buttons a selection enables, where Details goes and the re-selected row.
#include <gtest/gtest.h>

#include <vector>

#include "logs/LogPageRules.h"

namespace {

// Checks the rules that decide what a log page shows and enables, without opening a window. The
// helpers encode records as bytes and run them through LoadLogRecords, so the rules see records
// decoded by the real loader. The tests then go from the bare rights rules to the row maps built
// on them, the texts, the buttons for a selection, the Details target and the row to select again.
// Kind and item words are bit masks in the records, while LogRuleAllows and the Details calls take
// an item as a bit number. These constants are the model types handed to the rules.
constexpr int kLogPageRulesTestK = 1, kLogPageRulesTestP7 = 2, kLogPageRulesTestP6 = 3,
              kLogPageRulesTestS = 5, kLogPageRulesTestVX = 7;

// Writes four words, high byte first, and leaves the rest of the 256 bytes zero. The second word
// is the record's own size; item 0x200 becomes 00 00 02 00 at offsets 12 to 15.
std::vector<BYTE> LogPageRulesTestBytes(std::uint32_t seq, std::uint32_t kind, std::uint32_t item) {
    std::vector<BYTE> b(256, 0);
    const std::uint32_t w[4] = {seq, 256, kind, item};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) b[4 * i + k] = BYTE(w[i] >> (24 - 8 * k));
    return b;
}

// Joins the rows into one answer in the order given, so a row's place in the list is its table
// index, which the expected row maps rely on. The table is loaded as model K in each test; the
// model under test is passed to the rule separately.
std::vector<RemoteLogRecord> LogPageRulesTestTable(
    std::initializer_list<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> rows) {
    std::vector<BYTE> answer;
    for (const auto& [seq, kind, item] : rows) {
        const std::vector<BYTE> b = LogPageRulesTestBytes(seq, kind, item);
        answer.insert(answer.end(), b.begin(), b.end());
    }
    LogLoadInput in;
    in.connected = true;
    // The input holds a bare pointer into the vector, so the answer must be complete before this
    // line: a later insert could move the bytes.
    in.answer = answer.data();
    in.answerLen = static_cast<int>(answer.size());
    return LoadLogRecords(kLogPageRulesTestK, in).table;
}

// Returns the record by value, since the table it is taken from is a temporary. Indexing [0]
// relies on the loader keeping the record.
RemoteLogRecord LogPageRulesTestOne(std::uint32_t kind, std::uint32_t item) {
    return LogPageRulesTestTable({{1, kind, item}})[0];
}

// Admin and User differ only in the user index, 0 against 2. Open is User with the second flag
// off, and None keeps the defaults.
const LogRights kLogPageRulesAdmin{true, true, 0}, kLogPageRulesUser{true, true, 2},
    kLogPageRulesOpen{true, false, 2}, kLogPageRulesNone{};

}  // namespace

// The same record can pass one rule and fail another: operation item 13 with the Open rights is
// listed by A and refused by B. Item 9 under A is hidden even from Admin, yet listed with no
// rights set. Items here are bit numbers, not masks.
TEST(LogPageRules, RightsRulesByKindAndItem) {
    struct Case {
        LogRule rule;
        LogRights rights;
        int kind, item;
        bool listed;
    } cases[] = {
        {LogRule::A, kLogPageRulesAdmin, kRemoteLogOperation, 9, false},
        {LogRule::A, kLogPageRulesAdmin, kRemoteLogOperation, 5, true},
        {LogRule::A, kLogPageRulesAdmin, kRemoteLogOperation, 13, true},
        {LogRule::A, kLogPageRulesUser, kRemoteLogRecord, 1, false},
        {LogRule::A, kLogPageRulesUser, kRemoteLogOperation, 2, false},
        {LogRule::A, kLogPageRulesUser, kRemoteLogOperation, 8, false},
        {LogRule::A, kLogPageRulesUser, kRemoteLogOperation, 5, true},
        {LogRule::A, kLogPageRulesUser, kRemoteLogOperation, 20, false},
        {LogRule::A, kLogPageRulesUser, kRemoteLogPower, 13, true},
        {LogRule::A, kLogPageRulesOpen, kRemoteLogOperation, 13, true},
        {LogRule::A, kLogPageRulesNone, kRemoteLogOperation, 9, true},
        {LogRule::B, kLogPageRulesUser, kRemoteLogOperation, 13, false},
        {LogRule::B, kLogPageRulesAdmin, kRemoteLogOperation, 13, true},
        {LogRule::B, kLogPageRulesOpen, kRemoteLogOperation, 13, false},
        {LogRule::B, kLogPageRulesOpen, kRemoteLogOperation, 12, true},
        {LogRule::B, kLogPageRulesNone, kRemoteLogRecord, 1, true},
        {LogRule::C, kLogPageRulesUser, kRemoteLogOperation, 28, true},
        {LogRule::C, kLogPageRulesUser, kRemoteLogRecord, 1, true},
        {LogRule::C, kLogPageRulesNone, kRemoteLogOperation, 13, false},
        {LogRule::C, kLogPageRulesOpen, kRemoteLogOperation, 12, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogRuleAllows(c.rule, c.rights, c.kind, c.item), c.listed)
            << int(c.rule) << " user " << c.rights.userIndex << " kind " << c.kind << " item " << c.item;

    // For User the Record rule depends on the model: refused on 3 and 7, allowed on 5. Admin and
    // empty rights pass on model 3.
    EXPECT_FALSE(LogRecordRuleAllows(kLogPageRulesUser, kLogPageRulesTestP6));
    EXPECT_TRUE(LogRecordRuleAllows(kLogPageRulesUser, kLogPageRulesTestS));
    EXPECT_FALSE(LogRecordRuleAllows(kLogPageRulesUser, kLogPageRulesTestVX));  // only 5 is exempt
    EXPECT_TRUE(LogRecordRuleAllows(kLogPageRulesAdmin, kLogPageRulesTestP6));
    EXPECT_TRUE(LogRecordRuleAllows(kLogPageRulesNone, kLogPageRulesTestP6));
    EXPECT_FALSE(LogArchiveRuleAllows(kLogPageRulesUser, kLogPageRulesTestP6));
    EXPECT_TRUE(LogArchiveRuleAllows(kLogPageRulesUser, kLogPageRulesTestS));
    EXPECT_TRUE(LogArchiveRuleAllows(kLogPageRulesAdmin, kLogPageRulesTestP6));
    // The Archive rule treats missing rights the other way round from the Record rule: Open and
    // None are refused even on model 5, where User is allowed.
    EXPECT_FALSE(LogArchiveRuleAllows(kLogPageRulesOpen, kLogPageRulesTestS));
    EXPECT_FALSE(LogArchiveRuleAllows(kLogPageRulesNone, kLogPageRulesTestS));
}

TEST(LogPageRules, PagesListTheirRecordsNewestFirst) {
    // seq: 1 power+record, 2 operation item 15, 3 operation item 3, 4 event motion + operation bit,
    // 5 remote transfer, 6 archive (bit 9), 7 archive with bit 5 too, 8 no kind.
    const std::vector<RemoteLogRecord> t = LogPageRulesTestTable({{1, 0x03, 0x02},
                                                                  {2, 0x04, 1u << 15},
                                                                  {3, 0x04, 1u << 3},
                                                                  {4, 0x14, 0x02},
                                                                  {5, 0x08, 0x10},
                                                                  {6, 0x04, 0x200},
                                                                  {7, 0x04, 0x220},
                                                                  {8, 0x00, 0x01}});
    // A record belongs to each page whose kind bit it carries, so index 0 (kind 0x03) is on Power
    // and Record, and index 3 (0x14) on Operation and Event. Index 6 has item 0x220, bits 5 and 9:
    // All and Operation go by the lowest, 5, and list it, while Archive finds bit 9. Index 5 has
    // bit 9 alone, so Operation drops it.
    struct Case {
        LogPageKind page;
        int modelType;
        LogRights rights;
        std::vector<int> rows;  // table indexes
    } cases[] = {
        {LogPageKind::All, kLogPageRulesTestK, kLogPageRulesAdmin, {7, 6, 4, 3, 2, 1, 0}},  // no item 9
        {LogPageKind::All, kLogPageRulesTestK, kLogPageRulesNone, {7, 6, 5, 4, 3, 2, 0}},  // rule B: no item 15
        {LogPageKind::Power, kLogPageRulesTestK, kLogPageRulesUser, {0}},
        {LogPageKind::Record, kLogPageRulesTestK, kLogPageRulesAdmin, {0}},
        {LogPageKind::Record, kLogPageRulesTestP6, kLogPageRulesUser, {}},
        {LogPageKind::Record, kLogPageRulesTestS, kLogPageRulesUser, {0}},
        {LogPageKind::Operation, kLogPageRulesTestK, kLogPageRulesAdmin, {6, 3, 2, 1}},
        {LogPageKind::Operation, kLogPageRulesTestP6, kLogPageRulesUser, {6, 3, 2}},
        {LogPageKind::Client, kLogPageRulesTestK, kLogPageRulesNone, {4}},
        {LogPageKind::Event, kLogPageRulesTestK, kLogPageRulesNone, {3}},
        {LogPageKind::Archive, kLogPageRulesTestP6, kLogPageRulesAdmin, {6, 5}},
        {LogPageKind::Archive, kLogPageRulesTestP6, kLogPageRulesUser, {}},
        {LogPageKind::Archive, kLogPageRulesTestS, kLogPageRulesUser, {6, 5}},
        {LogPageKind::Archive, kLogPageRulesTestS, kLogPageRulesNone, {}},
    };
    // Comparing whole vectors checks the order as well as the membership: the table is oldest
    // first, so newest first means falling indexes.
    for (const Case& c : cases)
        EXPECT_EQ(LogPageRowMap(c.page, c.modelType, c.rights, t), c.rows)
            << static_cast<int>(c.page) << " model " << c.modelType;

    // A P6000 without restriction lists a camera-name change but does not print it (rules A and B).
    const RemoteLogRecord name = LogPageRulesTestOne(0x04, 1u << 13);
    EXPECT_TRUE(LogPageListsRecord(LogPageKind::All, kLogPageRulesTestP6, kLogPageRulesOpen, name, false));
    EXPECT_FALSE(LogPageListsRecord(LogPageKind::All, kLogPageRulesTestP6, kLogPageRulesOpen, name, true));
    // A model type without 256-byte pages lists nothing.
    EXPECT_TRUE(LogPageRowMap(LogPageKind::All, 6, kLogPageRulesAdmin, t).empty());
}

TEST(LogPageRules, FilteredPagesShowTheItemOfTheirKind) {
    // Kind 0x14 has bits 2 and 4. The All page takes the lowest, operation, and reads item bit 1
    // as " Play stop"; the Event page reads the same bit as an event, " Motion".
    const RemoteLogRecord both = LogPageRulesTestOne(0x14, 0x02);  // operation bit lowest, motion
    EXPECT_EQ(LogPageColumnTexts(LogPageKind::Event, kLogPageRulesTestK, both, 0)[2], " Motion");
    EXPECT_EQ(LogPageColumnTexts(LogPageKind::All, kLogPageRulesTestK, both, 0)[2], " Play stop");
    // One record with kind bits 0 and 1 gives a different text on each page, because the page
    // chooses the kind by which the item word is read.
    const RemoteLogRecord rec = LogPageRulesTestOne(0x03, 0x06);
    EXPECT_EQ(LogPageColumnTexts(LogPageKind::Record, kLogPageRulesTestK, rec, 0)[2], " Rec start");
    EXPECT_EQ(LogPageColumnTexts(LogPageKind::Power, kLogPageRulesTestK, rec, 0)[2], " Power off");
    // Item 0x208 has bits 3 and 9. The Archive page must name bit 9 although bit 3 is lower.
    const RemoteLogRecord arch = LogPageRulesTestOne(0x04, 0x208);
    EXPECT_EQ(LogPageColumnTexts(LogPageKind::Archive, kLogPageRulesTestK, arch, 0)[2], " Archive");
    const RemoteLogRecord client = LogPageRulesTestOne(0x08, 0x10);
    EXPECT_EQ(LogPageColumnTexts(LogPageKind::Client, kLogPageRulesTestK, client, 0)[2], " R_Transfer");
}

TEST(LogPageRules, SelectionEnablesDetailsAndPlay) {
    using Play = LogSelection::Play;
    // The item field is the mask put in the record and item_ the bit number expected back, so 1u
    // << 21 pairs with 21. Which items open Details depends on the model. Kind 0x05 gets no
    // Details on the Operation page, because the power bit is below the operation bit. An Archive
    // row needs bit 9 without a lower one: 0x200 gives item 9, 0x220 gives nothing.
    struct Case {
        LogPageKind page;
        int modelType;
        std::uint32_t kind, item;
        bool details;
        int item_;
        Play play;
    } cases[] = {
        {LogPageKind::All, kLogPageRulesTestS, 0x04, 1u << 24, false, 0, Play::Disable},
        {LogPageKind::All, kLogPageRulesTestS, 0x04, 1u << 21, true, 21, Play::Disable},
        {LogPageKind::All, kLogPageRulesTestK, 0x04, 1u << 20, true, 20, Play::Disable},
        {LogPageKind::All, kLogPageRulesTestP6, 0x04, 1u << 19, false, 0, Play::Disable},
        {LogPageKind::Operation, kLogPageRulesTestK, 0x04, 1u << 19, true, 19, Play::Disable},
        {LogPageKind::Operation, kLogPageRulesTestP7, 0x04, 1u << 18, false, 0, Play::Disable},
        {LogPageKind::Operation, kLogPageRulesTestK, 0x05, 1u << 15, false, 0, Play::Disable},
        {LogPageKind::All, kLogPageRulesTestK, 0x10, 0x02, false, 0, Play::Screen},
        {LogPageKind::All, kLogPageRulesTestK, 0x10, 0x08, false, 0, Play::Disable},
        {LogPageKind::All, kLogPageRulesTestK, 0x10, 0x00, false, 0, Play::Screen},
        {LogPageKind::Event, kLogPageRulesTestK, 0x10, 0x10, false, 0, Play::Disable},  // e-mail failure
        {LogPageKind::Event, kLogPageRulesTestK, 0x14, 0x02, false, 0, Play::Disable},  // not an event row
        {LogPageKind::Event, kLogPageRulesTestK, 0x10, 0x04, false, 0, Play::Screen},
        {LogPageKind::Archive, kLogPageRulesTestK, 0x04, 0x220, false, 0, Play::Disable},
        {LogPageKind::Archive, kLogPageRulesTestK, 0x04, 0x200, true, 9, Play::Disable},
    };
    for (const Case& c : cases) {
        const LogSelection s = LogPageSelection(c.page, c.modelType, LogPageRulesTestOne(c.kind, c.item));
        EXPECT_EQ(s.details, c.details) << c.item;
        // The item is compared only when Details is enabled; the 0 in the other rows is filler,
        // not an expected value.
        if (c.details) {
            EXPECT_EQ(s.item, c.item_) << c.item;
        }
        EXPECT_EQ(s.play, c.play) << c.item;
    }
}

TEST(LogPageRules, DetailsTargets) {
    // The last argument is the bit number that matches the record's mask, 0x00100000 being bit 20.
    // On model K, items 20 and 15 both lead to a schedule and the variant tells them apart: 1 for
    // item 20, 0 for item 15.
    const LogDetailTarget set =
        LogPageDetailTarget(LogPageKind::All, kLogPageRulesTestK, LogPageRulesTestOne(0x04, 0x00100000), 20);
    EXPECT_TRUE(set.schedule);
    EXPECT_EQ(set.variant, 1);
    const LogDetailTarget sched = LogPageDetailTarget(LogPageKind::Operation, kLogPageRulesTestK,
                                                      LogPageRulesTestOne(0x04, 0x00008000), 15);
    EXPECT_TRUE(sched.schedule);
    EXPECT_EQ(sched.variant, 0);
    // Item 20 is no schedule set outside the K7000 group.
    const LogDetailTarget s20 =
        LogPageDetailTarget(LogPageKind::All, kLogPageRulesTestS, LogPageRulesTestOne(0x04, 1u << 20), 20);
    // When the target is not a schedule, the item number itself comes back as the option.
    EXPECT_FALSE(s20.schedule);
    EXPECT_EQ(s20.option, 20);
    const LogDetailTarget arch =
        LogPageDetailTarget(LogPageKind::Archive, kLogPageRulesTestK, LogPageRulesTestOne(0x04, 0x200), 9);
    EXPECT_FALSE(arch.schedule);
    EXPECT_EQ(arch.option, 9);
}

// The function maps a sequence number to a table index and then to that index's place in the row
// map. Sequence 12 is table index 2, which sits at row 1 of {3, 2, 1, 0}.
TEST(LogPageRules, ReselectFindsTheRecordsRow) {
    const std::vector<RemoteLogRecord> t =
        LogPageRulesTestTable({{10, 0x04, 1}, {11, 0x01, 1}, {12, 0x04, 1}, {13, 0x04, 1}});
    const std::vector<int> all = {3, 2, 1, 0};
    // This map leaves out index 1, the power record with sequence 11, as a filtered page would.
    // Sequence 10 at index 0 therefore moves up from row 3 to row 2.
    const std::vector<int> ops = {3, 2, 0};
    EXPECT_EQ(LogReselectRow(t, all, 12), 1);
    EXPECT_EQ(LogReselectRow(t, ops, 10), 2);
    EXPECT_EQ(LogReselectRow(t, ops, 12), 1);
    // A sequence of -1, one not in the table, or an empty row map gives -1, meaning no row to
    // select.
    EXPECT_EQ(LogReselectRow(t, all, -1), -1);
    EXPECT_EQ(LogReselectRow(t, all, 99), -1);
    EXPECT_EQ(LogReselectRow(t, {}, 10), -1);
    // Never a row past the list, even when the record is filtered out.
    EXPECT_LT(LogReselectRow(t, ops, 11), 3);
}
