#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus: a few tiny WAV files, readable and not, and tiny files of other
sound formats (written by the ffmpeg tool) with crafted damage."""
import os
import struct
import subprocess
import sys
import tempfile


def chunk(cid, body, size=None):
    size = len(body) if size is None else size
    return cid + struct.pack('<I', size) + body + (b'\0' if len(body) % 2 else b'')


def fmt(tag=1, channels=1, rate=8000, bits=16, align=None, extra=b'', size=None):
    align = channels * (bits // 8) if align is None else align
    body = struct.pack('<HHIIHH', tag, channels, rate, (rate * align) & 0xFFFFFFFF, align, bits) + extra
    return chunk(b'fmt ', body, size)


def riff(*chunks, form=b'WAVE', cid=b'RIFF'):
    body = form + b''.join(chunks)
    return cid + struct.pack('<I', len(body)) + body


def samples(width, values):
    return b''.join(v.to_bytes(width, 'little', signed=width > 1) for v in values)


def seeds():
    s16 = samples(2, [0, 1, -1, 32767, -32768, 100, -100, 7])
    return {
        'pcm16_stereo.wav': riff(fmt(channels=2), chunk(b'data', s16)),
        'pcm8_mono_pad.wav': riff(fmt(bits=8), chunk(b'data', bytes([0, 128, 255])), chunk(b'LIST', b'abc')),
        'pcm24_chunks.wav': riff(chunk(b'JUNK', b'x'), fmt(bits=24, channels=2),
                                 chunk(b'fact', b'12345'), chunk(b'data', samples(3, [1, -1, 8388607, -8388608]))),
        'pcm32_4ch.wav': riff(fmt(bits=32, channels=4), chunk(b'data', samples(4, [1, -1, 2**31 - 1, -2**31]))),
        'oversized_data.wav': riff(fmt(channels=2), chunk(b'data', s16 + b'\1', 0xFFFFFFFF)),
        'extensible.wav': riff(fmt(tag=0xFFFE, extra=bytes(24)), chunk(b'data', s16)),
        'float.wav': riff(fmt(tag=3, bits=32), chunk(b'data', bytes(8))),
        'rifx.wav': riff(fmt(), chunk(b'data', s16), cid=b'RIFX'),
        'data_first.wav': riff(chunk(b'data', s16), fmt()),
        'fmt_size_4g.wav': riff(fmt(size=0xFFFFFFFF), chunk(b'data', s16)),
        'bad_align.wav': riff(fmt(channels=2, align=3), chunk(b'data', s16)),
        'truncated.wav': riff(fmt(channels=2), chunk(b'data', s16))[:30],
        # Crafted headers: fields that would size buffers far beyond what the file holds.
        'channels_65535_no_frames.wav': riff(fmt(channels=65535, bits=8), chunk(b'data', b'')),
        'channels_16383_32bit_no_frames.wav': riff(fmt(channels=16383, bits=32), chunk(b'data', b'')),
        'channels_65535_partial_frame.wav': riff(fmt(channels=65535, bits=8), chunk(b'data', bytes(1000))),
        'channels_65535_data_size_4g.wav': riff(fmt(channels=65535, bits=8), chunk(b'data', bytes(64), 0xFFFFFFFF)),
        'data_size_4g_empty.wav': riff(fmt(channels=2), chunk(b'data', b'', 0xFFFFFFFF)),
        'list_size_4g_before_fmt.wav': riff(chunk(b'LIST', b'ab', 0xFFFFFFFF), fmt(), chunk(b'data', s16)),
        'rate_0.wav': riff(fmt(rate=0), chunk(b'data', s16)),
        'rate_4g.wav': riff(fmt(rate=0xFFFFFFFF), chunk(b'data', s16)),
        'bits_64.wav': riff(fmt(bits=64), chunk(b'data', s16)),
        'bits_12.wav': riff(fmt(bits=12, align=2), chunk(b'data', s16)),
        'zero_channels.wav': riff(fmt(channels=0, align=0), chunk(b'data', s16)),
        'many_small_chunks.wav': riff(*[chunk(b'junk', b'') for _ in range(200)], fmt(), chunk(b'data', s16)),
        'two_fmt_chunks.wav': riff(fmt(), fmt(channels=2), chunk(b'data', s16)),
        'fmt_only.wav': riff(fmt()),
        'header_only_44.wav': riff(fmt(channels=2), chunk(b'data', b'')),
    }


def ffmpeg(source, *arguments):
    """The bytes ffmpeg writes for a lavfi source with the given output arguments."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, 'out')
        subprocess.run(['ffmpeg', '-hide_banner', '-loglevel', 'error', '-nostdin', '-y', '-f', 'lavfi', '-i', source,
                        *arguments, out], check=True)
        with open(out, 'rb') as f:
            return f.read()


def flac_streaminfo(channels, bits, rate, total, max_block=65535):
    """A FLAC stream header alone: STREAMINFO with the given fields, no frames."""
    packed = (rate << 44) | ((channels - 1) << 41) | ((bits - 1) << 36) | total
    body = struct.pack('>HH', 16, max_block) + bytes(6) + packed.to_bytes(8, 'big') + bytes(16)
    return b'fLaC' + bytes([0x80]) + len(body).to_bytes(3, 'big') + body


def without_padding(flac):
    """The FLAC stream without its PADDING metadata blocks (ffmpeg leaves 8 KiB of them)."""
    blocks, pos = [], 4
    while True:
        kind, length = flac[pos] & 0x7F, int.from_bytes(flac[pos + 1:pos + 4], 'big')
        last = flac[pos] & 0x80
        if kind != 1:
            blocks.append(bytearray(flac[pos:pos + 4 + length]))
        pos += 4 + length
        if last:
            break
    for block in blocks:
        block[0] &= 0x7F
    blocks[-1][0] |= 0x80
    return b'fLaC' + b''.join(blocks) + flac[pos:]


def encoded_seeds():
    """Other formats, a tenth of a second at 8000 Hz each, whole and damaged."""
    tone = 'sine=frequency=440:sample_rate=8000:duration=0.1'
    mp3 = ffmpeg(tone, '-c:a', 'libmp3lame', '-b:a', '8k', '-f', 'mp3')
    flac = without_padding(ffmpeg(tone, '-c:a', 'flac', '-f', 'flac'))
    scrambled = bytearray(mp3)
    for i in range(len(mp3) // 2, min(len(mp3), len(mp3) // 2 + 64)):
        scrambled[i] = (i * 37) & 0xFF
    return {
        'tiny.mp3': mp3,
        'tiny_scrambled.mp3': bytes(scrambled),
        'tiny_cut.mp3': mp3[:len(mp3) // 2],
        'tiny.flac': flac,
        'tiny_cut.flac': flac[:len(flac) - 7],
        'tiny.opus': ffmpeg(tone, '-c:a', 'libopus', '-f', 'opus'),
        'tiny_adts.aac': ffmpeg(tone, '-c:a', 'aac', '-b:a', '16k', '-f', 'adts'),
        'tiny_alac.m4a': ffmpeg(tone, '-c:a', 'alac', '-f', 'ipod'),
        'tiny_extensible24.wav': ffmpeg(tone, '-c:a', 'pcm_s24le', '-f', 'wav'),
        'tiny.aiff': ffmpeg(tone, '-c:a', 'pcm_s16be', '-f', 'aiff'),
        # Crafted stream headers: sizes far beyond what the file holds.
        'flac_8ch_32bit_no_frames.flac': flac_streaminfo(8, 32, 655350, 2 ** 36 - 1),
        'flac_streaminfo_then_junk.flac': flac_streaminfo(2, 24, 44100, 1000) + bytes(range(256)) * 4,
    }


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus')
    os.makedirs(out, exist_ok=True)
    for name, data in {**seeds(), **encoded_seeds()}.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
