#!/usr/bin/env python3
"""Generates the trees the disk benchmarks run on.

  disk_bench_data.py scan-tree DIR [FOLDERS]
                                      FOLDERS folders (1,000 by default) of 1,000 small files, plus
                                      300 large files, 2,000 hard links (to small and large files,
                                      across folders) and 1,000 symbolic links with long targets (a
                                      block of their own)
  disk_bench_data.py large-tree DIR [FILES]
                                      FILES files (20,000 by default) of 256 to 320 KiB allocated, in
                                      folders of 100: every file is large enough to keep a node of
                                      its own in the analyzer's tree (the blocks are reserved with
                                      fallocate, not written)
  disk_bench_data.py dupe-tree DIR    15,000+ files and 3+ GB with known duplicate sets, same-length
                                      files that differ only in the middle, and hard links; writes the
                                      expected groups to DIR.expected (one group a line, paths by tab)

A tree that is already complete (its stamp DIR/.complete-... exists) is left as it is; one made by an
earlier version of this generator, or with another FILES, is made anew.
"""
import shutil
import os
import random
import sys
from concurrent.futures import ProcessPoolExecutor

KIB = 1024
MIB = 1024 * KIB


def pool_bytes(seed, size):
    return random.Random(seed).randbytes(size)


def write(path, data):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        view = memoryview(data)
        while view:
            n = os.write(fd, view)
            view = view[n:]
    finally:
        os.close(fd)


# ---- scan tree ---------------------------------------------------------------------------------

def scan_folder(args):
    root, i = args
    rnd = random.Random(i)
    folder = os.path.join(root, "d%04d" % i)
    os.makedirs(folder, exist_ok=True)
    blob = b"x" * 4096
    for j in range(1000):
        write(os.path.join(folder, "f%04d" % j), blob[: rnd.randrange(0, 4096)])
    return i


def scan_tree(root, folders):
    os.makedirs(root, exist_ok=True)
    with ProcessPoolExecutor(max_workers=os.cpu_count()) as ex:
        list(ex.map(scan_folder, [(root, i) for i in range(folders)], chunksize=10))
    rnd = random.Random(7)
    data = pool_bytes(1, 4 * MIB)
    large = []
    for k in range(300):
        folder = os.path.join(root, "d%04d" % rnd.randrange(folders))
        large.append(os.path.join(folder, "large%03d.bin" % k))
        write(large[-1], data[: rnd.randrange(1 * MIB, 4 * MIB)])
    # Hard links: a file with several names is counted once by du; most point into another folder.
    for k in range(1900):
        a, b = rnd.randrange(folders), rnd.randrange(folders)
        os.link(os.path.join(root, "d%04d" % a, "f%04d" % rnd.randrange(1000)),
                os.path.join(root, "d%04d" % b, "hardlink%04d" % k))
    for k in range(100):
        os.link(large[k], os.path.join(root, "d%04d" % rnd.randrange(folders), "large-link%03d.bin" % k))
    # Symbolic links whose targets are too long to live in the inode: each takes a block.
    for k in range(1000):
        target = "../d%04d/%s/../f%04d" % (rnd.randrange(folders), "x" * 120, rnd.randrange(1000))
        os.symlink(target, os.path.join(root, "d%04d" % rnd.randrange(folders), "symlink%04d" % k))


# ---- large-file tree ---------------------------------------------------------------------------

def large_folder(args):
    root, i, count = args
    rnd = random.Random(1000 + i)
    folder = os.path.join(root, "g%02d" % (i // 20), "l%04d" % i)
    os.makedirs(folder, exist_ok=True)
    for j in range(count):
        fd = os.open(os.path.join(folder, "part%03d.bin" % j), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        try:
            os.posix_fallocate(fd, 0, 256 * KIB + 4 * KIB * rnd.randrange(17))
        finally:
            os.close(fd)
    return count


def large_tree(root, files):
    os.makedirs(root, exist_ok=True)
    folders = (files + 99) // 100
    jobs = [(root, i, min(100, files - 100 * i)) for i in range(folders)]
    with ProcessPoolExecutor(max_workers=os.cpu_count()) as ex:
        list(ex.map(large_folder, jobs, chunksize=4))


# ---- duplicate tree ----------------------------------------------------------------------------

def dupe_tree(root):
    os.makedirs(root, exist_ok=True)
    rnd = random.Random(2024)
    pool = pool_bytes(3, 96 * MIB)
    folders = []
    for a in range(25):
        for b in range(8):
            folders.append(os.path.join("g%02d" % a, "s%d" % b))
            folders.append(os.path.join("g%02d" % a, "s%d" % b, "deep"))
    for f in folders:
        os.makedirs(os.path.join(root, f), exist_ok=True)

    def place(name):
        return os.path.join(root, rnd.choice(folders), name)

    def content(tag, size):
        # A distinct head, then a slice of the pool chosen by the tag.
        head = ("%-32s" % tag).encode()
        start = (hash_tag(tag) * 4099) % (len(pool) - size)
        return head + pool[start:start + size - len(head)]

    expected = []
    unique_paths = []
    # Unique files whose lengths collide in steps of 512 bytes: every one is quick-hashed.
    for i in range(12500):
        size = 256 * KIB + 512 * rnd.randrange(64)
        p = place("u%05d.dat" % i)
        write(p, content("unique-%d" % i, size))
        unique_paths.append(p)
    # Duplicate sets: one original and one to three copies each.
    originals = []
    for i in range(600):
        size = rnd.randrange(256 * KIB, 1 * MIB)
        data = content("set-%d" % i, size)
        group = []
        for c in range(1 + rnd.randrange(1, 4)):
            p = place("set%03d-%d.bin" % (i, c))
            write(p, data)
            group.append(p)
        originals.append(group)
        expected.append(group)
    # Pairs of equal length that differ in one byte in the middle: never duplicates.
    for i in range(300):
        size = 1 * MIB + 512 * i
        data = bytearray(content("middle-%d" % i, size))
        write(place("mid%03d-a.bin" % i), data)
        data[size // 2] ^= 0xFF
        write(place("mid%03d-b.bin" % i), data)
    # A few large sets.
    for i in range(4):
        size = 64 * MIB + i
        data = content("big-%d" % i, size)
        group = [place("big%d-%d.iso" % (i, c)) for c in range(3)]
        for p in group:
            write(p, data)
        expected.append(group)
    # Hard links: to unique files (still unique) and to members of sets (one file with its links).
    for i in range(150):
        os.link(unique_paths[i * 7], place("ulink%03d.dat" % i))
    for i in range(150):
        target = originals[i][0]
        os.link(target, place("slink%03d.bin" % i))
    with open(root.rstrip("/") + ".expected", "w") as out:
        for g in expected:
            out.write("\t".join(g) + "\n")


def hash_tag(tag):
    h = 1469598103934665603
    for ch in tag.encode():
        h = ((h ^ ch) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h


def main():
    kinds = {"scan-tree": 4, "large-tree": 4, "dupe-tree": 3}
    if len(sys.argv) not in (3, 4) or kinds.get(sys.argv[1], 0) < len(sys.argv):
        print(__doc__)
        return 2
    kind, root = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else (1000 if kind == "scan-tree" else 20000)
    stamp = {"scan-tree": ".complete-2-%d" % count, "large-tree": ".complete-%d" % count,
             "dupe-tree": ".complete"}[kind]
    if os.path.exists(os.path.join(root, stamp)):
        return 0
    if os.path.exists(root):
        shutil.rmtree(root)
    if kind == "scan-tree":
        scan_tree(root, count)
    elif kind == "large-tree":
        large_tree(root, count)
    else:
        dupe_tree(root)
    open(os.path.join(root, stamp), "w").close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
