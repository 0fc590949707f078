#!/usr/bin/env python3
"""The language server's speed: the time from a didChange leaving the
client to the publishDiagnostics of that version arriving, over 1,000
edits, on the largest unit of speed.sh and on the bundled examples.

    bench/lsp_speed.py [path/to/zkls] [path/to/zk32]

Each edit waits for its diagnostics before the next is sent, so every edit
is compiled; the figures are the median and the 99th percentile. The edits
are those of a typist: a statement typed character by character and taken
back (nearly every state in between has an error), at the end of the unit,
so that each compile reads all of it. On the largest unit half of the edits
change a number in the middle of the unit instead, which leaves it valid.
Last, 100 edits sent at once show the coalescing: edits that arrive while a
compile runs are compiled together.

The work directory is on tmpfs (/dev/shm) when there is one.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from lsp_client import Client, typing_edits  # noqa: E402

EDITS = int(os.environ.get("ZK_BENCH_EDITS", "1000"))


def program(n):
    return subprocess.run(["awk", "-v", "n=%d" % n, "-v", "lang=zk", "-f",
                           os.path.join(here, "program.awk")],
                          check=True, capture_output=True, text=True).stdout


def largest(zk32, work):
    """The number of procedures of the largest unit that fits, as speed.sh
    finds it."""
    def fits(n):
        path = os.path.join(work, "fit.s")
        with open(path, "w") as f:
            f.write(program(n))
        return subprocess.run([zk32, "-q", path], capture_output=True).returncode == 0
    lo, hi = 1, 2
    while fits(hi):
        lo, hi = hi, hi * 2
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if fits(mid):
            lo = mid
        else:
            hi = mid
    for name in ("fit.s", "fit.mac"):
        if os.path.exists(os.path.join(work, name)):
            os.remove(os.path.join(work, name))
    return lo


def percentile(values, p):
    ordered = sorted(values)
    k = min(len(ordered) - 1, max(0, int(round(p / 100.0 * len(ordered) + 0.5)) - 1))
    return ordered[k]


def replay(client, uri, edits):
    """Sends each edit and waits for its diagnostics; the times in ms."""
    return replay_from(client, uri, edits, 1)


def report(label, times):
    print("  %-34s %5d edits  median %6.2f ms  p99 %6.2f ms  max %6.2f ms" %
          (label, len(times), statistics.median(times), percentile(times, 99), max(times)))


def bench_file(zkls, work, path, text, typing_line, statement, numbers=None):
    client = Client(zkls, work)
    client.start()
    uri = client.open(path, text)
    client.diagnostics(uri, 1)
    results = {}
    if numbers is None:
        times, _ = replay(client, uri, typing_edits(typing_line, EDITS, statement))
        results["typing"] = times
    else:
        half = EDITS // 2
        typing, version = replay(client, uri, typing_edits(typing_line, half, statement))
        # Change a number in the middle: 2 -> 3 -> 2 ...
        line, column = numbers
        toggles = []
        for k in range(EDITS - half):
            digit = "3" if k % 2 == 0 else "2"
            toggles.append({"range": {"start": {"line": line, "character": column},
                                      "end": {"line": line, "character": column + 1}}, "text": digit})
        edited, version = replay_from(client, uri, toggles, version)
        results["typing"] = typing
        results["number"] = edited
        # Coalescing: 100 edits at once, then wait for the last version.
        burst = list(typing_edits(typing_line, 100, statement))
        start = time.perf_counter()
        first = version + 1
        for edit in burst:
            version += 1
            client.change(uri, version, [edit])
        published = 0
        while True:
            m = client.read()
            if m.get("method") == "textDocument/publishDiagnostics" and m["params"]["uri"] == uri:
                published += 1
                if m["params"].get("version") == version:
                    break
        results["burst"] = (len(burst), published, (time.perf_counter() - start) * 1000.0, first)
    client.stop()
    return results


def replay_from(client, uri, edits, version):
    """Sends each edit after `version` and waits for its diagnostics; the
    times in ms and the last version."""
    times = []
    for edit in edits:
        version += 1
        start = time.perf_counter()
        client.change(uri, version, [edit])
        client.diagnostics(uri, version)
        times.append((time.perf_counter() - start) * 1000.0)
    return times, version


def main():
    root = os.path.dirname(here)
    zkls = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "zkls"))
    zk32 = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "build", "zk32"))
    base = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
    work = tempfile.mkdtemp(prefix="zkls-bench-", dir=base)
    try:
        n = largest(zk32, work)
        text = program(n)
        # An empty line in Main, before its `end`, to type on.
        text = text[:-len("end\n")] + "\nend\n"
        typing_line = text.count("\n") - 2
        # `sum = sum + i * 2` of the procedure in the middle.
        number_line = 13 * (n // 2) + 5
        path = os.path.join(work, "big.s")
        with open(path, "w") as f:
            f.write(text)
        print("zkls:    %s" % zkls)
        print("unit:    %d procedures, %d bytes (the largest unit of speed.sh)" % (n, len(text)))
        print("work in: %s (%d cores, load %s)" % (work, os.cpu_count(),
                                                    " ".join(open("/proc/loadavg").read().split()[:3])))
        print()
        print("didChange -> publishDiagnostics:")
        r = bench_file(zkls, work, path, text, typing_line, '  Message("edit"; Work0(1, "y"))\n',
                       (number_line, 22))
        report("largest unit, typing in Main", r["typing"])
        report("largest unit, a number in the middle", r["number"])
        report("largest unit, all", r["typing"] + r["number"])
        for name in sorted(os.listdir(os.path.join(root, "examples"))):
            if not name.endswith((".s", ".ui")):
                continue
            for f in os.listdir(os.path.join(root, "examples")):
                shutil.copy(os.path.join(root, "examples", f), work)
            example = os.path.join(work, name)
            with open(example) as f:
                source = f.read()
            if not source.endswith("\n"):
                source += "\n"
            lines = source.count("\n")
            statement = 'proc Edited()\n  Message("edit"; 1)\nend\n'
            times = bench_file(zkls, work, example, source, lines, statement)["typing"]
            report("examples/" + name, times)
        count, published, ms, _ = r["burst"]
        print()
        print("coalescing: %d edits sent at once, %d compiles published, %.1f ms to the last" %
              (count, published, ms))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
