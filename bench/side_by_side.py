#!/usr/bin/env python3
"""Times commands side by side: each round runs every command once, in turn,
each after its own preparation (untimed), so that a slow minute of the disk
falls on all of them alike. Writes hyperfine's JSON shape, for report.py.

    side_by_side.py OUT.json RUNS NAME PREPARE COMMAND [NAME PREPARE COMMAND ...]

PREPARE and COMMAND are shell lines; COMMAND is timed from its start to its
end, and must succeed (what it says on standard error is shown only when it
fails).
"""
import json
import statistics
import subprocess
import sys
import time

out, runs, rest = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
if len(rest) % 3:
    sys.exit("each command needs a NAME, a PREPARE and a COMMAND")
commands = [rest[i:i + 3] for i in range(0, len(rest), 3)]
times = {name: [] for name, _, _ in commands}
for round_ in range(runs + 1):  # the first round warms the caches, untimed
    for name, prepare, command in commands:
        subprocess.run(prepare, shell=True, check=True, stdout=subprocess.DEVNULL)
        start = time.perf_counter()
        done = subprocess.run(command, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if done.returncode:
            sys.exit(f"{name} failed ({done.returncode}): {done.stderr.decode()}")
        if round_:
            times[name].append(time.perf_counter() - start)
results = [{"command": name, "times": t, "median": statistics.median(t), "min": min(t), "max": max(t)}
           for name, t in times.items()]
with open(out, "w") as f:
    json.dump({"results": results}, f, indent=1)
