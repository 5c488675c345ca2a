#!/usr/bin/env python3
"""The file analysis written the way a numpy user would, as the peer bench_analysis compares the
renderer's --analysis command with: every whole chunk of N frames of a 16-bit PCM WAV file, one
real FFT per channel, the peak frequency per channel (0, 0 when the highest is above 8500 Hz) and
the level (the last channel's magnitude at the bin numbered like the loudest channel), written as
the renderer's JSON Lines. The chunks are transformed a block at a time, so memory stays small.

Usage: numpy_analysis.py INPUT.wav N OUTPUT.jsonl
"""
import struct
import sys

import numpy as np

FREQ_CAP = 8500.0
BLOCK_FRAMES = 1 << 20


def pcm16_layout(path):
    """(channels, rate, data offset, data bytes) of a 16-bit PCM WAV file."""
    with open(path, "rb") as f:
        riff = f.read(12)
        if riff[:4] != b"RIFF" or riff[8:12] != b"WAVE":
            raise ValueError("not a WAV file")
        channels = rate = None
        while True:
            header = f.read(8)
            if len(header) < 8:
                raise ValueError("no data chunk")
            ident, size = header[:4], struct.unpack("<I", header[4:])[0]
            if ident == b"fmt ":
                body = f.read(size + (size & 1))
                tag, channels, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
                if tag != 1 or bits != 16:
                    raise ValueError("not 16-bit PCM")
            elif ident == b"data":
                return channels, rate, f.tell(), size
            else:
                f.seek(size + (size & 1), 1)


def main():
    path, n, out_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    channels, rate, offset, size = pcm16_layout(path)
    samples = np.memmap(path, dtype="<i2", mode="r", offset=offset, shape=(size // 2,))
    chunks = samples.size // (channels * n)
    freqs = np.arange(n // 2 + 1) * (1.0 / (n * (1.0 / rate)))
    per_block = max(1, BLOCK_FRAMES // n)
    with open(out_path, "w") as out:
        for first in range(0, chunks, per_block):
            count = min(per_block, chunks - first)
            block = samples[first * n * channels:(first + count) * n * channels]
            frames = block.reshape(count, n, channels).astype(np.float64)
            magnitudes = np.abs(np.fft.rfft(frames, axis=1))  # (count, bins, channels)
            peaks = freqs[np.argmax(magnitudes, axis=1)]  # (count, channels)
            chunk_max = peaks.max(axis=1)
            # The last channel holding the chunk's highest peak.
            loudest = channels - 1 - np.argmax(peaks[:, ::-1] == chunk_max[:, None], axis=1)
            levels = magnitudes[np.arange(count), np.minimum(loudest, n // 2), channels - 1]
            lines = []
            for j in range(count):
                entry = [0.0, 0.0] if chunk_max[j] > FREQ_CAP else peaks[j].tolist()
                lines.append('{"chunk":%d,"entry":[%s],"level":%r}\n'
                             % (first + j, ",".join(repr(v) for v in entry), float(levels[j])))
            out.write("".join(lines))


if __name__ == "__main__":
    main()
