/*
 * Binds an H.264 decoder library at run time and forwards the calls of decoder objects to it. One
 * file-wide table of entry points is shared by the objects, so loading has to come before the
 * first object is built and freeing after the last is gone. Each wrapper tests the entry it needs,
 * because a lookup can fail on its own.
 */
#include "media/IvnetDecoder.h"

#include "platform/sys/DynLib.h"

namespace {

// Set at start-up and cleared at shut-down, while no decode thread runs.
IvnetBinding g_ivnet;

template <typename F>
F Bind(HMODULE module, const char* name) {
    return reinterpret_cast<F>(GetProcAddress(module, name));
}

}  // namespace

void LoadIvnetDecoder(const char* name) {
    if (g_ivnet.module) return;
    HMODULE module = LoadLibrary(name);
    if (!module) return;
    g_ivnet.module = module;
    g_ivnet.create = Bind<PFN_IvnetCreate>(module, "ivnet_h264_decoder_create");
    g_ivnet.destroy = Bind<PFN_IvnetDestroy>(module, "ivnet_h264_decoder_destroy");
    g_ivnet.open = Bind<PFN_IvnetOpen>(module, "ivnet_h264_decoder_open");
    g_ivnet.flush = Bind<PFN_IvnetFlush>(module, "ivnet_h264_decoder_flush");
    g_ivnet.decode = Bind<PFN_IvnetDecode>(module, "ivnet_h264_decoder_decode");
    g_ivnet.convert = Bind<PFN_IvnetConvert>(module, "ivnetlib_convertYV12toRGB24");
}

void FreeIvnetDecoder() {
    if (!g_ivnet.module) return;
    // The table is cleared after the unload so that no entry points into unmapped code. A decoder
    // object destroyed later finds destroy null and skips its call.
    FreeLibrary(g_ivnet.module);
    g_ivnet = IvnetBinding{};
}

const IvnetBinding& IvnetDecoderBinding() {
    return g_ivnet;
}

CIvnetH264Decoder::CIvnetH264Decoder() {
    // The handle is obtained here and nowhere else: an object built before the library is loaded
    // keeps 0, and its Open and Decode return 0 from then on.
    if (g_ivnet.create) m_hDecoder = g_ivnet.create();
}

CIvnetH264Decoder::~CIvnetH264Decoder() {
    if (m_hDecoder && g_ivnet.destroy) g_ivnet.destroy(m_hDecoder);
}

int CIvnetH264Decoder::Open(int width, int height) {
    if (!m_hDecoder || !g_ivnet.open) return 0;
    // The size is kept for Reopen and for the comparison in Decode.
    m_nWidth = width;
    m_nHeight = height;
    return g_ivnet.open(m_hDecoder, width, height);
}

void CIvnetH264Decoder::Reopen() {
    if (m_hDecoder && g_ivnet.open) g_ivnet.open(m_hDecoder, m_nWidth, m_nHeight);
}

int CIvnetH264Decoder::Decode(const BYTE* data, int length, BYTE* output, int capacity, int width, int height,
                              int mode) {
    if (!m_hDecoder || !g_ivnet.decode) return 0;
    if (width != m_nWidth || height != m_nHeight) Open(width, height);
    // Starts at 0, so m_dwOutputInfo reads 0 if the library writes nothing.
    std::uint32_t info = 0;
    const int r = g_ivnet.decode(m_hDecoder, data, length, output, capacity, &info, mode);
    m_dwOutputInfo = info;
    return r;
}

int CIvnetH264Decoder::ConvertYV12ToRGB24(const BYTE* source, BYTE* destination, int width, int height) {
    // Needs no decoder handle; without the entry the destination stays untouched.
    if (g_ivnet.convert) g_ivnet.convert(source, destination, width, height);
    return 1;
}
