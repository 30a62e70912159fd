// The connection book against hand-written bytes: header, field offsets, the append that refreshes a
// known recorder, the full book, the older file's import, garbled and cut files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "client/ConnectBook.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The bytes are read without going through the book's own loader, so a mistake shared by its
// reader and writer still shows. A file that cannot be opened gives an empty vector, which the
// size checks then catch.
std::vector<BYTE> ConnectBookFileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// Any earlier content is replaced. The stream is a temporary, so it is flushed and closed at the
// end of the statement, before the code under test opens the file.
void ConnectBookFilePut(const fs::path& file, const std::vector<BYTE>& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Writes the low byte first: 8200 is 0x2008 and becomes 08 20 00 00. The vector must already reach
// at + 4, as nothing here grows it or checks the range.
void ConnectBookPutWord(std::vector<BYTE>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// The time is left unset, because AppendConnectInfo takes it as an argument of its own.
ConnectInfoRecord ConnectBookRec(const char* address, int port, const char* user = "admin",
                                 const char* description = "") {
    ConnectInfoRecord r;
    r.address = address;
    r.port = port;
    r.userId = user;
    r.description = description;
    return r;
}

}  // namespace

TEST(ConnectBook, OneAppendWritesTheHeaderAndTheRecordAtItsOffsets) {
    ztest::TempDir root;
    // The four bytes of the time all differ, so a wrong byte order would show in the comparison at
    // offset 556.
    ASSERT_EQ(AppendConnectInfo(root.path(), ConnectBookRec("dvr.local", 2000, "op", "Gate"), 0x01020304),
              ConnectAppendResult::Appended);
    const std::vector<BYTE> b = ConnectBookFileBytes(root.path() / "ConnectInfoEx.log");
    // An 8-byte header and one record of 560 bytes.
    ASSERT_EQ(b.size(), 568u);
    const BYTE header[] = {0x08, 0x20, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(b.data(), header, 8));
    const BYTE* r = b.data() + 8;
    EXPECT_STREQ(reinterpret_cast<const char*>(r), "dvr.local");
    // The shift binds tighter than the or, so this is low byte plus high byte times 256: 2000 is
    // 0x07D0, stored as D0 07.
    EXPECT_EQ(r[260] | r[261] << 8, 2000);
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 264), "op");
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 296), "Gate");
    const BYTE time[] = {0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(0, std::memcmp(r + 556, time, 4));
}

// A recorder is known by its address, letter case ignored, together with its port. The second
// append therefore replaces the first record, while port 2001 makes a new one.
TEST(ConnectBook, TheSameRecorderInOtherLetterCaseIsOneRecordAnotherPortAnother) {
    ztest::TempDir root;
    EXPECT_EQ(AppendConnectInfo(root.path(), ConnectBookRec("HOST", 2000, "a", "first"), 10),
              ConnectAppendResult::Appended);
    EXPECT_EQ(AppendConnectInfo(root.path(), ConnectBookRec("host", 2000, "b", "second"), 20),
              ConnectAppendResult::Updated);
    EXPECT_EQ(AppendConnectInfo(root.path(), ConnectBookRec("host", 2001), 30),
              ConnectAppendResult::Appended);
    std::vector<ConnectInfoRecord> book;
    ASSERT_TRUE(LoadConnectBook(root.path(), &book));
    ASSERT_EQ(book.size(), 2u);
    EXPECT_EQ(book[0].port, 2001) << "newest first";
    // The refresh takes over the new spelling of the address as well as the user, description and
    // time; "HOST" is gone.
    EXPECT_EQ(book[1].address, "host");
    EXPECT_EQ(book[1].userId, "b");
    EXPECT_EQ(book[1].description, "second");
    EXPECT_EQ(book[1].time, 20);
}

TEST(ConnectBook, AFullBookRefusesANewRecorderAndRefreshesAKnownOne) {
    ztest::TempDir root;
    // The buffer starts as zeros, so each copied address is terminated and the user ids and
    // descriptions are empty.
    std::vector<BYTE> b(8 + 560 * 2000);
    ConnectBookPutWord(b, 0, 8200);
    ConnectBookPutWord(b, 4, 1);
    for (int i = 0; i < 2000; ++i) {
        const std::string a = "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256);
        std::memcpy(&b[8 + 560 * i], a.data(), a.size());
        ConnectBookPutWord(b, 8 + 560 * i + 260, 2000);
        ConnectBookPutWord(b, 8 + 560 * i + 556, i);
    }
    ConnectBookFilePut(root.path() / "ConnectInfoEx.log", b);
    // The book already holds 2000 records, so a new recorder is refused even though its time is
    // later than all the stored ones; no old record is pushed out to make room.
    EXPECT_EQ(AppendConnectInfo(root.path(), ConnectBookRec("10.9.9.9", 2000), 5000),
              ConnectAppendResult::Full);
    EXPECT_EQ(AppendConnectInfo(root.path(), ConnectBookRec("10.0.3.7", 2000, "new"), 5000),
              ConnectAppendResult::Updated);
    const std::vector<BYTE> after = ConnectBookFileBytes(root.path() / "ConnectInfoEx.log");
    // The refresh neither adds nor drops a record. The changed user id is found at offset 264 of
    // record 775, the place the recorder had before.
    ASSERT_EQ(after.size(), b.size());
    EXPECT_STREQ(reinterpret_cast<const char*>(&after[8 + 560 * (3 * 256 + 7) + 264]), "new");
}

TEST(ConnectBook, LoadSkipsEmptyAndCutRecordsAndReadsTextsWithinTheirFields) {
    ztest::TempDir root;
    // Three whole records and 100 bytes of a fourth. Bytes not set below stay 'Z', including the
    // second header word, so loading must not depend on that word being 1.
    std::vector<BYTE> b(8 + 560 * 3 + 100, 'Z');  // texts without a terminating zero, a cut last record
    ConnectBookPutWord(b, 0, 8200);
    ConnectBookPutWord(b, 8 + 260, 2000);
    ConnectBookPutWord(b, 8 + 556, 5);
    // The rest of this record is still 'Z', so the zero port alone marks it as empty.
    ConnectBookPutWord(b, 8 + 560 + 260, 0);  // port 0: an empty record
    ConnectBookPutWord(b, 8 + 1120 + 260, 80);
    ConnectBookPutWord(b, 8 + 1120 + 556, 9);
    ConnectBookFilePut(root.path() / "ConnectInfoEx.log", b);
    std::vector<ConnectInfoRecord> book;
    ASSERT_TRUE(LoadConnectBook(root.path(), &book));
    ASSERT_EQ(book.size(), 2u);
    // Port 80 has time 9 and the first record has time 5, so the later one in the file comes
    // first.
    EXPECT_EQ(book[0].port, 80);
    // With no zero byte to end it, each text stops at its field's width: 260, 32 and 260
    // characters. Reading further would run into the next field.
    EXPECT_EQ(book[1].address.size(), 260u);
    EXPECT_EQ(book[1].userId.size(), 32u);
    EXPECT_EQ(book[1].description.size(), 260u);

    // Saving writes the loaded records only, through a new file.
    ASSERT_TRUE(SaveConnectBook(root.path(), book));
    // The empty record and the cut one are not carried over, which leaves 1128 bytes.
    EXPECT_EQ(ConnectBookFileBytes(root.path() / "ConnectInfoEx.log").size(), 8u + 2 * 560);
    EXPECT_FALSE(fs::exists(root.path() / "ConnectInfoEx.log.new"));
}

TEST(ConnectBook, ABookThatCannotBeReadIsNotReportedAsEmpty) {
    ztest::TempDir root;
    fs::create_directories(root.path() / "ConnectInfoEx.log");  // a folder where the file should be
    // The vector starts with an entry to show that a failed load clears it. The return value is
    // then the only sign that the book was unreadable rather than empty.
    std::vector<ConnectInfoRecord> book{ConnectBookRec("x", 1)};
    EXPECT_FALSE(LoadConnectBook(root.path(), &book));
    EXPECT_TRUE(book.empty());
    ztest::TempDir none;
    EXPECT_TRUE(LoadConnectBook(none.path(), &book)) << "a missing book is an empty one";
}

TEST(ConnectBook, TheOlderFilesImportWithoutUserIdsAndKeepsTheirTimes) {
    ztest::TempDir other;
    // Records here take 532 bytes: address at 0, port at 260, time at 264 and description at 272.
    // There is no room for a user id.
    std::vector<BYTE> b(8 + 532 * 3);
    ConnectBookPutWord(b, 0, 100);
    const char* a0 = "old.host";
    std::memcpy(&b[8], a0, std::strlen(a0));
    ConnectBookPutWord(b, 8 + 260, 3000);
    ConnectBookPutWord(b, 8 + 264, 777);
    std::memcpy(&b[8 + 272], "Yard", 4);
    ConnectBookPutWord(b, 8 + 532 + 260, 0);  // skipped
    // The third record names the recorder already in the table, in other letter case, so it leads
    // to a question instead of a second entry.
    std::memcpy(&b[8 + 1064], "HOST", 4);
    ConnectBookPutWord(b, 8 + 1064 + 260, 2000);
    ConnectBookFilePut(other.path() / "ConnectInfo100.log", b);

    std::vector<ConnectInfoRecord> table{ConnectBookRec("host", 2000, "keep", "mine")};
    int asked = 0;
    // The callback counts its calls and, through the comma operator, returns false to decline the
    // replacement. The entry with user "keep" then stays, and only "old.host" counts as a change.
    const int changed = ImportConnectBook(other.path() / "ConnectInfo100.log", table,
                                          [&](const ConnectInfoRecord&) { return ++asked, false; });
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].address, "old.host");
    EXPECT_EQ(table[0].time, 777);
    EXPECT_EQ(table[0].userId, "");
    EXPECT_EQ(table[0].description, "Yard");
    EXPECT_EQ(table[1].userId, "keep");

    // Another name with the older layout, and the live book itself, import nothing.
    ConnectBookFilePut(other.path() / "Other.log", b);
    // The bytes are the ones just imported from ConnectInfo100.log, so the file name decides here.
    // The -1 is a refusal, not a count.
    EXPECT_EQ(ImportConnectBook(other.path() / "Other.log", table, nullptr), -1);
    ConnectBookFilePut(other.path() / "ConnectInfoEx.log", b);
    EXPECT_EQ(ImportConnectBook(other.path() / "ConnectInfoEx.log", table, nullptr), -1);
    EXPECT_EQ(table.size(), 2u);
}

TEST(ConnectBook, AnImportStopsAtTwoThousandRecords) {
    ztest::TempDir other;
    std::vector<ConnectInfoRecord> many;
    // The names h0 to h2099 all differ, so no two records are merged as one recorder and the
    // result of 2000 comes from the limit.
    for (int i = 0; i < 2100; ++i) many.push_back(ConnectBookRec(("h" + std::to_string(i)).c_str(), 2000));
    ASSERT_TRUE(ExportConnectBook(other.path() / "Export.log", many));
    std::vector<ConnectInfoRecord> table;
    EXPECT_EQ(ImportConnectBook(other.path() / "Export.log", table, nullptr), 2000);
    EXPECT_EQ(table.size(), 2000u);
}
