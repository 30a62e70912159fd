/*
 * Puts the H.264 parser behind a handle that is opened, decoded with one access unit at a time,
 * and closed. WmDecoderCall selects the operation by number and casts its untyped argument to
 * match. Each decode stores the caller's watermark state in the codec context and passes it to the
 * parser, then copies the parser's picture size back.
 */
#include "client/h264/WmDecoder.h"

#include <new>

#include "client/h264/H264Parser.h"

int WmDecoderOpen(WmDecoder** out) {
    if (!out) return -1;
    WmDecoder* d = new (std::nothrow) WmDecoder;
    WmCodecContext* c = new (std::nothrow) WmCodecContext;
    WmFrameRecord* f = new (std::nothrow) WmFrameRecord;
    H264Context* h = new (std::nothrow) H264Context;
    // H264Init runs only when all four allocations succeeded. On failure everything is freed,
    // deleting null being harmless, and *out stays untouched.
    if (!d || !c || !f || !h || H264Init(h) < 0) {
        delete h;
        delete f;
        delete c;
        delete d;
        return -1;
    }
    c->threadCount = 1;
    c->priv = h;
    d->codec = c;
    d->frame = f;
    *out = d;
    return 0;
}

int WmDecoderDecode(WmDecoder* d, WmDecodeIo* io) {
    if (!d || !d->codec || !d->codec->priv || !io) return -1;
    // A missing state means no check: the unit is still walked.
    d->codec->wmState = io->state;
    if (io->length < 0 || (io->length > 0 && !io->data)) {
        io->result = -1;
        return -1;
    }
    int r = H264DecodeFrame(d->codec->priv, d->codec->wmState, io->data, io->length);
    d->codec->width = d->codec->priv->width;
    d->codec->height = d->codec->priv->height;
    // The record gets only 0 or -1, while the return value keeps the parser's own result.
    io->result = r < 0 ? -1 : 0;
    return r;
}

int WmDecoderClose(WmDecoder* d) {
    if (!d) return 0;
    if (d->codec && d->codec->priv) {
        H264Close(d->codec->priv);
        delete d->codec->priv;
    }
    delete d->codec;
    delete d->frame;
    delete d;
    return 0;
}

int WmDecoderCall(int op, WmDecoder* handle, void* io) {
    switch (op) {
        case kWmOpOpen:
            return WmDecoderOpen(static_cast<WmDecoder**>(io));
        case kWmOpDecode:
            return WmDecoderDecode(handle, static_cast<WmDecodeIo*>(io));
        case kWmOpClose:
            return WmDecoderClose(handle);
        default:
            return -1;
    }
}

void WmDecoderSetTrace(WmDecoder* handle, H264Trace* trace) {
    if (handle && handle->codec && handle->codec->priv) handle->codec->priv->trace = trace;
}
