"""Compiles every snippet of the VS Code extension with its placeholders at
their default texts: a block snippet as a source of its own, a statement
snippet inside a procedure that declares the names the defaults use. A
snippet must compile without an error.

usage: vscode_snippets.py ZK32 SNIPPETS.json
"""
import json
import os
import re
import subprocess
import sys
import tempfile

# Snippets whose body starts with one of these words stand at the top level.
TOP_LEVEL = re.compile(r"^(proc|integer|string|public|menu|menubar|keydef|helpdef|datadef|"
                       r"config|dll)\b")
# What the defaults of the snippets refer to.
STATEMENT_FRAME = "proc Main()\n  integer i = 1, value = 2, condition = 3\n%s\nend\n"
DECLARATIONS = "menu FileMenu()\n  \"x\"\nend\n"


def expand(body):
    text = "\n".join(body) if isinstance(body, list) else body
    # ${1:default} and ${1} / $1, innermost first.
    previous = None
    while previous != text:
        previous = text
        text = re.sub(r"\$\{\d+:([^${}]*)\}", r"\1", text)
        text = re.sub(r"\$\{\d+\}|\$\d+", "", text)
    return text.replace("\t", "  ")


def main():
    zk32, snippets_path = sys.argv[1:3]
    snippets = json.load(open(snippets_path, encoding="utf-8"))
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for name, snippet in snippets.items():
            code = expand(snippet["body"])
            if not TOP_LEVEL.match(code):
                source = STATEMENT_FRAME % code
            elif code.startswith("config"):
                source = code + "\n"  # nothing may come before config
            else:
                source = DECLARATIONS + code + "\n"
            path = os.path.join(tmp, "snippet.s")
            with open(path, "w") as f:
                f.write(source)
            run = subprocess.run([zk32, "-q", "snippet.s"], cwd=tmp, capture_output=True,
                                 text=True)
            if run.returncode > 1 or re.search(r"^Error ", run.stdout, re.M):
                failures.append("snippet %r (status %d):\n%s\n%s" % (name, run.returncode,
                                                                   source, run.stdout))
    for f in failures:
        print("FAIL", f)
    if not failures:
        print("%d snippets compile" % len(snippets))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
