#!/usr/bin/python3
"""ZelvoriaSite.exe against zelvoria-lot.exe under Wine, on a generated site.

Generates the site and its table as scripts/bench-lot.py does (the native
zelvoria-lot stamps half of the pages), makes one copy of the site per apply
and per program, then runs build/cross/bin/measure_site.exe under Wine, the
two programs taking turns, which prints the ratios of their CPU times and of
their wall times, each the median of the rounds'. Afterwards every copy the
window wrote is compared with the copy zelvoria-lot.exe wrote: they must be
byte for byte the same. With --memory, the window alone opens the site once,
imports the table into every page and applies it, for its peak memory.

The CPU times are read here, from Linux, and handed to measure_site.exe when
it asks (see WineCpu).

Usage: bench-site.py NATIVE_LOT [--pages N] [--repeats R | --memory] [--keep]
Standard library only.
"""

import argparse
import ctypes
import filecmp
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import threading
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


class WineCpu:
    """The CPU time of the Wine processes this script starts, read from Linux.

    Under Wine, GetProcessTimes on another process gives the caller's own
    times. Wine starts each Windows process, and the wineserver, detached from
    its parent (its parent exits at once), so this script makes itself their
    subreaper: each becomes its child. A running one's CPU time is in
    /proc/PID/stat (every thread's, ended threads included); an ended one
    stays until it is waited for here, and the wait gives its whole CPU time.
    Start the processes only once this object exists, and wait for no child
    but through it.

    CPU times swing too on a shared machine (the same run of extraire took 11
    and 13 s of CPU, and twice as much under load), mostly in the kernel's
    share. The count of a process's read and write system calls
    (/proc/PID/io, ended threads included), which under Wine are mostly its
    requests to the wineserver and its file reads, moves by under 1 % between
    such runs: it is handed beside the CPU, as the measure of work done.
    """

    PR_SET_CHILD_SUBREAPER = 36

    def __init__(self, programs):
        libc = ctypes.CDLL(None, use_errno=True)
        if libc.prctl(self.PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
            raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")
        self.programs = tuple(programs)  # the names of the measured programs, left out of the others' share
        self.ticks = os.sysconf("SC_CLK_TCK")
        self.ended = []  # (pid, name, wait status, CPU seconds, system calls), in the order they ended
        self.claimed = set()
        # Held while a child is waited for, and while the children are counted: each is then either in /proc
        # or in ended, never in both or neither.
        self.changed = threading.Condition()
        self.stopping = False
        self.reaper = threading.Thread(target=self._reap, daemon=True)
        self.reaper.start()

    def _stat(self, pid):
        """(name, state, parent, CPU seconds with waited children, start tick) of a process."""
        with open("/proc/%d/stat" % pid, "rb") as f:
            data = f.read().decode("utf-8", "replace")
        name = data[data.index("(") + 1:data.rindex(")")]
        fields = data[data.rindex(")") + 2:].split()
        # Fields 3 (state), 4 (parent), 14-17 (user, system, waited children's), 22 (start), from 1.
        return name, fields[0], int(fields[1]), sum(int(x) for x in fields[11:15]) / self.ticks, int(fields[19])

    @staticmethod
    def _calls(pid):
        """The read and write system calls of a process, its ended threads' included (readable till it is waited for)."""
        calls = 0
        with open("/proc/%d/io" % pid) as f:
            for line in f:
                key, value = line.split(":")
                if key in ("syscr", "syscw"):
                    calls += int(value)
        return calls

    def _reap(self):
        while True:
            try:
                found = os.waitid(os.P_ALL, 0, os.WEXITED | os.WNOWAIT)
            except ChildProcessError:
                with self.changed:
                    if self.stopping:
                        return
                time.sleep(0.05)
                continue
            pid = found.si_pid
            with self.changed:
                try:
                    name = self._stat(pid)[0]
                    calls = self._calls(pid)
                except OSError:
                    name = ""
                    calls = 0
                _, status, usage = os.wait4(pid, 0)
                self.ended.append((pid, name, status, usage.ru_utime + usage.ru_stime, calls))
                self.changed.notify_all()

    def _children(self):
        """(name, state, start tick, pid, CPU seconds) of this script's children not waited for yet."""
        found = []
        me = os.getpid()
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                name, state, parent, cpu, start = self._stat(int(entry))
            except (OSError, IndexError, ValueError):
                continue
            if parent == me:
                found.append((name, state, start, int(entry), cpu))
        return found

    def running(self, prefix):
        """(CPU seconds, system calls) of the latest started of the running children whose name starts so."""
        found = sorted((start, pid, cpu) for name, state, start, pid, cpu in self._children()
                       if state != "Z" and name.startswith(prefix))
        if not found:
            raise LookupError("no running process named %s*" % prefix)
        return found[-1][2], self._calls(found[-1][1])

    def wine(self):
        """CPU seconds so far of the wineserver, and of every other Wine process but the measured programs
        (the driver host that answers questions on volumes, a console program's console...), ended ones included."""
        with self.changed:
            children = self._children()
            others = sum(cpu for _, name, _, cpu, _ in self.ended
                         if not name.startswith(self.programs + ("wineserver",)))
        server = [cpu for name, state, _, _, cpu in children if state != "Z" and name.startswith("wineserver")]
        if len(server) != 1:
            raise LookupError("%d wineservers running" % len(server))
        others += sum(cpu for name, _, _, _, cpu in children if not name.startswith(self.programs + ("wineserver",)))
        return server[0], others

    def ended_since(self, prefix, timeout=60):
        """(CPU seconds, system calls) of the next process named so to end, not handed yet (waiting for it to end)."""
        deadline = time.monotonic() + timeout
        with self.changed:
            while True:
                for pid, name, _, cpu, calls in self.ended:
                    if pid not in self.claimed and name.startswith(prefix):
                        self.claimed.add(pid)
                        return cpu, calls
                left = deadline - time.monotonic()
                if left <= 0:
                    raise LookupError("no process named %s* ended" % prefix)
                self.changed.wait(left)

    def status_of(self, pid):
        """The exit status of this child once it has ended (waiting for it)."""
        with self.changed:
            while True:
                for ended, _, status, _, _ in self.ended:
                    if ended == pid:
                        return os.waitstatus_to_exitcode(status)
                self.changed.wait()

    def stop(self):
        with self.changed:
            self.stopping = True


# The names Linux gives the programs' processes (the first 15 characters of the exe's).
WINDOW = "ZelvoriaSite"
LOT = "zelvoria-lot"


def answer(question, cpu, settle_seconds):
    """measure_site.exe's question (after its "@"), answered on one line: for "cpu [window|lot]", the
    program's CPU seconds (0 for none), the wineserver's and the other Wine processes', and the program's
    read and write system calls (0 for none)."""
    words = question.split()
    try:
        if words[:1] == ["cpu"] and words[1:] in ([], ["window"], ["lot"]):
            program, calls = ((0, 0) if len(words) == 1 else
                              cpu.running(WINDOW) if words[1] == "window" else cpu.ended_since(LOT))
            return "%.3f %.3f %.3f %d" % ((program,) + cpu.wine() + (calls,))
        if words == ["settle"]:
            # Files freshly deleted (the other program's) slow the creation of new ones for a few seconds on
            # ext4: each apply starts once the disk has settled, as in bench-lot.py.
            os.sync()
            time.sleep(settle_seconds)
            return "ok"
    except LookupError as e:
        print("bench-site: %s" % e, flush=True)
        return "-1 -1 -1 -1"
    print("bench-site: unknown question %r" % question, flush=True)
    return "-1 -1 -1 -1"


def load():
    """The machine's load averages, which say how far its CPU was shared with others."""
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def run_measure(argv, settle_seconds):
    """Runs measure_site.exe under Wine, answering its questions; its exit status."""
    cpu = WineCpu((WINDOW, LOT))
    measured = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        for raw in measured.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            if line.startswith("@"):
                measured.stdin.write((answer(line[1:], cpu, settle_seconds) + "\n").encode())
                measured.stdin.flush()
            else:
                print(line, flush=True)
    finally:
        measured.stdin.close()
        # Waited for by WineCpu's reaper, which takes every child: Popen must not wait for it too.
        measured.returncode = cpu.status_of(measured.pid)
        cpu.stop()
    return measured.returncode


def main():
    ap = argparse.ArgumentParser(description="ZelvoriaSite.exe against zelvoria-lot.exe under Wine.")
    ap.add_argument("program", help="the native zelvoria-lot, to stamp half of the generated pages")
    ap.add_argument("--pages", type=int, default=10000)
    ap.add_argument("--repeats", type=int, default=5, help="rounds of each program, taking turns")
    ap.add_argument("--memory", action="store_true",
                    help="the window alone, once, for its peak memory (no zelvoria-lot.exe)")
    ap.add_argument("--seed", type=int, default=20240611)
    ap.add_argument("--keep", action="store_true", help="keep the generated folder")
    args = ap.parse_args()

    root = os.path.dirname(HERE)
    work = tempfile.mkdtemp(prefix="zelvoria-bench-site.")
    try:
        site, table = bench_lot().generate(args.program, work, args.pages, args.seed)
        copies = os.path.join(work, "copies")
        os.mkdir(copies)
        rounds = 1 if args.memory else args.repeats
        for r in range(rounds):
            for who in ("window",) if args.memory else ("lot", "window"):
                shutil.copytree(site, os.path.join(copies, "%s-%d" % (who, r)))
        settle_seconds = 6 if args.pages >= 1000 else 0
        print("under Wine, %d pages, %s" % (args.pages, "the window's memory" if args.memory else
                                            "%d round%s, the two programs taking turns" % (args.repeats, "s" if args.repeats > 1 else "")), flush=True)
        print("load average of the machine (%d cores) at the start: %s" % (os.cpu_count(), load()), flush=True)
        mode = ["memory"] if args.memory else ["compare", str(args.repeats)]
        status = run_measure(
            ["bash", os.path.join(HERE, "with-wine.sh"), "wine",
             os.path.join(root, "build", "cross", "bin", "measure_site.exe")] + mode +
            [windows_path(site), windows_path(table), windows_path(copies), str(args.pages)], settle_seconds)
        print("load average of the machine (%d cores) at the end: %s" % (os.cpu_count(), load()))
        if status != 0:
            print("measure_site.exe failed (exit %d)" % status)
            return 1
        if args.memory:
            return 0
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
