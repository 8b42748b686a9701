#!/usr/bin/env python3
"""Builds a seeded WTF folder shaped like a long-played client's: accounts, realms and characters
with the saved variables of many add-ons (Lua text, mostly small, a few large), plus the
account-wide files. Deterministic for one seed; rebuilt only when missing."""
import os
import random
import sys

WORDS = ["Frost", "Bolt", "Healing", "Wave", "cooldown", "enabled", "profile", "Default", "anchor",
         "TOPLEFT", "scale", "alpha", "true", "false", "nil", "spellID", "count", "Realm", "x", "y"]


def lua_text(rng, size):
    lines = []
    total = 0
    depth = 1
    while total < size:
        key = rng.choice(WORDS) + str(rng.randrange(1000))
        if rng.random() < 0.1:
            line = "\t" * depth + f'["{key}"] = {{'
            depth += 1
        elif depth > 1 and rng.random() < 0.1:
            depth -= 1
            line = "\t" * depth + "},"
        else:
            value = rng.choice([str(rng.random()), '"' + rng.choice(WORDS) + '"', rng.choice(WORDS[12:15])])
            line = "\t" * depth + f'["{key}"] = {value},'
        lines.append(line)
        total += len(line) + 1
    return ("\n".join(lines) + "\n").encode()[:size]


def main():
    root, accounts, realms, chars, addons = sys.argv[1], *map(int, sys.argv[2:6])
    rng = random.Random(15595)
    plan = [("Config.wtf", 4096), ("Config-cache.wtf", 2048)]
    for a in range(accounts):
        acc = f"Account/ACCOUNT{a}"
        plan += [(f"{acc}/bindings-cache.wtf", 8192), (f"{acc}/macros-cache.txt", 4096),
                 (f"{acc}/config-cache.wtf", 16384)]
        for n in range(addons):
            size = rng.choice([2 << 10, 8 << 10, 32 << 10, 128 << 10]) if rng.random() > 0.03 else 2 << 20
            plan.append((f"{acc}/SavedVariables/Addon{n:03d}.lua", size))
        for r in range(realms):
            for c in range(chars):
                base = f"{acc}/Realm{r}/Char{c}"
                plan += [(f"{base}/layout-local.txt", 2048), (f"{base}/AddOns.txt", 1024),
                         (f"{base}/chat-cache.txt", 4096)]
                for n in range(addons // 2):
                    plan.append((f"{base}/SavedVariables/Addon{n:03d}.lua", rng.choice([1 << 10, 4 << 10, 16 << 10])))
    total = 0
    for path, size in plan:
        full = os.path.join(root, "WTF", path)
        total += size
        if os.path.isfile(full) and os.path.getsize(full) == size:
            continue
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as out:
            out.write(lua_text(rng, size))
    print(f"{len(plan)} files, {total / 2**20:.1f} MiB")


if __name__ == "__main__":
    main()
