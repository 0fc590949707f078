"""Checks that the folders of src/ include one another in one direction.

The layers, lowest first (a file may include its own layer and any lower
one; codegen and decls, the two parsers, share a layer and recurse into
each other):

  platform  operating-system services
  base      messages, formatter, console, text and codes, raw files
  frontend  lexer, source reading, directives, symbols, hash
  codegen, decls
  output    compiled macro file, listings
  driver    command line and run order
  lsp       the language server zkls, above the compile entry
  top       src/context.h (the whole run) and src/main.cpp

Within lsp, the JSON library is the protocol's alone: only the files named
in PROTOCOL may include it, so that the analysis stays free of JSON.

Usage: python3 tools/check_layers.py SRC_DIR   (exit status 1 and one line per offence)
"""
import os
import re
import sys

LAYERS = {
    "platform": 0,
    "base": 1,
    "frontend": 2,
    "codegen": 3,
    "decls": 3,
    "output": 4,
    "driver": 5,
    "lsp": 6,
}
TOP = 7
PROTOCOL = {"lsp/server.cpp", "lsp/server.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
JSON = re.compile(r'^\s*#\s*include\s+[<"]nlohmann/')


def layer_of(path):
    """The layer of a path relative to src/ (a file or an include)."""
    first = path.split("/")[0]
    if first in LAYERS:
        return LAYERS[first]
    return TOP


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    offences = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            own = layer_of(rel)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    if JSON.match(line) and rel not in PROTOCOL:
                        offences.append("%s:%d: includes the JSON library outside the protocol files"
                                        % (rel, number))
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if layer_of(target) > own:
                        offences.append("%s:%d: includes %s from a higher layer" % (rel, number, target))
    for o in offences:
        print(o)
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main())
