#!/usr/bin/env python3
"""make_large_tree.py: the large-file benchmark tree.

    python3 bench/make_large_tree.py OUT [--pairs 20] [--min-mb 200] [--max-mb 600] [--seed 1]

Writes 2 x PAIRS files of MIN-MB to MAX-MB (one size per pair, never shared with another
pair), in three kinds taken in turn: copies, pairs differing only in the last byte, pairs
differing only in the first byte. The defaults give 40 files, about 16 GB. Same seed, same
tree. Deep mode must group exactly the copies.
"""
import argparse
import os
import random
import sys

MIB = 1 << 20
KINDS = ("copy", "last-byte", "first-byte")


def write(path, content):
    with open(path, "wb") as f:
        f.write(content)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--pairs", type=int, default=20)
    parser.add_argument("--min-mb", type=int, default=200)
    parser.add_argument("--max-mb", type=int, default=600)
    parser.add_argument("--seed", type=int, default=1)
    options = parser.parse_args()
    if os.path.exists(options.out) and os.listdir(options.out):
        sys.exit("make_large_tree: %s exists and is not empty" % options.out)

    rng = random.Random(options.seed)
    sizes = set()
    while len(sizes) < options.pairs:
        sizes.add(rng.randrange(options.min_mb * MIB, options.max_mb * MIB))
    # One random stretch, each pair's content a different window of it.
    length = options.max_mb * MIB + options.pairs * 4096
    source = b"".join(rng.randbytes(64 * MIB) for _ in range(length // (64 * MIB) + 1))
    total = 0
    for index, size in enumerate(sorted(sizes)):
        kind = KINDS[index % len(KINDS)]
        folder = os.path.join(options.out, "pair-%02d-%s" % (index, kind))
        os.makedirs(folder)
        start = index * 4096
        content = source[start:start + size]
        write(os.path.join(folder, "a.bin"), content)
        other = bytearray(content)
        if kind == "last-byte":
            other[-1] ^= 0xFF
        elif kind == "first-byte":
            other[0] ^= 0xFF
        write(os.path.join(folder, "b.bin"), other)
        total += 2 * size
    print("%s: %d files, %.1f GB" % (options.out, 2 * options.pairs, total / 1e9))


if __name__ == "__main__":
    main()
