#!/usr/bin/env python3
"""Turns the benchmark outputs of bench/run into the Markdown table."""
import json
import statistics
import sys

folder = sys.argv[1]


def load(name):
    with open(f"{folder}/{name}") as f:
        return json.load(f)


def gbench(name):
    runs = [b for b in load("inprocess.json")["benchmarks"] if b["run_name"] == name and b["run_type"] == "iteration"]
    times = [b["real_time"] for b in runs]
    return statistics.median(times), min(times), max(times)


def hyper(file):
    return {r["command"]: r for r in load(file)["results"]}


def ms(seconds):
    return f"{seconds * 1000:.2f} ms"


def spread(r):
    return f"{ms(r['min'])} – {ms(r['max'])}"


rows = []


def row(what, median, spread_text, runs, note=""):
    rows.append(f"| {what} | {median} | {spread_text} | {runs} | {note} |")


for name, label in [
    ("BM_BlockInUse/memory", "`BlockInUse`, memory-backed (/dev/shm)"),
    ("BM_BlockInUse/disk", "`BlockInUse`, disk"),
    ("BM_CopyBlock/memory", "`CopyBlock`, memory-backed (its flush costs nothing there)"),
    ("BM_CopyBlock/disk", "`CopyBlock`, disk, with the flush"),
    ("BM_WriteAndFlush/memory", "one 2100-byte write and flush, memory-backed"),
    ("BM_WriteAndFlush/disk", "one 2100-byte write and flush, disk"),
]:
    median, low, high = gbench(name)
    row(label, f"{median:.1f} µs", f"{low:.1f} – {high:.1f} µs", 10)
disk_copy = gbench("BM_CopyBlock/disk")[0] - gbench("BM_WriteAndFlush/disk")[0]
row("`CopyBlock`, disk, without the flush (difference of the two above)", f"{disk_copy:.1f} µs", "", "")

with open(f"{folder}/syscalls.txt") as f:
    every, own, least = f.read().split()
row("system calls of one `brennvik-cli copy` (strace -f): all, with the loader's", every, "", 1)
row("… of them the copy's own, from opening the file to closing it", own, "", 1, f"the least a correct copy needs: {least}")

copy = hyper("copy.json")
cli, py, dd, floor = (copy[k] for k in ("brennvik-cli", "python", "dd", "floor"))
for label, r in [("`brennvik-cli copy` (1 MiB file, disk)", cli), ("Python reference, same checks and copy", py),
                 ("`dd` of the same 2100 bytes with fsync", dd),
                 ("the floor of any atomic update (`bench/AtomicFloor.c`)", floor)]:
    row(label, ms(r["median"]), spread(r), len(r["times"]))
row("ratio `brennvik-cli` / Python", f"{cli['median'] / py['median']:.2f}", "", "", "target ≤ 0.3")
row("ratio `brennvik-cli` / floor", f"{cli['median'] / floor['median']:.2f}", "", "", "target ≤ 1.5")
row("ratio `brennvik-cli` / `dd`", f"{cli['median'] / dd['median']:.2f}", "", "", "no journal in `dd`")

scale = hyper("scale.json")
small, large = scale["1 MiB"], scale["16 GiB"]
row("`brennvik-cli copy` on a 1 MiB file", ms(small["median"]), spread(small), len(small["times"]))
row("`brennvik-cli copy` near the end of a sparse 16 GiB file", ms(large["median"]), spread(large), len(large["times"]))
row("ratio 16 GiB / 1 MiB", f"{large['median'] / small['median']:.2f}", "", "", "target ≤ 1.1")

scan = hyper("free.json")
free, block_map, cat = scan["free"], scan["map"], scan["cat"]
row("`brennvik-cli free --count 1` over a whole 1 GiB file (no empty block)", ms(free["median"]), spread(free), len(free["times"]))
row("`brennvik-cli map` of the same file, to /dev/null", ms(block_map["median"]), spread(block_map), len(block_map["times"]))
row("`cat` of the same file to /dev/null", ms(cat["median"]), spread(cat), len(cat["times"]))
row("ratio `free` / `cat`", f"{free['median'] / cat['median']:.2f}", "", "", "target ≤ 1.2")
row("ratio `map` / `cat`", f"{block_map['median'] / cat['median']:.2f}", "", "", "target ≤ 1.2")

scan = hyper("free-empty.json")
free, block_map, cat = scan["free"], scan["map"], scan["cat"]
row("`brennvik-cli free --count 1000000` over a 1 GiB file of empty blocks, to /dev/null", ms(free["median"]),
    spread(free), len(free["times"]))
row("`brennvik-cli map` of the same file, to /dev/null", ms(block_map["median"]), spread(block_map), len(block_map["times"]))
row("`cat` of the same file to /dev/null", ms(cat["median"]), spread(cat), len(cat["times"]))
row("ratio `free` / `cat`, empty blocks", f"{free['median'] / cat['median']:.2f}", "", "", "target ≤ 1.2")
row("ratio `map` / `cat`, empty blocks", f"{block_map['median'] / cat['median']:.2f}", "", "", "target ≤ 1.2")

checks = hyper("checks.json")
whole, cat = checks["checks"], checks["cat"]
row("range checks of `copy --count 255000` (1 GiB, both ranges read and checked, refused at the last block)",
    ms(whole["median"]), spread(whole), len(whole["times"]))
row("`cat` of the same file to /dev/null", ms(cat["median"]), spread(cat), len(cat["times"]))
row("ratio checks / `cat`", f"{whole['median'] / cat['median']:.2f}", "", "", "target ≤ 1.2")

copies = hyper("range.json")
whole, singles, floor, dd = copies["range"], copies["singles"], copies["floor"], copies["dd"]
row("`brennvik-cli copy 400 2000 --count 1000` (8 MiB file, disk)", ms(whole["median"]), spread(whole), len(whole["times"]))
row("1000 single `brennvik-cli copy` runs, same blocks", ms(singles["median"]), spread(singles), len(singles["times"]))
row("ratio range / singles", f"{whole['median'] / singles['median']:.4f}", "", "")
row("the floor of any atomic update of the same 2.1 MB", ms(floor["median"]), spread(floor), len(floor["times"]))
row("`dd` of the same 1000 blocks with fsync", ms(dd["median"]), spread(dd), len(dd["times"]))
row("ratio range / floor, 1000 blocks", f"{whole['median'] / floor['median']:.2f}", "", "", "target ≤ 1.5")
row("ratio range / `dd`, 1000 blocks", f"{whole['median'] / dd['median']:.2f}", "", "", "no journal in `dd`")

for result, where in (("plan", "disk"), ("plan-shm", "/dev/shm")):
    plan = hyper(f"{result}.json")
    whole, scattered, shuffled = plan["range"], plan["scattered"], plan["shuffled"]
    row(f"`brennvik-cli copy 200 10200 --count 10000` ({where})", ms(whole["median"]), spread(whole), len(whole["times"]))
    row(f"`apply` of 10,000 single copies onto every third block ({where})", ms(scattered["median"]), spread(scattered),
        len(scattered["times"]))
    row(f"`apply` of 10,000 single copies onto the range's blocks, in random order ({where})", ms(shuffled["median"]),
        spread(shuffled), len(shuffled["times"]))
    # Onto every third block the new blocks dirty three times the pages the
    # range does, and the flush writes them: the target is the random order's.
    row(f"ratio plan / range, every third block ({where})", f"{scattered['median'] / whole['median']:.2f}", "", "",
        "three times the pages to flush" if where == "disk" else "")
    row(f"ratio plan / range, random order ({where})", f"{shuffled['median'] / whole['median']:.2f}", "", "",
        "target ≤ 1.5" if where == "disk" else "")
singles = hyper("plan-singles.json")["singles"]
row("the every-third-block plan as 10,000 `copy` runs (disk)", ms(singles["median"]), spread(singles),
    len(singles["times"]))
with open(f"{folder}/plan-memory.txt") as f:
    count, peak = (int(v) for v in f.read().split())
row(f"peak memory (resident) of `apply` of {count} single copies", f"{peak / 2**10:.1f} MiB", "", 1,
    "target ≤ 64 MiB")
for count in (1000, 100000, 1000000):
    large = hyper(f"large-{count}.json")
    whole, dd = large["range"], large["dd"]
    row(f"`brennvik-cli copy --count {count}` ({count * 2100 / 1e6:g} MB, page cache, with the flush)",
        ms(whole["median"]), spread(whole), len(whole["times"]))
    row(f"`dd` moving the same bytes in place, 2.1 MB blocks, fsync", ms(dd["median"]), spread(dd), len(dd["times"]))
    row(f"ratio range / `dd`, {count} blocks", f"{whole['median'] / dd['median']:.2f}", "", "",
        "target ≤ 1.2" if count >= 100000 else "")
    if count == 100000:
        undo = hyper(f"undo-{count}.json")
        whole, dd = undo["undo"], undo["dd"]
        row(f"`brennvik-cli undo` of that copy", ms(whole["median"]), spread(whole), len(whole["times"]))
        row("`dd` writing the old bytes back, 2.1 MB blocks, fsync", ms(dd["median"]), spread(dd), len(dd["times"]))
        row(f"ratio undo / `dd`, {count} blocks", f"{whole['median'] / dd['median']:.2f}", "", "", "target ≤ 1.2")
with open(f"{folder}/peak-memory.txt") as f:
    for line in f:
        count, peak = (int(v) for v in line.split())
        row(f"peak memory (resident) of `copy --count {count}`", f"{peak / 2**10:.1f} MiB", "", 1, "target ≤ 64 MiB")
with open(f"{folder}/copy-within.txt") as f:
    inside, read_write = (float(v) for v in f.read().split())
row("copying 210 MB inside the file with `copy_file_range`, with fsync", f"{inside:.2f} ms", "", 5, "what a range copy does")
row("the same with reads and writes of 134 KB", f"{read_write:.2f} ms", "", 5, "the fall-back")

with open(f"{folder}/window.txt") as f:
    lines = [l.split() for l in f if l.strip()]
window = {}
for kind, *values in lines:
    window.setdefault(kind, []).append([float(v) for v in values])


def column(kind, i):
    return [v[i] for v in window[kind]]


for kind, label in [("brennvik", "`brennvik` start to window shown"), ("minimal", "minimal Qt window start to shown")]:
    t = column(kind, 0)
    row(label, f"{statistics.median(t):.1f} ms", f"{min(t):.1f} – {max(t):.1f} ms", len(t))
row("ratio start-up `brennvik` / minimal", f"{statistics.median(column('brennvik', 0)) / statistics.median(column('minimal', 0)):.2f}", "", "", "target ≤ 1.1")
for kind, label in [("brennvik", "`brennvik` peak memory at start-up"), ("minimal", "minimal Qt window peak memory")]:
    m = column(kind, 1)
    row(label, f"{statistics.median(m) / 1024:.1f} MiB", f"{min(m) / 1024:.1f} – {max(m) / 1024:.1f} MiB", len(m))
row("difference in peak memory", f"{(statistics.median(column('brennvik', 1)) - statistics.median(column('minimal', 1))) / 1024:.1f} MiB", "", "", "target ≤ 3 MiB")
p = column("press", 0)
row("button pressed (Return) to message window shown", f"{statistics.median(p):.1f} ms", f"{min(p):.1f} – {max(p):.1f} ms", len(p), "target < 50 ms")

print("| what | median | spread (min – max) | runs | note |")
print("|---|---|---|---|---|")
print("\n".join(rows))
