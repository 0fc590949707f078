import "../stubs/install";

import { strict as assert } from "node:assert";
import * as fs from "fs";
import { afterEach, beforeEach, describe, it } from "node:test";
import * as os from "os";
import * as path from "path";
import * as ext from "../../src/extension";
import { LanguageClient } from "../stubs/languageclient";
import * as vscode from "../stubs/vscode";

let tmp: string;
let savedPath: string | undefined;
let subscriptions: { dispose(): void }[];

function context() {
  subscriptions = [];
  return { subscriptions } as unknown as import("vscode").ExtensionContext;
}

// A directory on the PATH that holds an executable zkls (or not).
function pathWithServer(withServer: boolean): string {
  const dir = fs.mkdtempSync(path.join(tmp, "bin-"));
  if (withServer) {
    const server = path.join(dir, "zkls");
    fs.writeFileSync(server, "#!/bin/sh\n");
    fs.chmodSync(server, 0o755);
  }
  process.env.PATH = dir;
  return dir;
}

beforeEach(() => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), "zk32-ext-"));
  savedPath = process.env.PATH;
  vscode.reset();
  vscode.state.folders = [{ uri: vscode.Uri.file("/work/proj"), name: "proj", index: 0 }];
  LanguageClient.made = [];
  LanguageClient.failStart = undefined;
});

afterEach(async () => {
  await ext.deactivate();
  process.env.PATH = savedPath;
  fs.rmSync(tmp, { recursive: true, force: true });
});

describe("starting the server", () => {
  it("starts zkls from the PATH with the settings as initialization options", async () => {
    const bin = pathWithServer(true);
    vscode.state.settings = {
      "zk32.mainSources": ["main.s"],
      "zk32.defines": ["DEBUG", "LEVEL=3"],
      "zk32.internal": true,
    };
    await ext.activate(context());
    assert.equal(LanguageClient.made.length, 1);
    const client = LanguageClient.made[0];
    assert.equal(client.id, "zk32");
    assert.equal(client.serverOptions.command, path.join(bin, "zkls"));
    assert.deepEqual(client.serverOptions.args, []);
    assert.equal(client.serverOptions.options?.cwd, "/work/proj");
    assert.deepEqual(client.clientOptions.initializationOptions, {
      mainSources: ["/work/proj/main.s"],
      defines: ["DEBUG", "LEVEL=3"],
      internal: true,
    });
    assert.deepEqual(client.clientOptions.documentSelector.map((d) => d.language), ["zk", "zk"]);
    assert.equal(client.running, true);
    assert.deepEqual(vscode.state.errors, []);
  });

  it("starts the configured server in place of the PATH's", async () => {
    pathWithServer(true);
    const own = path.join(tmp, "own-zkls");
    fs.writeFileSync(own, "#!/bin/sh\n");
    fs.chmodSync(own, 0o755);
    vscode.state.settings = { "zk32.server.path": own };
    await ext.activate(context());
    assert.equal(LanguageClient.made[0].serverOptions.command, own);
  });

  it("says clearly that zkls is missing and offers the setting", async () => {
    pathWithServer(false);
    vscode.state.errorReply = ext.OPEN_SETTINGS;
    await ext.activate(context());
    await Promise.all(vscode.state.pending);
    await new Promise((resolve) => setImmediate(resolve));
    assert.equal(LanguageClient.made.length, 0);
    assert.equal(vscode.state.errors.length, 1);
    assert.match(vscode.state.errors[0], /zkls was not found on the PATH/);
    assert.deepEqual(vscode.state.executed, [["workbench.action.openSettings", "zk32.server.path"]]);
    // The build tasks are there all the same.
    assert.ok(vscode.state.taskProviders.has("zk32"));
  });

  it("refuses a configured path that is no program", async () => {
    pathWithServer(true);
    fs.writeFileSync(path.join(tmp, "plain"), "not a program");
    vscode.state.settings = { "zk32.server.path": path.join(tmp, "plain") };
    await ext.activate(context());
    assert.equal(LanguageClient.made.length, 0);
    assert.match(vscode.state.errors[0], /zk32\.server\.path/);
  });

  it("reports a server that fails to start", async () => {
    pathWithServer(true);
    LanguageClient.failStart = new Error("spawn EACCES");
    await ext.activate(context());
    assert.match(vscode.state.errors[0], /could not be started: spawn EACCES/);
  });
});

describe("settings while the server runs", () => {
  it("sends changed options as the section zk32", async () => {
    pathWithServer(true);
    await ext.activate(context());
    const client = LanguageClient.made[0];
    await vscode.changeSettings({ "zk32.defines": ["TRACE"], "zk32.mainSources": ["ui/keys.ui"] });
    assert.deepEqual(client.notifications, [{
      method: "workspace/didChangeConfiguration",
      params: { settings: { zk32: { mainSources: ["/work/proj/ui/keys.ui"], defines: ["TRACE"], internal: false } } },
    }]);
    // The trace setting is the language client's own business.
    await vscode.changeSettings({ "zk32.trace.server": "verbose" });
    assert.equal(client.notifications.length, 1);
  });

  it("keeps changed settings from a server that has stopped", async () => {
    pathWithServer(true);
    await ext.activate(context());
    const client = LanguageClient.made[0];
    client.running = false;
    await vscode.changeSettings({ "zk32.internal": true });
    assert.deepEqual(client.notifications, []);
    assert.match(vscode.state.output.join("\n"), /not sent to zkls/);
  });

  it("restarts the server when its path changes", async () => {
    const bin = pathWithServer(true);
    await ext.activate(context());
    const first = LanguageClient.made[0];
    const other = path.join(tmp, "zkls-2");
    fs.copyFileSync(path.join(bin, "zkls"), other);
    fs.chmodSync(other, 0o755);
    await vscode.changeSettings({ "zk32.server.path": other });
    assert.equal(first.stopped, true);
    assert.equal(LanguageClient.made.length, 2);
    assert.equal(LanguageClient.made[1].serverOptions.command, other);
  });

  it("answers the server's request for the section zk32 with the options", async () => {
    pathWithServer(true);
    vscode.state.settings = { "zk32.defines": ["A"] };
    await ext.activate(context());
    const { configuration } = LanguageClient.made[0].clientOptions.middleware.workspace;
    const answers = await configuration(
      { items: [{ section: "zk32" }, { section: "editor" }] }, undefined,
      () => [{ raw: true }, { tabSize: 4 }]);
    assert.deepEqual(answers, [{ mainSources: [], defines: ["A"], internal: false }, { tabSize: 4 }]);
  });

  it("restarts on the command and stops on deactivation", async () => {
    pathWithServer(true);
    await ext.activate(context());
    await vscode.state.commands.get("zk32.restartServer")!();
    assert.equal(LanguageClient.made.length, 2);
    assert.equal(LanguageClient.made[0].stopped, true);
    await ext.deactivate();
    assert.equal(LanguageClient.made[1].stopped, true);
  });
});

describe("build tasks", () => {
  function provider(): ext.BuildTaskProvider {
    return vscode.state.taskProviders.get("zk32") as ext.BuildTaskProvider;
  }

  it("offers the current file and every main source, with the defines and internal mode", async () => {
    pathWithServer(false);
    vscode.state.settings = {
      "zk32.mainSources": ["main.s", "ui/keys.ui"],
      "zk32.defines": ["DEBUG"],
      "zk32.internal": true,
    };
    await ext.activate(context());
    const tasks = provider().provideTasks() as unknown as vscode.Task[];
    assert.deepEqual(tasks.map((t) => t.name), ["build current file", "build main.s", "build ui/keys.ui"]);
    for (const t of tasks) {
      assert.equal(t.group, vscode.TaskGroup.Build);
      assert.equal(t.problemMatchers, "$zk32");
      assert.equal(t.execution.process, "zk32-gnu");
      assert.equal(t.execution.options?.cwd, "/work/proj");
    }
    assert.deepEqual(tasks[0].execution.args, ["-q", "-dDEBUG", "-i", "${file}"]);
    assert.deepEqual(tasks[2].execution.args, ["-q", "-dDEBUG", "-i", "ui/keys.ui"]);
  });

  it("resolves a task of tasks.json with its own options and command", async () => {
    pathWithServer(false);
    await ext.activate(context());
    const written = new vscode.Task(
      { type: "zk32", source: "main.s", options: ["-m", 3], command: "/opt/zk32/bin/zk32-gnu" },
      vscode.TaskScope.Workspace, "map", "zk32", new vscode.ProcessExecution("x", []), []);
    const task = provider().resolveTask(written as unknown as import("vscode").Task) as unknown as vscode.Task;
    assert.equal(task.execution.process, "/opt/zk32/bin/zk32-gnu");
    assert.deepEqual(task.execution.args, ["-q", "-m", "main.s"]);
    assert.equal(task.execution.options?.cwd, "${fileDirname}");
    const noSource = new vscode.Task({ type: "zk32" }, vscode.TaskScope.Workspace, "x", "zk32",
                                     new vscode.ProcessExecution("x", []), []);
    assert.equal(provider().resolveTask(noSource as unknown as import("vscode").Task), undefined);
  });
});
