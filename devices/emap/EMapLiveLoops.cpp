// The live popup's FFmpeg loops: one algorithm over the families' table. A loop opens its decoder
// under the program's open lock, takes the oldest of at least two queued items, starts the stream
// again at a key frame after every change of stream counter or size (with parameter sets or the VOL
// header ahead where the family sends bare slices or VOPs), decodes one packet into one picture,
// copies it row by row into the popup's picture at the width + 32 stride or scales it to bottom-up
// BGR24, deinterlaces by the family's rule, sets the texts and hands the picture over.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "devices/emap/EMapLiveDlg.h"
#include "media/FfmpegSteps.h"
#include "media/DecodeLoopSources.h"
#include "media/H264HeaderWriter.h"
#include "media/IvnetDecoder.h"
#include "media/Mpeg4Session.h"
#include "media/P7000Steps.h"
#include "media/VideoThread.h"
#include "platform/base/DebugTrace.h"
#include "records/ModelFamily.h"
#include "records/StreamHeaders.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// What is staged ahead of a key frame's payload when a stream starts again: nothing, parameter
// sets built anew for the item's width and height, or the VOL template patched to that size. Later
// payloads of the same stream are staged without it.
enum class EMapHead { kNone, kParamSets, kVol };
// The item field that gives the payload length. The value comes with the item, so FfmpegLoop
// checks it against the item's size and the staging buffer before it copies anything.
enum class EMapLength { kSize20, kSize20Plus1, kInfo, kPrefix };
// kRgbOnly deinterlaces only while the popup draws in RGB; a YUV picture of such a family is
// handed over as decoded.
enum class EMapDeint { kNone, kBoth, kRgbOnly };

struct EMapFfFamily {
    int family;
    int streamFamily;  // what the popup records for its crops and plane order
    // Picks how the item is parsed and also where the stream counter is read: from the prefix for
    // kS7000, from the frame info for the other layouts here.
    FrameItemLayout layout;
    EMapLength length;
    // Values of the item's frameKind. With the P6000 row 1 is the key frame and 0 and 2 are
    // predicted; the other rows use 0 for the key frame and 1 and 2 for predicted ones. An item of
    // a fourth kind is never decoded.
    int keyKind, predA, predB;
    EMapHead head;
    EMapDeint deint;
    int codec;
};

// One row per family that FfmpegLoop can run. A new family needs a row here and a method that
// passes its number; without the row the loop returns at once.
constexpr EMapFfFamily kEMapFfFamilies[] = {
    {MF_K7000, 1, FrameItemLayout::kMain, EMapLength::kSize20Plus1, 0, 1, 2, EMapHead::kVol, EMapDeint::kBoth,
     kFfCodecMpeg4},
    {MF_P6000, 3, FrameItemLayout::kP6000, EMapLength::kInfo, 1, 0, 2, EMapHead::kNone, EMapDeint::kRgbOnly,
     kFfCodecH264},
    {MF_M7000, 4, FrameItemLayout::kMain, EMapLength::kSize20, 0, 1, 2, EMapHead::kParamSets,
     EMapDeint::kBoth, kFfCodecH264},
    {MF_S7000, 5, FrameItemLayout::kS7000, EMapLength::kPrefix, 0, 1, 2, EMapHead::kParamSets,
     EMapDeint::kBoth, kFfCodecH264},
    {MF_VX3020, 7, FrameItemLayout::kS7000, EMapLength::kPrefix, 0, 1, 2, EMapHead::kNone, EMapDeint::kNone,
     kFfCodecH264},
    {MF_VX3020N, 8, FrameItemLayout::kMain, EMapLength::kSize20, 0, 1, 2, EMapHead::kNone, EMapDeint::kNone,
     kFfCodecH264},
    {MF_TW7000, 10, FrameItemLayout::kMain, EMapLength::kSize20, 0, 1, 2, EMapHead::kNone, EMapDeint::kNone,
     kFfCodecH264},
};

// The P6000 payload opens with its own 40-byte frame header, which the decoder does not take.
constexpr std::size_t kEMapP6000HeaderBytes = 40;
// COLORREF holds its bytes as 0x00BBGGRR, so the top text is green and the bottom text cyan.
constexpr COLORREF kEMapTopColour = 0x00FF00, kEMapBottomColour = 0xFFFF00;

// The result points into the constant table, so it stays valid for the whole run and is not to be
// freed; null means that the family has no row.
const EMapFfFamily* EMapFamilyRow(int family) {
    for (const EMapFfFamily& f : kEMapFfFamilies)
        if (f.family == family) return &f;
    return nullptr;
}

std::size_t EMapPayloadLength(EMapLength rule, const EMapItemView& v) {
    switch (rule) {
        case EMapLength::kSize20:
            return v.parts.info.size20;
        case EMapLength::kSize20Plus1:
            return std::size_t(v.parts.info.size20) + 1;
        case EMapLength::kInfo:
            return v.parts.info.dataLength;
        case EMapLength::kPrefix:
            return v.parts.prefix.dataLength;
    }
    // Reached only by a value outside the enumeration, which then counts as an empty payload.
    return 0;
}

// Only the two full frame heights, 480 and 576, are taken as two woven fields; a 240 or 288 line
// picture is left alone.
bool EMapInterlaced(int height) {
    return height == 480 || height == 576;
}

// The run's decoder, closed under the open lock at the end.
struct EMapFfRun : FfmpegOpenDecoder {
    // Borrowed from the host. It must be set before the run can end, because the destructor takes
    // it on every way out of FfmpegLoop, early returns included.
    CCriticalSection* lock = nullptr;
    // Holds the head and the payload back to back, so that the decoder gets them as one packet.
    std::unique_ptr<BYTE[]> staging;
    std::unique_ptr<CH264HeaderWriter> headers;
    ~EMapFfRun() {
        CCsGuard guard(lock);
        // This pointer is null as long as the run has no FFmpeg functions, and then nothing is
        // freed through them.
        if (ff.av_free_frame) Free();
    }
};

}  // namespace

int CEMapLiveDlg::FFMpegLoop_K7000() {
    return FfmpegLoop(MF_K7000);
}
int CEMapLiveDlg::FFMpegLoop_P6000() {
    return FfmpegLoop(MF_P6000);
}
int CEMapLiveDlg::FFMpegLoop_M7000() {
    return FfmpegLoop(MF_M7000);
}
int CEMapLiveDlg::FFMpegLoop_S7000() {
    return FfmpegLoop(MF_S7000);
}
int CEMapLiveDlg::FFMpegLoop_VX3020() {
    return FfmpegLoop(MF_VX3020);
}
int CEMapLiveDlg::FFMpegLoop_VX3020N() {
    return FfmpegLoop(MF_VX3020N);
}
int CEMapLiveDlg::FFMpegLoop_TW7000() {
    return FfmpegLoop(MF_TW7000);
}

// Works in two states: synced means that a key frame of the current stream has been staged and
// predicted frames may follow, and skipping means that items are dropped until a key frame comes.
// The result is 0 on every path, so a caller cannot tell a failed start from a normal end by it.
int CEMapLiveDlg::FfmpegLoop(int familyNumber) {
    const EMapFfFamily* row = EMapFamilyRow(familyNumber);
    IVideoThreadHost* host = m_pOwner ? m_pOwner->DecodeHost() : nullptr;
    if (!row || !host) return 0;
    const EMapFfFamily& F = *row;
    EMapFfRun run;
    run.lock = host->FFmpegOpenLock();
    if (F.head == EMapHead::kVol) {
        // The template is copied once; PatchMpeg4Vol then writes each new size into this copy,
        // which is why the copy must be in place before the first key frame.
        std::memcpy(m_abParamSets, kMpeg4VolTemplate, kMpeg4VolBytes);
        m_nParamSetsLen = kMpeg4VolBytes;
    }
    if (!OpenFfmpegDecoder(host->Ffmpeg(), run.lock, F.codec, &run)) {
        // A decoder that cannot be opened stops the popup's loop through the same flag that ends
        // it normally.
        m_bStop = 1;
        return 0;
    }
    // Only what is staged is read: the buffer needs no clearing (6 MB a run).
    run.staging.reset(new (std::nothrow) BYTE[kEMapPictureBytes]);
    if (F.head == EMapHead::kParamSets) run.headers.reset(new (std::nothrow) CH264HeaderWriter);
    // The header writer is tested only for families that need one; for the others a null pointer
    // here is the normal state.
    if (!run.staging || (F.head == EMapHead::kParamSets && !run.headers)) {
        m_bStop = 1;
        return 0;
    }
    DWORD lastSeq = 0;
    int curW = 352, curH = 240;
    bool synced = false, skipping = false, yuv = true;
    int stride = 352;
    m_bPictureShown = false;
    m_nStreamFamily = F.streamFamily;
    const int slot = m_nSlot.load();
    VideoChannelInfo ci;
    // When the host has no record of the channel, m_bWholePictures keeps the value it had.
    if (host->VideoChannel(slot, m_nChannel.load(), 0, &ci)) m_bWholePictures = ci.func2B2;

    while (!m_bStop.load()) {
        int count = 0;
        FrameBlockPtr item = TakeItem(&count);
        // Nothing taken leads back to the stop test, so the loop can still end while the queue is
        // empty.
        if (!item) continue;
        EMapItemView v;
        if (!ReadEMapFrameItem(F.layout, *item, &v)) continue;
        const FrameInfo& info = v.parts.info;
        const int channel = info.channel, width = info.width, height = info.height, kind = info.frameKind;
        // One bit per channel, so channel 3 gives 0x08. From channel 16 on the mask keeps its last
        // value.
        if (channel < 16) m_nChannelMask = 1 << channel;
        const DWORD seq = F.layout == FrameItemLayout::kS7000 ? v.parts.prefix.liveSeq : info.liveSeq;
        // A new counter means a new stream, whose predicted frames do not build on what the
        // decoder holds; clearing synced makes the next decoded item a key frame.
        if (seq != lastSeq) {
            lastSeq = seq;
            curW = width;
            curH = height;
            synced = false;
        } else if (width != curW || height != curH) {
            // All ones differs from the counter that the stream goes on using, so the next item
            // takes the branch above and has to be a key frame too.
            lastSeq = static_cast<DWORD>(-1);
            curW = width;
            curH = height;
            synced = false;
        }
        // A payload past the item, or one that with its header would not fit the staging buffer, is
        // dropped; the stream then starts again at a key frame that fits.
        const std::size_t payload = EMapPayloadLength(F.length, v);
        const std::size_t available = v.size + (F.length == EMapLength::kSize20Plus1 ? 1 : 0);
        // The whole parameter set buffer is reserved, not the length in use, because the head is
        // built only after this test. Whatever length it turns out to have, head and payload then
        // fit the staging buffer.
        const std::size_t headRoom = F.head == EMapHead::kNone ? 0 : sizeof m_abParamSets;
        // The P6000 minimum keeps the later subtraction of 40 from wrapping: a payload of 39 bytes
        // would otherwise become a huge unsigned length.
        if (payload > available || payload + headRoom > kEMapPictureBytes ||
            (F.layout == FrameItemLayout::kP6000 && payload < kEMapP6000HeaderBytes)) {
            // The frames after a dropped one may be predicted from it, so they are held back as
            // well.
            synced = false;
            skipping = true;
            continue;
        }
        std::size_t staged = 0;
        if (synced) {
            std::memcpy(run.staging.get(), v.data, payload);
            staged = payload;
        } else {
            if (kind != F.keyKind) {
                skipping = true;
                continue;
            }
            skipping = false;
            std::size_t head = 0;
            // Built at every restart, since the parameter sets carry the picture size.
            if (F.head == EMapHead::kParamSets) {
                run.headers->Build(width, height, m_abParamSets, &m_nParamSetsLen);
                head = std::size_t(m_nParamSetsLen);
            } else if (F.head == EMapHead::kVol && payload > 0 && v.data[0] == 0x00) {
                PatchMpeg4Vol(m_abParamSets, width, height);
                head = kMpeg4VolBytes;
            }
            std::memcpy(run.staging.get(), m_abParamSets, head);
            std::memcpy(run.staging.get() + head, v.data, payload);
            staged = head + payload;
            synced = true;
            // The draw mode is read only at a restart. Stride, surface and scaler are all set from
            // it here, so a switch between YUV and RGB takes effect at the next restart and never
            // in the middle of a stream.
            yuv = GetDrawMode();
            if (yuv) {
                // In YUV each row has 32 spare bytes: a picture 704 wide gets a stride of 736.
                stride = width + 32;
                EnsureYuvSurface(stride, height);
            } else {
                stride = width;
                // The old scaler was made for the former size and has to be freed before its
                // pointer is overwritten.
                if (run.scaler) run.ff.sws_freeContext(run.scaler);
                run.scaler = run.ff.sws_getContext(width, height, kFfPixYuv420p, width, height, kFfPixBgr24,
                                                   kFfSwsBicubic);
            }
            // This is the stride, not the visible width, so in YUV it is 32 more than the item's
            // width.
            m_nPicWidth = stride;
            m_nPicHeight = height;
            ClearPicture(yuv ? std::size_t(stride) * height * 3 / 2 : std::size_t(stride) * height * 3);
        }
        // The payload is staged by now, so the block is let go before the slow decoding.
        item.reset();
        skipping = EMapCatchUp(skipping, count, kind == F.keyKind);
        // Items of other kinds are sorted out only here, after the stream and skip states have
        // taken note of them.
        if (kind != F.keyKind && kind != F.predA && kind != F.predB) continue;
        if (skipping || !IsValidVideoSize(width, height) || channel != m_nChannel.load()) continue;

        EMapLinkState link;
        const BYTE* packet = run.staging.get();
        if (F.layout == FrameItemLayout::kP6000) {
            packet += kEMapP6000HeaderBytes;
            // A payload of 5000 bytes leaves 4960 for the decoder. The size test above made sure
            // that at least 40 are there.
            staged -= kEMapP6000HeaderBytes;
        }
        int got = 0;
        // Without a link state the packet is not decoded; got stays 0 and the error branch below
        // asks for a new key frame.
        if (m_pOwner->LinkState(channel, &link))
            run.ff.avcodec_decode_video2(run.context, run.frame, &got, packet, int(staged));
        const AVFrame* pic = run.frame;
        // For 704x480 this is 736 * 480 * 3 / 2 = 529920 bytes in YUV and 704 * 480 * 3 = 1013760
        // in RGB.
        const std::size_t bytes =
            yuv ? std::size_t(stride) * height * 3 / 2 : std::size_t(stride) * height * 3;
        // Everything the copies below rely on is tested here: the picture has the item's size, YUV
        // comes as 4:2:0, the result fits the popup's buffer and RGB has a scaler. A packet that
        // yields no picture also ends the sync.
        if (!got || pic->width != width || pic->height != height || (yuv && pic->format != kFfPixYuv420p) ||
            bytes > kEMapPictureBytes || (!yuv && !run.scaler)) {
            DebugTrace("........frameFinsihed...error : %d...CH%02d\n", m_pOwner->LinkedSlot(), channel + 1);
            synced = false;
            continue;
        }
        const int setting = host->DeinterlaceSetting();
        // RGB is kept bottom-up: scaled so at once unless fields are to be woven on the way.
        TileFacts facts;
        facts.family = m_nStreamFamily.load();
        facts.wholePictures = m_bWholePictures.load();
        // When fields come in RGB the picture is scaled top-down first and turned over afterwards
        // by FlipRgbRows; in all other RGB cases the scaler writes it bottom-up directly.
        const bool turnOver = !yuv && TileComesAsFields(facts, height);
        {
            // Held only while the picture is written; it is released before the rows are flipped
            // or deinterlaced.
            CCsGuard lock(m_csPicture);
            BYTE* out = m_pPicture.get();
            if (yuv) {
                // With 352x240 the stride is 384 and ySize 92160: the second plane starts at
                // 92160, the third at 115200, and the picture ends at 138240.
                const int ySize = stride * height, half = stride / 2;
                CopyPlaneRows(out, stride, pic->data[0], pic->linesize[0], width, height);
                CopyPlaneRows(out + ySize, half, pic->data[1], pic->linesize[1], width / 2, height / 2);
                CopyPlaneRows(out + ySize + ySize / 4, half, pic->data[2], pic->linesize[2], width / 2,
                              height / 2);
            } else {
                // Copies no pixels: it only points the frame into the popup's buffer and sets its
                // row length, 1056 bytes for a width of 352.
                run.ff.avpicture_fill(run.rgbFrame, out, kFfPixBgr24, width, height);
                BYTE* rows[4] = {run.rgbFrame->data[0], nullptr, nullptr, nullptr};
                int pitches[4] = {run.rgbFrame->linesize[0], 0, 0, 0};
                if (!turnOver) {
                    // Starting at the last row with a negative pitch makes the scaler write
                    // upwards. For 352x240 the first row lands at 239 * 1056 = 252384.
                    rows[0] += std::ptrdiff_t(height - 1) * pitches[0];
                    pitches[0] = -pitches[0];
                }
                run.ff.sws_scale(run.scaler, pic->data, pic->linesize, 0, height, rows, pitches);
            }
        }
        if (turnOver) FlipRgbRows(width, height);
        // Three conditions have to meet: the family's rule, a height of 480 or 576, and a host
        // setting of 0.
        const bool deint = F.deint == EMapDeint::kBoth || (F.deint == EMapDeint::kRgbOnly && !yuv);
        if (deint && EMapInterlaced(height) && setting == 0) DeinterlaceRows(stride, height, !yuv, 1);
        char top[kEMapSiteNameSize], bottom[kEMapSiteNameSize];
        EMapTopText(F.family, channel, width, height, top, sizeof top);
        // The site name is cut to the buffer and always ends in a NUL, which the strlen below
        // needs.
        std::snprintf(bottom, sizeof bottom, "%s", v.siteName);
        SetOsdTexts(top, bottom, int(std::strlen(top)), int(std::strlen(bottom)), kEMapTopColour,
                    kEMapBottomColour);
        m_bAudioIcon = m_nAudioChannel.load() != -1;
        m_bPictureShown = true;
        ShowPicture();
    }
    return 0;
}

// ---- the older generation's MPEG-4 loop ----------------------------------------------------------------

int CEMapLiveDlg::Mpeg4Loop() {
    // Every step of this chain may give null, and each null carries through to the decoder test,
    // so the loop returns before it allocates or changes anything.
    IVideoThreadHost* host = m_pOwner ? m_pOwner->DecodeHost() : nullptr;
    IDecodeLoopSources* sources = host ? host->LoopSources() : nullptr;
    IDecodeHost* decoder = sources ? sources->Mpeg4Decoder() : nullptr;
    if (!decoder) return 0;
    std::unique_ptr<BYTE[]> input(new (std::nothrow) BYTE[kEMapPictureBytes]);
    if (!input) return 0;
    // The session's record lives across packets: output buffer, stride and render flag are set
    // once per stream, and later only the input data is replaced.
    Mpeg4Session session(decoder);
    bool catchUp = false, started = false, yuv = true;
    DWORD lastSeq = 0;
    int width = 0, height = 0;
    m_bPictureShown = false;
    m_nStreamFamily = 0;
    while (!m_bStop.load()) {
        int count = 0;
        FrameBlockPtr item = TakeItem(&count);
        if (!item) continue;
        EMapItemView v;
        if (!ReadEMapFrameItem(FrameItemLayout::kOlder, *item, &v)) continue;
        const DWORD length = v.parts.prefix.dataLength;
        // A length past what the item holds is no frame.
        if (length > v.size || length > kEMapPictureBytes) continue;
        std::memcpy(input.get(), v.data, length);
        item.reset();
        const int channel = v.parts.header.CamID();
        // Only the counter restarts the stream here. The size is not taken from the item but
        // parsed out of the key frame's own header.
        if (v.parts.prefix.liveSeq != lastSeq) {
            lastSeq = v.parts.prefix.liveSeq;
            started = false;
        }
        // The low two bits of byte 27 give the frame type: 1 is a key frame, 2 and 3 are decoded
        // after it, and 0 is dropped. A byte of 0x41 gives 1; a payload of 27 bytes or fewer has
        // no such byte and counts as 0.
        const int type = length > 27 ? input[27] & 3 : 0;
        // A backlog of 31 items starts the catch-up. It is set before the channel test, so items
        // of another channel count too, and the shown channel's next key frame ends it.
        if (count >= 31) catchUp = true;
        // The decoder starts on the shown channel's own key frame: one of another channel still on its
        // way would leave it predicting from another camera's picture.
        if (channel != m_nChannel.load()) continue;
        if (!started) {
            if (type != 1) continue;
            std::uint32_t pts = 0;
            int flags = 0, w = 0, h = 0;
            decoder->ParsePacketHeader(MP4D_CODEC_MPEG4, input.get(), length, &pts, &flags, &w, &h);
            // A header without a width, or a size no picture buffer holds, starts nothing.
            if (w <= 0 || h <= 0 || std::size_t(w) * h * 3 > kEMapPictureBytes) continue;
            // The buffers of the former size go before Start makes the session anew for w and h.
            session.FreeBuffers();
            width = w;
            height = h;
            m_nPicWidth = w;
            m_nPicHeight = h;
            yuv = GetDrawMode();
            if (yuv) EnsureYuvSurface(w, h);
            session.Start(w, h, yuv ? MP4D_OUT_YV12 : MP4D_OUT_RGB24);
            ClearPicture();
            {
                // The starting key frame is decoded here into the fresh record and then once more
                // by the common path below.
                CCsGuard lock(m_csPicture);
                session.record = Mpeg4FrameRecord{};
                session.record.output = m_pPicture.get();
                session.record.render = 1;
                // No spare bytes here, unlike the FFmpeg loops: the stride is the plain width, in
                // agreement with m_nPicWidth.
                session.record.outputStride = w;
                SetMpeg4FrameData(session.record, input.get(), length);
                session.Decode();
            }
            started = true;
        }
        // A key frame is always decoded; types 2 and 3 only while there is no backlog to catch up
        // with.
        if (type == 1)
            catchUp = false;
        else if (type != 2 && type != 3)
            continue;
        else if (catchUp)
            continue;
        {
            CCsGuard lock(m_csPicture);
            SetMpeg4FrameData(session.record, input.get(), length);
            session.Decode();
        }
        char top[kEMapSiteNameSize], bottom[kEMapSiteNameSize];
        EMapTopText(MF_UNKNOWN, channel, width, height, top, sizeof top);
        std::snprintf(bottom, sizeof bottom, "%s", v.siteName);
        SetOsdTexts(top, bottom, int(std::strlen(top)), int(std::strlen(bottom)), kEMapTopColour,
                    kEMapBottomColour);
        m_bPictureShown = true;
        ShowPicture();
    }
    // Reached only through the stop flag, as every early return lies before the session is made.
    session.End();
    return 0;
}

// ---- the P7000 loop ----------------------------------------------------------------------------------

int CEMapLiveDlg::P7000Loop() {
    IVideoThreadHost* host = m_pOwner ? m_pOwner->DecodeHost() : nullptr;
    IDecodeLoopSources* sources = host ? host->LoopSources() : nullptr;
    CCriticalSection* ivnet = sources ? sources->IvnetLock() : nullptr;
    if (!sources) return 0;
    std::unique_ptr<BYTE[]> data(new (std::nothrow) BYTE[kEMapPictureBytes]());
    std::unique_ptr<BYTE[]> conversion(new (std::nothrow) BYTE[kEMapPictureBytes]);
    std::unique_ptr<CIvnetH264Decoder> first(new (std::nothrow) CIvnetH264Decoder);
    std::unique_ptr<CIvnetH264Decoder> second(new (std::nothrow) CIvnetH264Decoder);
    if (!data || !conversion || !first || !second) return 0;
    // Plain pointers for the calls below; first and second keep the ownership and free both
    // decoders when the loop returns.
    CIvnetH264Decoder* const decoders[2] = {first.get(), second.get()};
    const bool rgbFlag = !GetDrawMode();
    bool catchUp = false, started = false, yuv = true;
    DWORD lastSeq = 0;
    int lastW = 352, lastH = 240;
    m_bPictureShown = false;
    m_nStreamFamily = MF_P7000;
    while (!m_bStop.load()) {
        int count = 0;
        FrameBlockPtr item = TakeItem(&count);
        if (!item) continue;
        EMapItemView v;
        if (!ReadEMapFrameItem(FrameItemLayout::kP7000, *item, &v)) continue;
        const P7000FrameInfo& info = v.parts.p7000;
        // length covers the whole payload and firstLength the part at its start that belongs to
        // the first field, so firstLength may equal length but not pass it.
        const DWORD length = v.parts.prefix.dataLength, firstLength = info.dataSize;
        const int channel = info.channel, width = info.width, height = info.height;
        const bool key = info.keyFrame == 1;
        const int fieldMode = info.resolution;
        // A length past the item, or a first field past the data, is no frame.
        if (length > v.size || length > kEMapPictureBytes || firstLength > length) continue;
        if (channel < 16) m_nChannelMask = 1 << channel;
        const DWORD seq = v.parts.prefix.liveSeq;
        if (seq != lastSeq) {
            lastSeq = seq;
            lastW = width;
            lastH = height;
            started = false;
        } else if (width != lastW || height != lastH) {
            lastW = width;
            lastH = height;
            // As in the FFmpeg loop, this makes the next item count as a new stream, so it has to
            // be a key frame as well.
            lastSeq = static_cast<DWORD>(-1);
            started = false;
            // A size that is not valid leaves both decoders as they are; its frames are dropped
            // further down anyway.
            if (IsValidVideoSize(width, height)) {
                CCsGuard lock(ivnet);
                for (CIvnetH264Decoder* d : decoders) {
                    d->Open(width, height);
                    d->Reopen();
                }
            }
        }
        if (!started) {
            if (!key) {
                // Predicted frames that arrive before the first key frame also switch the catch-up
                // on; the key frame that starts the stream clears it.
                catchUp = true;
                continue;
            }
            catchUp = false;
            started = true;
            m_nPicWidth = width;
            m_nPicHeight = height;
            yuv = GetDrawMode();
            if (yuv) EnsureYuvSurface(width, height);
            ClearPicture();
        }
        std::memcpy(data.get(), v.data, length);
        item.reset();
        catchUp = EMapCatchUp(catchUp, count, key);
        // Only the values 0, 1 and 2 of keyFrame are decoded, and 1 is the key frame.
        if (!key && info.keyFrame != 0 && info.keyFrame != 2) continue;
        if (!IsValidVideoSize(width, height) || channel != m_nChannel.load() || catchUp) continue;
        {
            // The decoder lock is taken first and the picture lock inside it. Code that needs both
            // must keep this order, or two threads can block each other.
            CCsGuard lock(ivnet);
            CCsGuard picture(m_csPicture);
            DecodeP7000Picture(decoders, fieldMode, firstLength, length, width, height, data.get(),
                               m_pPicture.get(), kEMapPictureBytes, !yuv, conversion.get());
        }
        // Here the field mode decides, not the height as in the FFmpeg loops.
        if (fieldMode == 2 && host->DeinterlaceSetting() == 0) DeinterlaceRows(width, height, rgbFlag, 1);
        char top[kEMapSiteNameSize], bottom[kEMapSiteNameSize];
        EMapTopText(MF_P7000, channel, width, height, top, sizeof top);
        std::snprintf(bottom, sizeof bottom, "%s", v.siteName);
        SetOsdTexts(top, bottom, int(std::strlen(top)), int(std::strlen(bottom)), kEMapTopColour,
                    kEMapBottomColour);
        m_bAudioIcon = m_nAudioChannel.load() != -1;
        // Unlike the screens' P7000 loops this one marks its picture shown: the paint shows it.
        m_bPictureShown = true;
        ShowPicture();
    }
    return 0;
}
