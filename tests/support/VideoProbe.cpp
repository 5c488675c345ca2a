/*
 * Reads video files through FFmpeg for tests. probeVideo opens the file and records each stream's
 * parameters. When decode is set and both a video and an audio stream exist, it feeds every packet
 * to that stream's decoder and then flushes both decoders. Pictures are converted to RGB32 images
 * with swscale, and sound to channel-0 doubles with swresample. Input and Decoder free their
 * FFmpeg contexts when they leave scope, so every early return releases them. throughYuv420 sends
 * an image through YuvFrame's conversion and back with the same scaler settings.
 */
#include "support/VideoProbe.h"

#include "output/YuvFrame.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace {

struct Input {
    AVFormatContext *format = nullptr;
    // Runs on every return from probeVideo, including the one after a failed open.
    ~Input() { avformat_close_input(&format); }
};
struct Decoder {
    AVCodecContext *codec = nullptr;
    ~Decoder() { avcodec_free_context(&codec); }
};

bool openDecoder(Decoder &decoder, const AVStream *stream)
{
    // The context is allocated even when no decoder exists. The && chain then fails at codec, so
    // the caller returns nothing and Decoder frees the context.
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    decoder.codec = avcodec_alloc_context3(codec);
    return codec && decoder.codec && avcodec_parameters_to_context(decoder.codec, stream->codecpar) >= 0 &&
           avcodec_open2(decoder.codec, codec, nullptr) >= 0;
}

void keepPicture(const AVFrame *frame, VideoProbe &probe)
{
    // Same width and height as the decoded frame; only the pixel format changes.
    QImage image(frame->width, frame->height, QImage::Format_RGB32);
    SwsContext *scaler = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                        frame->width, frame->height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr,
                                        nullptr, nullptr);
    // RGB32 is packed, so one plane and one stride describe the whole image.
    uint8_t *planes[] = {image.bits()};
    const int strides[] = {static_cast<int>(image.bytesPerLine())};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(scaler);
    probe.frames.push_back(image);
}

void keepSound(AVFrame *frame, VideoProbe &probe)
{
    SwrContext *resampler = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    // Channel 0 alone, as doubles, at the stream's own rate.
    swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_DBL, frame->sample_rate, &frame->ch_layout,
                        static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    const int channels = frame->ch_layout.nb_channels;
    // One output row with a weight per input channel: 1.0 for channel 0 and 0 elsewhere, so the
    // other channels are dropped rather than mixed. Stereo gives {1, 0}.
    std::vector<double> matrix(static_cast<size_t>(channels), 0.0);
    matrix[0] = 1.0;
    swr_set_matrix(resampler, matrix.data(), channels);
    swr_init(resampler);
    // 64 samples of room beyond the frame's count for anything the resampler releases at once. The
    // rate is unchanged, so no more is expected.
    std::vector<double> out(static_cast<size_t>(frame->nb_samples) + 64);
    uint8_t *outPlanes[] = {reinterpret_cast<uint8_t *>(out.data())};
    // got counts output samples; a negative error code or zero adds nothing to the sound.
    const int got = swr_convert(resampler, outPlanes, static_cast<int>(out.size()),
                                const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
    swr_free(&resampler);
    if (got > 0)
        probe.sound.insert(probe.sound.end(), out.begin(), out.begin() + got);
}

void receive(AVCodecContext *codec, AVFrame *frame, VideoProbe &probe, bool picture)
{
    // Drains every frame the decoder has ready, stopping when it needs more input or has reached
    // the end.
    while (avcodec_receive_frame(codec, frame) >= 0) {
        if (picture)
            keepPicture(frame, probe);
        else
            keepSound(frame, probe);
        // Unreferencing lets the same AVFrame be reused for the next received frame.
        av_frame_unref(frame);
    }
}

} // namespace

QImage throughYuv420(const QImage &image)
{
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = source.width();
    const int h = source.height();
    YuvFrame frame(source.size());
    if (!frame.convertFrom(source))
        return QImage();
    const AVFrame *yuv = frame.frame();

    QImage back(w, h, QImage::Format_RGB32);
    // The same scaler flags as keepPicture, so frames decoded from a lossless stream equal this
    // image.
    SwsContext *out = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr,
                                     nullptr);
    uint8_t *backPlanes[] = {back.bits()};
    const int backStrides[] = {static_cast<int>(back.bytesPerLine())};
    sws_scale(out, yuv->data, yuv->linesize, 0, h, backPlanes, backStrides);
    sws_freeContext(out);
    return back;
}

std::optional<VideoProbe> probeVideo(const QString &path, bool decode)
{
    Input input;
    if (avformat_open_input(&input.format, path.toLocal8Bit().constData(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(input.format, nullptr) < 0)
        return std::nullopt;

    VideoProbe probe;
    int videoIndex = -1;
    int audioIndex = -1;
    // Streams of one kind are all counted, but the parameters and index kept are those of the last
    // such stream.
    for (unsigned i = 0; i < input.format->nb_streams; ++i) {
        const AVStream *stream = input.format->streams[i];
        const AVCodecParameters *p = stream->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            ++probe.videoStreams;
            videoIndex = static_cast<int>(i);
            probe.videoCodec = QString::fromLatin1(avcodec_get_name(p->codec_id));
            probe.size = QSize(p->width, p->height);
            probe.fps = av_q2d(stream->avg_frame_rate);
            probe.colourMatrix = QString::fromLatin1(av_color_space_name(p->color_space));
            probe.colourRange = QString::fromLatin1(av_color_range_name(p->color_range));
            probe.colourPrimaries = QString::fromLatin1(av_color_primaries_name(p->color_primaries));
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++probe.audioStreams;
            audioIndex = static_cast<int>(i);
            probe.audioCodec = QString::fromLatin1(avcodec_get_name(p->codec_id));
            probe.sampleRate = p->sample_rate;
            probe.channels = p->ch_layout.nb_channels;
        }
    }
    // Without decode, or without a stream of each kind, the counts and parameters are returned and
    // frames and sound stay empty.
    if (!decode || videoIndex < 0 || audioIndex < 0)
        return probe;

    Decoder video;
    Decoder audio;
    // Nothing is returned when either decoder cannot be opened, even though the stream parameters
    // were read.
    if (!openDecoder(video, input.format->streams[videoIndex]) || !openDecoder(audio, input.format->streams[audioIndex]))
        return std::nullopt;
    // Owned with custom deleters, so the packet and frame are freed on every path out.
    std::unique_ptr<AVPacket, void (*)(AVPacket *)> packet(av_packet_alloc(), [](AVPacket *p) { av_packet_free(&p); });
    std::unique_ptr<AVFrame, void (*)(AVFrame *)> frame(av_frame_alloc(), [](AVFrame *f) { av_frame_free(&f); });
    // Packets of other streams are skipped, and a packet the decoder refuses is dropped. Each
    // packet is unreferenced so the same one is reused.
    while (av_read_frame(input.format, packet.get()) >= 0) {
        const bool picture = packet->stream_index == videoIndex;
        if (picture || packet->stream_index == audioIndex) {
            AVCodecContext *codec = picture ? video.codec : audio.codec;
            if (avcodec_send_packet(codec, packet.get()) >= 0)
                receive(codec, frame.get(), probe, picture);
        }
        av_packet_unref(packet.get());
    }
    // A null packet puts each decoder into draining mode, and receive then collects the frames it
    // still held, such as delayed pictures.
    for (const bool picture : {true, false}) {
        AVCodecContext *codec = picture ? video.codec : audio.codec;
        avcodec_send_packet(codec, nullptr);
        receive(codec, frame.get(), probe, picture);
    }
    return probe;
}
