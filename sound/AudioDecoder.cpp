/*
 * Decodes the first audio stream of one file through FFmpeg into a buffer of interleaved
 * little-endian frames that read() drains. open() resets all state, builds the I/O, format and
 * codec contexts held in Streams, and calls decodeMore() once so that the first decoded frame
 * fixes the layout. decodeMore() runs FFmpeg's receive-then-send loop, pulling packets from the
 * demuxer only when no frame is ready. takeFrame() turns each frame into pending bytes, either by
 * copying integer samples or through libswresample. Damage found at any step is recorded by
 * noteDamage(), and only its first position is kept.
 */
#include "sound/AudioDecoder.h"

#include "base/RegularFile.h"
#include "sound/FfmpegHandles.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
}

namespace {

// Size of the buffer handed to the custom AVIO context: 64 KiB.
constexpr int ioBufferSize = 1 << 16;

int readFromFile(void *opaque, uint8_t *buffer, int size)
{
    // A negative result becomes EIO. A zero-byte read is reported as AVERROR_EOF so the demuxer
    // sees the end of the file.
    const qint64 got = static_cast<QFile *>(opaque)->read(reinterpret_cast<char *>(buffer), size);
    if (got < 0)
        return AVERROR(EIO);
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

// Playlists, references and image sequences ask to open further files or addresses: the one file
// given is all that is read.
int refuseFurtherOpen(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **)
{
    return AVERROR(EPERM);
}

// A sample of an integer format as a signed 32-bit value whose upper bytes are the sample's own
// (8-bit unsigned samples centred first).
uint32_t integerSample(const AVFrame &frame, AVSampleFormat format, int channel, int index)
{
    const bool planar = av_sample_fmt_is_planar(format);
    const int channels = frame.ch_layout.nb_channels;
    const uint8_t *plane = frame.extended_data[planar ? channel : 0];
    // Packed formats interleave the channels. For example, in stereo, sample 3 of channel 1 is at
    // 3 * 2 + 1 = 7.
    const int at = planar ? index : index * channels + channel;
    switch (av_get_packed_sample_fmt(format)) {
    // XOR with 0x80 turns unsigned 8-bit into two's complement, so silence (0x80) becomes 0x00
    // before it moves to the top byte.
    case AV_SAMPLE_FMT_U8: return static_cast<uint32_t>(plane[at] ^ 0x80) << 24;
    // The 16 bits go into the upper half, for example 0x1234 becomes 0x12340000.
    case AV_SAMPLE_FMT_S16: return static_cast<uint32_t>(reinterpret_cast<const uint16_t *>(plane)[at]) << 16;
    // Only S32 reaches this branch, because callers use this function only for U8, S16 and S32
    // formats.
    default: return reinterpret_cast<const uint32_t *>(plane)[at];
    }
}

} // namespace

// Members are destroyed in reverse order, so the contexts go first and `file` outlives the I/O
// context that reads through it.
struct AudioDecoder::Streams {
    QFile file;
    std::unique_ptr<AVIOContext, IoFree> io;
    std::unique_ptr<AVFormatContext, InputClose> format;
    std::unique_ptr<AVCodecContext, CodecFree> codec;
    // These allocations may fail and leave null pointers, which open() checks.
    std::unique_ptr<AVPacket, PacketFree> packet{av_packet_alloc()};
    std::unique_ptr<AVFrame, FrameFree> frame{av_frame_alloc()};
    std::unique_ptr<SwrContext, SwrFree> converter; // lossy and float sources only
    // Stays -1 until open() picks the first audio stream.
    int streamIndex = -1;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE; // of the first frame; later ones must match
    bool exact = false;    // integer samples of a lossless source, copied at their own width
    bool draining = false; // the last packet was sent
};

AudioDecoder::AudioDecoder() = default;
AudioDecoder::~AudioDecoder() = default;

QString AudioDecoder::codecName() const
{
    return streams && streams->codec ? QString::fromLatin1(streams->codec->codec->name) : QString();
}

qint64 AudioDecoder::announcedFrames() const
{
    if (!streams || !streams->format || streams->format->duration <= 0)
        return 0;
    // The duration is in AV_TIME_BASE units (microseconds). For example, 2,500,000 at 44100 Hz
    // gives 110250 frames. Before the layout is known, the rate is 0 and so is the result.
    return av_rescale(streams->format->duration, layout.sampleRate, AV_TIME_BASE);
}

bool AudioDecoder::refuse(const QString &reason)
{
    error = reason;
    // With no Streams, every later read() returns 0 and codecName() returns an empty string.
    streams.reset();
    return false;
}

bool AudioDecoder::open(const QString &path)
{
    // Every field is reset, so an instance can be reopened; the new Streams frees the previous
    // file's contexts.
    streams = std::make_unique<Streams>();
    layout = Layout();
    pending.clear();
    pendingOffset = 0;
    delivered = 0;
    firstDamage.reset();
    ended = false;
    error.clear();
    Streams &s = *streams;
    if (const Result<void> opened = openRegularFile(s.file, path); !opened)
        return refuse(opened.failure().reason);
    if (s.file.size() == 0)
        return refuse(QStringLiteral("it is empty"));
    if (!s.packet || !s.frame)
        return refuse(QStringLiteral("not enough memory"));

    auto *buffer = static_cast<unsigned char *>(av_malloc(ioBufferSize));
    // The context is read-only (write flag 0). It owns `buffer` once it exists; `buffer` is freed
    // by hand only if the context's allocation fails.
    s.io.reset(avio_alloc_context(buffer, ioBufferSize, 0, &s.file, readFromFile, nullptr, seekDevice));
    if (!s.io) {
        av_free(buffer);
        return refuse(QStringLiteral("not enough memory"));
    }
    AVFormatContext *format = avformat_alloc_context();
    if (!format)
        return refuse(QStringLiteral("not enough memory"));
    format->pb = s.io.get();
    // With the custom I/O flag, closing the input leaves `pb` alone, and `s.io` frees it.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = refuseFurtherOpen;
    // On failure avformat_open_input frees the context itself.
    if (avformat_open_input(&format, "", nullptr, nullptr) < 0)
        return refuse(QStringLiteral("it is in no sound format known here"));
    // The unique_ptr takes the context only after a successful open, because a failed open has
    // already freed it.
    s.format.reset(format);
    if (avformat_find_stream_info(format, nullptr) < 0)
        return refuse(QStringLiteral("its streams could not be read"));

    // The first audio stream wins. Every other stream, including later audio streams, is set to be
    // discarded by the demuxer.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream *stream = format->streams[i];
        if (s.streamIndex < 0 && stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            s.streamIndex = static_cast<int>(i);
        else
            stream->discard = AVDISCARD_ALL;
    }
    if (s.streamIndex < 0)
        return refuse(QStringLiteral("it holds no audio stream"));
    const AVStream *stream = format->streams[s.streamIndex];
    const AVCodec *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        return refuse(QStringLiteral("no decoder here reads its sound (%1)")
                          .arg(QLatin1String(avcodec_get_name(stream->codecpar->codec_id))));
    s.codec.reset(avcodec_alloc_context3(decoder));
    if (!s.codec || avcodec_parameters_to_context(s.codec.get(), stream->codecpar) < 0)
        return refuse(QStringLiteral("not enough memory"));
    s.codec->pkt_timebase = stream->time_base;
    // One decoding thread: the analysis has the other core.
    s.codec->thread_count = 1;
    if (avcodec_open2(s.codec.get(), decoder, nullptr) < 0)
        return refuse(QStringLiteral("its sound (%1) cannot be decoded").arg(QLatin1String(decoder->name)));

    // Reaching the end with `error` still empty means no frame gave a usable layout.
    if (!decodeMore())
        return refuse(error.isEmpty() ? QStringLiteral("it holds no sound that decodes") : error);
    return true;
}

void AudioDecoder::noteDamage()
{
    if (firstDamage)
        return;
    // The damage position counts frames already delivered plus those still pending. For example,
    // 44100 delivered and 4410 pending at 44100 Hz gives 1.1 s.
    const qint64 pendingFrames =
        blockAlign() > 0 ? static_cast<qint64>((pending.size() - pendingOffset) / static_cast<size_t>(blockAlign())) : 0;
    firstDamage = layout.sampleRate > 0 ? static_cast<double>(delivered + pendingFrames) / layout.sampleRate : 0.0;
}

// Turns the decoded frame into pending bytes; false (and the frame skipped as damaged) when it
// does not fit the layout the first frame set.
bool AudioDecoder::takeFrame()
{
    Streams &s = *streams;
    const AVFrame &frame = *s.frame;
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const int channels = frame.ch_layout.nb_channels;
    // A frame flagged corrupt is noted as damage but still used.
    if (frame.flags & AV_FRAME_FLAG_CORRUPT || frame.decode_error_flags)
        noteDamage();

    // A channel count of 0 marks an unset layout, so the first usable frame sets it.
    if (layout.channels == 0) {
        // Returning here leaves the layout unset, so the next frame tries again.
        if (channels < 1 || frame.sample_rate < 1)
            return false;
        const AVCodecDescriptor *descriptor = avcodec_descriptor_get(s.codec->codec_id);
        const bool lossless = descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS);
        const AVSampleFormat packed = av_get_packed_sample_fmt(format);
        s.exact = lossless &&
                  (packed == AV_SAMPLE_FMT_U8 || packed == AV_SAMPLE_FMT_S16 || packed == AV_SAMPLE_FMT_S32);
        int width = 2;
        if (s.exact) {
            // FFmpeg widens narrower sources (8-bit FLAC, 20- and 24-bit anything) to its next
            // format; their own width is that many upper bytes.
            const int bits = s.codec->bits_per_raw_sample > 0 ? s.codec->bits_per_raw_sample
                                                              : s.format->streams[s.streamIndex]->codecpar->bits_per_raw_sample;
            // For example, 24-bit FLAC decodes as S32: 4 bytes, but (24 + 7) / 8 = 3, so 3 bytes
            // are written. A 20-bit source also gives 3.
            width = av_get_bytes_per_sample(packed);
            if (bits > 0)
                width = std::min(width, (bits + 7) / 8);
        }
        // Converted sources keep the width of 2, which matches the S16 output.
        if (!s.exact) {
            SwrContext *converter = nullptr;
            AVChannelLayout channelLayout;
            // libswresample needs a layout, so an unspecified order gets the default layout for
            // the channel count.
            if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
                av_channel_layout_default(&channelLayout, channels);
            else if (av_channel_layout_copy(&channelLayout, &frame.ch_layout) < 0)
                return false;
            // The default conversion, as the ffmpeg tool's own: same layout and rate, only the
            // sample format changes.
            const int made = swr_alloc_set_opts2(&converter, &channelLayout, AV_SAMPLE_FMT_S16, frame.sample_rate,
                                                 &channelLayout, format, frame.sample_rate, 0, nullptr);
            av_channel_layout_uninit(&channelLayout);
            s.converter.reset(converter);
            // Setting `error` makes decodeMore() end the stream rather than skip the frame.
            if (made < 0 || swr_init(converter) < 0) {
                error = QStringLiteral("its samples cannot be converted");
                return false;
            }
        }
        s.sampleFormat = format;
        layout = Layout{channels, width, frame.sample_rate};
    }
    // A frame whose rate, channel count or format differs is dropped as damage, so the layout
    // never changes mid-stream.
    if (channels != layout.channels || frame.sample_rate != layout.sampleRate || format != s.sampleFormat) {
        noteDamage();
        return false;
    }

    const size_t start = pending.size();
    const int samples = frame.nb_samples;
    // Room for every sample. The conversion path trims any shortfall afterwards.
    pending.resize(start + static_cast<size_t>(samples) * static_cast<size_t>(blockAlign()));
    uint8_t *out = pending.data() + start;
    if (s.exact) {
        const int width = layout.sampleWidth;
        for (int i = 0; i < samples; ++i) {
            for (int c = 0; c < channels; ++c) {
                const uint32_t value = integerSample(frame, format, c, i);
                if (width == 1) {
                    *out++ = static_cast<uint8_t>((value >> 24) ^ 0x80); // 8-bit WAV samples are unsigned
                    continue;
                }
                // The upper `width` bytes of the 32-bit value, little-endian.
                for (int b = 4 - width; b < 4; ++b)
                    *out++ = static_cast<uint8_t>(value >> (8 * b));
            }
        }
        return true;
    }
    // The S16 output is packed, so it has a single plane.
    uint8_t *planes[] = {out};
    const int got = swr_convert(s.converter.get(), planes, samples, const_cast<const uint8_t **>(frame.extended_data),
                                samples);
    // Keeps only what the converter wrote; after an error, nothing of this frame remains.
    pending.resize(start + static_cast<size_t>(std::max(got, 0)) * static_cast<size_t>(blockAlign()));
    return got >= 0;
}

bool AudioDecoder::decodeMore()
{
    Streams &s = *streams;
    // The buffer is emptied and refilled only after all of it has been read, so `pendingOffset`
    // never points past new data.
    while (pendingOffset >= pending.size()) {
        if (ended)
            return false;
        pending.clear();
        pendingOffset = 0;
        const int received = avcodec_receive_frame(s.codec.get(), s.frame.get());
        if (received == 0) {
            // A false result from takeFrame() only skips the frame. Only a set `error` ends
            // decoding.
            takeFrame();
            av_frame_unref(s.frame.get());
            if (!error.isEmpty()) {
                ended = true;
                return false;
            }
            continue;
        }
        if (received == AVERROR_EOF) {
            ended = true;
            return false;
        }
        // EAGAIN means the decoder wants input. Any other error counts as damage.
        if (received != AVERROR(EAGAIN))
            noteDamage(); // the decoder dropped what it could not decode
        // Once draining, anything but a frame means no more output can come.
        if (s.draining) {
            ended = true;
            return false;
        }
        const int read = av_read_frame(s.format.get(), s.packet.get());
        if (read < 0) {
            // A read that fails before the end is a damaged or cut file: what decoded stays.
            if (read != AVERROR_EOF)
                noteDamage();
            s.draining = true;
            // A null packet starts the decoder's flush, so frames it still holds come out before
            // EOF.
            avcodec_send_packet(s.codec.get(), nullptr);
            continue;
        }
        if (s.packet->stream_index == s.streamIndex) {
            const bool corrupt = s.packet->flags & AV_PKT_FLAG_CORRUPT;
            // A packet the decoder refuses, or one flagged corrupt, counts as damage.
            if (avcodec_send_packet(s.codec.get(), s.packet.get()) < 0 || corrupt)
                noteDamage();
        }
        // The packet is released before the next av_read_frame() reuses it.
        av_packet_unref(s.packet.get());
    }
    return true;
}

qint64 AudioDecoder::read(std::uint8_t *out, qint64 frames)
{
    if (!streams || layout.channels == 0)
        return 0;
    // This cannot be zero here, because the layout is set and the width is at least 1.
    const auto frameBytes = static_cast<size_t>(blockAlign());
    qint64 done = 0;
    while (done < frames && decodeMore()) {
        // Both fill paths add whole frames only, so this division leaves no remainder.
        const size_t available = (pending.size() - pendingOffset) / frameBytes;
        const size_t take = std::min<size_t>(available, static_cast<size_t>(frames - done));
        std::memcpy(out + static_cast<size_t>(done) * frameBytes, pending.data() + pendingOffset, take * frameBytes);
        pendingOffset += take * frameBytes;
        done += static_cast<qint64>(take);
    }
    // `delivered` also feeds position() and the damage time.
    delivered += done;
    return done;
}

QString formatSoundTime(double seconds)
{
    // For example, 75.5 s becomes 75500 ms and "1:15.500". Negative times clamp to 0, and minutes
    // are not wrapped into hours.
    const auto millis = static_cast<qint64>(std::llround(std::max(seconds, 0.0) * 1000));
    return QStringLiteral("%1:%2.%3")
        .arg(millis / 60000)
        .arg(millis / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(millis % 1000, 3, 10, QLatin1Char('0'));
}

void AudioDecoder::limitLibraryAllocations()
{
    // The limit applies to the whole process, to every later FFmpeg allocation.
    av_max_alloc(maxLibraryAllocation);
}
