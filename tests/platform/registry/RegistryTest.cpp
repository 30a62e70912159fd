/*
 * Exercises the registry store through its key handles on real files in a temporary folder, then
 * the sealing of secrets under a key file. Many cases write through one CRegistryStore and read
 * through a second one on the same folder, because only what reached the file can appear there.
 * Stores are declared ahead of the keys opened in them, so the keys are closed first. The secret
 * case changes a key folder that outlasts the test and therefore resets it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/TestSupport.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"
#include "platform/registry/SecretBox.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as stored, which the comparisons of damaged files rely on. A file
// that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Opens the key afresh on each call, so the path lookup is tested as well. A missing key and a
// missing value both give "<missing>", which lets one comparison cover either case.
CString QueryString(HKEY root, const char* key, const char* name) {
    CRegKey k;
    CString s;
    if (k.Open(root, key) != ERROR_SUCCESS || k.QueryStringValue(name, s) != ERROR_SUCCESS)
        return "<missing>";
    return s;
}

}  // namespace

TEST(Registry, NamesIgnoreCaseKeepFirstSpellingAndOnlyBackslashSeparates) {
    ztest::TempDir dir;
    CRegistryStore store(dir.path());
    HKEY root = RegStoreRoot(store);
    CRegKey k;
    // The trailing backslash is dropped, and the missing levels in between are created on the way.
    ASSERT_EQ(k.Create(root, "Software\\Pellorn\\Site/1:80\\"), ERROR_SUCCESS);
    ASSERT_EQ(k.SetStringValue("Port", "80"), ERROR_SUCCESS);
    ASSERT_EQ(k.SetStringValue("PORT", "81"), ERROR_SUCCESS);  // same value, first spelling kept
    k.Close();

    CRegKey again;
    ASSERT_EQ(again.Open(root, "SOFTWARE\\pellorn\\SITE/1:80"), ERROR_SUCCESS);
    EXPECT_EQ(QueryString(root, "software\\PELLORN\\site/1:80", "port"), "81");
    char name[260];
    DWORD cch = sizeof name, type = 0;
    // Two writes under different spellings made one value: index 0 returns the first spelling and
    // index 1 is already past the end.
    ASSERT_EQ(RegEnumValue(again, 0, name, &cch, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Port");
    EXPECT_EQ(RegEnumValue(again, 1, name, &cch, nullptr, &type, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    CRegKey pellorn;
    ASSERT_EQ(pellorn.Open(root, "Software\\Pellorn"), ERROR_SUCCESS);
    EXPECT_EQ(pellorn.SubKeyNames(), std::vector<CString>{"Site/1:80"});  // '/' is part of the name
    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyEx(root, "Software\\Pellorn\\Site", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);

    // Backslashes at the end of a path are ignored, even two of them, but an empty name at the
    // start or in the middle is refused.
    struct {
        const char* path;
        LONG rc;
    } const cases[] = {{"A\\B", ERROR_SUCCESS},
                       {"A\\\\B", ERROR_BAD_PATHNAME},
                       {"\\A", ERROR_BAD_PATHNAME},
                       {"A\\B\\\\", ERROR_SUCCESS}};
    for (const auto& c : cases) {
        CRegKey t;
        EXPECT_EQ(t.Create(root, c.path), c.rc) << c.path;
    }
    CRegKey a;
    ASSERT_EQ(a.Open(root, "a"), ERROR_SUCCESS);
    // Both accepted paths name the same key, so A has a single subkey and the refused paths have
    // added none.
    EXPECT_EQ(a.SubKeyNames(), std::vector<CString>{"B"});
}

TEST(Registry, ValuesSurviveReloadByteForByte) {
    ztest::TempDir dir;
    // Holds bytes that could upset a file made of text lines: a zero, the '=' between name and
    // value, a line break and a space at the very end.
    const std::vector<BYTE> bin = {0x00, '%', '=', '\n', 0xFF, '\\', ' '};
    std::string padded = "Front door";
    // Eleven characters of text in a 260-byte field. The zeros after the terminator are part of
    // the value, so a store that stopped at the first zero would fail the comparison after the
    // reload.
    padded.resize(260, '\0');
    const std::string odd = "a%b\r\n=c \x7f\xc3\xa9";
    {
        // The inner scope destroys this store before the next one is built, so the values checked
        // afterwards can only come from the file.
        CRegistryStore store(dir.path());
        CRegKey k;
        ASSERT_EQ(k.Create(RegStoreRoot(store), "Keys\\Odd [name] = 50%"), ERROR_SUCCESS);
        EXPECT_EQ(k.SetBinaryValue("Password", bin.data(), static_cast<DWORD>(bin.size())), ERROR_SUCCESS);
        EXPECT_EQ(k.SetDWORDValue("IsRegistered", 0xFFFFFFFEu), ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueEx(k, "01", 0, REG_SZ, reinterpret_cast<const BYTE*>(padded.data()), 260),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueEx(k, "we=ird %name", 0, REG_SZ, reinterpret_cast<const BYTE*>(odd.data()),
                                static_cast<DWORD>(odd.size())),
                  ERROR_SUCCESS);
        // The empty name is the key's default value, read back below through a null name. The type
        // comes back as given, and the zero inside the three bytes must not cut the data short.
        EXPECT_EQ(RegSetValueEx(k, "", 0, 7, reinterpret_cast<const BYTE*>("x\0y"), 3), ERROR_SUCCESS);
    }
    CRegistryStore store(dir.path());
    CRegKey k;
    ASSERT_EQ(k.Open(RegStoreRoot(store), "keys\\odd [NAME] = 50%"), ERROR_SUCCESS);
    std::vector<BYTE> b;
    EXPECT_EQ(k.QueryBinaryValue("password", b), ERROR_SUCCESS);
    EXPECT_EQ(b, bin);
    DWORD d = 0;
    EXPECT_EQ(k.QueryDWORDValue("isregistered", d), ERROR_SUCCESS);
    EXPECT_EQ(d, 0xFFFFFFFEu);

    BYTE buf[300];
    DWORD type = 0, cb = sizeof buf;
    ASSERT_EQ(RegQueryValueEx(k, "01", nullptr, &type, buf, &cb), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), cb), padded);
    // cb goes in as the buffer's size and comes back as the value's size, so it is set again
    // before each query. 259 is one byte short of the 260 stored.
    cb = 259;  // too small: size reported, buffer untouched
    std::memset(buf, 0x55, sizeof buf);
    EXPECT_EQ(RegQueryValueEx(k, "01", nullptr, &type, buf, &cb), ERROR_MORE_DATA);
    EXPECT_EQ(cb, 260u);
    EXPECT_EQ(buf[0], 0x55);
    cb = sizeof buf;
    ASSERT_EQ(RegQueryValueEx(k, "WE=IRD %NAME", nullptr, &type, buf, &cb), ERROR_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), cb), odd);
    cb = sizeof buf;
    ASSERT_EQ(RegQueryValueEx(k, nullptr, nullptr, &type, buf, &cb), ERROR_SUCCESS);
    EXPECT_EQ(type, 7u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), cb), std::string("x\0y", 3));

    // A string stored without even its terminator reads as empty.
    ASSERT_EQ(RegSetValueEx(k, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 0), ERROR_SUCCESS);
    // Starts out filled, so a query that succeeded without touching the string would be noticed.
    CString text = "left over";
    EXPECT_EQ(k.QueryStringValue("Name", text), ERROR_SUCCESS);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(Registry, DeletingValuesKeysAndTrees) {
    ztest::TempDir dir;
    CRegistryStore store(dir.path());
    HKEY root = RegStoreRoot(store);
    CRegKey g, s;
    ASSERT_EQ(g.Create(root, "GroupIP\\Group b"), ERROR_SUCCESS);
    // Created relative to an open key rather than the root, and two levels at once, which gives
    // "Group b" the subkey that blocks the plain delete below.
    ASSERT_EQ(s.Create(g, "10.0.0.5:80\\CameraName"), ERROR_SUCCESS);
    ASSERT_EQ(s.SetStringValue("01", "Door"), ERROR_SUCCESS);
    CRegKey a;
    ASSERT_EQ(a.Create(root, "GroupIP\\group A"), ERROR_SUCCESS);

    CRegKey groups;
    ASSERT_EQ(groups.Open(root, "GroupIP"), ERROR_SUCCESS);
    // Comparing raw bytes would put "Group b" first, since 'G' is 0x47 and 'g' is 0x67.
    EXPECT_EQ(groups.SubKeyNames(), (std::vector<CString>{"group A", "Group b"}));  // sorted ignoring case

    EXPECT_EQ(s.DeleteValue("01"), ERROR_SUCCESS);
    EXPECT_EQ(s.DeleteValue("01"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(groups.DeleteSubKey("GROUP B"), ERROR_ACCESS_DENIED);  // has subkeys
    // Removes the whole tree, including the CameraName key that s still holds open.
    EXPECT_EQ(groups.RecurseDeleteKey("GROUP B"), ERROR_SUCCESS);
    EXPECT_EQ(groups.SubKeyNames(), std::vector<CString>{"group A"});
    // Handles into the deleted tree fail cleanly.
    EXPECT_EQ(s.SetStringValue("02", "x"), ERROR_KEY_DELETED);
    CRegKey again;
    EXPECT_EQ(again.Open(root, "GroupIP\\Group b\\10.0.0.5:80"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(groups.DeleteSubKey("group a"), ERROR_SUCCESS);

    // Loaded while the first store is still alive, so the deletions must have been saved as they
    // were made and not on destruction.
    CRegistryStore reloaded(dir.path());
    CRegKey r;
    ASSERT_EQ(r.Open(RegStoreRoot(reloaded), "GroupIP"), ERROR_SUCCESS);
    EXPECT_TRUE(r.SubKeyNames().empty());
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
}

TEST(Registry, CrashDuringSaveLeavesOldOrNewFileNeverTorn) {
    for (auto fault :
         {CRegistryStore::SaveFault::StopBeforeRename, CRegistryStore::SaveFault::TruncateTempAndStop}) {
        ztest::TempDir dir;
        {
            CRegistryStore store(dir.path());
            CRegKey k;
            ASSERT_EQ(k.Create(RegStoreRoot(store), "Local Setup"), ERROR_SUCCESS);
            ASSERT_EQ(k.SetStringValue("DrawMode", "0"), ERROR_SUCCESS);
            // From here a save stops short of replacing registry.dat, leaving a temporary file
            // that is complete in one round and cut off in the other. The earlier saves had to run
            // without the fault so that there is an old file to fall back on.
            store.SetSaveFault(fault);
            EXPECT_EQ(k.SetStringValue("DrawMode", "1"), ERROR_CANTWRITE);
            EXPECT_TRUE(fs::exists(dir.path() / "registry.dat.tmp"));
        }  // the process "dies" here: only the files remain
        {
            CRegistryStore store(dir.path());
            // The unfinished write was reported as failed, so the old value must return even in
            // the round where the temporary file was complete.
            EXPECT_EQ(QueryString(RegStoreRoot(store), "Local Setup", "DrawMode"), "0");
            CRegKey k;
            ASSERT_EQ(k.Open(RegStoreRoot(store), "Local Setup"), ERROR_SUCCESS);
            EXPECT_EQ(k.SetStringValue("SaveFormat", "2"),
                      ERROR_SUCCESS);  // the next save replaces the leftover
            EXPECT_FALSE(fs::exists(dir.path() / "registry.dat.tmp"));
        }
        CRegistryStore store(dir.path());
        EXPECT_EQ(QueryString(RegStoreRoot(store), "Local Setup", "SaveFormat"), "2");
        // A copy under this name is kept for a damaged main file, and here the main file was never
        // touched.
        EXPECT_FALSE(fs::exists(dir.path() / "registry.dat.bad"));
    }
}

TEST(Registry, DamagedFileKeepsWhatIsReadableAndACopy) {
    ztest::TempDir dir;
    {
        CRegistryStore store(dir.path());
        CRegKey k;
        ASSERT_EQ(k.Create(RegStoreRoot(store), "A"), ERROR_SUCCESS);
        ASSERT_EQ(k.SetStringValue("First", "1"), ERROR_SUCCESS);
        ASSERT_EQ(k.SetStringValue("Second", "2"), ERROR_SUCCESS);
    }
    const std::string full = ReadFile(dir.path() / "registry.dat");
    EXPECT_NE(full.find("[A]\nsz/2 First=1\n"), std::string::npos);  // readable text
    // The cut falls between two lines, so no remaining line looks broken by itself. The store must
    // still notice the loss, as the copy checked at the end shows.
    const std::string cut = full.substr(0, full.find("sz/2 Second"));
    std::ofstream(dir.path() / "registry.dat", std::ios::binary | std::ios::trunc) << cut;

    CRegistryStore store(dir.path());
    EXPECT_EQ(QueryString(RegStoreRoot(store), "A", "First"), "1");
    EXPECT_EQ(QueryString(RegStoreRoot(store), "A", "Second"), "<missing>");
    EXPECT_EQ(ReadFile(dir.path() / "registry.dat.bad"), cut);
}

TEST(Registry, ConcurrentWritersLoseNothing) {
    ztest::TempDir dir;
    constexpr int kThreads = 8, kValues = 40;
    {
        CRegistryStore store(dir.path());
        HKEY root = RegStoreRoot(store);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // root and t are captured by value because the thread runs on after this loop step has
            // changed t.
            threads.emplace_back([root, t] {
                for (int i = 0; i < kValues; ++i) {
                    CRegKey own, shared;
                    ASSERT_EQ(own.Create(root, ("Threads\\T" + std::to_string(t)).c_str()), ERROR_SUCCESS);
                    // The number tells both the thread and the index, so a value that landed in
                    // the wrong place shows: thread 3, index 12 stores 3012.
                    ASSERT_EQ(own.SetDWORDValue(std::to_string(i).c_str(), static_cast<DWORD>(t * 1000 + i)),
                              ERROR_SUCCESS);
                    ASSERT_EQ(shared.Create(root, "Shared"), ERROR_SUCCESS);
                    // All threads write into this one key, but each to a name of its own. The last
                    // write to each name is therefore certain to be 39, whatever the interleaving.
                    ASSERT_EQ(
                        shared.SetStringValue(("v" + std::to_string(t)).c_str(), std::to_string(i).c_str()),
                        ERROR_SUCCESS);
                    QueryString(root, "Shared", "v0");  // readers run beside the writers
                }
            });
        }
        for (auto& th : threads) th.join();
    }
    // Reads from a fresh store after the first is gone, so an update that was lost on its way to
    // the file would show here.
    CRegistryStore store(dir.path());
    HKEY root = RegStoreRoot(store);
    for (int t = 0; t < kThreads; ++t) {
        CRegKey own;
        ASSERT_EQ(own.Open(root, ("Threads\\T" + std::to_string(t)).c_str()), ERROR_SUCCESS);
        for (int i = 0; i < kValues; ++i) {
            DWORD d = 0;
            ASSERT_EQ(own.QueryDWORDValue(std::to_string(i).c_str(), d), ERROR_SUCCESS);
            EXPECT_EQ(d, static_cast<DWORD>(t * 1000 + i));
        }
        EXPECT_EQ(QueryString(root, "Shared", ("v" + std::to_string(t)).c_str()),
                  std::to_string(kValues - 1).c_str());
    }
}

TEST(Registry, TwoProcessesSharingTheFileSeeEachOthersChanges) {
    ztest::TempDir dir;
    // Each store has its own view of the one file, so a change made through one reaches the other
    // only by way of that file.
    CRegistryStore zelkom(dir.path()), client(dir.path());  // as two programs would hold it
    HKEY a = RegStoreRoot(zelkom), b = RegStoreRoot(client);
    CRegKey ka, kb;
    ASSERT_EQ(ka.Create(a, "Software\\Pellorn\\DUR_OZU"), ERROR_SUCCESS);
    ASSERT_EQ(ka.SetStringValue("x", "1"), ERROR_SUCCESS);
    ASSERT_EQ(kb.Create(b, "Software\\Pellorn\\PDVR6000"), ERROR_SUCCESS);  // sees x before writing
    ASSERT_EQ(kb.SetStringValue("y", "2"), ERROR_SUCCESS);
    // The first store has been open since before this write and must still find the new value
    // without being reopened.
    EXPECT_EQ(QueryString(a, "software\\pellorn\\pdvr6000", "y"), "2");

    std::thread t1([&] {
        // Thirty separate changes run against one batch from the other store. If either side saved
        // a stale view of the file, values written by the other would vanish, so all sixty are
        // checked afterwards.
        for (int i = 0; i < 30; ++i) ka.SetStringValue(("a" + std::to_string(i)).c_str(), "v");
    });
    std::thread t2([&] {
        // The batch ends with the lambda, so its save is done before join returns and the file is
        // read again.
        CRegBatch batch(client);
        for (int i = 0; i < 30; ++i) kb.SetStringValue(("b" + std::to_string(i)).c_str(), "v");
    });
    t1.join();
    t2.join();
    CRegistryStore after(dir.path());
    HKEY r = RegStoreRoot(after);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(QueryString(r, "Software\\Pellorn\\DUR_OZU", ("a" + std::to_string(i)).c_str()), "v");
        EXPECT_EQ(QueryString(r, "Software\\Pellorn\\PDVR6000", ("b" + std::to_string(i)).c_str()), "v");
    }
    EXPECT_EQ(QueryString(r, "Software\\Pellorn\\DUR_OZU", "x"), "1");
}

TEST(Registry, BatchSavesOnceAtTheEnd) {
    ztest::TempDir dir;
    CRegistryStore store(dir.path());
    CRegKey k;
    ASSERT_EQ(k.Create(RegStoreRoot(store), "B"), ERROR_SUCCESS);
    {
        CRegBatch batch(store);
        ASSERT_EQ(k.SetStringValue("x", "1"), ERROR_SUCCESS);
        // The value is set in memory but must not be in the file while the batch is open; leaving
        // the scope triggers the save.
        EXPECT_EQ(ReadFile(store.FilePath()).find("x=1"), std::string::npos);
    }
    EXPECT_NE(ReadFile(store.FilePath()).find("sz/2 x=1"), std::string::npos);
}

TEST(SecretBox, SealsUnderAPerUserKeyMadeAtFirstUse) {
    ztest::TempDir dir;
    // Naming the folder creates nothing yet. The key file appears with the first Protect, which
    // also has to make the missing cfg folder.
    secretbox::SetKeyFolder(dir.path() / "cfg");
    const fs::path keyFile = dir.path() / "cfg" / "secret.key";
    EXPECT_FALSE(fs::exists(keyFile));

    std::vector<BYTE> a, b;
    ASSERT_TRUE(secretbox::Protect("s3cret!", a));
    ASSERT_TRUE(secretbox::Protect("s3cret!", b));
    struct stat st {};
    ASSERT_EQ(::stat(keyFile.c_str(), &st), 0);
    // Only the owner may read or write the key.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    EXPECT_NE(a, b);  // fresh nonce each time
    // Sealing adds a fixed number of bytes to the text, here 7 characters long.
    EXPECT_EQ(a.size(), secretbox::kOverhead + 7);
    EXPECT_EQ(std::string(a.begin(), a.end()).find("s3cret"), std::string::npos);

    std::string plain;
    EXPECT_TRUE(secretbox::Reveal(a, plain));
    EXPECT_EQ(plain, "s3cret!");
    std::vector<BYTE> altered = a;
    // Flips one bit of the last byte. Reveal must refuse the whole message and also clear plain,
    // which still holds the text of the successful call before.
    altered.back() ^= 1;
    EXPECT_FALSE(secretbox::Reveal(altered, plain));
    EXPECT_TRUE(plain.empty());
    // Text that was never sealed is refused too, not handed back as it is.
    EXPECT_FALSE(secretbox::Reveal(reinterpret_cast<const BYTE*>("s3cret!"), 7, plain));

    // Another user's key (another folder) cannot open it.
    secretbox::SetKeyFolder(dir.path() / "other");
    EXPECT_FALSE(secretbox::Reveal(a, plain));
    secretbox::SetKeyFolder(dir.path() / "cfg");
    // Returning to the first folder must pick up the key stored there; a newly made one could not
    // open a.
    EXPECT_TRUE(secretbox::Reveal(a, plain));
    // The folder setting outlives this test, so it is put back to the empty path before the
    // temporary folder disappears.
    secretbox::SetKeyFolder({});
}
