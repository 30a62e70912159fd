// Clips are encoded once: shared in memory, kept on disk, and a damaged or foreign file is rebuilt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "protocol/DvrConnection.h"
#include "sim/clips/ClipCache.h"
#include "support/TestSupport.h"

namespace {

// In the test's own home: a folder under /tmp is shared with other runs of this program at the same time.
std::filesystem::path FreshFolder(const char* name) {
    const std::filesystem::path p = ztest::TestHome() / name;
    std::filesystem::remove_all(p);
    return p;
}

ClipParams Small(int channel) {
    ClipParams p;
    p.family = MF_M7000;
    p.channel = channel;
    p.name = "Yard";
    p.width = 352;
    p.height = 240;
    p.fps = 5;
    return p;
}

bool SameFrames(const CClip& a, const CClip& b) {
    if (a.frames.size() != b.frames.size() || a.loopKey != b.loopKey) return false;
    for (size_t i = 0; i < a.frames.size(); ++i)
        if (a.frames[i].data != b.frames[i].data || a.frames[i].key != b.frames[i].key ||
            a.frames[i].firstFieldSize != b.frames[i].firstFieldSize)
            return false;
    return true;
}

}  // namespace

TEST(ClipCache, EncodesOnceSharesAndReloadsFromDisk) {
    const std::filesystem::path folder = FreshFolder("clipcache1");
    std::shared_ptr<const CClip> first;
    {
        CClipCache cache(folder);
        std::string err;
        first = cache.Get(Small(0), &err);
        ASSERT_TRUE(first) << err;
        EXPECT_EQ(cache.Get(Small(0)).get(), first.get());
        EXPECT_EQ(cache.Builds(), 1);
        EXPECT_TRUE(std::filesystem::exists(cache.FileOf(Small(0))));
        // Another channel's label is another clip, in another file.
        std::shared_ptr<const CClip> other = cache.Get(Small(1));
        ASSERT_TRUE(other);
        EXPECT_NE(other.get(), first.get());
        EXPECT_NE(cache.FileOf(Small(1)), cache.FileOf(Small(0)));
        EXPECT_EQ(cache.Builds(), 2);
        EXPECT_EQ(cache.MemoryBytes(), first->Bytes() + other->Bytes());
    }
    CClipCache again(folder);
    std::shared_ptr<const CClip> loaded = again.Get(Small(0));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(again.Builds(), 0);
    EXPECT_TRUE(SameFrames(*loaded, *first));
}

TEST(ClipCache, DamagedOrForeignFilesAreRebuilt) {
    const std::filesystem::path folder = FreshFolder("clipcache2");
    std::shared_ptr<const CClip> good;
    std::filesystem::path file;
    {
        CClipCache cache(folder);
        good = cache.Get(Small(2));
        ASSERT_TRUE(good);
        file = cache.FileOf(Small(2));
    }
    const auto size = std::filesystem::file_size(file);
    std::filesystem::resize_file(file, size - 7);
    {
        CClipCache cache(folder);
        std::shared_ptr<const CClip> c = cache.Get(Small(2));
        ASSERT_TRUE(c);
        EXPECT_EQ(cache.Builds(), 1);
        EXPECT_TRUE(SameFrames(*c, *good));
    }
    EXPECT_EQ(std::filesystem::file_size(file), size);
    // A file made for another clip (another label) is not taken for this one.
    std::filesystem::copy_file(CClipCache(folder).FileOf(Small(2)), folder / "foreign.clip");
    EXPECT_FALSE(CClipCache::Load(Small(3), folder / "foreign.clip"));
    EXPECT_TRUE(CClipCache::Load(Small(2), folder / "foreign.clip"));

    // Memory-only caches write nothing.
    CClipCache memory{std::filesystem::path()};
    EXPECT_TRUE(memory.Get(Small(2)));
    EXPECT_TRUE(memory.FileOf(Small(2)).empty());
}

TEST(ClipCache, DefaultFolderFollowsXdgCacheHome) {
    const char* old = std::getenv("XDG_CACHE_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CACHE_HOME", "/tmp/xdgc", 1);
    EXPECT_EQ(CClipCache::DefaultFolder(), std::filesystem::path("/tmp/xdgc/Zelkom/dvrsim"));
    setenv("XDG_CACHE_HOME", "relative/dir", 1);  // not absolute: ignored, as the XDG rules say
    EXPECT_EQ(CClipCache::DefaultFolder(),
              std::filesystem::path(std::getenv("HOME")) / ".cache/Zelkom/dvrsim");
    if (old)
        setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
}
