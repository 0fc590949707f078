// The zk32 extension: starts the language server zkls for macro sources,
// keeps it told of the settings, and offers zk32 builds as tasks (which
// work without the server).
import * as fs from "fs";
import * as os from "os";
import * as vscode from "vscode";
import {
  Executable,
  LanguageClient,
  LanguageClientOptions,
} from "vscode-languageclient/node";
import {
  BUILD_COMMAND,
  Places,
  Settings,
  buildArguments,
  findServer,
  readSettings,
  serverOptions,
} from "./settings";

const SECTION = "zk32";
const LANGUAGE = "zk";
export const TASK_TYPE = "zk32";
export const OPEN_SETTINGS = "Open Settings";
// The settings zkls is told of; zk32.server.path restarts it instead, and
// the language client follows zk32.trace.server by itself.
const SERVER_SETTINGS = ["mainSources", "defines", "internal"];

function currentSettings(): Settings {
  const config = vscode.workspace.getConfiguration(SECTION);
  return readSettings((key, fallback) => config.get(key, fallback));
}

function currentPlaces(): Places {
  return { workspaceFolder: vscode.workspace.workspaceFolders?.[0]?.uri.fsPath, home: os.homedir() };
}

function isExecutable(p: string): boolean {
  try {
    if (!fs.statSync(p).isFile()) return false;
    fs.accessSync(p, fs.constants.X_OK);
    return true;
  } catch {
    return false;
  }
}

export interface BuildDefinition extends vscode.TaskDefinition {
  source: string;
  options?: string[];
  command?: string;
}

// A compile of one source through zk32-gnu, whose message lines each name
// their file, so the problem matcher $zk32 needs no file header.
export function buildTask(
  definition: BuildDefinition,
  scope: vscode.WorkspaceFolder | vscode.TaskScope,
  name: string,
  settings: Settings,
): vscode.Task {
  const options = Array.isArray(definition.options)
    ? definition.options.filter((o): o is string => typeof o === "string")
    : [];
  const command = typeof definition.command === "string" && definition.command !== ""
    ? definition.command
    : BUILD_COMMAND;
  const cwd = typeof scope === "object" ? scope.uri.fsPath : "${fileDirname}";
  const execution = new vscode.ProcessExecution(
    command,
    buildArguments(settings, definition.source, options),
    { cwd },
  );
  const task = new vscode.Task(definition, scope, name, TASK_TYPE, execution, "$zk32");
  task.group = vscode.TaskGroup.Build;
  return task;
}

export class BuildTaskProvider implements vscode.TaskProvider {
  provideTasks(): vscode.Task[] {
    const settings = currentSettings();
    const scope = vscode.workspace.workspaceFolders?.[0] ?? vscode.TaskScope.Workspace;
    const tasks = [buildTask({ type: TASK_TYPE, source: "${file}" }, scope, "build current file", settings)];
    for (const source of settings.mainSources)
      tasks.push(buildTask({ type: TASK_TYPE, source }, scope, `build ${source}`, settings));
    return tasks;
  }

  resolveTask(task: vscode.Task): vscode.Task | undefined {
    const definition = task.definition as BuildDefinition;
    if (typeof definition.source !== "string" || definition.source === "") return undefined;
    const scope = task.scope ?? vscode.TaskScope.Workspace;
    return buildTask(definition, scope, task.name, currentSettings());
  }
}

// The connection to zkls, started again when its path changes.
export class ServerConnection {
  client: LanguageClient | undefined;
  readonly output: vscode.OutputChannel;

  constructor() {
    this.output = vscode.window.createOutputChannel("zk32 language server");
  }

  currentOptions() {
    return serverOptions(currentSettings(), currentPlaces());
  }

  async start(): Promise<void> {
    const lookup = findServer(currentSettings(), currentPlaces(), process.env, process.platform,
                              isExecutable);
    if (!lookup.found) {
      // Not awaited: the message stays while the rest of the extension works.
      void vscode.window.showErrorMessage(lookup.message, OPEN_SETTINGS).then((choice) => {
        if (choice === OPEN_SETTINGS)
          return vscode.commands.executeCommand("workbench.action.openSettings", `${SECTION}.server.path`);
        return undefined;
      });
      return;
    }
    const server: Executable = {
      command: lookup.path,
      args: [],
      options: { cwd: currentPlaces().workspaceFolder },
    };
    const clientOptions: LanguageClientOptions = {
      documentSelector: [
        { scheme: "file", language: LANGUAGE },
        { scheme: "untitled", language: LANGUAGE },
      ],
      initializationOptions: this.currentOptions(),
      outputChannel: this.output,
      middleware: {
        workspace: {
          // A server that asks for the section zk32 gets the same options
          // it started with, its paths resolved.
          configuration: async (params, token, next) => {
            const answers = await next(params, token);
            if (!Array.isArray(answers)) return answers;
            return params.items.map((item, i) =>
              item.section === SECTION ? this.currentOptions() : answers[i]);
          },
        },
      },
    };
    const client = new LanguageClient(SECTION, "zk32 language server", server, clientOptions);
    this.client = client;
    try {
      await client.start();
    } catch (error) {
      this.client = undefined;
      const reason = error instanceof Error ? error.message : String(error);
      void vscode.window.showErrorMessage(`zkls (${lookup.path}) could not be started: ${reason}`);
    }
  }

  async stop(): Promise<void> {
    const client = this.client;
    this.client = undefined;
    if (client) await client.stop();
  }

  async restart(): Promise<void> {
    await this.stop();
    await this.start();
  }

  async settingsChanged(event: vscode.ConfigurationChangeEvent): Promise<void> {
    if (event.affectsConfiguration(`${SECTION}.server.path`)) {
      await this.restart();
      return;
    }
    if (!this.client) return;
    if (!SERVER_SETTINGS.some((key) => event.affectsConfiguration(`${SECTION}.${key}`))) return;
    try {
      await this.client.sendNotification("workspace/didChangeConfiguration", {
        settings: { [SECTION]: this.currentOptions() },
      });
    } catch (error) {
      // A server that has stopped gets the settings when it starts again.
      this.output.appendLine(`The settings were not sent to zkls: ${String(error)}`);
    }
  }
}

let connection: ServerConnection | undefined;

export async function activate(context: vscode.ExtensionContext): Promise<void> {
  const server = new ServerConnection();
  connection = server;
  context.subscriptions.push(
    server.output,
    vscode.tasks.registerTaskProvider(TASK_TYPE, new BuildTaskProvider()),
    vscode.commands.registerCommand(`${SECTION}.restartServer`, () => server.restart()),
    vscode.workspace.onDidChangeConfiguration((event) => server.settingsChanged(event)),
  );
  await server.start();
}

export async function deactivate(): Promise<void> {
  const server = connection;
  connection = undefined;
  if (server) await server.stop();
}
