#include "output/YuvFrame.h"

#include <QImage>

#include <libyuv/convert.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

void YuvFrame::Free::operator()(AVFrame *frame) const
{
    av_frame_free(&frame);
}

YuvFrame::YuvFrame(QSize size) : frameSize(size), planes(av_frame_alloc())
{
    if (!planes)
        return;
    AVFrame *f = planes.get();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = size.width();
    f->height = size.height();
    if (av_frame_get_buffer(f, 0) < 0)
        planes.reset();
}

YuvFrame::~YuvFrame() = default;
YuvFrame::YuvFrame(YuvFrame &&) noexcept = default;
YuvFrame &YuvFrame::operator=(YuvFrame &&) noexcept = default;

bool YuvFrame::convertFrom(const QImage &image)
{
    if (!planes || image.size() != frameSize || image.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    AVFrame *f = planes.get();
    if (av_frame_make_writable(f) < 0)
        return false;
    // libyuv names byte orders as little-endian words: Qt's 32-bit ARGB pixel is libyuv's ARGB
    // (B, G, R, A in memory) on a little-endian machine and its BGRA on a big-endian one.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const auto convert = libyuv::ARGBToI420;
#else
    const auto convert = libyuv::BGRAToI420;
#endif
    return convert(image.constBits(), static_cast<int>(image.bytesPerLine()), f->data[0], f->linesize[0],
                              f->data[1], f->linesize[1], f->data[2], f->linesize[2], f->width, f->height) == 0;
}

void YuvFrame::tagEncoder(AVCodecContext &codec)
{
    codec.colorspace = AVCOL_SPC_SMPTE170M;
    codec.color_range = AVCOL_RANGE_MPEG;
    // The canvas paints sRGB: BT.709's primaries with sRGB's transfer.
    codec.color_primaries = AVCOL_PRI_BT709;
    codec.color_trc = AVCOL_TRC_IEC61966_2_1;
    codec.chroma_sample_location = AVCHROMA_LOC_CENTER;
}
