import { strict as assert } from "node:assert";
import { describe, it } from "node:test";
import {
  Settings,
  buildArguments,
  expandPath,
  findServer,
  readSettings,
  serverOptions,
} from "../../src/settings";

const places = { workspaceFolder: "/work/proj", home: "/home/me" };

function settings(overrides: Partial<Settings> = {}): Settings {
  return { serverPath: "", mainSources: [], defines: [], internal: false, ...overrides };
}

describe("readSettings", () => {
  it("takes values of the wrong type as not set and drops empty entries", () => {
    const values: Record<string, unknown> = {
      "server.path": 42,
      mainSources: ["  a.s ", "", 7, "b/c.s"],
      defines: "DEBUG",
      internal: "yes",
    };
    const s = readSettings((key, fallback) => (key in values ? values[key] : fallback));
    assert.deepEqual(s, { serverPath: "", mainSources: ["a.s", "b/c.s"], defines: [], internal: false });
  });

  it("gives the defaults when nothing is set", () => {
    assert.deepEqual(readSettings((_key, fallback) => fallback), settings());
  });
});

describe("expandPath", () => {
  const cases: [string, string][] = [
    ["main.s", "/work/proj/main.s"],
    ["src/../main.s", "/work/proj/main.s"],
    ["${workspaceFolder}/ui/keys.ui", "/work/proj/ui/keys.ui"],
    ["~/bin/zkls", "/home/me/bin/zkls"],
    ["~", "/home/me"],
    ["/opt/zk32/bin/zkls", "/opt/zk32/bin/zkls"],
  ];
  for (const [given, expected] of cases)
    it(`${given} -> ${expected}`, () => assert.equal(expandPath(given, places), expected));

  it("leaves a relative path alone without a workspace folder", () => {
    assert.equal(expandPath("main.s", { home: "/home/me" }), "main.s");
  });
});

describe("serverOptions", () => {
  it("resolves the main sources and passes defines and internal mode", () => {
    const options = serverOptions(
      settings({ mainSources: ["main.s", "/abs/x.si"], defines: ["DEBUG", "LEVEL=3"], internal: true }),
      places,
    );
    assert.deepEqual(options, {
      mainSources: ["/work/proj/main.s", "/abs/x.si"],
      defines: ["DEBUG", "LEVEL=3"],
      internal: true,
    });
  });
});

describe("findServer", () => {
  const executables = new Set(["/usr/local/bin/zkls", "/home/me/zk/zkls", "C:\\zk\\zkls.EXE"]);
  const isExecutable = (p: string) => executables.has(p);

  it("finds zkls on the PATH, in PATH order, skipping empty entries", () => {
    const found = findServer(settings(), places, { PATH: "::/usr/bin:/usr/local/bin:/home/me/zk" },
                             "linux", isExecutable);
    assert.deepEqual(found, { found: true, path: "/usr/local/bin/zkls" });
  });

  it("tries the PATHEXT extensions on Windows", () => {
    const found = findServer(settings(), places, { PATH: "D:\\bin;C:\\zk", PATHEXT: ".COM;.EXE" },
                             "win32", isExecutable);
    assert.deepEqual(found, { found: true, path: "C:\\zk\\zkls.EXE" });
  });

  it("takes the configured path, relative to the workspace or the home directory", () => {
    assert.deepEqual(findServer(settings({ serverPath: "~/zk/zkls" }), places, {}, "linux", isExecutable),
                     { found: true, path: "/home/me/zk/zkls" });
  });

  it("names the configured path that does not lead to a program, without looking on the PATH", () => {
    const found = findServer(settings({ serverPath: "tools/zkls" }), places,
                             { PATH: "/usr/local/bin" }, "linux", isExecutable);
    assert.equal(found.found, false);
    if (!found.found) {
      assert.match(found.message, /\/work\/proj\/tools\/zkls/);
      assert.match(found.message, /zk32\.server\.path/);
    }
  });

  it("says how to get the server when the PATH has none", () => {
    const found = findServer(settings(), places, { PATH: "/usr/bin" }, "linux", isExecutable);
    assert.equal(found.found, false);
    if (!found.found) {
      assert.match(found.message, /zkls was not found on the PATH/);
      assert.match(found.message, /zk32\.server\.path/);
    }
  });
});

describe("buildArguments", () => {
  it("puts the options before the source, which ends zk32's options", () => {
    assert.deepEqual(
      buildArguments(settings({ defines: ["DEBUG", "LEVEL=3"], internal: true }), "main.s", ["-m"]),
      ["-q", "-dDEBUG", "-dLEVEL=3", "-i", "-m", "main.s"],
    );
    assert.deepEqual(buildArguments(settings(), "${file}"), ["-q", "${file}"]);
  });
});
