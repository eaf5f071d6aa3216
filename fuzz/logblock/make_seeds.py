#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_logblock into fuzz/corpus/logblock: a few small sound
blocks and broken ones. Byte 0 of each seed is the fuzzer's mode byte."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "corpus", "logblock")
os.makedirs(out, exist_ok=True)


def block(count=1000, length=1, entries=(), version=2, current=None, next_to_disk=0xFFFFFFFF, no_nul=False):
    slot = length + 24
    header = struct.pack("<8I", version, length, count, 32, count - 1 if current is None else current,
                         next_to_disk, 1, 0)
    ring = bytearray(slot * count)
    for i, (stamp, text) in enumerate(entries):
        at = i * slot
        ring[at:at + 22] = struct.pack("<qIQH", stamp, 2, 0x7000012a4000 + i, i % 3)
        raw = text.encode()[: length if no_nul else length - 1]
        ring[at + 24:at + 24 + len(raw)] = raw
    return header + bytes(ring)


def envelope(data):
    return struct.pack("<3I", 1, len(data), 12) + data


stamp = 1588842271007000
entries = [(stamp + i * 1000, "entry %d" % i) for i in range(3)]
seeds = {
    "sound-l1": b"\x00" + block(entries=entries, current=2),
    "sound-l8-no-nul": b"\x04" + block(length=8, entries=entries, current=2, no_nul=True),
    "sound-segment-snapshots": b"\x07" + envelope(block(length=4, entries=entries, current=2, next_to_disk=899)),
    "dead-writer": b"\x08" + block(entries=entries, current=2),
    "wrong-version": b"\x00" + block(version=3),
    "count-too-large": b"\x00" + block()[:4096],
    "zero-header": b"\x01" + envelope(bytes(64)),
    "short-envelope": b"\x01" + b"\x01\x00\x00\x00\x10",
}
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
