#pragma once

// Owners of FFmpeg's handles, each closed by the function FFmpeg names for it, for
// std::unique_ptr<T, Owner>; and the seek of a custom I/O context over a QIODevice.

#include <QIODevice>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

struct FormatFree {
    void operator()(AVFormatContext *p) const { avformat_free_context(p); }
};
// An input opened by avformat_open_input, which closes differently from an output.
struct InputClose {
    void operator()(AVFormatContext *p) const { avformat_close_input(&p); }
};
struct CodecFree {
    void operator()(AVCodecContext *p) const { avcodec_free_context(&p); }
};
struct FrameFree {
    void operator()(AVFrame *p) const { av_frame_free(&p); }
};
struct PacketFree {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
// A custom I/O context and the buffer it was handed (which it may have replaced).
struct IoFree {
    void operator()(AVIOContext *p) const
    {
        av_freep(&p->buffer);
        avio_context_free(&p);
    }
};
struct SwrFree {
    void operator()(SwrContext *p) const { swr_free(&p); }
};

// The seek callback of an AVIOContext whose opaque pointer is a random-access QIODevice.
inline int64_t seekDevice(void *opaque, int64_t offset, int whence)
{
    auto *device = static_cast<QIODevice *>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return device->size();
    case SEEK_SET: break;
    case SEEK_CUR: offset += device->pos(); break;
    case SEEK_END: offset += device->size(); break;
    default: return AVERROR(EINVAL);
    }
    return device->seek(offset) ? offset : AVERROR(EIO);
}
