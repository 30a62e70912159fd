/*
 * Builds a looping two-second clip in the form a recorder family sends, and plays it as an endless
 * numbered and timed stream. BuildClip checks the size, paints the pictures and hands them to
 * BuildFrames, which encodes them and repacks each packet to suit the family's coding. The
 * finished clip is constant and can be shared; CClipStream keeps its own position, number and
 * packet buffer, and works out times from the running number. For the MPEG-4 codings the clip also
 * carries loopKey, a second form of its first key picture used each time the loop starts again,
 * because the time inside the picture has to move on.
 */
#include "sim/clips/FamilyStreams.h"

#include <cstring>

#include "protocol/DvrConnection.h"
#include "sim/clips/ClipEncoder.h"
#include "sim/clips/ClipPainter.h"
#include "sim/clips/H264SliceRewriter.h"

namespace {

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// The same two heights as IsFieldPicture in the encoder, which codes them interlaced for the K7000
// form. Next sets frameFlag by this test, so the two must stay equal.
bool IsFullHeight(int height) {
    return height == 480 || height == 576;
}

// Start-code units of MPEG-4 visual data: offset of each 00 00 01 xx.
std::vector<size_t> Mpeg4Units(const std::vector<std::uint8_t>& d) {
    std::vector<size_t> at;
    // The bound makes sure the byte after 00 00 01 exists, so callers may read at + 3 without a
    // check.
    for (size_t i = 0; i + 3 < d.size(); ++i)
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) {
            at.push_back(i);
            i += 3;
        }
    return at;
}

// Keeps the units whose start-code value passes `keep` (VO, VOL, VOP; drops VOS, visual object,
// user data and GOV headers).
std::vector<std::uint8_t> KeepUnits(const std::vector<std::uint8_t>& d, bool (*keep)(int code)) {
    std::vector<std::uint8_t> out;
    const std::vector<size_t> at = Mpeg4Units(d);
    for (size_t k = 0; k < at.size(); ++k) {
        // A unit runs up to the next start code or the end of the data. Bytes ahead of the first
        // start code are dropped.
        const size_t end = k + 1 < at.size() ? at[k + 1] : d.size();
        if (keep(d[at[k] + 3])) out.insert(out.end(), d.begin() + at[k], d.begin() + end);
    }
    return out;
}
bool IsVop(int code) {
    return code == 0xB6;
}
bool IsVoOrVol(int code) {
    return code <= 0x2F;
}

// The same VOP one second later: one more modulo_time_base bit after the coding type, and the
// closing stuffing laid again. False when the data holds no VOP or no stuffing.
bool AddVopSecond(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out) {
    size_t vop = std::string::npos;
    for (size_t at : Mpeg4Units(in))
        if (in[at + 3] == 0xB6) vop = at;
    if (vop == std::string::npos) return false;
    // The stuffing is the last 0 bit and the 1 bits behind it.
    const size_t totalBits = in.size() * 8;
    // Searches backwards for the last 0 bit, stopping at the VOP's start code. Stuffing is 1 to 8
    // bits long: a last byte of 0x37 (00110111) ends in 4 bits of it, 0x7F is 8 bits of it.
    // Finding no 0, or more than 8 bits, means the data does not end as a VOP should.
    size_t stuffing = totalBits;
    for (size_t b = totalBits; b-- > (vop + 4) * 8;)
        if (!((in[b >> 3] >> (7 - (b & 7))) & 1)) {
            stuffing = b;
            break;
        }
    if (stuffing == totalBits || totalBits - stuffing > 8) return false;
    // Whatever stands before the VOP, such as the VOL headers of the Pes form, is kept unchanged,
    // and so is the VOP's start code.
    out.assign(in.begin(), in.begin() + static_cast<long>(vop + 4));
    size_t n = 0;
    auto put = [&](int bit) {
        if ((n & 7) == 0) out.push_back(0);
        if (bit) out.back() |= static_cast<std::uint8_t>(0x80 >> (n & 7));
        ++n;
    };
    auto get = [&](size_t b) { return (in[b >> 3] >> (7 - (b & 7))) & 1; };
    // The two coding type bits come first, then the added second, then the old bits, now one place
    // later.
    const size_t first = (vop + 4) * 8;
    put(get(first));
    put(get(first + 1));
    put(1);
    for (size_t b = first + 2; b < stuffing; ++b) put(get(b));
    // The 0 is written even when the data is already aligned, so there is at least one stuffing
    // bit. Four bits of old stuffing become three; a single one becomes eight and the picture
    // grows by a byte.
    put(0);
    while (n & 7) put(1);
    return true;
}

void PadTo16(std::vector<std::uint8_t>& d) {
    while (d.size() % 16) d.push_back(0);
}

// Field-stacked form of a picture: even lines in the upper half, odd lines in the lower half.
ClipPicture StackFields(const ClipPicture& p) {
    ClipPicture s = p;
    auto plane = [](const std::vector<std::uint8_t>& src, std::vector<std::uint8_t>& dst, int w, int h) {
        for (int y = 0; y < h; ++y) {
            const int from = (y < h / 2) ? 2 * y : 2 * (y - h / 2) + 1;
            std::memcpy(&dst[static_cast<size_t>(y) * w], &src[static_cast<size_t>(from) * w], w);
        }
    };
    plane(p.y, s.y, p.width, p.height);
    plane(p.u, s.u, p.width / 2, p.height / 2);
    plane(p.v, s.v, p.width / 2, p.height / 2);
    return s;
}

// One field (0 top, 1 bottom) of a picture as a half-height picture.
ClipPicture Field(const ClipPicture& p, int parity) {
    ClipPicture f;
    f.Resize(p.width, p.height / 2);
    for (int y = 0; y < f.height; ++y)
        std::memcpy(&f.y[static_cast<size_t>(y) * f.width],
                    &p.y[static_cast<size_t>(2 * y + parity) * p.width], p.width);
    const int cw = p.width / 2;
    for (int y = 0; y < f.height / 2; ++y) {
        const size_t from = static_cast<size_t>(2 * y + parity) * cw;
        std::memcpy(&f.u[static_cast<size_t>(y) * cw], &p.u[from], cw);
        std::memcpy(&f.v[static_cast<size_t>(y) * cw], &p.v[from], cw);
    }
    return f;
}

// Fills clip.frames with one frame per picture, and loopKey for the MPEG-4 codings. Except for
// two-field P7000 frames, firstFieldSize is the size of the whole frame.
bool BuildFrames(const ClipParams& prm, ClipCoding coding, const std::vector<ClipPicture>& pics, CClip& clip,
                 std::string* error) {
    // One key frame a second, so a two-second clip has two.
    const int key = prm.fps;
    EncodedStream es;
    switch (coding) {
        case ClipCoding::Pes: {
            if (!EncodeClipStream(ClipEncoding::Mpeg4, pics, prm.fps, key, es, error)) return false;
            const std::vector<std::uint8_t> vol = KeepUnits(es.extradata, IsVoOrVol);
            if (vol.empty()) return Fail(error, "mpeg4 encoder gave no VOL");
            for (const EncodedPicture& p : es.pictures) {
                ClipFrame f;
                f.key = p.key;
                // The VOL goes in front of each key picture, so a decoder can start at any of
                // them.
                if (p.key) f.data = vol;
                const std::vector<std::uint8_t> vop = KeepUnits(p.bytes, IsVop);
                f.data.insert(f.data.end(), vop.begin(), vop.end());
                f.firstFieldSize = static_cast<std::uint32_t>(f.data.size());
                clip.frames.push_back(std::move(f));
            }
            break;
        }
        case ClipCoding::K7000Vop:
            if (!EncodeClipStream(ClipEncoding::Mpeg4Template, pics, prm.fps, key, es, error)) return false;
            for (const EncodedPicture& p : es.pictures) {
                ClipFrame f;
                f.key = p.key;
                // The bare VOP: the VOL the encoder put in extradata is not sent in this form.
                f.data = KeepUnits(p.bytes, IsVop);
                f.firstFieldSize = static_cast<std::uint32_t>(f.data.size());
                clip.frames.push_back(std::move(f));
            }
            break;
        case ClipCoding::H264Slices: {
            if (!EncodeClipStream(ClipEncoding::H264Constrained, pics, prm.fps, key, es, error)) return false;
            CH264SliceRewriter rw;
            for (const EncodedPicture& p : es.pictures) {
                ClipFrame f;
                f.key = p.key;
                // A picture that cannot be rewritten fails the whole clip, with the rewriter's own
                // reason.
                if (!rw.RewriteAccessUnit(p.bytes.data(), p.bytes.size(), f.data))
                    return Fail(error, rw.Error());
                f.firstFieldSize = static_cast<std::uint32_t>(f.data.size());
                clip.frames.push_back(std::move(f));
            }
            break;
        }
        case ClipCoding::H264InBand: {
            // The same condition adds "-stacked" in ClipParams::Key. Change both together, or
            // stacked and plain pictures would share one cached clip.
            const bool stack = (prm.family == MF_P6000) && IsFullHeight(prm.height) && !prm.func2Bit2;
            if (stack) {
                std::vector<ClipPicture> stacked;
                stacked.reserve(pics.size());
                for (const ClipPicture& p : pics) stacked.push_back(StackFields(p));
                if (!EncodeClipStream(ClipEncoding::H264, stacked, prm.fps, key, es, error)) return false;
            } else if (!EncodeClipStream(ClipEncoding::H264, pics, prm.fps, key, es, error)) {
                return false;
            }
            for (EncodedPicture& p : es.pictures) {
                ClipFrame f;
                f.key = p.key;
                f.data = std::move(p.bytes);
                f.firstFieldSize = static_cast<std::uint32_t>(f.data.size());
                clip.frames.push_back(std::move(f));
            }
            break;
        }
        case ClipCoding::P7000Fields: {
            // Other heights have no second field: the whole picture is sent as one padded block.
            if (!IsFullHeight(prm.height)) {
                if (!EncodeClipStream(ClipEncoding::H264, pics, prm.fps, key, es, error)) return false;
                for (EncodedPicture& p : es.pictures) {
                    ClipFrame f;
                    f.key = p.key;
                    f.data = std::move(p.bytes);
                    PadTo16(f.data);
                    f.firstFieldSize = static_cast<std::uint32_t>(f.data.size());
                    clip.frames.push_back(std::move(f));
                }
                break;
            }
            std::vector<ClipPicture> top, bottom;
            for (const ClipPicture& p : pics) {
                top.push_back(Field(p, 0));
                bottom.push_back(Field(p, 1));
            }
            EncodedStream es2;
            // The fields are coded as two independent streams. Both have the same key interval,
            // and EncodeClipStream makes sure of one packet per picture with keys in the same
            // places, so index i and the key flag hold for both.
            if (!EncodeClipStream(ClipEncoding::H264, top, prm.fps, key, es, error)) return false;
            if (!EncodeClipStream(ClipEncoding::H264, bottom, prm.fps, key, es2, error)) return false;
            for (size_t i = 0; i < es.pictures.size(); ++i) {
                ClipFrame f;
                f.key = es.pictures[i].key;
                f.data = std::move(es.pictures[i].bytes);
                PadTo16(f.data);
                // Taken after the padding, so it is also the offset of the bottom field. A top
                // field of 1,000 bytes is padded to 1,008; with 500 bytes of bottom field the
                // frame is 1,508 and is padded to 1,520.
                f.firstFieldSize = static_cast<std::uint32_t>(f.data.size());
                f.data.insert(f.data.end(), es2.pictures[i].bytes.begin(), es2.pictures[i].bytes.end());
                PadTo16(f.data);
                clip.frames.push_back(std::move(f));
            }
            break;
        }
    }
    // The picture time starts again with the loop: at 15 a second the last picture stands at tick
    // 28,000 of its second and the first at 0. One more elapsed second in the repeated picture
    // lets time run forward across the join.
    if (coding == ClipCoding::Pes || coding == ClipCoding::K7000Vop) {
        if (!AddVopSecond(clip.frames[0].data, clip.loopKey)) return Fail(error, "key VOP without stuffing");
    }
    return true;
}

// Whole macroblocks are required, so 1088 lines pass and 1080 do not. The limits also keep width
// and height even, as the chroma planes need.
bool ValidSize(const ClipParams& p) {
    return p.width >= 16 && p.height >= 16 && p.width % 16 == 0 && p.height % 16 == 0 && p.width <= 1920 &&
           p.height <= 1088 && p.fps >= 1 && p.fps <= 30;
}

}  // namespace

// Generation 0 decides alone, whatever the family. Building, cache keys and the check of loaded
// files all rely on this one mapping.
ClipCoding ClipCodingOf(int generation, int family) {
    if (generation == 0) return ClipCoding::Pes;
    switch (family) {
        case MF_K7000:
            return ClipCoding::K7000Vop;
        case MF_M7000:
        case MF_S7000:
        case MF_N2150:
            return ClipCoding::H264Slices;
        case MF_P7000:
            return ClipCoding::P7000Fields;
        default:
            return ClipCoding::H264InBand;
    }
}

// Holds what changes the coded bytes, and not the family itself, so families with the same coding
// share a clip. The coding goes in as its enum number, here and in the clip file: reordering
// ClipCoding would make files on disk pass for another coding. The label is the shortened one, so
// names that differ only beyond the cut share a clip too.
std::string ClipParams::Key() const {
    const ClipCoding coding = ClipCodingOf(generation, family);
    std::string k = "c" + std::to_string(static_cast<int>(coding)) + "-" + std::to_string(width) + "x" +
                    std::to_string(height) + "@" + std::to_string(fps);
    if (coding == ClipCoding::H264InBand && family == MF_P6000 && IsFullHeight(height) && !func2Bit2)
        k += "-stacked";
    return k + "-" + ClipLabel(channel, name);
}

size_t CClip::Bytes() const {
    size_t n = loopKey.size();
    for (const ClipFrame& f : frames) n += f.data.size();
    return n;
}

std::shared_ptr<const CClip> BuildClip(const ClipParams& params, std::string* error) {
    if (!ValidSize(params)) {
        Fail(error, "no family streams that size or rate");
        return nullptr;
    }
    auto clip = std::make_shared<CClip>();
    clip->params = params;
    clip->coding = ClipCodingOf(params.generation, params.family);
    if (clip->coding == ClipCoding::P7000Fields && params.width != 352 && params.width != 704) {
        Fail(error, "P7000 pictures are 352 or 704 wide");
        return nullptr;
    }
    // Two seconds, all held uncompressed until they are encoded: about 30 MB for 704 x 480 at 30 a
    // second.
    const int frames = 2 * params.fps;
    const std::string label = ClipLabel(params.channel, params.name);
    std::vector<ClipPicture> pics(frames);
    for (int i = 0; i < frames; ++i) {
        pics[i].Resize(params.width, params.height);
        PaintClipPicture(pics[i], i, frames, label);
    }
    if (!BuildFrames(params, clip->coding, pics, *clip, error)) return nullptr;
    return clip;
}

// The buffer at o must have room for kPesHeaderSize bytes; the picture data follows directly
// behind them.
void WritePesHeader(std::uint8_t* o, size_t esSize, std::uint64_t pts, bool intra) {
    std::memset(o, 0, CClipStream::kPesHeaderSize);
    o[2] = 1;
    o[3] = 0xE0;
    // The length field counts what comes after it, so the first 6 header bytes are left out.
    const size_t len = esSize + CClipStream::kPesHeaderSize - 6;
    if (len <= 0xFFFF) {  // larger packets say 0: unbounded, as video PES may
        o[4] = static_cast<std::uint8_t>(len >> 8);
        o[5] = static_cast<std::uint8_t>(len);
    }
    o[6] = 0x80;
    o[7] = 0xC1;  // PTS and DTS, extension
    o[8] = CClipStream::kPesHeaderSize - 9;
    // Splits a 33-bit time into 3, 15 and 15 bits, each group closed by a marker bit of 1. With
    // prefix 3, one second (90,000) becomes 31 00 05 BF 21.
    auto stamp = [](std::uint8_t* p, int prefix, std::uint64_t t) {
        p[0] = static_cast<std::uint8_t>((prefix << 4) | (((t >> 30) & 7) << 1) | 1);
        p[1] = static_cast<std::uint8_t>(t >> 22);
        p[2] = static_cast<std::uint8_t>(((t >> 15) & 0x7F) << 1 | 1);
        p[3] = static_cast<std::uint8_t>(t >> 7);
        p[4] = static_cast<std::uint8_t>((t & 0x7F) << 1 | 1);
    };
    // The field holds 33 bits, so the time wraps to 0 after about 26.5 hours.
    pts &= (1ull << 33) - 1;
    stamp(o + 9, 3, pts);
    // The DTS equals the PTS because the clips have no B-frames.
    stamp(o + 14, 1, pts);
    o[19] = 0x8E;  // PES_private_data_flag, reserved bits
    o[CClipStream::kPesPictureTypeOffset] = intra ? 1 : 2;
}

// The clip must not be null or empty, as Next divides by its frame count. The stream shares
// ownership, so the clip's bytes stay alive while it plays.
CClipStream::CClipStream(std::shared_ptr<const CClip> clip, std::uint64_t startMs)
    : m_clip(std::move(clip)), m_startMs(startMs) {}

// Number and index move together, here and in Next, so skipped frames still take up their time and
// the count of rounds stays right. The loop ends because a built or loaded clip has a key frame at
// index 0.
void CClipStream::SkipToKey() {
    while (!m_clip->frames[m_index].key) {
        ++m_number;
        m_index = (m_index + 1) % m_clip->frames.size();
    }
}

// Returns the stream's one frame, overwritten by the next call. Its data points into m_pes or
// straight into the shared clip, so the bytes are not the caller's to keep or change.
const StreamFrame& CClipStream::Next() {
    const CClip& c = *m_clip;
    const ClipFrame& f = c.frames[m_index];
    const std::uint64_t rounds = m_number / c.frames.size();
    // From the second round on, frame 0 is replaced by loopKey where the clip has one. The first
    // round sends the picture as coded.
    const std::vector<std::uint8_t>& data =
        (m_index == 0 && rounds > 0 && !c.loopKey.empty()) ? c.loopKey : f.data;
    const int fps = c.params.fps;
    // Worked out from the running number and not by adding a rounded step, so there is no drift:
    // at 30 a second frames 1, 2 and 3 fall at 33, 66 and 100 ms.
    const std::uint64_t ms = m_startMs + m_number * 1000 / fps;
    m_frame.key = f.key;
    m_frame.frameFlag = c.coding == ClipCoding::K7000Vop && IsFullHeight(c.params.height);
    m_frame.width = c.params.width;
    m_frame.height = c.params.height;
    m_frame.number = m_number;
    m_frame.timeSeconds = static_cast<std::uint32_t>(ms / 1000);
    m_frame.timeMilliseconds = static_cast<std::uint32_t>(ms % 1000);
    if (c.coding == ClipCoding::Pes) {
        m_pes.resize(kPesHeaderSize + data.size());
        // The PES clock runs at 90 kHz, so it is computed apart from the millisecond time, which
        // would be too coarse: frame 1 at 30 a second is 3,000 ticks, where 33 ms would give
        // 2,970.
        WritePesHeader(m_pes.data(), data.size(), m_startMs * 90 + m_number * 90000 / fps, f.key);
        std::memcpy(m_pes.data() + kPesHeaderSize, data.data(), data.size());
        m_frame.data = m_pes.data();
        m_frame.size = m_pes.size();
        m_frame.firstFieldSize = static_cast<std::uint32_t>(m_pes.size());
    } else {
        m_frame.data = data.data();
        m_frame.size = data.size();
        // loopKey can be a byte longer than frame 0, so the stored field size does not fit it.
        // Comparing addresses tells which of the two was picked.
        m_frame.firstFieldSize =
            &data == &c.loopKey ? static_cast<std::uint32_t>(data.size()) : f.firstFieldSize;
    }
    ++m_number;
    m_index = (m_index + 1) % c.frames.size();
    return m_frame;
}
