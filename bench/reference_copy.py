#!/usr/bin/env python3
"""The copy done the plainest way a user would write it: the same checks, the
same lock, the copy and a flush. For comparison only."""
import fcntl
import os
import struct
import sys

BLOCK = 2100


def offset(number):
    return (number - 400) * 175 * 12 + 35000 * 12


def in_use(data):
    return any(struct.unpack_from("<i", data, i)[0] != -1 for i in range(0, BLOCK, 12))


def main():
    source, new = int(sys.argv[1]), int(sys.argv[2])
    with open("Anim.idx", "r+b") as f:
        fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
        size = os.fstat(f.fileno()).st_size
        for number in (source, new):
            if number < 200 or offset(number) + BLOCK > size:
                print("out of range")
                return 1
        f.seek(offset(source))
        block = f.read(BLOCK)
        if not in_use(block):
            print("Исходный блок пуст!")
            return 1
        f.seek(offset(new))
        if in_use(f.read(BLOCK)):
            print("Новый блок используется!")
            return 1
        f.seek(offset(new))
        f.write(block)
        f.flush()
        os.fsync(f.fileno())
    print("Усё!")
    return 0


sys.exit(main())
