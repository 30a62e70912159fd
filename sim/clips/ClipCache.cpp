/*
 * Finds a clip in the map in memory, then in its file, and builds it when both fail. Get is the
 * path through all of this: it searches the map under the lock, lets go of the lock while it loads
 * or builds, and takes it again to add the result. Save and Load mirror each other field by field,
 * so a change of layout has to be made in both, with a new magic line so that files already on
 * disk are refused. One value out of range or unlike the params asked for makes Load return null,
 * and Get then builds the clip and writes the file again.
 */
#include "sim/clips/ClipCache.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

constexpr char kMagic[] = "ZelkomSimClip 1\n";
constexpr size_t kMagicSize = sizeof kMagic - 1;
// Limits for counts and sizes read from a file, checked before memory is taken for them. BuildClip
// makes 2 * fps frames with fps at most 30, so 60 fit under 64; a longer clip would be saved but
// refused on load.
constexpr std::uint32_t kMaxFrames = 64, kMaxFrameBytes = 4u << 20;

// Lowest byte first on any host, the order Reader::U32 expects: 4660 (0x1234) goes out as 34 12 00
// 00.
void PutU32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reads the file's bytes in order. A read checks the bytes left before it moves, so m_at stays
// within m_d and the subtraction in the checks cannot wrap. It keeps a reference, so the string
// must outlive it.
class Reader {
public:
    explicit Reader(const std::string& d) : m_d(d) {}
    bool U32(std::uint32_t& v) {
        if (m_d.size() - m_at < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_d[m_at + i])) << (8 * i);
        m_at += 4;
        return true;
    }
    bool Bytes(size_t n, std::vector<std::uint8_t>& out) {
        if (m_d.size() - m_at < n) return false;
        out.assign(m_d.begin() + static_cast<long>(m_at), m_d.begin() + static_cast<long>(m_at + n));
        m_at += n;
        return true;
    }
    bool Text(size_t n, std::string& out) {
        if (m_d.size() - m_at < n) return false;
        out = m_d.substr(m_at, n);
        m_at += n;
        return true;
    }
    bool AtEnd() const { return m_at == m_d.size(); }

private:
    const std::string& m_d;
    size_t m_at = 0;
};

// The hash serves just to name the file. Two keys may share a name, which is why Save stores the
// full key and Load compares it.
std::string FileName(const std::string& key) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.clip", static_cast<unsigned long long>(h));
    return name;
}

}  // namespace

CClipCache::CClipCache(std::filesystem::path folder) : m_folder(std::move(folder)) {}

std::filesystem::path CClipCache::DefaultFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    std::filesystem::path base;
    // A relative or empty XDG_CACHE_HOME is passed over for HOME. With neither usable the folder
    // stays empty, FileOf then gives an empty path, and Get neither loads nor saves.
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return {};
        base = std::filesystem::path(home) / ".cache";
    }
    return base / "Zelkom" / "dvrsim";
}

std::filesystem::path CClipCache::FileOf(const ClipParams& params) const {
    if (m_folder.empty()) return {};
    return m_folder / FileName(params.Key());
}

size_t CClipCache::MemoryBytes() const {
    std::lock_guard<std::mutex> g(m_lock);
    size_t n = 0;
    for (const auto& [key, clip] : m_clips) n += clip->Bytes();
    return n;
}

bool CClipCache::Save(const CClip& clip, const std::filesystem::path& file) {
    const std::string key = clip.params.Key();
    std::string s(kMagic, kMagicSize);
    PutU32(s, static_cast<std::uint32_t>(key.size()));
    s += key;
    PutU32(s, static_cast<std::uint32_t>(clip.coding));
    PutU32(s, static_cast<std::uint32_t>(clip.frames.size()));
    PutU32(s, static_cast<std::uint32_t>(clip.loopKey.size()));
    s.append(clip.loopKey.begin(), clip.loopKey.end());
    for (const ClipFrame& f : clip.frames) {
        PutU32(s, f.key ? 1 : 0);
        PutU32(s, f.firstFieldSize);
        PutU32(s, static_cast<std::uint32_t>(f.data.size()));
        s.append(f.data.begin(), f.data.end());
    }
    std::error_code ec;
    // The error is not looked at here: without the folder the stream below cannot open, the write
    // fails and Save returns false.
    std::filesystem::create_directories(file.parent_path(), ec);
    // Written under another name and then renamed, so a reader finds the earlier file or the new
    // one, not a half-written one. The inner scope closes the stream, which flushes it, before the
    // rename.
    const std::filesystem::path tmp = file.string() + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out.write(s.data(), static_cast<std::streamsize>(s.size()))) {
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) std::filesystem::remove(tmp, ec);
    return !ec;
}

std::shared_ptr<const CClip> CClipCache::Load(const ClipParams& params, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.compare(0, kMagicSize, kMagic) != 0) return nullptr;
    Reader r(d);
    std::string magic, key;
    std::uint32_t keySize = 0, coding = 0, frames = 0, loopSize = 0;
    if (!r.Text(kMagicSize, magic) || !r.U32(keySize) || keySize > 1024 || !r.Text(keySize, key))
        return nullptr;
    // The file must be the clip asked for (a name clash or a stale file is rebuilt, not used).
    if (key != params.Key()) return nullptr;
    auto clip = std::make_shared<CClip>();
    clip->params = params;
    clip->coding = ClipCodingOf(params.generation, params.family);
    // The family decides the coding again from the params; the number in the file has to agree
    // with it.
    if (!r.U32(coding) || coding != static_cast<std::uint32_t>(clip->coding)) return nullptr;
    if (!r.U32(frames) || frames == 0 || frames > kMaxFrames) return nullptr;
    if (!r.U32(loopSize) || loopSize > kMaxFrameBytes || !r.Bytes(loopSize, clip->loopKey)) return nullptr;
    for (std::uint32_t i = 0; i < frames; ++i) {
        ClipFrame f;
        std::uint32_t key = 0, size = 0;
        if (!r.U32(key) || !r.U32(f.firstFieldSize) || !r.U32(size) || size > kMaxFrameBytes ||
            !r.Bytes(size, f.data))
            return nullptr;
        // The first field is a leading part of the frame's bytes, so it cannot be longer than the
        // frame.
        if (f.firstFieldSize > size) return nullptr;
        f.key = key != 0;
        clip->frames.push_back(std::move(f));
    }
    // Leftover bytes mean another layout or damage. Frame 0 must be a key frame, as the loop comes
    // back to it and CClipStream::SkipToKey needs a key frame to stop at.
    if (!r.AtEnd() || !clip->frames[0].key) return nullptr;
    return clip;
}

std::shared_ptr<const CClip> CClipCache::Get(const ClipParams& params, std::string* error) {
    const std::string key = params.Key();
    {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_clips.find(key);
        if (it != m_clips.end()) return it->second;
    }
    const std::filesystem::path file = FileOf(params);
    std::shared_ptr<const CClip> clip;
    if (!file.empty()) clip = Load(params, file);
    bool built = false;
    if (!clip) {
        clip = BuildClip(params, error);
        if (!clip) return nullptr;
        built = true;
        if (!file.empty()) Save(*clip, file);  // a cache that cannot be written only costs a rebuild
    }
    // Two threads can miss the same key and both build it. emplace keeps the clip that came first
    // and both get that one, while m_builds counts both builds.
    std::lock_guard<std::mutex> g(m_lock);
    if (built) ++m_builds;
    auto [it, inserted] = m_clips.emplace(key, clip);
    return it->second;
}
