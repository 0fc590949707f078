"""A minimal client of the language server for the benchmarks: starts
zkls, frames messages, and reads them back in order."""
import json
import os
import subprocess


class Client:
    def __init__(self, zkls, root):
        self.proc = subprocess.Popen([zkls], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.next_id = 0
        self.root = root

    def uri(self, path):
        return "file://" + os.path.abspath(path)

    def send(self, message):
        body = json.dumps(message).encode()
        self.proc.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.proc.stdin.flush()

    def read(self):
        length = None
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise EOFError("zkls ended")
            if line in (b"\r\n", b"\n"):
                break
            key, _, value = line.decode().partition(":")
            if key.strip().lower() == "content-length":
                length = int(value)
        return json.loads(self.proc.stdout.read(length))

    def request(self, method, params):
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": self.next_id, "method": method, "params": params})
        while True:
            m = self.read()
            if m.get("id") == self.next_id and "method" not in m:
                return m

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def start(self):
        self.request("initialize", {"processId": os.getpid(), "rootUri": self.uri(self.root),
                                    "capabilities": {}})
        self.notify("initialized", {})

    def diagnostics(self, uri, version=None):
        """Waits for the diagnostics of `uri` (of that version, if given)."""
        while True:
            m = self.read()
            if m.get("method") != "textDocument/publishDiagnostics":
                continue
            p = m["params"]
            if p["uri"] == uri and (version is None or p.get("version") == version):
                return p["diagnostics"]

    def open(self, path, text):
        uri = self.uri(path)
        self.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri, "languageId": "zk", "version": 1, "text": text}})
        return uri

    def change(self, uri, version, changes):
        self.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": version},
                                               "contentChanges": changes})

    def stop(self):
        self.request("shutdown", None)
        self.notify("exit", None)
        return self.proc.wait(30)

    def rss_kib(self, field="VmRSS"):
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        return 0


def typing_edits(line, count, statement):
    """`count` incremental changes of a typist on the empty line `line`: the
    statement typed character by character, then taken back character by
    character, over and over."""
    where = []
    l, c = line, 0
    for ch in statement:
        where.append((l, c))
        l, c = (l + 1, 0) if ch == "\n" else (l, c + 1)
    where.append((l, c))

    def change(a, b, text):
        return {"range": {"start": {"line": a[0], "character": a[1]},
                          "end": {"line": b[0], "character": b[1]}}, "text": text}

    typed, forward = 0, True
    for _ in range(count):
        if forward:
            yield change(where[typed], where[typed], statement[typed])
            typed += 1
            forward = typed < len(statement)
        else:
            typed -= 1
            yield change(where[typed], where[typed + 1], "")
            forward = typed == 0
