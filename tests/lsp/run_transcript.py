"""Runs transcript tests of the language server: each case writes its files
into a fresh workspace folder, starts zkls, sends the transcript's requests
and notifications and compares what comes back with what the transcript
expects.

A case file (tests/lsp/cases/*.lsp):

    # Comment lines begin with '#'.
    === file main.s             a file of the workspace, up to the next ===
    proc Main() end
    === transcript              one command per line to the end
    initialize {"initializationOptions": {"defines": ["X"]}}
    open main.s
    diagnostics main.s [{"code": 2335, "range": $RANGE(1 2 1 3)}]
    request textDocument/hover {$AT(main.s 1 2)}
    expect {"contents": {"value": "~Message("}}

Commands:
    initialize [PARAMS]        the initialize request (rootUri is the folder,
                               the client announces markdown and nested
                               symbols, PARAMS adds to that) and `initialized`
    open FILE [TEXT]           didOpen with the file's text (or TEXT, a JSON
                               string), version 1
    change FILE VERSION CHANGES  didChange with a list of content changes
    request METHOD PARAMS      a request; `expect` checks its answer
    notify METHOD PARAMS       a notification
    raw TEXT                   the bytes of a JSON string, sent as they are
    write FILE TEXT            writes a file of the folder (TEXT a JSON string)
    expect RESULT              the answer to the last request has this result
    expect-error CODE [TEXT]   ... is an error with this code (and a message
                               that matches TEXT, a JSON string)
    expect-response RESPONSE   the next answer without an id of its own (to a
                               message that could not be read) matches
    diagnostics FILE LIST      the next diagnostics published for FILE
    notification METHOD PARAMS the next notification of that method
    exit STATUS                sends `exit`; the server ends with STATUS

In a transcript $ROOT is the folder, $URI(file) a file's URI, $AT(file L C)
the textDocument and position members for line L, character C (from 0),
$RANGE(L1 C1 L2 C2) a range and $TEXT(file) a file's text (inside a JSON
string). Expected values are patterns: an object matches an object that
has at least its members, a list a list of as many matching elements, and
a string that begins with '~' any string that contains the rest.

usage: run_transcript.py ZKLS CASE...   [--record DIR: also write the bytes
                                         each case sent into DIR/CASE]
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

TIMEOUT = float(os.environ.get("ZK_LSP_TIMEOUT", "60"))


class Failure(Exception):
    pass


def parse_case(path):
    files, transcript, section, name = {}, [], None, None
    with open(path, encoding="utf-8") as f:
        for raw in f.read().split("\n"):
            if raw.startswith("=== "):
                words = raw[4:].split()
                section = words[0]
                if section == "file":
                    name = words[1]
                    files[name] = []
                continue
            if section == "file":
                files[name].append(raw)
            elif section == "transcript":
                line = raw.strip()
                if line and not line.startswith("#"):
                    transcript.append(line)
    texts = {}
    for name, lines in files.items():
        while lines and lines[-1] == "":
            lines.pop()
        texts[name] = "\n".join(lines) + "\n"
    return texts, transcript


class Server:
    def __init__(self, zkls, cwd, record):
        self.proc = subprocess.Popen([zkls], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     cwd=cwd)
        self.messages = []
        self.lock = threading.Condition()
        self.record = record
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        out = self.proc.stdout
        while True:
            length = None
            while True:
                line = out.readline()
                if not line:
                    with self.lock:
                        self.messages.append(None)
                        self.lock.notify_all()
                    return
                if line in (b"\r\n", b"\n"):
                    break
                key, _, value = line.decode().partition(":")
                if key.strip().lower() == "content-length":
                    length = int(value)
            body = out.read(length)
            with self.lock:
                self.messages.append(json.loads(body))
                self.lock.notify_all()

    def send_bytes(self, data):
        self.record.append(data)
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def send(self, message):
        body = json.dumps(message).encode()
        self.send_bytes(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def take(self, accept, what):
        """The first message (in arrival order) that `accept` takes."""
        deadline = time.time() + TIMEOUT
        with self.lock:
            while True:
                for i, m in enumerate(self.messages):
                    if m is None:
                        raise Failure("the server ended while waiting for %s" % what)
                    if accept(m):
                        return self.messages.pop(i)
                left = deadline - time.time()
                if left <= 0:
                    raise Failure("no %s within %.0f s; received meanwhile: %s" %
                                  (what, TIMEOUT, json.dumps(self.messages)[:2000]))
                self.lock.wait(left)


def match(expected, actual, where="result"):
    if isinstance(expected, dict):
        if not isinstance(actual, dict):
            raise Failure("%s: expected an object, got %s" % (where, json.dumps(actual)[:500]))
        for key, value in expected.items():
            if key not in actual:
                raise Failure("%s: no member %r in %s" % (where, key, json.dumps(actual)[:500]))
            match(value, actual[key], "%s.%s" % (where, key))
    elif isinstance(expected, list) and expected[:1] in (["~contains"], ["~lacks"]):
        if not isinstance(actual, list):
            raise Failure("%s: expected a list, got %s" % (where, json.dumps(actual)[:500]))
        for e in expected[1:]:
            found = [a for a in actual if matches(e, a)]
            if expected[0] == "~contains" and not found:
                raise Failure("%s: nothing matches %s among %d elements, such as %s" %
                              (where, json.dumps(e), len(actual), json.dumps(actual[:5])[:600]))
            if expected[0] == "~lacks" and found:
                raise Failure("%s: %s should not be there" % (where, json.dumps(found[0])[:500]))
    elif isinstance(expected, list):
        if not isinstance(actual, list) or len(actual) != len(expected):
            raise Failure("%s: expected a list of %d, got %s" % (where, len(expected),
                                                                  json.dumps(actual)[:1500]))
        for i, (e, a) in enumerate(zip(expected, actual)):
            match(e, a, "%s[%d]" % (where, i))
    elif isinstance(expected, str) and expected.startswith("~"):
        if not isinstance(actual, str) or expected[1:] not in actual:
            raise Failure("%s: expected a string holding %r, got %r" % (where, expected[1:], actual))
    elif expected != actual or type(expected) != type(actual):
        raise Failure("%s: expected %s, got %s" % (where, json.dumps(expected), json.dumps(actual)[:500]))


def matches(expected, actual):
    try:
        match(expected, actual)
        return True
    except Failure:
        return False


def run_case(zkls, case, record):
    texts, transcript = parse_case(case)
    root = tempfile.mkdtemp(prefix="zkls-case-")
    try:
        for name, text in texts.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(text)

        def uri(name):
            return "file://" + os.path.join(root, name)

        def expand(text):
            text = text.replace("$ROOT", root)
            text = re.sub(r"\$URI\(([^)]*)\)", lambda m: uri(m.group(1)), text)
            text = re.sub(r"\$TEXT\(([^)]*)\)", lambda m: json.dumps(texts[m.group(1)])[1:-1], text)
            text = re.sub(r"\$AT\((\S+) (\d+) (\d+)\)",
                          lambda m: '"textDocument": {"uri": "%s"}, "position": {"line": %s, "character": %s}'
                          % (uri(m.group(1)), m.group(2), m.group(3)), text)
            text = re.sub(r"\$RANGE\((\d+) (\d+) (\d+) (\d+)\)",
                          lambda m: '{"start": {"line": %s, "character": %s}, "end": {"line": %s, "character": %s}}'
                          % m.groups(), text)
            return text

        server = Server(zkls, root, record)
        next_id = 0
        last_id = None
        try:
            for number, line in enumerate(transcript, 1):
                command, _, rest = line.partition(" ")
                rest = expand(rest.strip())
                try:
                    if command == "initialize":
                        params = {"processId": None, "rootUri": uri("").rstrip("/"),
                                  "capabilities": {"textDocument": {
                                      "hover": {"contentFormat": ["markdown", "plaintext"]},
                                      "documentSymbol": {"hierarchicalDocumentSymbolSupport": True}}}}
                        if rest:
                            params.update(json.loads(rest))
                        next_id += 1
                        server.send({"jsonrpc": "2.0", "id": next_id, "method": "initialize", "params": params})
                        answer = server.take(lambda m, i=next_id: m.get("id") == i, "the answer to initialize")
                        if "result" not in answer:
                            raise Failure("initialize failed: %s" % json.dumps(answer))
                        server.send({"jsonrpc": "2.0", "method": "initialized", "params": {}})
                    elif command == "open":
                        name, _, text = rest.partition(" ")
                        server.send({"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {
                            "textDocument": {"uri": uri(name), "languageId": "zk", "version": 1,
                                             "text": json.loads(text) if text else texts[name]}}})
                    elif command == "change":
                        name, version, changes = rest.split(" ", 2)
                        server.send({"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {
                            "textDocument": {"uri": uri(name), "version": int(version)},
                            "contentChanges": json.loads(changes)}})
                    elif command in ("request", "notify"):
                        method, _, params = rest.partition(" ")
                        message = {"jsonrpc": "2.0", "method": method}
                        if params:
                            message["params"] = json.loads(params)
                        if command == "request":
                            next_id += 1
                            last_id = next_id
                            message["id"] = next_id
                        server.send(message)
                    elif command == "write":
                        name, _, text = rest.partition(" ")
                        with open(os.path.join(root, name), "w", encoding="utf-8", newline="") as f:
                            f.write(json.loads(text))
                    elif command == "raw":
                        server.send_bytes(json.loads(rest).encode())
                    elif command in ("expect", "expect-error"):
                        answer = server.take(lambda m: m.get("id") == last_id and "method" not in m,
                                             "the answer to request %s" % last_id)
                        if command == "expect":
                            if "result" not in answer:
                                raise Failure("an error instead of a result: %s" % json.dumps(answer))
                            match(json.loads(rest), answer["result"])
                        else:
                            if "error" not in answer:
                                raise Failure("a result instead of an error: %s" % json.dumps(answer)[:500])
                            code, _, text = rest.partition(" ")
                            match(int(code), answer["error"]["code"], "error.code")
                            if text:
                                match(json.loads(text), answer["error"]["message"], "error.message")
                    elif command == "expect-response":
                        answer = server.take(lambda m: "method" not in m and m.get("id") is None,
                                             "an answer without an id")
                        match(json.loads(rest), answer, "response")
                    elif command == "diagnostics":
                        name, _, expected = rest.partition(" ")
                        want = uri(name)
                        got = server.take(lambda m: m.get("method") == "textDocument/publishDiagnostics"
                                          and m["params"]["uri"] == want, "diagnostics for " + name)
                        match(json.loads(expected), got["params"]["diagnostics"], "diagnostics")
                    elif command == "notification":
                        method, _, params = rest.partition(" ")
                        got = server.take(lambda m: m.get("method") == method, "a notification " + method)
                        if params:
                            match(json.loads(params), got["params"], method)
                    elif command == "exit":
                        server.send({"jsonrpc": "2.0", "method": "exit"})
                        try:
                            status = server.proc.wait(TIMEOUT)
                        except subprocess.TimeoutExpired:
                            raise Failure("the server did not end after exit")
                        if status != int(rest):
                            raise Failure("the server ended with status %d, not %s" % (status, rest))
                    else:
                        raise Failure("unknown command %r" % command)
                except Failure as f:
                    raise Failure("%s, command %d (%s): %s" % (os.path.basename(case), number, line[:120], f))
                except (ValueError, KeyError) as e:
                    raise Failure("%s, command %d (%s): bad transcript: %s" % (os.path.basename(case), number, line[:120], e))
        finally:
            if server.proc.poll() is None:
                server.proc.kill()
                server.proc.wait()
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    args = sys.argv[1:]
    record = None
    if "--record" in args:
        i = args.index("--record")
        record = args[i + 1]
        del args[i:i + 2]
        os.makedirs(record, exist_ok=True)
    zkls, cases = os.path.abspath(args[0]), args[1:]
    failures = 0
    for case in cases:
        sent = []
        try:
            run_case(zkls, case, sent)
            print("ok   %s" % os.path.basename(case))
        except Failure as f:
            failures += 1
            print("FAIL %s" % f)
        if record is not None:
            with open(os.path.join(record, os.path.basename(case)), "wb") as out:
                out.write(b"".join(sent))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
