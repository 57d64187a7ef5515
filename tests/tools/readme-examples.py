#!/usr/bin/env python3
"""Runs the command-line examples of the README as written, one after
another, on the sample Anim.idx that `scripts/run --demo` makes, in a
scratch folder, and checks what each prints against what the README shows.
A `cat FILE` example lays FILE out as shown first; times and the scratch
folder's path are the run's own.

  readme-examples.py README BRENNVIK-CLI MAKE-SAMPLE-INDEX"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

TIME = re.compile(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d")


def examples(readme):
    """The commands of the README's console blocks and what each prints."""
    shown = []
    inside = False
    for line in open(readme, encoding="utf-8").read().split("\n"):
        if line.startswith("```"):
            inside = line.strip() == "```console"
            continue
        if not inside:
            continue
        if line.startswith("$ "):
            shown.append([line[2:], []])
        elif shown:
            shown[-1][1].append(line)
    return shown


def main():
    readme, cli, make_sample = sys.argv[1:4]
    shown = examples(readme)
    if not shown:
        print("FAIL: the README shows no command-line example")
        return 1
    folder = tempfile.mkdtemp(prefix="brennvik-demo.")
    try:
        subprocess.run([make_sample, os.path.join(folder, "Anim.idx")], check=True)
        tools = os.path.join(folder, ".bin")
        os.mkdir(tools)
        os.symlink(os.path.abspath(cli), os.path.join(tools, "brennvik-cli"))
        environment = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"], LC_ALL="C.UTF-8")
        demo_paths = set()
        failures = 0
        for command, expected in shown:
            written = re.fullmatch(r"cat (\S+)", command)
            if written:
                with open(os.path.join(folder, written.group(1)), "w", encoding="utf-8") as file:
                    file.write("\n".join(expected) + "\n")
            # Both streams in one, in the order they were written, as a
            # terminal shows them.
            ran = subprocess.run(["bash", "-c", command], cwd=folder, env=environment, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True)
            got = ran.stdout.rstrip("\n").split("\n") if ran.stdout else []
            for line in expected:
                demo_paths.update(re.findall(r"/\S*brennvik-demo\.[^/\s]+", line))

            def same(line):
                line = TIME.sub("TIME", line)
                for path in demo_paths:
                    line = line.replace(path, folder)
                return line

            if [same(line) for line in expected] != [TIME.sub("TIME", line) for line in got]:
                failures += 1
                print(f"FAIL: $ {command}\n  the README shows: {expected}\n  it printed:       {got}")
        if failures:
            return 1
        print(f"the README's {len(shown)} command-line examples ran as written on the demo file")
        return 0
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    sys.exit(main())
