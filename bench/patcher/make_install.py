#!/usr/bin/env python3
"""Builds the synthetic install the patcher benchmark serves and checks: large archives plus many
small files, and the manifest that lists them. Reuses files that are already there."""
import hashlib
import json
import os
import random
import sys


def main():
    root, base_url, large_count, large_mib, small_count = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:6])
    files_dir = os.path.join(root, "files")
    rng = random.Random(15595)
    plan = []
    for i in range(large_count):
        size = large_mib * 1024 * 1024 + rng.randrange(0, 1024 * 1024)
        plan.append((f"Data/Archive/art-{i:03d}.MPQ", size))
    for i in range(small_count):
        size = rng.randrange(1, 48 * 1024)
        plan.append((f"Interface/AddOns/Pack{i // 100:02d}/file-{i:04d}.lua", size))

    entries = []
    for path, size in plan:
        full = os.path.join(files_dir, path)
        if not (os.path.isfile(full) and os.path.getsize(full) == size):
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as out:
                left = size
                while left:
                    n = min(left, 8 * 1024 * 1024)
                    out.write(os.urandom(n))
                    left -= n
        digest = hashlib.sha256()
        with open(full, "rb") as f:
            while chunk := f.read(8 * 1024 * 1024):
                digest.update(chunk)
        entries.append({"path": path, "size": size, "sha256": digest.hexdigest(), "url": f"{base_url}/files/{path}"})

    with open(os.path.join(root, "manifest.json"), "w") as out:
        json.dump({"expansion": "cata", "version": "bench", "files": entries, "deletions": []}, out)
    total = sum(size for _, size in plan)
    print(f"{len(plan)} files, {total / 2**30:.2f} GiB")


if __name__ == "__main__":
    main()
