#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus: a few tiny WAV files, readable and not."""
import os
import struct
import sys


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


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus')
    os.makedirs(out, exist_ok=True)
    for name, data in seeds().items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
