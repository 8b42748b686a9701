#!/usr/bin/env python3
"""Writes a seeded base-client-like ZIP archive: large already-compressed-looking files (random
bytes) and large compressible ones (text and repeated records), plus many small files.
Usage: make_archive.py OUT.zip [TOTAL_MIB]"""
import random
import sys
import zipfile

out = sys.argv[1]
total_mib = int(sys.argv[2]) if len(sys.argv) > 2 else 2048
rng = random.Random(15595)
MiB = 1 << 20
words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9))) for _ in range(4000)]


def compressible(size):
    parts = []
    n = 0
    while n < size:
        line = b" ".join(rng.choice(words) for _ in range(12)) + b"\n"
        parts.append(line)
        n += len(line)
    block = b"".join(parts)
    # Repeat a 4 MiB block of text: cheap to make, still compresses like text.
    reps = size // len(block) + 1
    return (block * reps)[:size]


with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=6, allowZip64=True) as z:
    z.writestr("Data/", b"")
    written = 0
    i = 0
    large = 32 * MiB
    while written < total_mib * MiB * 0.95:
        if i % 2 == 0:
            z.writestr(f"Data/archive-{i:03}.MPQ", rng.randbytes(large))
        else:
            z.writestr(f"Data/text-{i:03}.dbc", compressible(large))
        written += large
        i += 1
    for k in range(2000):
        z.writestr(f"Interface/AddOns/Blizzard_{k // 20:03}/file{k:04}.lua", compressible(rng.randint(200, 40000)))
print(out)
