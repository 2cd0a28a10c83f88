#!/usr/bin/env python3
"""Compares duplicate groups found by several tools.

  disk_compare_groups.py EXPECTED OURS PEER...

EXPECTED has one group a line, paths separated by tabs. OURS and each PEER list groups as paths one a
line, groups separated by an empty line. Paths are compared by the file they name (device and inode), so
hard links to one file are one member whichever of their paths a tool prints; a group of one file is no
group. Prints one line per tool and exits 1 when any set differs from the expected one.
"""
import os
import sys


def identity(path):
    st = os.stat(path)
    return (st.st_dev, st.st_ino)


def canonical(groups):
    out = set()
    for g in groups:
        files = frozenset(identity(p) for p in g)
        if len(files) >= 2:
            out.add(files)
    return out


def read_blocks(path):
    groups, current = [], []
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line:
                current.append(line)
            elif current:
                groups.append(current)
                current = []
    if current:
        groups.append(current)
    return groups


def main():
    expected_path, tools = sys.argv[1], sys.argv[2:]
    with open(expected_path) as f:
        expected = canonical([l.rstrip("\n").split("\t") for l in f if l.strip()])
    ok = True
    for t in tools:
        got = canonical(read_blocks(t))
        same = got == expected
        ok = ok and same
        print("%-40s groups=%-5d %s" % (os.path.basename(t), len(got),
              "identical to the expected sets" if same else
              "DIFFERS: %d missing, %d extra" % (len(expected - got), len(got - expected))))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
