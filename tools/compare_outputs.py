#!/usr/bin/env python3
"""Compares two builds of zk32 on a corpus: every output byte, every line
of standard output and the exit status must be the same.

    tools/compare_outputs.py OLD_ZK32 NEW_ZK32 [--zkdiff PATH] [--random N]
                             [--seed S] [--keep DIR] [--quiet]

The corpus: every end-to-end case (its files, run with its own command
line and again with each option set below on each of its sources), the
examples, the saved fuzz inputs, and, with --zkdiff, N random programs of
the differential test's generator together with damaged copies of them
(cut short, a line dropped, a token doubled) for the error paths.

Each source is run by both builds in the same directory, one after the
other, so that paths written into the outputs are the same; input files
carry a fixed date. A difference is printed with the command and the first
differing file; the exit status is 1 when anything differs.
"""
import argparse
import os
import random
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
OPTION_SETS = [[], ["-m"], ["-v"], ["-i"], ["-a"], ["-m", "-v"], ["-c", "-m"], ["-a", "-v", "-i"],
               ["-dLEVEL=3", "-m"]]
SOURCE_ENDINGS = (".s", ".si", ".ui")
FIXED_TIME = 1704164646  # 2024-01-02 03:04:06 UTC


def parse_case(path):
    """The command line and the input files of an end-to-end case."""
    args, files, current = "", {}, None
    with open(path, "rb") as f:
        for raw in f.read().split(b"\n"):
            line = raw.decode("latin-1")
            if line.startswith("=== "):
                words = shlex.split(line[4:])
                current = None
                if words and words[0] == "file" and len(words) > 1:
                    current = words[1]
                    files[current] = []
                continue
            if current is not None:
                files[current].append(raw)
            elif line.startswith("args:"):
                args = line[5:].strip()
    return args, {name: b"\n".join(lines) + b"\n" for name, lines in files.items()}


def write_files(directory, files):
    for name, data in files.items():
        path = os.path.join(directory, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        os.utime(path, (FIXED_TIME, FIXED_TIME))


def snapshot(directory):
    out = {}
    for root, dirs, names in os.walk(directory):
        dirs.sort()
        for name in sorted(names):
            path = os.path.join(root, name)
            rel = os.path.relpath(path, directory)
            if os.path.islink(path) or not os.path.isfile(path):
                out[rel] = "(not a plain file)"
                continue
            with open(path, "rb") as f:
                out[rel] = f.read()
    return out


def run(zk32, args, files, work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    write_files(work, files)
    try:
        p = subprocess.run([zk32] + args, cwd=work, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        result = (p.returncode, p.stdout)
    except subprocess.TimeoutExpired:
        result = (-1, b"(timed out)")
    return result, snapshot(work)


def first_difference(a, b):
    if a[0] != b[0]:
        return "exit status %s / %s" % (a[0][0], b[0][0])
    if a[0][1] != b[0][1]:
        return "standard output:\n--- old\n%s\n--- new\n%s" % (
            a[0][1].decode("latin-1"), b[0][1].decode("latin-1"))
    names = sorted(set(a[1]) | set(b[1]))
    for name in names:
        if a[1].get(name) != b[1].get(name):
            if name not in a[1]:
                return "only the new build writes %s" % name
            if name not in b[1]:
                return "only the old build writes %s" % name
            return "file %s differs" % name
    return None


def damaged(source, rng):
    """Copies of a source with a fault in them, for the error paths."""
    lines = source.split(b"\n")
    out = []
    if len(lines) > 2:
        out.append(b"\n".join(lines[:rng.randrange(1, len(lines))]) + b"\n")
        k = rng.randrange(len(lines))
        out.append(b"\n".join(lines[:k] + lines[k + 1:]))
        words = source.split(b" ")
        k = rng.randrange(len(words))
        out.append(b" ".join(words[:k] + [words[k]] + words[k:]))
    return out


def corpus(args):
    """(label, command-line words, files) for every run."""
    cases_dir = os.path.join(ROOT, "tests", "e2e", "cases")
    for name in sorted(os.listdir(cases_dir)):
        if not name.endswith(".test"):
            continue
        case_args, files = parse_case(os.path.join(cases_dir, name))
        yield name, shlex.split(case_args), files
        for source in sorted(files):
            if source.endswith(SOURCE_ENDINGS):
                for options in OPTION_SETS:
                    yield "%s %s" % (name, source), ["-q"] + options + [source], files
    examples = os.path.join(ROOT, "examples")
    ex_files = {}
    for name in sorted(os.listdir(examples)):
        with open(os.path.join(examples, name), "rb") as f:
            ex_files[name] = f.read()
    for name in sorted(ex_files):
        if name.endswith(SOURCE_ENDINGS):
            for options in OPTION_SETS:
                yield "example " + name, ["-q"] + options + [name], ex_files
    regressions = os.path.join(ROOT, "fuzz", "regressions", "compile")
    if os.path.isdir(regressions):
        for name in sorted(os.listdir(regressions)):
            with open(os.path.join(regressions, name), "rb") as f:
                data = f.read()
            main, _, include = data.partition(b"\n//zkfuzz-include\n")
            files = {"fz.s": main}
            if include:
                files["fz.inc"] = include
            for options in OPTION_SETS[:3]:
                yield "fuzz " + name, ["-q"] + options + ["fz.s"], files
    if args.zkdiff:
        rng = random.Random(args.seed)
        for i in range(args.random):
            source = subprocess.run([args.zkdiff, "-seed", str(args.seed), "-source", str(i)],
                                    stdout=subprocess.PIPE, check=True).stdout
            options = OPTION_SETS[i % len(OPTION_SETS)]
            yield "random %d" % i, ["-q"] + options + ["r.s"], {"r.s": source}
            for k, bad in enumerate(damaged(source, rng)):
                yield "random %d damaged %d" % (i, k), ["-q", "r.s"], {"r.s": bad}


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("old")
    p.add_argument("new")
    p.add_argument("--zkdiff")
    p.add_argument("--random", type=int, default=300)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--keep")
    p.add_argument("--quiet", action="store_true")
    args = p.parse_args()
    old, new = os.path.abspath(args.old), os.path.abspath(args.new)
    base = args.keep or tempfile.mkdtemp(prefix="zk32-compare-")
    work = os.path.join(base, "w")
    runs = differences = 0
    for label, words, files in corpus(args):
        runs += 1
        a = run(old, words, files, work)
        b = run(new, words, files, work)
        why = first_difference(a, b)
        if why:
            # A burn-in stamps the time of day: one more try across a tick.
            a = run(old, words, files, work)
            b = run(new, words, files, work)
            why = first_difference(a, b)
        if why:
            differences += 1
            print("DIFFERENT: %s: zk32 %s\n  %s" % (label, " ".join(words), why))
    if not args.keep:
        shutil.rmtree(base, ignore_errors=True)
    print("%d runs, %d different" % (runs, differences))
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
