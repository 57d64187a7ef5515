#!/usr/bin/env python3
"""Writes index files for the benchmarks.

make_index.py FILE SIZE USED...   a file of SIZE bytes whose whole blocks are
                                  all empty but the USED numbers; where SIZE
                                  is larger than 64 MiB the file is sparse and
                                  only its last 64 blocks are written
make_index.py --empty-block FILE  one empty block of 2100 bytes
make_index.py --range FILE K      K used blocks, each different (its own
                                  number in its first entry), then K empty
                                  ones; and FILE.empty, K empty blocks
"""
import os
import sys

BLOCK = 2100


def block(used):
    entry = (b"\x00\x00\x00\x00" if used else b"\xff\xff\xff\xff") + b"\x5a" * 8
    return entry * 175


def offset(number):
    return BLOCK * number - 420000


def write_range(path, count):
    empty = block(False) * 1000
    with open(path, "wb") as f, open(path + ".empty", "wb") as g:
        for first in range(0, count, 1000):
            piece = bytearray(BLOCK * min(1000, count - first))
            for i in range(len(piece) // BLOCK):
                piece[i * BLOCK:i * BLOCK + 4] = (first + i).to_bytes(4, "little")
            f.write(piece)
        for first in range(0, count, 1000):
            for out in (f, g):
                out.write(empty[:BLOCK * min(1000, count - first)])


def main():
    if sys.argv[1] == "--empty-block":
        with open(sys.argv[2], "wb") as f:
            f.write(block(False))
        return
    if sys.argv[1] == "--range":
        write_range(sys.argv[2], int(sys.argv[3]))
        return
    path, size, used = sys.argv[1], int(sys.argv[2]), {int(n) for n in sys.argv[3:]}
    last = (size - BLOCK) // BLOCK + 200
    first = 200 if size <= 64 << 20 else last - 63
    with open(path, "wb") as f:
        f.truncate(size)
        for number in range(first, last + 1):
            f.seek(offset(number))
            f.write(block(number in used))
    print(last)


main()
