#!/usr/bin/python3
"""ZelvoriaSite.exe against zelvoria-lot.exe under Wine, on a generated site.

Generates the site and its table as scripts/bench-lot.py does (the native
zelvoria-lot stamps half of the pages), makes one copy of the site per apply
and per program, then runs build/cross/bin/measure_site.exe under Wine, which
prints the ratios side by side. Afterwards every copy the window wrote is
compared with the copy zelvoria-lot.exe wrote: they must be byte for byte
the same.

Usage: bench-site.py NATIVE_LOT [--pages N] [--repeats R] [--keep]
Standard library only.
"""

import argparse
import filecmp
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def bench_lot():
    """scripts/bench-lot.py as a module: its site generator."""
    spec = importlib.util.spec_from_file_location("bench_lot", os.path.join(HERE, "bench-lot.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def windows_path(path):
    """A Linux path as Wine's Z: drive shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def same_tree(a, b):
    """The relative names of the files that differ between two folders (missing ones included)."""
    differ = []
    compared = filecmp.dircmp(a, b)
    differ += compared.left_only + compared.right_only + compared.diff_files + compared.funny_files
    for name, sub in compared.subdirs.items():
        differ += [os.path.join(name, d) for d in same_tree(os.path.join(a, name), os.path.join(b, name))]
    return differ


def main():
    ap = argparse.ArgumentParser(description="ZelvoriaSite.exe against zelvoria-lot.exe under Wine.")
    ap.add_argument("program", help="the native zelvoria-lot, to stamp half of the generated pages")
    ap.add_argument("--pages", type=int, default=10000)
    ap.add_argument("--repeats", type=int, default=3)
    ap.add_argument("--seed", type=int, default=20240611)
    ap.add_argument("--keep", action="store_true", help="keep the generated folder")
    args = ap.parse_args()

    root = os.path.dirname(HERE)
    work = tempfile.mkdtemp(prefix="zelvoria-bench-site.")
    try:
        site, table = bench_lot().generate(args.program, work, args.pages, args.seed)
        copies = os.path.join(work, "copies")
        os.mkdir(copies)
        for r in range(args.repeats):
            for who in ("lot", "window"):
                shutil.copytree(site, os.path.join(copies, "%s-%d" % (who, r)))
        # Files freshly deleted (an earlier run's) slow the creation of new ones for a few seconds on ext4:
        # the measures start once the disk has settled, as in bench-lot.py.
        os.sync()
        time.sleep(6)
        print("under Wine, %d pages, %d repeats" % (args.pages, args.repeats), flush=True)
        measured = subprocess.run(
            ["bash", os.path.join(HERE, "with-wine.sh"), "wine",
             os.path.join(root, "build", "cross", "bin", "measure_site.exe"),
             windows_path(site), windows_path(table), windows_path(copies), str(args.repeats), str(args.pages)])
        if measured.returncode != 0:
            print("measure_site.exe failed (exit %d)" % measured.returncode)
            return 1
        for r in range(args.repeats):
            differ = same_tree(os.path.join(copies, "lot-%d" % r), os.path.join(copies, "window-%d" % r))
            if differ:
                print("apply %d: the window and zelvoria-lot.exe wrote %d files differently, e.g. %s"
                      % (r + 1, len(differ), differ[0]))
                return 1
        print("every apply: the window wrote byte for byte what zelvoria-lot.exe wrote")
        return 0
    finally:
        if args.keep:
            print("kept: " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
