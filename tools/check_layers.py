"""Checks that the folders of src/ include one another in one direction.

The layers, lowest first (a file may include its own layer and any lower
one, never a higher one):

  platform  operating-system services
  base      messages, formatter, console, text and codes, raw files
  format    the formats of the files and the fixed tables of the language
            that the compiler and the readers share: instruction set,
            built-in commands, settings, key names, packed text, record
            and header layouts
  frontend  lexer, source reading, directives, symbols, hash
  codegen   code buffer, jumps, expressions, statements, calls and the
            settings' run-time access; what it needs of a declaration it
            reads from its own state or asks through a virtual function
            that the declarations' state answers
  decls     the compilation unit and the declarations: data, procedures,
            keys, menus, configuration, help and data blocks
  output    compiled macro file, map file, debugger information, images
  driver    command line and run order
  lsp       the language server zkls, above the compile entry
  top       src/context.h (the whole run) and src/main.cpp

Beside them stand two side layers; each includes only the folders named
and its own, and nothing of the compiler includes them (the language
server, a tool above the compiler, may use the layout: it formats on
request):

  reader    the readers of the files the compiler writes (zkdis): platform,
            base, format
  layout    the layout of sources (zkfmt), read with the compiler's lexer:
            platform, base, format, frontend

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
    "format": 2,
    "frontend": 3,
    "codegen": 4,
    "decls": 5,
    "output": 6,
    "driver": 7,
    "lsp": 8,
}
TOP = 9
PROTOCOL = {"lsp/server.cpp", "lsp/server.h"}
# A side layer and the folders it may include.
SIDE = {
    "reader": {"platform", "base", "format", "reader"},
    "layout": {"platform", "base", "format", "frontend", "layout"},
}
# The folders above the compiler that may include a side layer.
SIDE_USERS = {
    "layout": {"lsp"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
JSON = re.compile(r'^\s*#\s*include\s+[<"]nlohmann/')


def folder_of(path):
    """The folder of a path relative to src/ (a file or an include); "" at the top."""
    first = path.split("/")[0]
    return first if first in LAYERS or first in SIDE else ""


def layer_of(folder):
    return LAYERS.get(folder, TOP)


def offence(own, target):
    """Why a file of folder `own` may not include `target`, or None."""
    there = folder_of(target)
    if own in SIDE:
        if there not in SIDE[own]:
            return "includes %s, outside %s" % (target, ", ".join(sorted(SIDE[own])))
        return None
    if there in SIDE:
        if own in SIDE_USERS.get(there, ()):
            return None
        return "includes %s from the side layer %s" % (target, there)
    if layer_of(there) > layer_of(own):
        return "includes %s from a higher layer" % target
    return None


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    offences = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            own = folder_of(rel)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    if JSON.match(line) and rel not in PROTOCOL:
                        offences.append("%s:%d: includes the JSON library outside the protocol files"
                                        % (rel, number))
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    why = offence(own, m.group(1))
                    if why:
                        offences.append("%s:%d: %s" % (rel, number, why))
    for o in offences:
        print(o)
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main())
