#include "output/VideoEncoder.h"

#include "output/YuvFrame.h"
#include "sound/FfmpegHandles.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

// The owner of the handle only the encoder uses; the shared ones are in sound/FfmpegHandles.h.
struct FifoFree {
    void operator()(AVAudioFifo *p) const { av_audio_fifo_free(p); }
};

int writeToDevice(void *opaque, uint8_t *buffer, int size)
{
    const qint64 written = static_cast<QIODevice *>(opaque)->write(reinterpret_cast<const char *>(buffer), size);
    return written == size ? size : AVERROR(EIO);
}

// The encoder's sample rate: the sound's own when the encoder takes it, else the lowest one it
// takes above it (Opus knows 48000 Hz and a few below), else its highest.
int chooseRate(const AVCodec *codec, int rate)
{
    if (!codec->supported_samplerates)
        return rate;
    int above = 0;
    int highest = 0;
    for (const int *r = codec->supported_samplerates; *r; ++r) {
        if (*r == rate)
            return rate;
        if (*r > rate && (above == 0 || *r < above))
            above = *r;
        highest = std::max(highest, *r);
    }
    return above ? above : highest;
}

// libx264 tells of a failed allocation only on stderr ("malloc of size N failed"), where no hook
// of FFmpeg's reaches. While a capture lives, what the process writes to stderr goes into a pipe
// (what does not fit is dropped, never waited on); finish() puts stderr back and returns it.
// Standard error is one per process: captures on several threads (videos encoded at once) take
// turns, or one would put back the pipe of another; lines other threads wrote meanwhile are
// passed on, only the encoder's own ("x264 [...]") are kept back.
class StderrCapture {
public:
    StderrCapture() : turn(turns())
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        saved = ::dup(STDERR_FILENO);
        if (saved < 0 || ::dup2(ends[1], STDERR_FILENO) < 0) {
            for (const int fd : {ends[0], ends[1], saved})
                if (fd >= 0)
                    ::close(fd);
            saved = -1;
            return;
        }
        ::close(ends[1]);
        readEnd = ends[0];
    }
    ~StderrCapture() { finish(); }
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    QByteArray finish()
    {
        QByteArray text;
        if (readEnd < 0)
            return text;
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        char buffer[4096];
        for (ssize_t n; (n = ::read(readEnd, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<int>(n));
        ::close(readEnd);
        readEnd = -1;
        for (const QByteArray &line : text.split('\n'))
            if (!line.isEmpty() && !line.startsWith("x264 [")) {
                std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
                std::fputc('\n', stderr);
            }
        std::fflush(stderr);
        return text;
    }

private:
    static std::mutex &turns()
    {
        static std::mutex mutex;
        return mutex;
    }
    const std::lock_guard<std::mutex> turn;
    int saved = -1;
    int readEnd = -1;
};

} // namespace

struct VideoEncoder::Codecs {
    std::unique_ptr<AVIOContext, IoFree> io;
    std::unique_ptr<AVFormatContext, FormatFree> format;
    std::unique_ptr<AVCodecContext, CodecFree> video;
    std::unique_ptr<AVCodecContext, CodecFree> audio;
    AVStream *videoStream = nullptr;
    AVStream *audioStream = nullptr;
    std::unique_ptr<AVPacket, PacketFree> packet{av_packet_alloc()};
    std::unique_ptr<AVFrame, FrameFree> sound;
    std::unique_ptr<SwrContext, SwrFree> resampler;
    std::unique_ptr<AVAudioFifo, FifoFree> fifo;
    Sound input;
    int soundFrameSize = 1024; // samples per encoded sound frame
    int64_t videoPts = 0;      // frames
    int64_t soundPts = 0;      // samples at the encoder's rate
    std::vector<int32_t> widened; // 24-bit input spread to 32 bits
    bool outOfMemory = false;     // some call failed for want of memory

    // Passes a library call's result on, noting a failure for want of memory.
    int noted(int result)
    {
        outOfMemory = outOfMemory || result == AVERROR(ENOMEM);
        return result;
    }

    bool encode(AVCodecContext *codec, AVStream *stream, const AVFrame *frame);
    bool drainSound(bool all);
};

// Sends one frame (or, with none, the end) to an encoder and writes out every packet it gives back.
bool VideoEncoder::Codecs::encode(AVCodecContext *codec, AVStream *stream, const AVFrame *frame)
{
    if (noted(avcodec_send_frame(codec, frame)) < 0)
        return false;
    for (;;) {
        const int got = noted(avcodec_receive_packet(codec, packet.get()));
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return true;
        if (got < 0)
            return false;
        av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(format.get(), packet.get()) < 0)
            return false;
    }
}

// Encodes whole sound frames from the queue; with `all`, the rest too, the last one short (or
// padded with silence for an encoder that wants whole frames).
bool VideoEncoder::Codecs::drainSound(bool all)
{
    while (av_audio_fifo_size(fifo.get()) >= soundFrameSize || (all && av_audio_fifo_size(fifo.get()) > 0)) {
        const int available = av_audio_fifo_size(fifo.get());
        int samples = std::min(available, soundFrameSize);
        if (av_frame_make_writable(sound.get()) < 0)
            return false;
        sound->nb_samples = soundFrameSize;
        if (av_audio_fifo_read(fifo.get(), reinterpret_cast<void **>(sound->data), samples) != samples)
            return false;
        if (samples < soundFrameSize) {
            if (audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) {
                sound->nb_samples = samples;
            } else {
                av_samples_set_silence(sound->data, samples, soundFrameSize - samples, audio->ch_layout.nb_channels,
                                       audio->sample_fmt);
                samples = soundFrameSize;
            }
        }
        sound->pts = soundPts;
        soundPts += samples;
        if (!encode(audio.get(), audioStream, sound.get()))
            return false;
    }
    return true;
}

VideoEncoder::VideoEncoder() = default;
VideoEncoder::~VideoEncoder() = default;

void VideoEncoder::silenceLibraryLog()
{
    av_log_set_level(AV_LOG_QUIET);
}

std::optional<VideoEncoder::Container> VideoEncoder::containerForPath(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("mp4"))
        return Container::Mp4;
    if (suffix == QLatin1String("mkv"))
        return Container::Matroska;
    if (suffix == QLatin1String("webm"))
        return Container::WebM;
    return std::nullopt;
}

std::optional<QByteArray> VideoEncoder::readComment(const QString &path)
{
    AVFormatContext *opened = nullptr;
    if (avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return std::nullopt;
    const std::unique_ptr<AVFormatContext, InputClose> format(opened);
    const AVDictionaryEntry *comment = av_dict_get(format->metadata, "comment", nullptr, 0);
    if (!comment)
        return std::nullopt;
    return QByteArray(comment->value);
}

Result<void> VideoEncoder::open(QIODevice &device, Container container, const Picture &picture, const Sound &input)
{
    codecs = std::make_unique<Codecs>();
    Codecs &c = *codecs;
    c.input = input;

    const bool webm = container == Container::WebM;
    const char *muxer = container == Container::Mp4 ? "mp4" : webm ? "webm" : "matroska";
    // Debian's libavcodec carries these through libx264, libvpx and libopus; AAC is FFmpeg's own.
    const char *videoName = webm ? "libvpx-vp9" : "libx264";
    const char *audioName = webm ? "libopus" : "aac";
    const QString videoLabel = webm ? QStringLiteral("VP9") : QStringLiteral("H.264");
    const QString audioLabel = webm ? QStringLiteral("Opus") : QStringLiteral("AAC");
    const AVCodec *videoCodec = avcodec_find_encoder_by_name(videoName);
    if (!videoCodec)
        return Failure{QStringLiteral("No %1 encoder (%2) is available.").arg(videoLabel, QLatin1String(videoName))};
    const AVCodec *audioCodec = avcodec_find_encoder_by_name(audioName);
    if (!audioCodec)
        return Failure{QStringLiteral("No %1 encoder (%2) is available.").arg(audioLabel, QLatin1String(audioName))};

    AVFormatContext *format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, muxer, nullptr) < 0 || !format)
        return Failure{QStringLiteral("The %1 container cannot be written.").arg(QLatin1String(muxer))};
    c.format.reset(format);
    const bool globalHeader = format->oformat->flags & AVFMT_GLOBALHEADER;
    const QString failedSetup = QStringLiteral("The %1 encoder could not be set up.");

    // Picture: 4:2:0, tagged with the colours YuvFrame converts to.
    c.video.reset(avcodec_alloc_context3(videoCodec));
    AVCodecContext *v = c.video.get();
    v->width = picture.size.width();
    v->height = picture.size.height();
    v->time_base = AVRational{1, picture.fps};
    v->framerate = AVRational{picture.fps, 1};
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->thread_count = 0;
    YuvFrame::tagEncoder(*v);
    if (globalHeader)
        v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set_int(v->priv_data, "crf", picture.crf, 0);
    if (webm) {
        // Constant quality needs the bit rate left open; "good" at speed 5 keeps export times near H.264's.
        v->bit_rate = 0;
        av_opt_set(v->priv_data, "deadline", "good", 0);
        av_opt_set_int(v->priv_data, "cpu-used", 5, 0);
        av_opt_set_int(v->priv_data, "row-mt", 1, 0);
    } else {
        av_opt_set(v->priv_data, "preset", "veryfast", 0);
    }
    StderrCapture libraryLines;
    const int opened = c.noted(avcodec_open2(v, videoCodec, nullptr));
    c.outOfMemory = c.outOfMemory || libraryLines.finish().contains("malloc");
    if (opened < 0)
        return Failure{failedSetup.arg(videoLabel)};
    c.videoStream = avformat_new_stream(format, nullptr);
    if (!c.videoStream || avcodec_parameters_from_context(c.videoStream->codecpar, v) < 0)
        return Failure{failedSetup.arg(videoLabel)};
    c.videoStream->time_base = v->time_base;
    c.videoStream->avg_frame_rate = v->framerate;

    // Sound: the file's own samples, converted and resampled only as far as the encoder needs.
    c.audio.reset(avcodec_alloc_context3(audioCodec));
    AVCodecContext *a = c.audio.get();
    a->sample_fmt = audioCodec->sample_fmts ? audioCodec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    a->sample_rate = chooseRate(audioCodec, input.sampleRate);
    av_channel_layout_default(&a->ch_layout, input.channels);
    a->bit_rate = 64000LL * std::min(input.channels, 2) + 32000LL * std::max(input.channels - 2, 0);
    a->time_base = AVRational{1, a->sample_rate};
    if (globalHeader)
        a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(a, audioCodec, nullptr) < 0)
        return Failure{failedSetup.arg(audioLabel)};
    c.audioStream = avformat_new_stream(format, nullptr);
    if (!c.audioStream || avcodec_parameters_from_context(c.audioStream->codecpar, a) < 0)
        return Failure{failedSetup.arg(audioLabel)};
    c.audioStream->time_base = a->time_base;
    if (a->frame_size > 0 && !(audioCodec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
        c.soundFrameSize = a->frame_size;

    c.sound.reset(av_frame_alloc());
    c.sound->format = a->sample_fmt;
    c.sound->sample_rate = a->sample_rate;
    c.sound->nb_samples = c.soundFrameSize;
    if (av_channel_layout_copy(&c.sound->ch_layout, &a->ch_layout) < 0 || av_frame_get_buffer(c.sound.get(), 0) < 0)
        return Failure{failedSetup.arg(audioLabel)};

    static constexpr AVSampleFormat stored[] = {AV_SAMPLE_FMT_U8, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S32,
                                                AV_SAMPLE_FMT_S32};
    const AVSampleFormat inputFormat = stored[std::clamp(input.sampleWidth, 1, 4) - 1];
    AVChannelLayout inputLayout;
    av_channel_layout_default(&inputLayout, input.channels);
    SwrContext *resampler = nullptr;
    const int made = swr_alloc_set_opts2(&resampler, &a->ch_layout, a->sample_fmt, a->sample_rate, &inputLayout,
                                         inputFormat, input.sampleRate, 0, nullptr);
    av_channel_layout_uninit(&inputLayout);
    c.resampler.reset(resampler);
    if (made < 0 || swr_init(resampler) < 0)
        return Failure{failedSetup.arg(audioLabel)};
    c.fifo.reset(av_audio_fifo_alloc(a->sample_fmt, input.channels, c.soundFrameSize));
    if (!c.fifo)
        return Failure{failedSetup.arg(audioLabel)};

    // The container goes through the device; avformat owns only the buffer it is handed.
    constexpr int bufferSize = 1 << 16;
    auto *buffer = static_cast<unsigned char *>(av_malloc(bufferSize));
    c.io.reset(avio_alloc_context(buffer, bufferSize, 1, &device, nullptr, writeToDevice, seekDevice));
    if (!c.io) {
        av_free(buffer);
        return Failure{QStringLiteral("The video could not be written.")};
    }
    format->pb = c.io.get();
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (!picture.comment.isEmpty() && av_dict_set(&format->metadata, "comment", picture.comment.constData(), 0) < 0)
        return Failure{QStringLiteral("The video could not be written.")};
    if (avformat_write_header(format, nullptr) < 0)
        return Failure{QStringLiteral("The video could not be written.")};
    return {};
}

bool VideoEncoder::addFrame(YuvFrame &frame)
{
    Codecs &c = *codecs;
    if (frame.isNull() || frame.size() != QSize(c.video->width, c.video->height))
        return false;
    frame.frame()->pts = c.videoPts++;
    return c.encode(c.video.get(), c.videoStream, frame.frame());
}

bool VideoEncoder::addSound(const char *frames, qint64 count)
{
    Codecs &c = *codecs;
    const int channels = c.input.channels;
    // At most a second's worth through the resampler at a time keeps its buffers small.
    const qint64 step = std::max(c.input.sampleRate, 1);
    for (qint64 done = 0; done < count; done += step) {
        const int n = static_cast<int>(std::min(step, count - done));
        const char *block = frames + done * channels * c.input.sampleWidth;
        if (c.input.sampleWidth == 3) {
            // Three bytes become the upper three of a 32-bit sample.
            c.widened.resize(static_cast<size_t>(n) * channels);
            const auto *bytes = reinterpret_cast<const uint8_t *>(block);
            for (size_t i = 0; i < c.widened.size(); ++i)
                c.widened[i] = static_cast<int32_t>(static_cast<uint32_t>(bytes[3 * i]) << 8 |
                                                    static_cast<uint32_t>(bytes[3 * i + 1]) << 16 |
                                                    static_cast<uint32_t>(bytes[3 * i + 2]) << 24);
            block = reinterpret_cast<const char *>(c.widened.data());
        }
        const uint8_t *in[] = {reinterpret_cast<const uint8_t *>(block)};
        const int room = swr_get_out_samples(c.resampler.get(), n);
        if (room < 0)
            return false;
        uint8_t **out = nullptr;
        int outLinesize = 0;
        if (av_samples_alloc_array_and_samples(&out, &outLinesize, c.audio->ch_layout.nb_channels, std::max(room, 1),
                                               c.audio->sample_fmt, 0) < 0)
            return false;
        const int got = swr_convert(c.resampler.get(), out, room, in, n);
        const bool queued = got >= 0 && av_audio_fifo_write(c.fifo.get(), reinterpret_cast<void **>(out), got) == got;
        av_freep(&out[0]);
        av_freep(&out);
        if (!queued || !c.drainSound(false))
            return false;
    }
    return true;
}

bool VideoEncoder::ranOutOfMemory() const
{
    return codecs && codecs->outOfMemory;
}

bool VideoEncoder::finish()
{
    Codecs &c = *codecs;
    // What the resampler still holds, then the short last sound frame.
    for (;;) {
        const int room = swr_get_out_samples(c.resampler.get(), 0);
        if (room <= 0)
            break;
        uint8_t **out = nullptr;
        int outLinesize = 0;
        if (av_samples_alloc_array_and_samples(&out, &outLinesize, c.audio->ch_layout.nb_channels, room,
                                               c.audio->sample_fmt, 0) < 0)
            return false;
        const int got = swr_convert(c.resampler.get(), out, room, nullptr, 0);
        const bool queued = got >= 0 && av_audio_fifo_write(c.fifo.get(), reinterpret_cast<void **>(out), got) == got;
        av_freep(&out[0]);
        av_freep(&out);
        if (!queued)
            return false;
        if (got == 0)
            break;
    }
    if (!c.drainSound(true) || !c.encode(c.audio.get(), c.audioStream, nullptr) ||
        !c.encode(c.video.get(), c.videoStream, nullptr))
        return false;
    if (av_write_trailer(c.format.get()) < 0)
        return false;
    avio_flush(c.io.get());
    return c.io->error == 0;
}
