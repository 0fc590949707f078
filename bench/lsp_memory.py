#!/usr/bin/env python3
"""Whether the language server's memory grows over a long session: 10,000
edits of one unit (a statement typed and taken back in its main source,
over and over, each edit compiled), with the resident memory of the server
read after the first 1,000 edits and after the last.

    bench/lsp_memory.py [--edits N] [--limit KIB] [path/to/zkls] [UNIT_DIR MAIN]

UNIT_DIR MAIN: the folder and main source of the unit (default: the
bundled examples and textutil.s). Ends with status 1 when the memory grew
by more than --limit KiB (default 1024) between the two readings: a
session's memory must settle once every buffer has reached its size.
"""
import os
import shutil
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from lsp_client import Client, typing_edits  # noqa: E402


def main():
    args = sys.argv[1:]
    edits, limit = 10000, 1024
    while args and args[0].startswith("--"):
        flag = args.pop(0)
        if flag == "--edits":
            edits = int(args.pop(0))
        elif flag == "--limit":
            limit = int(args.pop(0))
        else:
            sys.exit("unknown option " + flag)
    root = os.path.dirname(here)
    zkls = os.path.abspath(args[0] if args else os.path.join(root, "build", "zkls"))
    source_dir = args[1] if len(args) > 1 else os.path.join(root, "examples")
    main_name = args[2] if len(args) > 2 else "textutil.s"
    base = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
    work = tempfile.mkdtemp(prefix="zkls-memory-", dir=base)
    try:
        for f in os.listdir(source_dir):
            if os.path.isfile(os.path.join(source_dir, f)):
                shutil.copy(os.path.join(source_dir, f), work)
        path = os.path.join(work, main_name)
        with open(path) as f:
            text = f.read()
        if not text.endswith("\n"):
            text += "\n"
        client = Client(zkls, work)
        client.start()
        uri = client.open(path, text)
        client.diagnostics(uri, 1)
        warm = min(1000, edits // 10)
        version = 1
        readings = {}
        statement = 'proc Edited()\n  Message("edit"; 1)\nend\n'
        for edit in typing_edits(text.count("\n"), edits, statement):
            version += 1
            client.change(uri, version, [edit])
            client.diagnostics(uri, version)
            done = version - 1
            if done in (warm, edits):
                readings[done] = client.rss_kib()
        peak = client.rss_kib("VmHWM")
        status = client.stop()
        growth = readings[edits] - readings[warm]
        print("zkls memory, %s (%d bytes): after %d edits %d KiB, after %d edits %d KiB "
              "(%+d KiB), peak %d KiB" % (main_name, len(text), warm, readings[warm], edits,
                                          readings[edits], growth, peak))
        if status != 0:
            print("zkls ended with status %d" % status)
            return 1
        if growth > limit:
            print("FAIL: the memory grew by %d KiB, more than %d KiB" % (growth, limit))
            return 1
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
