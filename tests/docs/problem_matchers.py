"""Checks the problem-matcher regular expressions that docs/guide.md
documents against the real compiler: the File-line and message-line pair on
zk32's own output, and the VS Code pattern on the output of tools/zk32-gnu;
with the VS Code extension's package.json, its problem matcher $zk32 too.

usage: problem_matchers.py ZK32 ZK32-GNU GUIDE.md [PACKAGE.json]
"""
import json
import os
import re
import subprocess
import sys
import tempfile


def documented_patterns(guide):
    text = open(guide, encoding="utf-8").read()
    section = text[text.index("### 4.2 Problem matchers"):text.index("### 4.3")]
    file_re = re.search(r"^File line: +(\S.*)$", section, re.M).group(1)
    message_re = re.search(r"^Message line: +(\S.*)$", section, re.M).group(1)
    task = json.loads(re.search(r"```json\n(.*?)```", section, re.S).group(1))
    gnu_pattern = task["tasks"][0]["problemMatcher"]["pattern"]
    return re.compile(file_re), re.compile(message_re), gnu_pattern


def extension_pattern(package):
    contributes = json.load(open(package, encoding="utf-8"))["contributes"]
    matchers = [m for m in contributes["problemMatchers"] if m["name"] == "zk32"]
    if len(matchers) != 1:
        raise SystemExit("%s: no single problem matcher named zk32" % package)
    return matchers[0]["pattern"]


SOURCES = {
    "inc.s": "proc Helper()\n  integer unused\nend\n",
    # Progress dots end the File: line of main.s, and stand on a line of
    # their own between the note and the warning of the same file.
    "main.s": ("proc A()\n  integer spare\nend\n"
               "proc B()\n  integer x\n  x = 7 / 0\n  Message(x)\nend\n"
               "#include \"inc.s\"\n"
               "proc Main()\n  Message(y)\nend\n"),
}


def main():
    zk32, gnu, guide = sys.argv[1:4]
    file_re, message_re, gnu_pattern = documented_patterns(guide)
    gnu_patterns = [("VS Code pattern of the guide", gnu_pattern)]
    if len(sys.argv) > 4:
        gnu_patterns.append(("the extension's $zk32", extension_pattern(sys.argv[4])))
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for name, text in SOURCES.items():
            with open(os.path.join(tmp, name), "w") as f:
                f.write(text)
        main_path = os.path.join(tmp, "main.s")
        expected = [
            (main_path, "Note", "0001", 2, 11, "'spare' declared but never used"),
            (main_path, "Warning", "1103", 7, 3, "Division by zero"),
            ("inc.s", "Note", "0001", 2, 11, "'unused' declared but never used"),
            (main_path, "Error", "2335", 11, 11, "Undefined symbol 'y' encountered"),
        ]

        raw = subprocess.run([zk32, "-q", "main.s"], cwd=tmp, capture_output=True,
                             text=True).stdout
        if not re.search(r"^\.+$", raw, re.M) or not re.search(r"^File: .*\.s\.+$", raw, re.M):
            failures.append("the sample output lacks progress dots:\n" + raw)
        found, current = [], None
        for line in raw.splitlines():
            m = file_re.match(line)
            if m:
                current = m.group(1)
                continue
            m = message_re.match(line)
            if m:
                found.append((current, m.group(1), m.group(2), int(m.group(3)),
                              int(m.group(4)), m.group(5)))
        if found != expected:
            failures.append("File/message patterns on zk32's output:\n  got      %r\n"
                            "  expected %r\n%s" % (found, expected, raw))

        os.environ["ZK32"] = zk32  # the compiler zk32-gnu runs
        gnu_out = subprocess.run(["sh", gnu, "-q", "main.s"], cwd=tmp, capture_output=True,
                                 text=True).stdout
        severity = {"Note": "note", "Warning": "warning", "Error": "error"}
        want = [(f, severity[c], n, l, col, t) for f, c, n, l, col, t in expected]
        for what, matcher in gnu_patterns:
            pattern = re.compile(matcher["regexp"])
            found = []
            for line in gnu_out.splitlines():
                m = pattern.match(line)
                if m:
                    g = lambda key: m.group(matcher[key])
                    found.append((g("file"), g("severity"), g("code"), int(g("line")),
                                  int(g("column")), g("message")))
            if found != want:
                failures.append("%s on zk32-gnu's output:\n  got      %r\n"
                                "  expected %r\n%s" % (what, found, want, gnu_out))
    for f in failures:
        print("FAIL", f)
    if not failures:
        print("problem matchers: all patterns match")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
