#!/usr/bin/env python3
"""make_tree.py: the trees the benchmarks run on. Same arguments, same tree, byte for byte.

    python3 bench/make_tree.py OUT [--files 60000] [--dirs N] [--target-bytes SIZE]
                               [--duplicates 0.3] [--seed 1] [--jobs N]
        A mixed tree: FILES files of every kind (pictures, documents, music, videos,
        archives, other) in DIRS nested folders (default one per 25 files). Sizes are mostly
        a few KB, some up to 1 MB (about 10 KB on average); --target-bytes (e.g. 3G, 500M)
        scales them so that the tree holds about that much. A DUPLICATES share of the files
        are copies: most groups hold two or three copies, a few hundreds. Beside them, files
        that only look alike: the size of a group's copies with other first bytes, and
        copies with their last byte changed. --jobs (default the core count) writes folders
        side by side; the tree does not depend on it.

    python3 bench/make_tree.py OUT --large [--pairs 20] [--min-mb 200] [--max-mb 600] [--seed 1]
        The large-file tree: 2 x PAIRS files of MIN-MB to MAX-MB (one size per pair, never
        shared with another pair), in three kinds taken in turn: copies, pairs differing only
        in the last byte, pairs differing only in the first byte. The defaults give 40 files,
        about 16 GB. Deep mode must group exactly the copies.

    python3 bench/make_tree.py OUT --same-name COUNT [--name c.bin] [--size 4096]
        COUNT copies of one file, each under the same NAME in a folder of its own
        (copy-00001/NAME, ...): one group whose copies all clash by name when moved
        together.

OUT must not exist or be empty. It prints one line: what it made.
"""
import argparse
import hashlib
import math
import os
import random
import struct
import sys
from concurrent.futures import ProcessPoolExecutor

MIB = 1 << 20
# Random bytes every file's content is cut from, after a stamp of its own.
POOL_BYTES = 16 * MIB
STAMP_BYTES = 16
# The folders of one unit of work: each unit has its own random numbers, so that the tree
# does not depend on how many processes write it.
FOLDERS_PER_UNIT = 64
# (weight, smallest, largest size) of the mixed tree's files before scaling.
SIZE_BANDS = ((80, 64, 4096), (18, 4096, 64 * 1024), (2, 64 * 1024, MIB))
# (weight, extensions) by kind, as the page's file-type filters sort them.
KINDS = (
    (25, ("jpg", "png", "gif", "heic")),
    (25, ("txt", "pdf", "docx", "md", "csv")),
    (10, ("mp3", "flac", "ogg")),
    (5, ("mp4", "mkv", "mov")),
    (5, ("zip", "tar", "gz")),
    (30, ("bin", "json", "js", "cpp", "log", "dat")),
)
EXTENSIONS = [ext for weight, exts in KINDS for ext in exts for _ in range(weight)]
# Share of the files that only look like a group's copies: same size, other first bytes;
# and copies whose last byte differs.
LOOKALIKES = 0.02
LAST_BYTE = 0.01


def parse_bytes(text):
    units = {"": 1, "K": 1 << 10, "M": 1 << 20, "G": 1 << 30, "T": 1 << 40}
    text = text.strip().upper().removesuffix("B").removesuffix("I")
    unit = text[-1] if text and text[-1] in units else ""
    return int(float(text[: len(text) - len(unit)]) * units[unit])


def pool(seed):
    return memoryview(random.Random(f"pool {seed}").randbytes(POOL_BYTES))


def body(source, key, length):
    """`length` bytes of the pool, from a place `key` picks; longer ones wrap around."""
    start = int.from_bytes(hashlib.blake2b(key, digest_size=8).digest(), "little") % POOL_BYTES
    parts = []
    while length > 0:
        piece = source[start : start + length]
        parts.append(piece)
        length -= len(piece)
        start = 0
    return parts


def write_file(path, parts):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o644)
    try:
        left = sum(len(part) for part in parts)
        while left:
            written = os.writev(fd, parts)
            left -= written
            while parts and written >= len(parts[0]):
                written -= len(parts[0])
                parts = parts[1:]
            if parts:
                parts = [memoryview(parts[0])[written:]] + parts[1:]
    finally:
        os.close(fd)


def draw_size(rng, scale):
    weight = rng.random() * sum(band[0] for band in SIZE_BANDS)
    for share, low, high in SIZE_BANDS:
        weight -= share
        if weight < 0:
            break
    return max(STAMP_BYTES + 1, int(math.exp(rng.uniform(math.log(low), math.log(high))) * scale))


class Mixed:
    """The plan of the mixed tree: which folder holds which files, and what each holds."""

    def __init__(self, options):
        self.seed = options.seed
        self.files = options.files
        self.dirs = options.dirs or max(1, options.files // 25)
        self.duplicates = options.duplicates
        self.scale = 1.0
        if options.target_bytes:
            sample = random.Random(f"mean {self.seed}")
            mean = sum(draw_size(sample, 1.0) for _ in range(100_000)) / 100_000
            self.scale = parse_bytes(options.target_bytes) / (self.files * mean)
        # The contents that copies share, and how often each is drawn: a few are drawn
        # hundreds of times, most two or three.
        self.contents = max(1, int(self.files * self.duplicates / 2.5))

    def folder(self, index):
        """Folder `index` below the root: folders of eight subfolders each, as deep as needed."""
        names = []
        while index > 0:
            names.append("dir-%06d" % index)
            index = (index - 1) // 8
        return os.path.join(*reversed(names)) if names else ""

    def shared(self, number):
        """Size and extension of shared content `number`."""
        rng = random.Random(f"content {self.seed} {number}")
        return draw_size(rng, self.scale), rng.choice(EXTENSIONS)

    def unit(self, out, first_folder, source):
        """Writes the folders of one unit; returns (files, bytes, copies drawn by content)."""
        rng = random.Random(f"unit {self.seed} {first_folder}")
        last_folder = min(self.dirs, first_folder + FOLDERS_PER_UNIT)
        written = total = 0
        shared_sizes = {}
        drawn = {}
        for folder in range(first_folder, last_folder):
            path = os.path.join(out, self.folder(folder))
            first = folder * self.files // self.dirs
            last = (folder + 1) * self.files // self.dirs
            for number in range(first, last):
                roll = rng.random()
                if roll < self.duplicates + LOOKALIKES + LAST_BYTE:
                    content = int(self.contents * rng.random() ** 2)
                    if content not in shared_sizes:
                        shared_sizes[content] = self.shared(content)
                    size, ext = shared_sizes[content]
                    key = b"shared %d" % content
                    stamp = struct.pack("<cxxxQI", b"s", content, 0)
                    parts = [stamp] + body(source, key, size - STAMP_BYTES)
                    if roll < self.duplicates:
                        drawn[content] = drawn.get(content, 0) + 1
                    elif roll < self.duplicates + LOOKALIKES:
                        parts[0] = struct.pack("<cxxxQI", b"l", number, 0)
                    else:
                        # Variants of one content that change the same bit are copies too.
                        bit = 1 << number % 8
                        drawn[content, bit] = drawn.get((content, bit), 0) + 1
                        last = parts.pop()
                        parts += [last[:-1], bytes([last[-1] ^ bit])]
                    name = "file-%07d.%s" % (number, ext)
                else:
                    size = draw_size(rng, self.scale)
                    stamp = struct.pack("<cxxxQI", b"u", number, 0)
                    parts = [stamp] + body(source, b"unique %d" % number, size - STAMP_BYTES)
                    name = "file-%07d.%s" % (number, rng.choice(EXTENSIONS))
                write_file(os.path.join(path, name), parts)
                written += 1
                total += size
        return written, total, drawn


def make_mixed(options):
    plan = Mixed(options)
    # A folder's parent comes before it.
    for folder in range(1, plan.dirs):
        os.mkdir(os.path.join(options.out, plan.folder(folder)))
    units = range(0, plan.dirs, FOLDERS_PER_UNIT)
    jobs = max(1, options.jobs or os.cpu_count() or 1)
    if jobs == 1:
        source = pool(options.seed)
        results = [plan.unit(options.out, first, source) for first in units]
    else:
        with ProcessPoolExecutor(jobs, initializer=start_worker, initargs=(plan, options)) as workers:
            results = list(workers.map(unit_in_worker, units, chunksize=4))
    files = sum(r[0] for r in results)
    total = sum(r[1] for r in results)
    drawn = {}
    for _, _, counts in results:
        for content, count in counts.items():
            drawn[content] = drawn.get(content, 0) + count
    groups = [count for count in drawn.values() if count >= 2]
    print("%s: %d files in %d folders, %.2f GB; %d groups of copies (%d files, largest %d)"
          % (options.out, files, plan.dirs, total / 1e9, len(groups), sum(groups),
             max(groups, default=0)))


worker = {}


def start_worker(plan, options):
    worker.update(plan=plan, out=options.out, source=pool(options.seed))


def unit_in_worker(first):
    return worker["plan"].unit(worker["out"], first, worker["source"])


def make_large(options):
    rng = random.Random(options.seed)
    sizes = set()
    while len(sizes) < options.pairs:
        sizes.add(rng.randrange(options.min_mb * MIB, options.max_mb * MIB))
    # Each pair's content is its own window of one random stretch.
    source = random.Random(f"large {options.seed}").randbytes(
        options.max_mb * MIB + options.pairs * 4096)
    total = 0
    for index, size in enumerate(sorted(sizes)):
        kind = ("copy", "last-byte", "first-byte")[index % 3]
        folder = os.path.join(options.out, "pair-%02d-%s" % (index, kind))
        os.makedirs(folder)
        content = memoryview(source)[index * 4096 : index * 4096 + size]
        write_file(os.path.join(folder, "a.bin"), [content])
        changed = {"copy": None, "last-byte": size - 1, "first-byte": 0}[kind]
        if changed is None:
            write_file(os.path.join(folder, "b.bin"), [content])
        else:
            flipped = bytes([content[changed] ^ 0xFF])
            write_file(os.path.join(folder, "b.bin"),
                       [content[:changed], flipped, content[changed + 1 :]])
        total += 2 * size
    print("%s: %d files, %.1f GB" % (options.out, 2 * options.pairs, total / 1e9))


def make_same_name(options):
    content = random.Random(f"same name {options.seed}").randbytes(options.size)
    for number in range(1, options.same_name + 1):
        folder = os.path.join(options.out, "copy-%05d" % number)
        os.makedirs(folder)
        write_file(os.path.join(folder, options.name), [content])
    print("%s: %d copies of %s" % (options.out, options.same_name, options.name))


def main():
    parser = argparse.ArgumentParser(description="Makes a benchmark tree; see the header.")
    parser.add_argument("out")
    parser.add_argument("--seed", type=int, default=1)
    shape = parser.add_mutually_exclusive_group()
    shape.add_argument("--large", action="store_true")
    shape.add_argument("--same-name", type=int, metavar="COUNT")
    parser.add_argument("--files", type=int, default=60_000)
    parser.add_argument("--dirs", type=int)
    parser.add_argument("--target-bytes")
    parser.add_argument("--duplicates", type=float, default=0.3)
    parser.add_argument("--jobs", type=int)
    parser.add_argument("--pairs", type=int, default=20)
    parser.add_argument("--min-mb", type=int, default=200)
    parser.add_argument("--max-mb", type=int, default=600)
    parser.add_argument("--name", default="c.bin")
    parser.add_argument("--size", type=int, default=4096)
    options = parser.parse_args()
    if not 0 <= options.duplicates <= 1 - LOOKALIKES - LAST_BYTE:
        parser.error("--duplicates must lie between 0 and %.2f" % (1 - LOOKALIKES - LAST_BYTE))
    if os.path.exists(options.out) and os.listdir(options.out):
        sys.exit("make_tree: %s exists and is not empty" % options.out)
    os.makedirs(options.out, exist_ok=True)
    if options.large:
        make_large(options)
    elif options.same_name is not None:
        make_same_name(options)
    else:
        make_mixed(options)


if __name__ == "__main__":
    main()
