// Clips made once and kept: in memory for the life of the cache (shared by every stream of the same
// clip) and on disk, one file per clip, so a restarted simulator does not encode again.
//
// What is shared: a clip is one channel's label at one size, rate and family coding (ClipParams::Key),
// coded once; the streams of that channel (live, playback, several clients) share it. Channels differ
// by their label, so each has its own clip, made lazily when it is first asked for (about 0.3 s of
// processor time for 2 s of 704 x 480) and about 100-300 KB in memory.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "sim/clips/FamilyStreams.h"

class CClipCache {
public:
    // folder: where clip files live; empty keeps clips in memory only.
    explicit CClipCache(std::filesystem::path folder = DefaultFolder());

    // $XDG_CACHE_HOME/Zelkom/dvrsim, else ~/.cache/Zelkom/dvrsim.
    static std::filesystem::path DefaultFolder();

    // The clip from memory, else from its file, else built (and stored). Null with the reason when it
    // cannot be built. Safe from any thread; a build runs outside the lock.
    std::shared_ptr<const CClip> Get(const ClipParams& params, std::string* error = nullptr);

    // The clip's file (exists only once the clip was stored).
    std::filesystem::path FileOf(const ClipParams& params) const;
    size_t MemoryBytes() const;
    int Builds() const { return m_builds; }  // clips encoded by this cache

    static bool Save(const CClip& clip, const std::filesystem::path& file);
    static std::shared_ptr<const CClip> Load(const ClipParams& params, const std::filesystem::path& file);

private:
    std::filesystem::path m_folder;
    mutable std::mutex m_lock;
    std::map<std::string, std::shared_ptr<const CClip>> m_clips;
    int m_builds = 0;
};
